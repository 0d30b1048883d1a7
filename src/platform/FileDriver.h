#pragma once
// The driver of a connection to an embedded SQLite database file (see
// DbDriver): opens the file only after it was read through a read-only
// connection and found sound, waits for another writer in the engine's busy
// handler, keeps the engine's own statements for bulk work, marks its
// commits in the log beside the file (SqlDialect::logStamp) and reads the
// catalogue from sqlite_master.

#include "platform/DbDriver.h"

#include <QHash>

struct sqlite3_stmt;

class FileDriver final : public DbDriver {
public:
    explicit FileDriver(Db& db);
    ~FileDriver() override;

    // The ways a file is opened (see Db).
    void openExisting(const QString& file, const Db::OpenCheck& check, const std::function<void(Db&)>& afterOpen);
    void openReadOnly(const QString& file, bool immutable);
    void createNew(const QString& file);

    bool isServer() const override { return false; }
    QString fileName() const override { return file_; }
    QString where() const override;
    void* handle() const override;
    void reopen() override;
    void forgetStatements() override;
    void beforeClose() override;
    void afterClose() override;
    QSqlQuery run(const QString& sql, const QVariantList& params, bool forwardOnly, bool stream) override;
    QSqlQuery& cached(const QString& sql, const QVariantList& params) override;
    void afterWrite() override;
    void bulkExec(const QString& sql, const QVariantList& params) override;
    QVariant bulkScalar(const QString& sql, const QVariantList& params) override;
    void bulkRows(const QString& sql, const QVariantList& params, const std::function<void(const QVariantList& row)>& each) override;
    void scan(const QString& sql, const QVariantList& params, const std::function<void(const Db::Row& row)>& each) override;
    QStringList readTables() override;
    QStringList readIndexes() override;
    QList<Db::StoredObject> storedObjects() override;
    QString tableStatement(const QString& table) override;
    QList<Db::Autonumber> autonumbers() override;
    void setAutonumber(const QString& table, qint64 last, bool raiseOnly) override;
    void copyInto(Db& target) override;
    qint64 lastInsertId() override;
    int changes() const override;
    void beginOutermost() override;
    void beforeCommit() override;
    void afterCommit() override;
    [[noreturn]] void fail(const QSqlError& err) override;

private:
    // Refuses missing and empty files and files the engine cannot read; runs check.
    void validate(const QString& file, const Db::OpenCheck& check);
    // Connects to file_ in mode ("rw", "ro").
    void connect(const QString& mode);
    QSqlDatabase& sqliteHandle();
    // The engine tells every commit, and a write that committed outside a
    // transaction is marked after it.
    void watchCommits();
    // Binds params to the kept engine statement of sql and runs it to its
    // first row (*row tells whether there is one). The caller resets it.
    sqlite3_stmt* bulk(const QString& sql, const QVariantList& params, bool* row);
    // The engine's busy handler (see Db::setBusyLimitMs).
    static int busyWait(void* db, int tries);

    QString file_;
    Db::OpenCheck check_;
    std::function<void(Db&)> afterOpen_;
    bool readOnly_ = false;
    bool immutable_ = false;
    QString stamp_;
    bool committed_ = false;
    qint64 changesAtBegin_ = 0;
    // The log beside the file was empty when the write transaction began.
    bool logEmptyAtBegin_ = false;
    QHash<QString, sqlite3_stmt*> bulk_;
};
