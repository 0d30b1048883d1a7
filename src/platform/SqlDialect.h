#pragma once
// The SQL dialect: every construct in which database engines differ, as the
// functions of one object. Feature code composes its statements through it
// and never spells an engine's idiom itself; a connection (Db) reaches it
// through dialectOf(db). SQLite (an embedded file) and PostgreSQL (a server)
// each bring their implementation of this interface.
//
//   const SqlDialect& d = dialectOf(db);
//   sql += " order by " + d.gbkOrder("AName");                // AName COLLATE GBK
//   sql += " AND (" + d.likeNoCase("thePY") + ")";             // thePY LIKE ?
//   d.round4("sum(theIn - theOut)");                           // round(sum(theIn - theOut), 4)
//   d.daysBetween("myDate", "?") + " > theGH";                 // whole days from myDate to ?
//
// Pieces of statements are texts; what an engine does as a whole (integrity
// check, online backup, schema version, write-back of its log) is done on a
// connection.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/TableDef.h"

class Db;

class SqlDialect {
public:
    virtual ~SqlDialect() = default;

    virtual QString name() const = 0;  // "SQLite"

    // ---- pieces of statements ------------------------------------------------

    // One ORDER BY term putting a text column in GBK order: pinyin order for
    // the common characters, ASCII letters without regard to case
    // (SQLite: "AName COLLATE GBK"; an engine without the collation orders by
    // the text's GBK bytes).
    virtual QString gbkOrder(const QString& expr) const = 0;
    // Several such terms joined by separator: "AType COLLATE GBK,AName COLLATE GBK".
    QString gbkOrder(const QStringList& exprs, const QString& separator = QStringLiteral(",")) const;
    // The same order for a column named with its table ("UArticle.AName").
    // An engine may keep the GBK key of such a column stored beside it, which
    // a sort then reads instead of working it out for every row (the server
    // does for the columns marked gbkKey in the installed TableDefs). A grouped
    // statement ordered so adds gbkGroupKeys() of the same columns to its
    // GROUP BY.
    virtual QString gbkOrderStored(const QString& tableColumn) const { return gbkOrder(tableColumn); }
    QString gbkOrderStored(const QStringList& tableColumns, const QString& separator = QStringLiteral(",")) const;
    // ", key, key" for those of the columns whose key the engine keeps; "" for none.
    virtual QString gbkGroupKeys(const QStringList& tableColumns) const {
        Q_UNUSED(tableColumns);
        return {};
    }

    // The copy of its document's date and cancellation mark a document line
    // keeps on the server ("UOut_LY_Bill.theHeadDate", kept by triggers), so
    // that a date range of lines is read from the lines' own index; "" where
    // the engine keeps none (the embedded file: it walks the documents' dates).
    virtual QString headDateOf(const QString& linesTable) const { Q_UNUSED(linesTable); return {}; }
    virtual QString headDelOf(const QString& linesTable) const { Q_UNUSED(linesTable); return {}; }

    // The from clause (with its order) that reads the rows of `table` whose
    // IDs the statement `keys` returns, in the order it returns them, with
    // the rest of `from` (which starts with table) joined to each; "" where
    // the engine reads them better by "table.ID IN (keys)" and the order again.
    virtual QString rowsInKeyOrder(const QString& table, const QString& from, const QString& keys) const {
        Q_UNUSED(table); Q_UNUSED(from); Q_UNUSED(keys);
        return {};
    }

    // expr rounded to four decimals, as money columns hold their values
    // (SQLite: "round(expr, 4)").
    virtual QString round4(const QString& expr) const = 0;

    // The whole days from date from to date to, both "yyyy-mm-dd" texts
    // (columns or '?'); positive when to is later (SQLite:
    // "(julianday(to) - julianday(from))").
    virtual QString daysBetween(const QString& from, const QString& to) const = 0;

    // expr, or fallback where expr is null (SQLite: "ifnull(expr, fallback)").
    virtual QString ifNull(const QString& expr, const QString& fallback) const = 0;

    // expr matches the LIKE pattern (bound at pattern, '%' and '_' its
    // wildcards, a backslash making the character after it plain, so that
    // Db::likePattern finds a typed "%" or "_" as itself) ignoring the case
    // of ASCII letters, as codes and pinyin initials are searched (SQLite:
    // "expr LIKE ? ESCAPE '\\'", whose LIKE folds ASCII).
    virtual QString likeNoCase(const QString& expr, const QString& pattern = QStringLiteral("?")) const = 0;
    // Any of the expressions matches its own bound pattern, in order:
    // "((AName LIKE ?) OR (thePY LIKE ?))".
    QString likeAny(const QStringList& exprs) const;

