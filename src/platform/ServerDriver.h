#pragma once
// The driver of a connection to the program's database on a PostgreSQL
// server (see DbDriver): connects through Qt's driver and libpq, tries a
// connection that stood idle before using it and connects again after a
// loss outside a transaction, bounds a transaction's wait for a lock (the
// write runs again, Db::LockWait), runs a failed statement of a transaction
// under a savepoint (Db::attempt) and reads the catalogue from
// information_schema.

#include "platform/DbDriver.h"

class ServerDriver final : public DbDriver {
public:
    ServerDriver(Db& db, const ServerConfig& config, bool readOnly);

    // Connects (again), with the session's settings.
    void connect();

    bool isServer() const override { return true; }
    const ServerConfig& serverConfig() const override { return config_; }
    QString where() const override;
    void checkIdle() override;
    void reopen() override;
    QSqlQuery run(const QString& sql, const QVariantList& params, bool forwardOnly, bool stream) override;
    QSqlQuery& cached(const QString& sql, const QVariantList& params) override;
    void bulkExec(const QString& sql, const QVariantList& params) override;
    QVariant bulkScalar(const QString& sql, const QVariantList& params) override;
    void bulkRows(const QString& sql, const QVariantList& params, const std::function<void(const QVariantList& row)>& each) override;
    void scan(const QString& sql, const QVariantList& params, const std::function<void(const Db::Row& row)>& each) override;
    QStringList readTables() override;
    QStringList readIndexes() override;
    QList<Db::StoredObject> storedObjects() override;
    qint64 lastInsertId() override;
    int changes() const override { return changes_; }
    void beginOutermost() override;
    bool failureEndsTransaction() const override;
    bool lockWaitRunsAgain() const override { return true; }
    [[noreturn]] void fail(const QSqlError& err) override;
    [[noreturn]] void failWith(const QString& engine, const QString& code) override;

private:
    // The server's connection is gone (the server went down or the network
    // dropped it) and what the user is told then.
    bool connectionLost() const;
    QString connectionLostText(bool committing) const;
    // Values as the server's driver takes them (a flag as 0 or 1, a null text as the empty text).
    static QVariant serverValue(const QVariant& v);

    ServerConfig config_;
    bool readOnly_ = false;
    int changes_ = 0;
    qint64 lastUsed_ = 0;  // when a statement last went to the server (ms since the epoch)
};
