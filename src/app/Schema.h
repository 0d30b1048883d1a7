#pragma once
// The one definition of the database: every table, column and index, and the
// rows a new database starts with.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

class Db;

namespace Schema {

// A change of the stored schema that an index alone cannot make. Each runs
// once, in version order, inside the transaction of upgrade(); the tables'
// definitions are always the newest, so a new database never runs one.
// A migration after firstServerVersion() runs on both engines and is
// written through the dialect.
struct Migration {
    int version;
    QString what;
    std::function<void(Db& db)> apply;
};
// The program's migrations, in version order.
const std::vector<Migration>& migrations();

// Creates every table and index in an empty database and inserts the initial
// rows, in one transaction.
void create(Db& db, const QString& unitName = QStringLiteral("Kelvora示范单位"));

// The schema version this program writes (a file's PRAGMA user_version, a
// server's version table).
int latestVersion();
// The code of the DbError that refuses a database made by a newer program:
// such a database is never worked on, and the program ends at the message.
inline constexpr const char* kNewerDatabaseCode = "kelvora-newer";
// The oldest version a server database can have: server databases were first
// made at it (init, copy), so no older migration ever runs on a server.
int firstServerVersion();
// The version stored in an open database (files from before versions: 1).
int version(Db& db);
// Brings an open database of this program, a file or a server's, up to
// latestVersion(): the ordered migrations it lacks, then every missing
// index, then the version, in one transaction (a failure anywhere leaves the
// database as it was). Writes nothing when the database is already current
// (returns false). A database of a newer version, and a server database
// older than firstServerVersion(), is refused with DbError naming the file
// or the server and database, and nothing is written.
bool upgrade(Db& db);
// The same with another list of migrations (the newest version being its
// last one's).
bool upgrade(Db& db, const std::vector<Migration>& list);
// Whether an index of the definition is missing (upgrade makes it).
bool indexesMissing(Db& db);
// The widths of the text columns of a table that refuse longer values
// (lower-case column name -> characters), read from the stored definition.
QHash<QString, int> columnWidths(Db& db, const QString& table);
// One column's width; 0 when the column has none.
int columnWidth(Db& db, const QString& table, const QString& column);
// Characters as the engine's length() and the width checks count them: a
// character outside the basic plane (an emoji) is one.
int characterCount(const QString& text);

// Refuses, through a read-only connection, a file that is not this
// program's database (a required table missing), that a newer program
// wrote, that carries schema objects this program never creates (see
// foreignObjects) or that lacks a table or column of ours. Throws DbError
// naming the objects and the file; reads only.
void checkOpenable(Db& db);
// The first part of it: refuses a file without the required tables or of a
// newer version (what the check of a file needs before it can read it).
void checkRequired(Db& db);
// The schema objects of the file this program never creates, one line each:
// "触发器 t"、"视图 v"、"表 Notes"、"索引 x", and "表 UArticle（定义与本程序的不同）"
// for one of ours whose definition was changed. A trigger or view would run
// or answer inside the program's own statements, so none is ever accepted.
// Files of version 3 on are compared by definition, each against its own
// version's definitions (kept as data); a file of version 1 or 2 (whose
// tables and indexes the upgrade rebuilds from the newest definitions) by name.
QStringList foreignObjects(Db& db);
// The tables and columns of ours the file lacks: "表 UWare 的 WCount 列", "表 UAType".
QStringList missingObjects(Db& db);
// Text stored in number columns (possible only in files whose columns did
// not refuse it), one line per row: "表 UWare ID=3 的 WCount 列存的是文字“abc”".
// At most limit lines.
QStringList textInNumberColumns(Db& db, int limit = 100);
// Values of a file that its engine's own checks never look at, one line each:
// an autonumber or ID beyond any sane count (an autonumber at the largest
// whole number hands out no ID any more), a row whose text is wider than
// its column's width (written around the engine), a whole-number
// column holding a number beyond 64 bits, a text holding a NUL. At most
// limit lines; none on a server, whose types keep its values in bounds.
QStringList valueProblems(Db& db, int limit = 100);
// Rebuilds one table from its newest definition keeping its rows and its
// autonumber (create new, copy, drop, rename, indexes), inside the caller's
// transaction. For migrations that change a column.
void rebuildTable(Db& db, const QString& name);

// Creates a new database file (and its folder); refuses an existing file.
void createFile(const QString& file, const QString& unitName = QStringLiteral("Kelvora示范单位"));

// The nine document kinds: header table names, in the order of the kinds table.
const QStringList& documentTables();

// The tables whose rows carry a number of their own (theNum): the nine
// document kinds' headers and the stocktake's. Each holds a number once
// (a unique index).
const QStringList& numberedTables();
// Makes every number of a numbered table unique, keeping every row: of the
// rows sharing a number (ignoring case), the first (lowest ID) keeps it, the
// others get it with "-2", "-3", ... (the number cut at the end where the
// column's width needs it, and a suffix no row holds). Their lines and
// ledger rows stay under the number they were booked with, as the first row
// shows them. Returns how many rows got a new number. Inside the caller's
// transaction; run before the unique index is made (upgrades of files that
// a program without the index wrote).
int separateRepeatedNumbers(Db& db, const QString& table);

// The tables the program cannot run without.
const QStringList& requiredTables();

// The newest schema's statements as a file keeps them (SchemaTables written
// in the file's dialect): every table (name, CREATE TABLE statement) and
// every index statement; and the initial rows, each run through exec.
QList<QPair<QString, QString>> tableDefinitions();
QStringList indexDefinitions();
void insertInitialRows(const std::function<void(const QString& sql, const QVariantList& params)>& exec,
                       const QString& unitName = QStringLiteral("Kelvora示范单位"));

} // namespace Schema
