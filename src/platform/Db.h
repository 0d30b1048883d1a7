#pragma once
// The database seam: one connection through Qt SQL, to an embedded SQLite
// file or to a database on a PostgreSQL server. Every value is bound as a
// parameter ('?'); a statement the engine rejects throws DbError with the
// engine's own text. Transactions nest through savepoints. Statements are
// composed through the connection's dialect (dialectOf(db)). What differs
// between the engines (connecting, waits for a lock, reconnecting, how
// statements are prepared, kept and run in bulk, the catalogue) is the
// connection's driver's (platform/FileDriver, platform/ServerDriver); Db
// itself is the same for both.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QHash>
#include <QVariant>

#include "platform/ServerConfig.h"

#include <functional>
#include <memory>
#include <stdexcept>

struct sqlite3_stmt;
class SqlDialect;
class DbDriver;
class FileDriver;
class ServerDriver;

class DbError : public std::runtime_error {
public:
    // engineCode: the engine's own code of the failure (SQLite's extended
    // result code, a server's SQLSTATE), "" when the program refused itself;
    // dialectOf(db).failureOf(code) tells what it means.
    explicit DbError(const QString& text, const QString& engineCode = QString());
    QString text() const { return text_; }
    QString engineCode() const { return code_; }

private:
    QString text_;
    QString code_;
};

class Db {
public:
    // A closed connection with a name of its own.
    Db();
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // What a file must hold to be opened for writing; runs on a read-only
    // connection and throws DbError to refuse the file.
    using OpenCheck = std::function<void(Db& readOnly)>;

    // Opens an existing database file for reading and writing. Never creates
    // the file: a missing file throws DbError. Before anything is written
    // (journal mode, pragmas, migrations) the file is read through a read-only
    // connection: an empty file, a file that is no database, a damaged schema
    // and whatever check refuses throw DbError with a text naming the file,
    // and the file's bytes and modification time stay as they were. The check
    // is kept for the reopening on demand, and so is afterOpen, which runs on
    // the writable connection (migrations); when it throws the connection is
    // closed again. The journal is the write-ahead log
    // with synchronous=FULL: a commit that returned survives a power cut.
    void openExisting(const QString& file, const OpenCheck& check = {}, const std::function<void(Db&)>& afterOpen = {});
    // Opens an existing database file read-only: nothing of it is ever
    // written (for checks of a file that must stay as it is).
    void openReadOnly(const QString& file);
    // Opens a file read-only as it is written: a write-ahead log or shared
    // memory file beside it is neither read nor created (for a backup chosen
    // to be restored, which must be read as it stands, not as a log beside
    // it would make it).
    void openImmutable(const QString& file);
    // Opens the program's database on a server. As with a file, nothing is
    // written before the database has been read through a read-only
    // transaction and found to be ours: check runs there (it throws DbError
    // to refuse the database, naming host and database), afterOpen on the
    // connection itself. A server that cannot be reached or refuses the login
    // throws DbError naming host and database. readOnly: every transaction
    // of the connection is read-only and a transaction (begin) is one
    // snapshot (checks). Numbers of numeric columns come back as double.
    void openServer(const ServerConfig& config, const OpenCheck& check = {},
                    const std::function<void(Db&)>& afterOpen = {}, bool readOnly = false);
    // Whether the connection's engine is a server (its driver's).
    bool isServer() const;
    // The server's configuration; an empty one for a file.
    const ServerConfig& serverConfig() const;
    // Where the data is, for messages and the status bar: the file, or
    // "服务器 host:port 上的数据库 name".
    QString where() const;
    // The dialect of the connection's engine.
    const SqlDialect& dialect() const { return *dialect_; }
    // Creates a new, empty database file (refuses an existing one).
    void createNew(const QString& file);
    void close();
    bool isOpen() const;
    // Drops what the connection keeps of the database's statements and
    // tables (the whole database was replaced under it); stays open.
    void forgetCached();
    // The file open (or last opened); "" on a server.
    QString fileName() const;

    QSqlDatabase& raw() { return db_; }
    // The raw sqlite3* handle, for registering functions or tuning.
    void* handle() const;

