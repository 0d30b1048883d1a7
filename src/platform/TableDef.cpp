/*
 * Looks up columns and tables by name, ignoring case, and derives a table's shape at an older
 * schema version. The program's table list is one function-local static: install replaces it
 * whole, and installed and find read it.
 */
#include "platform/TableDef.h"

const ColumnDef* TableDef::column(const QString& name) const {
    for (const ColumnDef& c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

TableDef TableDef::asOf(int version) const {
    TableDef t = *this;
    t.columns.clear();
    for (ColumnDef c : columns) {
        if (c.since > version) continue;
        // With widenedIn 5 and olderWidth 20, asOf(4) gives width 20 and asOf(5) keeps the current
        // width.
        if (version < c.widenedIn) c.width = c.olderWidth;
        t.columns.append(c);
    }
    return t;
}

namespace TableDefs {
namespace {
QList<TableDef>& tables() {
    static QList<TableDef> t;
    return t;
}
} // namespace

void install(const QList<TableDef>& list) { tables() = list; }

const QList<TableDef>& installed() { return tables(); }

const TableDef* find(const QString& name) {
    for (const TableDef& t : tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}
} // namespace TableDefs
