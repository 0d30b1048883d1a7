#pragma once
// The SQL dialect of SQLite (see SqlDialect.h): GBK order through the GBK
// collation the connection registers, LIKE that folds ASCII by itself,
// julianday for day differences, PRAGMA user_version for the schema version,
// the online backup API, the write-ahead log.

#include "platform/SqlDialect.h"

class SqliteDialect final : public SqlDialect {
public:
    QString name() const override;

    using SqlDialect::gbkOrder;
    QString gbkOrder(const QString& expr) const override;
    QString round4(const QString& expr) const override;
    QString daysBetween(const QString& from, const QString& to) const override;
    QString ifNull(const QString& expr, const QString& fallback) const override;
    QString likeNoCase(const QString& expr, const QString& pattern = QStringLiteral("?")) const override;
    QString upsert(const QString& table, const QStringList& columns, const QString& values,
                   const QStringList& conflictColumns, const QString& assignments) const override;
    QString excluded(const QString& column) const override;
    QString returning(const QStringList& columns) const override;
    QString returning(const QString& write, const QStringList& columns) const override;
    void keepNoLog(Db& db) const override;
    int pageSize(Db& db) const override;
    void changePageSize(Db& db, int bytes) const override;
    qint64 databaseMark(Db& db) const override;
    void setDatabaseMark(Db& db, qint64 mark) const override;
    QStringList beginSnapshot() const override;
    QString orderedFirstBy(const QString& sql, const QString& field, bool text, bool ascending) const override;

    // A text column ignores ASCII case (COLLATE NOCASE) and refuses a longer
    // value than its width; a number column refuses text (a value the engine
    // cannot take for a number, "1..2" or "", is an error, never a stored text).
    QString columnDefinition(const ColumnDef& column) const override;
    QString widthCheck(const ColumnDef& column) const override;

    QString beginWrite() const override;
    QString commit() const override;
    QString rollback() const override;
    QString savepoint(const QString& name) const override;
    QString releaseSavepoint(const QString& name) const override;
    QString rollbackToSavepoint(const QString& name) const override;

    QStringList writableSetup() const override;
    int busyTimeoutMs() const override;
    Failure failureOf(const QString& engineCode) const override;
    QStringList bulkLoadSetup(int cacheKiB, bool durable) const override;
    QStringList scanSetup(int cacheKiB) const override;

    int schemaVersion(Db& db) const override;
    void setSchemaVersion(Db& db, int version) const override;
    QList<Column> columns(Db& db, const QString& table) const override;
    QStringList integrityCheck(Db& db, int limit, bool full = true) const override;
    void backup(Db& source, const QString& newFile) const override;
    void writeBackLog(Db& db) const override;
    bool cannotWrite(Db& db) const override;
    QStringList companionSuffixes() const override;
    void checkLog(const QString& file) const override;
    QString logStamp(Db& db, bool newState = false) const override;
};