    // Executes one statement with positional parameters ('?').
    void exec(const QString& sql, const QVariantList& params = {});
    // Runs a select and returns the query positioned before its first row.
    QSqlQuery query(const QString& sql, const QVariantList& params = {});
    // The same, scrollable, for a QSqlQueryModel (grids and lookup lists).
    QSqlQuery modelQuery(const QString& sql, const QVariantList& params = {});
    // The first column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    // How many rows the select yields.
    int count(const QString& sql, const QVariantList& params = {});
    // Names of the user tables (read once per connection; the schema does not change while the program runs).
    QStringList tables();
    // Whether a table of that name exists (ignoring case).
    bool hasTable(const QString& name);
    // Names of the database's indexes (read each time).
    QStringList indexes();

    // ---- the catalogue: what the database keeps of its own objects --------
    // (read each time; platform/Catalogue.cpp)
    struct StoredObject {
        QString type;        // "table", "index", "view", "trigger"
        QString name;
        QVariant statement;  // what made it, as the database keeps it; null where it keeps none (a server)
    };
    // The database's tables, views, indexes and triggers, in an order of the
    // engine's; not the engine's own (its tables of autonumbers and
    // statistics, the index it makes for a key).
    QList<StoredObject> storedObjects();
    // The statement the database keeps of a table's creation, as it now is
    // ("" where it keeps none, as on a server).
    QString tableStatement(const QString& table);
    // The autonumbers: the last ID a table's key handed out, never given
    // again. On a file; a server's are the schema's sequences.
    struct Autonumber {
        QString table;
        QVariant last;  // as stored: a damaged file may hold anything there
    };
    QList<Autonumber> autonumbers();
    // The table's (its name ignoring case); 0 when it handed out none.
    qint64 autonumber(const QString& table);
    // Raises the table's autonumber to last; never lowers it.
    void raiseAutonumber(const QString& table, qint64 last);
    // Sets it to last (0: as if it had handed out none).
    void setAutonumber(const QString& table, qint64 last);
    // Writes the whole database open on this connection into the one open on
    // target (a file each), through the engine, under target's write lock
    // and through its log: a program that has target open reads the new data
    // with its next transaction, and a write of its that was under way ends
    // first (or, after the wait, target is left unchanged with DbError). The
    // page sizes must be the same when target keeps a log.
    void copyInto(Db& target);
    // The same as exec and scalar, for statements run once per row of a
    // large batch (imports, stock bookings): the statement is prepared once
    // per connection and values are bound straight into the engine, which
    // costs a fraction of the Qt SQL layer's binding. Parameters are texts,
    // numbers or null; counted and fault-injected like every other statement.
    // A select, or a write with RETURNING, gives the first column of its first
    // row (an invalid QVariant when there is none) from bulkScalar.
    void bulkExec(const QString& sql, const QVariantList& params = {});
    QVariant bulkScalar(const QString& sql, const QVariantList& params = {});
    // Every row the statement yields, one call of each per row, in the engine's order.
    void bulkRows(const QString& sql, const QVariantList& params, const std::function<void(const QVariantList& row)>& each);
    // A row of scan, read straight from the engine without copying (a file)
    // or from the server's result as it streams in; valid only inside the
    // call that receives it.
    class Row {
    public:
        bool isNull(int i) const;
        // Text or bytes: a value that is no number.
        bool isText(int i) const;
        qint64 integer(int i) const;
        double number(int i) const;
        // The value as UTF-8 text ("" for null).
        QByteArrayView text(int i) const;
        QVariant value(int i) const;
        // The place of the column named name (ignoring case, as a server
        // hands unquoted names back in lower case): looked up once per
        // statement, at its first row, and the rows then read by place.
        // DbError when the result has no such column.
        int column(QLatin1StringView name) const;