    // An insert that adds to the row already holding the conflict columns'
    // values instead: INSERT INTO table(columns) VALUES<values> and, on a
    // conflict over conflictColumns, the assignments ("WCount = ..."). The
    // values the insert proposed are excluded(column) in the assignments.
    virtual QString upsert(const QString& table, const QStringList& columns, const QString& values,
                           const QStringList& conflictColumns, const QString& assignments) const = 0;
    virtual QString excluded(const QString& column) const = 0;  // "excluded.WCount"

    // The select (a whole statement, usually ending with its ORDER BY) that
    // keeps limit rows of select's result from offset on (0: the first). The
    // engine puts the clause where it wants it (SQLite and the server after
    // the ORDER BY: "... ORDER BY ID LIMIT 500 OFFSET 1000"; another engine
    // may want it after SELECT or as FETCH FIRST).
    virtual QString limited(const QString& select, qint64 limit, qint64 offset = 0) const;
    // The select keeping only the first row of select's result.
    QString firstRow(const QString& select) const { return limited(select, 1); }
    // A select yielding the rows of sql (a select ending with an ORDER BY) in
    // sql's own order, each with its place in that order (1, 2, ...) as one
    // more column named position.
    virtual QString numberedRows(const QString& sql, const QString& position) const;
    // A name (a field's alias) written as an identifier: "物品名称".
    virtual QString quoteName(const QString& name) const;
    // sql (a select ending with an ORDER BY that puts every row in one place)
    // ordered by its field first: a text field in GBK order, else by value,
    // ascending or not; rows alike in it stay in sql's order. The select may
    // yield more fields after sql's own.
    virtual QString orderedFirstBy(const QString& sql, const QString& field, bool text, bool ascending) const;
    // Where sql's closing ORDER BY starts, outside quotes and brackets (-1
    // when it has none or a LIMIT follows it); *terms: where its terms start.
    static qsizetype closingOrderBy(const QString& sql, qsizetype* terms = nullptr);

    // The write (a whole INSERT, UPDATE or upsert() statement) yielding the
    // columns of the rows it wrote; the engine puts the clause where it wants
    // it (SQLite and the server at the end: "INSERT ... VALUES(?,?)
    // RETURNING ID, theNum").
    virtual QString returning(const QString& write, const QStringList& columns) const = 0;
    // The clause of an engine that writes it at the end (" RETURNING ID,
    // theNum"), for a statement put together before its engine is known;
    // returning(write, columns) places it wherever the engine wants it.
    virtual QString returning(const QStringList& columns) const = 0;

    // Transaction control: a write transaction taken at once (so two writers
    // never deadlock half way), and savepoints nested in it.
    virtual QString beginWrite() const = 0;
    virtual QString commit() const = 0;
    virtual QString rollback() const = 0;
    virtual QString savepoint(const QString& name) const = 0;
    virtual QString releaseSavepoint(const QString& name) const = 0;
    virtual QString rollbackToSavepoint(const QString& name) const = 0;

    // The statements run on every connection opened for writing (journal,
    // durability of a commit, foreign keys) and the wait for another
    // connection's lock before a statement gives up.
    virtual QStringList writableSetup() const = 0;
    virtual int busyTimeoutMs() const = 0;

    // What a failed statement's engine code (DbError::engineCode()) means to
    // the program. Busy: another connection held what the statement needed
    // past the wait; the user is told the database is busy and nothing is
    // written. Conflict: the engine gave the transaction up so that another
    // could go on (a serialization failure, a deadlock); the whole write may
    // run again. Duplicate: a unique index refused a second row of its key.
    // Other: anything else, told as the engine's error.
    enum class Failure { Other, Busy, Conflict, Duplicate };
    virtual Failure failureOf(const QString& engineCode) const = 0;
    // Statements for a connection that loads many rows at once and may lose
    // them on a crash (the demo generator): a page cache of cacheKiB and no
    // flush at commits when durable is false.
    virtual QStringList bulkLoadSetup(int cacheKiB, bool durable) const = 0;
    // Statements for a connection that reads whole tables, some more than
    // once (the data checks): a page cache of cacheKiB, and the file read
    // without copying each page where the engine can.
    virtual QStringList scanSetup(int cacheKiB) const = 0;

    // ---- the schema's statements --------------------------------------------------

    // One column of a table as the engine declares it
    // ("AName TEXT COLLATE NOCASE CHECK (length(AName) <= 50)").
    virtual QString columnDefinition(const ColumnDef& column) const = 0;
    // The statement creating the table: its columns, then whatever the
    // engine keeps beside them.
    virtual QString createTable(const TableDef& table) const;
    // The statement creating the index ("CREATE UNIQUE INDEX IF NOT EXISTS
    // UWare_AID_SID ON UWare(AID, SID)"); without ifNotExists as the engine
    // keeps it in its catalogue.
    QString createIndex(const IndexDef& index, bool ifNotExists = true) const;
    // The expression with which the column refuses a text wider than its
    // width ("length(AName) <= 50"); "" for a column without one.
    virtual QString widthCheck(const ColumnDef& column) const = 0;

