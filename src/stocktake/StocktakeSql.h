#pragma once
// The few pieces of the stocktake's statements that are the engine's own,
// kept in one place: everything else is standard SQL (CASE WHEN, coalesce,
// LIMIT, ||) that a database server reads as it stands.

#include <QString>

namespace StocktakeSql {

// An expression rounded to the four places every stored quantity keeps.
inline QString round4(const QString& expr) { return QStringLiteral("round(%1, 4)").arg(expr); }

// A Chinese text column in an ORDER BY, in pinyin (GBK) order.
inline QString gbkOrder(const QString& column) { return column + QStringLiteral(" COLLATE GBK"); }

// A prefix match that ignores ASCII case: "column LIKE ? ESCAPE '\'" with the
// value escaped so that '%' and '_' typed by the user are plain characters.
inline QString prefixMatch(const QString& column) { return column + QStringLiteral(" LIKE ? ESCAPE '\\'"); }
inline QString prefixValue(const QString& typed) {
    QString v = typed;
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    v.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return v + QLatin1Char('%');
}

} // namespace StocktakeSql