    private:
        friend class Db;
        friend class FileDriver;
        friend class ServerDriver;
        explicit Row(sqlite3_stmt* st) : st_(st) {}
        explicit Row(const QSqlQuery* q) : q_(q) {}
        // The server's row: each column's UTF-8 text is made once per row.
        void next() const;
        sqlite3_stmt* st_ = nullptr;
        const QSqlQuery* q_ = nullptr;
        mutable QList<QByteArray> texts_;
        mutable QList<bool> made_;
    };
    // Every row of a select, one call of each per row, for reading a large
    // table once (the data checks) at the engine's own cost per value. each
    // runs no statement on this connection (one throws DbError): on a server
    // the rows stream in while it runs.
    void scan(const QString& sql, const QVariantList& params, const std::function<void(const Row& row)>& each);
    // "(?,?,?),(?,?,?)": the VALUES of a statement inserting rows rows of columns values each.
    static QString placeholders(int columns, int rows);
    // The place of a select's column named name (ignoring case), for reading
    // its rows by place: looked up once per statement, not per row. DbError
    // when the result has no such column.
    static int column(const QSqlQuery& q, QLatin1StringView name);
    // Typed text matched anywhere in a column, every character as itself:
    // "%" + text + "%" with a backslash before each backslash, "%" and "_".
    // The statement names the escape after the mark: "(AName LIKE ? ESCAPE '\\')".
    static QString likePattern(const QString& text);
    // The names of a query's result columns as its statement spells them. A
    // server folds every name the statement does not quote to small letters
    // ("thePY" comes back as "thepy"); such a name is given back as the
    // statement wrote it (its first appearance outside quotes), so grids,
    // rows keyed by name and exported headers read the same on both engines.
    static QStringList fieldNames(const QSqlQuery& query);
    // The same for a name and the statement text it came from.
    static QString statementSpelling(const QString& sql, const QString& name);
    qint64 lastInsertId();
    // How many rows the last INSERT, UPDATE or DELETE changed.
    int changes() const;

    // Transactions: depth 0 starts a real transaction, deeper levels use savepoints.
    void begin();
    void commit();
    void rollback();
    int transactionDepth() const { return depth_; }
    // Runs statements that may fail by design (a probe of a table or column
    // that may be missing, an insert a unique index may refuse) so that the
    // transaction around them goes on after their failure: on a server under
    // a savepoint of their own, which the failure rolls back (there a failed
    // statement would end the whole transaction); on a file, and outside a
    // transaction, as they are. The DbError still goes up to the caller.
    void attempt(const std::function<void()>& statements);

    // Fault injection for tests: counting from now, the k-th statement run
    // through exec/query/modelQuery/scalar/count throws DbError instead of
    // running (transaction control statements are not counted); 0 switches
    // it off. statementsRun() tells how many were counted since failAt().
    void failAt(qint64 k);
    qint64 statementsRun() const { return statements_; }
    // For tests: runs hook before every counted statement (empty: none).
    void setStatementHook(std::function<void()> hook) { statementHook_ = std::move(hook); }
    // For tests: the same for every connection of the process, those opened
    // inside a service included (a child process that kills itself part way).
    static void setProcessStatementHook(std::function<void()> hook);

    // A forward-only read that its owner keeps open between calls (a grid
    // reading on from where it stopped). finish ends it; it runs before any
    // other statement on this connection, before a rollback and before the
    // connection closes, so that nothing ever runs beside an open read and no
    // read outlives what it was opened for. One at a time: holding another
    // finishes the one held.
    void holdReader(const void* owner, std::function<void()> finish);
    // The owner ended its read itself: its finish is forgotten, not run.
    void releaseReader(const void* owner);

    // A server's connection that stood idle for idleCheckAfterMs is tried
    // with an empty statement before the next statement outside a
    // transaction; one the server or the network dropped meanwhile (a
    // restart of the server) is made again unnoticed. A connection lost
    // under a statement fails it with a text naming host and database
    // (nothing of an open transaction is kept, a commit cut off cannot be
    // confirmed); the next statement outside a transaction connects again,
    // one inside it is refused. Tests may set another idle time (0: before
    // every such statement; -1 restores it).
    static constexpr int idleCheckAfterMs = 5000;
    static void setIdleCheckAfterMs(int ms);

    // Rolls back whatever any open connection has left open (used by the
    // handler wrapper after an error).
    static void rollbackEverything();

