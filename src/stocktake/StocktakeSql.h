#pragma once
// The few pieces of the stocktake's statements that are the engine's own,
// kept in one place and written by the SQL dialect (platform/SqlDialect.h):
// everything else is standard SQL (CASE WHEN, coalesce, ||) that a database
// server reads as it stands. First rows are the dialect's too (firstRow, limited).

#include "platform/SqlDialect.h"

#include <QString>

namespace StocktakeSql {

// An expression rounded to the four places every stored quantity keeps.
inline QString round4(const QString& expr) { return sqlDialect().round4(expr); }

// A Chinese text column in an ORDER BY, in pinyin (GBK) order.
inline QString gbkOrder(const QString& column) { return sqlDialect().gbkOrder(column); }

// A prefix match that ignores ASCII case: "column like ? ESCAPE '\'" with the
// value escaped so that '%' and '_' typed by the user are plain characters.
inline QString prefixMatch(const QString& column) { return sqlDialect().likeNoCase(column); }
inline QString prefixValue(const QString& typed) {
    QString v = typed;
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    v.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return v + QLatin1Char('%');
}

} // namespace StocktakeSql
