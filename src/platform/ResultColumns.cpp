// A result's columns found by their names (Db::column, Db::Row::column).

#include "platform/Db.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

namespace {
[[noreturn]] void noSuchColumn(QLatin1StringView name) {
    throw DbError(QStringLiteral("查询结果中没有列 %1").arg(name));
}
} // namespace

int Db::column(const QSqlQuery& q, QLatin1StringView name) {
    // The record compares names ignoring case.
    const int i = q.record().indexOf(name);
    if (i < 0) noSuchColumn(name);
    return i;
}

int Db::Row::column(QLatin1StringView name) const {
    if (q_) return Db::column(*q_, name);
    const int n = sqlite3_column_count(st_);
    for (int i = 0; i < n; ++i)
        if (QLatin1StringView(sqlite3_column_name(st_, i)).compare(name, Qt::CaseInsensitive) == 0) return i;
    noSuchColumn(name);
}
