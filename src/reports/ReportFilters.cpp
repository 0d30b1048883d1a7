/*
 * Builds the " AND (...)" clauses of the lists and statistics from plain filter values.
 * condition() walks specs and values side by side and, for each ticked filter, appends a fragment
 * with '?' placeholders to Condition::text and the matching values to Condition::params in the
 * same order, so each placeholder meets its own value. dateRange() serves the Date case and
 * callers that need the range alone. withoutUnusedJoins() trims a from clause by reading the text
 * of the rest of the statement.
 */
#include "reports/ReportFilters.h"

#include "app/TfrmDM.h"
#include "platform/Clock.h"
#include "platform/Guard.h"
#include "platform/SqlDialect.h"

#include <QRegularExpression>

namespace ReportFilters {

namespace {
// Every text filter passes its typed text through here before it becomes a parameter.
QString anywhere(const QString& text) { return Db::likePattern(text); }
} // namespace

// The lookahead splits at the whitespace before each LEFT or INNER JOIN and keeps the keyword in
// its piece. The first piece (the base table) and every INNER JOIN are always kept. A LEFT JOIN
// piece is dropped only when its table is one of masters and used names neither a bare column of
// it nor "Table.". Example: with used "sum(B.theCount) AS 数量 Where (B.theDel=0)", the piece "LEFT
// JOIN UArticle ON B.AID = UArticle.ID" is dropped.
QString withoutUnusedJoins(const QString& from, const QString& used) {
    // The masters' columns the statements name without their table.
    static const QList<QPair<QString, QStringList>> masters = {
        {QStringLiteral("UArticle"), {QStringLiteral("AType"), QStringLiteral("AName"), QStringLiteral("AStandard"),
                                      QStringLiteral("AUnit")}},
        {QStringLiteral("UMerchant"), {QStringLiteral("MName")}},
        {QStringLiteral("SStorage"), {}},
    };
    static const QRegularExpression join(QStringLiteral("\\s+(?=(?:LEFT|INNER) JOIN\\s)"), QRegularExpression::CaseInsensitiveOption);
    const QStringList parts = from.split(join);
    QString out = parts.value(0);
    for (int i = 1; i < parts.size(); ++i) {
        const QString& part = parts[i];
        bool keep = true;
        if (part.startsWith(QStringLiteral("LEFT JOIN "), Qt::CaseInsensitive)) {
            // mid(10) skips "LEFT JOIN ", which is 10 characters; the table is the word up to the
            // next space.
            const QString table = part.mid(10).section(QLatin1Char(' '), 0, 0);
            for (const auto& m : masters) {
                if (m.first.compare(table, Qt::CaseInsensitive) != 0) continue;
                QStringList names = m.second;
                names << QRegularExpression::escape(m.first) + QStringLiteral("\\.");
                // Only the start of a name is anchored by \b, so a longer word that begins with a
                // listed name also keeps the join. SStorage has no bare columns, so only
                // "SStorage." keeps it.
                const QRegularExpression named(QStringLiteral("\\b(?:") + names.join(QLatin1Char('|')) + QStringLiteral(")"),
                                               QRegularExpression::CaseInsensitiveOption);
                keep = named.match(used).hasMatch();
            }
        }
        // Pieces are rejoined with one space, so any run of whitespace before a join shrinks to a
        // single space.
        if (keep) out += QLatin1Char(' ') + part;
    }
    return out;
}

// copy is empty when no lines table is given or the dialect has no copy of the head date. In that
// case the myDate range is written even with copyOnly set. With a copy and copyOnly false, both
// ranges are written: four parameters, from, to, from, to. Both bounds are inclusive.
void dateRange(Condition& c, const QDate& from, const QDate& to, const QString& lines, bool copyOnly) {
    const QString copy = lines.isEmpty() ? QString() : sqlDialect().headDateOf(lines);
    if (copy.isEmpty() || !copyOnly) {
        c.text += QStringLiteral(" AND (myDate>=?) AND (myDate<=?)");
        c.params << Clock::dateText(from) << Clock::dateText(to);
    }
    if (copy.isEmpty()) return;
    c.text += QStringLiteral(" AND (%1>=?) AND (%1<=?)").arg(copy);
    c.params << Clock::dateText(from) << Clock::dateText(to);
}

Condition condition(const std::vector<Spec>& specs, const std::vector<Value>& values, const QString& lines, bool copyOnly) {
    Condition c;
    // Stops at the shorter of the two vectors. A spec without a value is treated as unticked.
    for (size_t i = 0; i < specs.size() && i < values.size(); ++i) {
        const Spec& s = specs[i];
        const Value& v = values[i];
        if (!v.on) continue;
        switch (s.kind) {
        case Kind::Date:
            dateRange(c, v.from, v.to, lines, copyOnly);
            break;
        case Kind::Equal:
            c.text += QStringLiteral(" AND (%1=?)").arg(s.column);
            c.params << v.text;
            break;
        case Kind::Like:
            c.text += QStringLiteral(" AND ") + sqlDialect().likeAny({s.column});
            c.params << anywhere(v.text);
            break;
        case Kind::Name:
            // Two placeholders here, so the same text is pushed twice, in the order of the
            // columns.
            c.text += QStringLiteral(" AND ") + sqlDialect().likeAny({QStringLiteral("AName"), QStringLiteral("UArticle.thePY")});
            c.params << anywhere(v.text) << anywhere(v.text);
            break;
        case Kind::NameOnly:
            c.text += QStringLiteral(" AND ") + sqlDialect().likeAny({QStringLiteral("AName")});
            c.params << anywhere(v.text);
            break;
        case Kind::Supplier:
            c.text += QStringLiteral(" AND ") + sqlDialect().likeAny({QStringLiteral("MName"), QStringLiteral("UMerchant.thePY")});
            c.params << anywhere(v.text) << anywhere(v.text);
            break;
        }
    }
    return c;
}

} // namespace ReportFilters
