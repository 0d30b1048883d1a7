#pragma once
// The SQL dialect of a PostgreSQL server (see SqlDialect.h). The server has
// no GBK collation: names are ordered by kelvora_gbk_key(), a function the
// server schema creates, which gives a text's GBK bytes with ASCII letters
// folded to small ones (a character without a GBK form counts as '?'), so
// names sort exactly as the embedded edition's GBK collation sorts them.
// Quantities are numeric(18,4); the schema version is the one row of
// kelvora_version.

#include "platform/SqlDialect.h"

#include <functional>

class PostgresDialect final : public SqlDialect {
public:
    QString headDateOf(const QString& linesTable) const override { return linesTable + QStringLiteral(".theHeadDate"); }
    QString headDelOf(const QString& linesTable) const override { return linesTable + QStringLiteral(".theHeadDel"); }
    QString rowsInKeyOrder(const QString& table, const QString& from, const QString& keys) const override;
    QString name() const override;

    using SqlDialect::gbkOrder;
    QString gbkOrder(const QString& expr) const override;
    using SqlDialect::gbkOrderStored;
    QString gbkOrderStored(const QString& tableColumn) const override;
    QString gbkGroupKeys(const QStringList& tableColumns) const override;
    // The server keeps a name written without quotes in small ASCII letters,
    // so a result's field name is quoted as the server stores it.
    QString quoteName(const QString& name) const override;
    QString round4(const QString& expr) const override;
    QString daysBetween(const QString& from, const QString& to) const override;
    QString ifNull(const QString& expr, const QString& fallback) const override;
    QString likeNoCase(const QString& expr, const QString& pattern = QStringLiteral("?")) const override;
    QString upsert(const QString& table, const QStringList& columns, const QString& values,
                   const QStringList& conflictColumns, const QString& assignments) const override;
    QString excluded(const QString& column) const override;
    QString returning(const QStringList& columns) const override;
    QString returning(const QString& write, const QStringList& columns) const override;
    QStringList beginSnapshot() const override;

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
    // The server keeps its own cache: sorts and hashes of the reading
    // statements get cacheKiB of memory each.
    QStringList scanSetup(int cacheKiB) const override;

    int schemaVersion(Db& db) const override;
    void setSchemaVersion(Db& db, int version) const override;
    QList<Column> columns(Db& db, const QString& table) const override;
    // A server keeps its own files; there is no file to read page by page.
    // The check proves what a client can: every table of the connection is
    // read to its end (a damaged page makes the server refuse the read, and
    // that refusal is the one line).
    QStringList integrityCheck(Db& db, int limit, bool full = true) const override;
    // Writes a server database into a new embedded database file through the
    // function the application layer installs (setBackupWriter); without one
    // it throws DbError saying so.
    void backup(Db& source, const QString& newFile) const override;
    // Nothing to do: the server writes its own log back.
    void writeBackLog(Db& db) const override;
    QStringList companionSuffixes() const override;
    // No file and no log beside it: nothing to refuse, nothing to mark.
    void checkLog(const QString& file) const override;
    QString logStamp(Db& db, bool newState = false) const override;

    using BackupWriter = std::function<void(Db& source, const QString& newFile)>;
    static void setBackupWriter(BackupWriter writer);

    // The statements creating the GBK order key, kelvora_gbk_key(text), part
    // of the server schema (in this order; run again, they replace it; run
    // them with the search path set to the database's schema alone, see
    // ServerSchema).
    static QStringList gbkKeyFunctions();
    // Whether the server schema keeps the GBK key of the column
    // ("UArticle.AName") stored beside it, in the column storedGbkKey()
    // names: the columns of the installed TableDefs marked gbkKey, the names
    // the large lists, statistics and finders sort by.
    static bool keepsGbkKey(const QString& tableColumn);
    // "UArticle.AName_gbk" for "UArticle.AName".
    static QString storedGbkKey(const QString& tableColumn);
    // The definition of the column keeping a column's GBK key
    // ("AName_gbk bytea GENERATED ALWAYS AS (kelvora_gbk_key_stored(AName)) STORED").
    static QString storedGbkKeyDefinition(const QString& column);
    // The copies of its document's date and cancellation mark a document's
    // line keeps (headDateOf, headDelOf), as columns of its table
    // ("theHeadDate text COLLATE \"C\"", "theHeadDel bigint").
    static QStringList headCopyColumnDefinitions();

    // A text column is citext (comparisons, =, LIKE and unique indexes ignore
    // case, as NOCASE does) or, of a fixed form, text COLLATE "C" (byte order
    // is NOCASE order for it); whole numbers bigint, numbers numeric(18,4);
    // a width counts characters, not bytes.
    QString columnDefinition(const ColumnDef& column) const override;
    QString widthCheck(const ColumnDef& column) const override;
    // The columns, then the stored GBK keys of the columns marked gbkKey and,
    // on a document's lines table, the copies of its document's date and mark.
    QString createTable(const TableDef& table) const override;
};

// The PostgreSQL dialect.
const SqlDialect& postgresDialect();
