#pragma once
// One engine's side of a connection (Db): opening and connecting again, the
// waits for another connection's lock, how statements are prepared, kept,
// bound and run (in bulk too), the catalogue of tables, transactions'
// beginnings and ends, and what a failure means. Db holds one and is the
// same for every engine; FileDriver (an SQLite file) and ServerDriver (a
// PostgreSQL server) are the two. Used by Db only.

#include "platform/Db.h"

#include <QSqlError>

class DbDriver {
public:
    explicit DbDriver(Db& db) : db_(db) {}
    virtual ~DbDriver() = default;
    DbDriver(const DbDriver&) = delete;
    DbDriver& operator=(const DbDriver&) = delete;

    virtual bool isServer() const = 0;
    virtual QString fileName() const { return {}; }
    virtual const ServerConfig& serverConfig() const;
    // Where the data is, for messages (Db::where).
    virtual QString where() const = 0;
    // The engine's own handle of the connection (sqlite3*), or nullptr.
    virtual void* handle() const { return nullptr; }

    // Before a statement outside a transaction on an open connection: finds
    // whether the connection still stands, and closes one that does not.
    virtual void checkIdle() {}
    // Opens the closed connection again as it was opened.
    virtual void reopen() = 0;
    // Forgets the engine's own prepared statements (the schema changed, the
    // database was replaced, the connection closes).
    virtual void forgetStatements() {}
    // The connection closes: before the engine's connection is closed (it
    // was open), and after.
    virtual void beforeClose() {}
    virtual void afterClose() {}

    // A statement run through Qt's driver (Db::prepare), and one kept by its
    // text and run again with new values (Db::cached).
    virtual QSqlQuery run(const QString& sql, const QVariantList& params, bool forwardOnly, bool stream) = 0;
    virtual QSqlQuery& cached(const QString& sql, const QVariantList& params) = 0;
    // After a write that may have committed on its own.
    virtual void afterWrite() {}
    virtual void bulkExec(const QString& sql, const QVariantList& params) = 0;
    virtual QVariant bulkScalar(const QString& sql, const QVariantList& params) = 0;
    virtual void bulkRows(const QString& sql, const QVariantList& params,
                          const std::function<void(const QVariantList& row)>& each) = 0;
    virtual void scan(const QString& sql, const QVariantList& params, const std::function<void(const Db::Row& row)>& each) = 0;
    // The names of the database's own tables, and of its indexes.
    virtual QStringList readTables() = 0;
    virtual QStringList readIndexes() = 0;
    // The catalogue (see Db::storedObjects and the rest; platform/Catalogue.cpp).
    virtual QList<Db::StoredObject> storedObjects() = 0;
    virtual QString tableStatement(const QString& table) { Q_UNUSED(table); return {}; }
    // An engine without autonumbers of their own refuses with DbError.
    virtual QList<Db::Autonumber> autonumbers();
    virtual void setAutonumber(const QString& table, qint64 last, bool raiseOnly);
    // See Db::copyInto; an engine that cannot refuses with DbError.
    virtual void copyInto(Db& target);
    virtual qint64 lastInsertId() = 0;
    virtual int changes() const = 0;

    // The outermost transaction begins; it is about to commit; it committed.
    virtual void beginOutermost() = 0;
    virtual void beforeCommit() {}
    virtual void afterCommit() {}
    // Whether a failed statement ends the transaction around it (Db::attempt
    // then runs statements that may fail under a savepoint).
    virtual bool failureEndsTransaction() const { return false; }
    // Whether a write waiting for a lock runs again whole (Db::LockWait).
    virtual bool lockWaitRunsAgain() const { return false; }

    // A failed statement as a DbError (the connection's loss, busy, a conflict, the engine's text).
    [[noreturn]] virtual void fail(const QSqlError& err) = 0;
    [[noreturn]] virtual void failWith(const QString& engine, const QString& code);

protected:
    Db& db_;
};

// Runs end when the scope is left, however it is left.
struct ScopeEnd {
    std::function<void()> end;
    ~ScopeEnd() { end(); }
};

namespace DbDriverSupport {
// The engine's text of a failure Qt's driver tells.
QString engineText(const QSqlError& err);
// The limits the tests or the tool set (0 or -1: none; see Db).
int busyLimitOverride();
int idleTransactionLimitOverride();
int idleCheckOverride();
// A value of a row as bulkRows gives it (NULL as a null text): of the file's
// engine statement, of the server's result.
QVariant fileColumn(sqlite3_stmt* st, int i);
QVariant serverColumn(const QSqlQuery& q, int i);
} // namespace DbDriverSupport