    // Waiting for another writer: a statement that finds the data held by
    // another connection waits up to the dialect's busyTimeoutMs() (tests may
    // set another limit; 0 restores it). Once it has waited busyCursorAfterMs
    // the Ui shows that the program is busy (Ui::busy), until the statement
    // is done. Past the limit it fails with busyText() and the caller's
    // transaction writes nothing.
    static constexpr int busyCursorAfterMs = 1000;
    static void setBusyLimitMs(int ms);
    static QString busyText();  // "数据库正忙，请稍后再试。"
    // The whole wait: the tests' or the tool's limit, else the dialect's.
    int busyLimitMs() const;
    static int busyLimitMs(const SqlDialect& dialect);
    // A workstation that stops in the middle of a transaction (a suspended
    // laptop, a cut cable) is let go by the server after the dialect's idle
    // limit, so that its row locks do not hold up everyone else; tests may
    // set a shorter one for the connections opened afterwards (0 restores it).
    static void setIdleTransactionLimitMs(int ms);

    // The same wait on a server, for a write that runs again whole
    // (WriteRetry). A server's driver waits for a lock inside the engine and
    // tells nothing meanwhile, so the write's first run waits at most
    // busyCursorAfterMs for a lock (its transaction's lock timeout); when it
    // gives up on the wait, again() shows the busy state and the write runs
    // again, its transaction waiting for the rest of the limit; past the
    // limit the write fails with busyText() and nothing of it stays. The
    // busy state ends with the wait, in pairs, however the write ended. A
    // write that does not run again (a transaction outside such a wait)
    // waits for the whole limit without the busy state. Does nothing on a
    // file (its busy handler waits) and inside a transaction (the outermost
    // write waits).
    class LockWait {
    public:
        explicit LockWait(Db& db);
        ~LockWait();
        LockWait(const LockWait&) = delete;
        LockWait& operator=(const LockWait&) = delete;
        // After a run failed with e: true when it gave up on a lock and the
        // limit is not yet reached (the busy state is shown; run again).
        bool again(const DbError& e);
        // How long the next run's transaction waits for a lock.
        int timeoutMs() const;
        // While the busy state shows, each run waits at most this long; between
        // runs the windows paint and the user may choose 取消 (Ui::busyGoOn),
        // which ends the write with cancelledText(), nothing of it written.
        static constexpr int waitSliceMs = 400;
        static QString cancelledText();

    private:
        Db& db_;
        bool active_ = false;
        bool shown_ = false;
        qint64 started_ = 0;  // when the wait began (ms since the epoch), 0 before
    };

private:
    friend class DbDriver;
    friend class FileDriver;
    friend class ServerDriver;

    // stream: on a server too, the rows are read as they come (see scan).
    QSqlQuery prepare(const QString& sql, const QVariantList& params, bool forwardOnly = true, bool stream = false);
    void endWait();

    // Prepared statements of exec/scalar/count, reused by their text.
    QSqlQuery& cached(const QString& sql, const QVariantList& params);

    void countStatement();
    // Runs and forgets the held reader's finish.
    void finishReader();
    // Connects again when the connection is closed (a server's was lost);
    // refuses, as lost, a statement of a transaction whose connection was.
    void ensureOpen();
    // Makes driver the connection's (the one before is closed first).
    template <class D> D& use(std::unique_ptr<D> driver) {
        D& d = *driver;
        driver_ = std::move(driver);
        return d;
    }

    QString name_;
    // Earlier server connections of this one, closed (see ServerDriver::connect).
    QStringList retired_;
    const SqlDialect* dialect_;
    std::function<void()> statementHook_;
    const void* readerOwner_ = nullptr;
    std::function<void()> readerFinish_;
    qint64 statements_ = 0;
    qint64 failAt_ = 0;
    bool control_ = false;
    bool committing_ = false;
    // A scan is handing out its rows.
    bool scanning_ = false;
    QHash<QString, QSqlQuery> cache_;
    QStringList tables_;
    QSqlDatabase db_;
    int depth_ = 0;
    qint64 waitStarted_ = 0;  // when the current busy wait began (ms since the epoch)
    LockWait* lockWait_ = nullptr;  // the write running again on a server, if any
    bool waiting_ = false;    // the Ui shows the busy state
    // The engine's side of the connection: a file's or a server's; never null.
    std::unique_ptr<DbDriver> driver_;
};

// Scoped transaction: commits when commit() is called, rolls back otherwise.
class Transaction {
public:
    explicit Transaction(Db& db);
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Db& db_;
    bool done_ = false;
};
