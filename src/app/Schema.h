#pragma once
// The one definition of the database: every table, column and index, and the
// rows a new database starts with.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class Db;

namespace Schema {

// Creates every table and index in an empty database and inserts the initial
// rows, in one transaction.
void create(Db& db, const QString& unitName = QStringLiteral("Kelvora示范单位"));

// The schema version this program writes (PRAGMA user_version).
int latestVersion();
// The version stored in an open database (files from before versions: 1).
int version(Db& db);
// Brings an open database of this program up to latestVersion(): the ordered
// migrations it lacks, then every missing index, in one transaction. Writes
// nothing when the file is already current (returns false). A file of a
// newer version is refused with DbError.
bool upgrade(Db& db);
// The widths of the text columns of a table that refuse longer values
// (lower-case column name -> characters), read from the stored definition.
QHash<QString, int> columnWidths(Db& db, const QString& table);
// One column's width; 0 when the column has none.
int columnWidth(Db& db, const QString& table, const QString& column);
// Characters as the engine's length() and the width checks count them: a
// character outside the basic plane (an emoji) is one.
int characterCount(const QString& text);

// Refuses, through a read-only connection, a file that is not this
// program's database (a required table missing) or that a newer program
// wrote. Throws DbError; reads only.
void checkOpenable(Db& db);
// Rebuilds one table from its newest definition keeping its rows and its
// autonumber (create new, copy, drop, rename, indexes), inside the caller's
// transaction. For migrations that change a column.
void rebuildTable(Db& db, const QString& name);

// Creates a new database file (and its folder); refuses an existing file.
void createFile(const QString& file, const QString& unitName = QStringLiteral("Kelvora示范单位"));

// The nine document kinds: header table names, in the order of the kinds table.
const QStringList& documentTables();

// The tables the program cannot run without.
const QStringList& requiredTables();

// The definition itself, for another engine's schema to be derived from it:
// every table (name, CREATE TABLE statement) and every index statement of
// the newest schema, and the initial rows, each run through exec.
QList<QPair<QString, QString>> tableDefinitions();
QStringList indexDefinitions();
void insertInitialRows(const std::function<void(const QString& sql, const QVariantList& params)>& exec,
                       const QString& unitName = QStringLiteral("Kelvora示范单位"));

} // namespace Schema
