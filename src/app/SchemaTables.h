#pragma once
// The program's schema as data: every table with its columns (logical type,
// width, default, the version that brought it), its indexes and what only a
// server keeps of it (the stored GBK keys, the lines' copies of their
// documents' dates); the older forms of indexes that past versions made;
// the rows a new database starts with. Each engine's statements are written
// from it by the engine's dialect (SqlDialect::createTable, createIndex);
// the schema's creation, the migrations' targets, the comparison of a file's
// objects with ours, copy's column lists and check's schema checks all read
// it, and nothing reads a statement's text back.
//
// A new table is one entry of build() in SchemaTables.cpp, its indexes in
// the entry; when existing databases must get it, `since` names the version
// whose migration (Schema::migrations) creates the tables of that version.

#include "platform/TableDef.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace SchemaTables {

// Every table of the newest schema, in the order they are created.
const QList<TableDef>& tables();
// The table of that name (ignoring case), or nullptr.
const TableDef* find(const QString& name);
// Every index of the newest schema, table by table.
QList<IndexDef> indexes();

// An index as the files of versions before `before` made it (another form
// of one of ours): such a file's index is ours in either form, and the
// upgrade makes the newest.
struct OlderIndex {
    int before;
    IndexDef index;
};
const QList<OlderIndex>& olderIndexes();

// One row a new database starts with.
struct Row {
    QString table;
    QStringList columns;
    QVariantList values;
};
QList<Row> initialRows(const QString& unitName);

} // namespace SchemaTables