    // ---- on a connection -------------------------------------------------------

    // The schema version the file holds (0 when never set) and setting it.
    virtual int schemaVersion(Db& db) const = 0;
    virtual void setSchemaVersion(Db& db, int version) const = 0;

    // A table's columns as the engine declares them, in order.
    struct Column {
        QString name;
        QString type;          // "INTEGER", "REAL", "TEXT" (upper case)
        QVariant defaultValue; // invalid when there is none
        bool primaryKey = false;
    };
    virtual QList<Column> columns(Db& db, const QString& table) const = 0;

    // The engine's check of the whole file: {"ok"} when sound, else at most
    // limit lines naming what is damaged (0: no limit). A quick check (full
    // false) reads every page but skips what takes longest (SQLite: indexes
    // against their tables). Throws DbError when the file cannot be read at
    // all; when the engine stops at a page it cannot read, that reason is
    // the one line.
    virtual QStringList integrityCheck(Db& db, int limit, bool full = true) const = 0;

    // Writes a consistent copy of what source has committed into newFile
    // (which must not exist or be in use) while other connections go on
    // writing: one read of the source, so one snapshot. The copy is one
    // self-contained file. Throws DbError with the engine's reason; newFile
    // and its companions are removed then.
    virtual void backup(Db& source, const QString& newFile) const = 0;

    // Whether the connection's database cannot be written at all (a file
    // without write permission, opened all the same): work tables then go
    // into temporary tables of the connection. A server's database can.
    virtual bool cannotWrite(Db& db) const { Q_UNUSED(db); return false; }

    // Writes the connection's log back into the database file, so the file
    // alone holds everything committed (before the file is replaced).
    virtual void writeBackLog(Db& db) const = 0;

    // From now on the file keeps no log beside it: each commit writes the
    // file itself, which is then whole on its own (a copy to be moved or
    // kept). Nothing where the engine keeps no file.
    virtual void keepNoLog(Db& db) const { Q_UNUSED(db); }
    // The size of the file's pages in bytes (0 where there is no file), and
    // the file rewritten with pages of another size (it must keep no log).
    virtual int pageSize(Db& db) const { Q_UNUSED(db); return 0; }
    virtual void changePageSize(Db& db, int bytes) const { Q_UNUSED(db); Q_UNUSED(bytes); }
    // The mark that tells the file's database from others (see logStamp):
    // 0 when it has none, and setting it.
    virtual qint64 databaseMark(Db& db) const { Q_UNUSED(db); return 0; }
    virtual void setDatabaseMark(Db& db, qint64 mark) const { Q_UNUSED(db); Q_UNUSED(mark); }

    // The statements beginning a read transaction that holds its snapshot at
    // once (every table as it stood at that moment), run one by one.
    virtual QStringList beginSnapshot() const = 0;

    // The files an engine keeps beside a database file while it is open
    // ("-wal", "-shm", "-journal").
    virtual QStringList companionSuffixes() const = 0;

    // ---- the log beside a database file ----------------------------------------

    // Refuses, with a DbError naming both files, a database file whose log
    // beside it belongs to another database or to another state of this one;
    // the engine would otherwise merge that log into the file when it opens
    // it. Reads the two files only, before the engine opens either, so a
    // refused file and its log stay exactly as they were. A log the program
    // left behind when it was killed (committed saves not yet written back)
    // belongs and passes.
    virtual void checkLog(const QString& file) const = 0;
    // The statement that marks a write transaction as this database's own (run
    // just before its commit), so that the log it leaves is told from a
    // foreign one; gives a file that has no mark of its own one first. With
    // newState the mark keeps the database's part and takes a new part for
    // this file's state (a write that begins an empty log), so that the logs
    // of two copies of one database are told apart. Read inside the write
    // transaction, so every program writing the file carries the mark on.
    // Empty when the engine keeps no log beside the file or the file cannot
    // be written.
    virtual QString logStamp(Db& db, bool newState = false) const = 0;
};

// The SQLite dialect.
const SqlDialect& sqliteDialect();
// The dialect of the engine the program runs on: the data module's
// connection's (SQLite until the data module opens a server database).
const SqlDialect& sqlDialect();
// Set by the data module when it opens its database.
void setProgramDialect(const SqlDialect& dialect);
// The dialect of a connection's engine (the one the statements run on it
// are composed with); sqlDialect() serves statements composed before a
// connection is at hand (tables of statements built once).
const SqlDialect& dialectOf(const Db& db);
