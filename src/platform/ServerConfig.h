#pragma once
// Where a program folder's data lives when it is on a PostgreSQL server:
// Data/server.conf holds one connection URI in libpq's form,
//   postgresql://user@host:port/dbname
// The host may be a folder of the server's Unix socket, written percent-
// encoded ("%2Fvar%2Frun%2Fpostgresql") or as "?host=/var/run/postgresql".
// The password comes from ~/.pgpass or the file PGPASSFILE names (libpq
// reads it); a server.conf holding one is refused, and no message ever
// prints one. server.conf and the root certificate are read only when no
// one but their reader (or root) can have changed them (TrustedPath).
// With sslmode=verify-full and sslrootcert=root.crt the server must show a
// certificate signed by that root for the host named: the organisation's
// root certificate lies beside server.conf, and a relative sslrootcert is
// taken from the folder of server.conf.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <functional>

struct ServerConfig {
    QString user;
    QString password;  // empty: libpq looks in the password file
    QString host;      // a name, an address or a socket folder ("/...")
    int port = 5432;
    QString database;
    QString sslmode;         // empty: libpq's default
    QString sslrootcert;     // as written: an absolute path, or one relative to certFolder
    QString certFolder;      // the folder of server.conf (empty: only an absolute sslrootcert)
    int connectTimeout = 10; // seconds

    // Parses a URI; throws DbError with a Chinese message naming what is
    // wrong (never repeating a password). A relative sslrootcert is taken
    // from folder, the folder of server.conf; without one it is refused.
    static ServerConfig parse(const QString& uri, const QString& folder = QString());
    // Whether text is meant as a server URI (postgresql:// or postgres://).
    static bool isUri(const QString& text);
    // Reads Data/server.conf: the first line that is neither empty nor a
    // "#" comment is the URI. Refused at once, unread: anything but a
    // regular file of a few kilobytes, and a file another account could have
    // changed (TrustedPath). A URI with a password is refused as well.
    static ServerConfig readFile(const QString& file);
    // The refusal of a connection file holding a password: where the
    // password goes instead.
    static QString passwordInFileText(const QString& file);
    // The file of a program folder ("DIR/Data/server.conf").
    static QString fileOf(const QString& programFolder);

    // The URI without a password, for server.conf and messages (sslrootcert
    // as written).
    QString uri() const;
    // The file of the root certificate libpq checks the server against
    // (absolute; empty when none is named).
    QString rootCertFile() const;
    // "服务器 host:port 上的数据库 dbname", for messages and the status bar.
    QString where() const;
};

struct pg_conn;

namespace ServerConnection {

// The schema every object of the program lives in on a server. Every
// connection has it as its whole search path (the server's catalogue is
// always searched, first), so that statements with names alone, the
// program's and those of anything made later, find and create their objects
// there and nowhere else.
QString programSchema();
// The schema of a database an earlier program made, before the
// administrator's upgrade moves it into programSchema(): a connection to
// such a database (the program's version table there, programSchema()
// missing) looks there alone until then.
QString earlierSchema();

// libpq's connection under a QPSQL connection (null for any other).
pg_conn* handle(const QSqlDatabase& db);
// The server or the network dropped the connection (or it is closed).
bool lost(const QSqlDatabase& db);
// A statement's SQLSTATE that ends its connection: a connection exception
// (class 08) or the server shutting down (57P01-57P03).
bool lostBy(const QString& sqlState);

// Opens a QPSQL connection of that name to the server. A server that does
// not answer, a refused login or a missing database throws DbError with a
// Chinese message naming host and database ("无法连接数据库服务器 …");
// the connection is then removed again. A password the server refuses (or
// one it asked for and was not given) throws with the code kPasswordRefused.
inline constexpr char kPasswordRefused[] = "28P01";
QSqlDatabase open(const ServerConfig& config, const QString& connectionName);
// Closes and removes the named connection.
void close(const QString& connectionName);
// Runs one statement with positional parameters ('?'); a statement the
// server rejects throws DbError with the server's text, one whose
// connection was lost says so, naming host and database.
QSqlQuery run(QSqlDatabase& db, const QString& sql, const QVariantList& params = {});
// Transaction control that throws DbError when the server refuses it.
void begin(QSqlDatabase& db);
void commit(QSqlDatabase& db);
// Loads rows into a table through the server's bulk load (COPY FROM STDIN),
// inside the caller's transaction: next fills one row's values (null, text
// or number, in the order of columns) and returns false after the last row.
// A row the server refuses throws DbError and the transaction must be
// rolled back.
void copyIn(QSqlDatabase& db, const QString& table, const QStringList& columns,
            const std::function<bool(QVariantList& row)>& next);
// The same with the rows written by the caller in COPY's text format: fill
// appends one or more whole rows (values separated by a tab, each row ended
// by a newline, \N for null, text escaped with appendEscaped) and returns
// false when there are no more.
void copyInText(QSqlDatabase& db, const QString& table, const QStringList& columns,
                const std::function<bool(QByteArray& buf)>& fill);
// Appends a text value escaped for COPY's text format.
void appendEscaped(QByteArray& buf, const char* text, qsizetype size);

// Reads the rows of a query through the server's bulk read (COPY ... TO
// STDOUT) in the caller's transaction, one row at a time in COPY's text
// format. Throws DbError when the server refuses the query.
class CopyOut {
public:
    CopyOut(QSqlDatabase& db, const QString& select);
    ~CopyOut();
    CopyOut(const CopyOut&) = delete;
    CopyOut& operator=(const CopyOut&) = delete;
    // The next row's values (escaped text, or \N); false after the last row.
    bool next();
    int size() const { return int(cells_.size()); }
    bool isNull(int i) const;
    // The value's text unescaped (for a text column).
    QByteArray text(int i) const;
    // The value's text as sent (numbers need no unescaping).
    QByteArrayView raw(int i) const;

private:
    void finish(bool report);
    void* conn_ = nullptr;
    char* line_ = nullptr;
    QList<QByteArrayView> cells_;
    bool done_ = false;
};

} // namespace ServerConnection
