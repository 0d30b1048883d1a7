#pragma once
// A table described as data: its columns by logical type and width, its
// indexes. The program's schema is a list of these (app/SchemaTables.h);
// each engine's dialect writes them as its own statements
// (SqlDialect::createTable, columnDefinition, createIndex), so no statement
// text of one engine is ever read to make another's.

#include <QList>
#include <QString>
#include <QStringList>

struct ColumnDef {
    // Key: the table's ID, numbered by the engine. Text: ignores ASCII case
    // in comparisons. Integer: a whole number. Number: a quantity or an
    // amount, four decimals.
    enum Kind { Key, Text, Integer, Number };
    QString name;           // as the program spells it ("theNum")
    Kind kind = Text;
    int width = 0;          // Text: characters it holds at most; 0: no limit
    QString defaultValue;   // a literal; empty for none
    // A text the program itself writes in a fixed form without letters (a
    // date "2026-12-13", a document number "2612130001"). Ignoring case
    // cannot change a comparison of such texts, so an engine may compare
    // them byte by byte (the server does, instead of folding every value it
    // compares, hashes or sorts).
    bool fixedForm = false;
    // A name the large lists sort by: an engine without a GBK collation keeps
    // its GBK order key stored beside it.
    bool gbkKey = false;
    // The schema version that added the column to an existing table (0: the
    // table always had it); a database of an older version lacks it until
    // the upgrade adds it.
    int since = 0;
    // A text column a later version widened: before version widenedIn it
    // held olderWidth characters (0: never widened).
    int widenedIn = 0;
    int olderWidth = 0;
};

struct IndexDef {
    QString name;
    QString table;
    QStringList columns;
    bool unique = false;
};

struct TableDef {
    QString name;              // as the program spells it ("UIn_CG_Bill")
    QList<ColumnDef> columns;  // the ID first
    QList<IndexDef> indexes;
    // A document kind's lines table: the header table whose date and
    // cancellation mark an engine may keep a copy of on each line
    // (SqlDialect::headDateOf); empty for any other table.
    QString linesOf;
    // The schema version that added the table (0: the first schema had it).
    int since = 0;

    // The column of that name (ignoring case), or nullptr.
    const ColumnDef* column(const QString& name) const;
    // The table as a database of version had it: without the columns a
    // later version added, and with the widths before a later widening.
    TableDef asOf(int version) const;
};

namespace TableDefs {
// The program's tables, installed once by the application layer before any
// statement is composed (app/SchemaTables.cpp does it when the program
// starts): an engine's dialect reads from them which columns it keeps a GBK
// key of.
void install(const QList<TableDef>& tables);
const QList<TableDef>& installed();
// The table of that name among them (ignoring case), or nullptr.
const TableDef* find(const QString& name);
} // namespace TableDefs
