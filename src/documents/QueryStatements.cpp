/*
 * Builds parameterised SQL from a Member row. Each function returns the SQL text with ?
 * placeholders and the values to bind, in the same order as the placeholders. requestConverted is
 * the exception: it runs its count itself on the data module's database. Which clauses headerList
 * appends depends on the ticked Conditions from the window.
 */
#include "documents/QueryStatements.h"

#include "app/TfrmDM.h"
#include "platform/SqlDialect.h"

namespace Query {

namespace {
// Every typed text is matched as a substring through the dialect's LIKE pattern.
QString anywhere(const QString& text) { return Db::likePattern(text); }
} // namespace

Statement headerList(const Member& m, const Conditions& c) {
    Statement s;
    s.sql = QStringLiteral("select %1 from %2 h%3 where h.theDel=0").arg(m.headerSelect, m.header(), m.headerJoins);
    // storageClause receives s.params so that its values come right after the SQL built so far.
    // The params must stay in the order of the ? marks, so this must run before any later clause
    // adds its values.
    if (m.storageLimit) s.sql += TfrmDM::storageClause(QStringLiteral("h.SName"), s.params);
    if (c.numberOn) {
        s.sql += QStringLiteral(" AND ") + sqlDialect().likeAny({QStringLiteral("h.theNum")});
        s.params << anywhere(c.number);
    }
    if (c.dateOn) {
        s.sql += QStringLiteral(" AND (h.myDate >= ? AND h.myDate <= ?)");
        s.params << c.from << c.to;
    }
    for (const auto& f : c.filters) {
        // An index outside the member's filters is skipped instead of being used.
        if (f.first < 0 || f.first >= int(m.filters.size())) continue;
        const Filter& filter = m.filters[size_t(f.first)];
        switch (filter.kind) {
        case FilterKind::Contains:
            s.sql += QStringLiteral(" AND ") + sqlDialect().likeAny({filter.column});
            s.params << anywhere(f.second);
            break;
        case FilterKind::Supplier:
            // Two columns are searched, so the same pattern is bound twice: once for the name and
            // once for the pinyin initials.
            s.sql += QStringLiteral(" AND ") + sqlDialect().likeAny({QStringLiteral("m.MName"), QStringLiteral("m.thePY")});
            s.params << anywhere(f.second) << anywhere(f.second);
            break;
        // Every drop-down kind (persons, departments, storages, users) compares the column with
        // the chosen name exactly.
        default:
            s.sql += QStringLiteral(" AND (%1 = ?)").arg(filter.column);
            s.params << f.second;
            break;
        }
    }
    s.sql += QStringLiteral(" order by h.theNum desc");
    return s;
}

Statement lines(const Member& m, const QString& number) {
    // The left join keeps a line whose article row is missing; that line's article columns come
    // back null.
    return {QStringLiteral("select %1 from %2 l left join UArticle a on l.AID = a.ID "
                           "where l.theNum = ? and l.theDel = 0 order by l.myID, l.ID")
                .arg(m.lineSelect, m.lines()),
            {number}};
}

Statement totals(const Member& m, const QString& from, const QString& to) {
    // coalesce turns the sums of a range with no live lines into 0 rather than null.
    Statement s{QStringLiteral("select coalesce(sum(l.theCount), 0) as 数量, coalesce(sum(l.APrice * l.theCount), 0) as 金额 "
                               "from %1 h join %2 l on l.theNum = h.theNum "
                               "where h.myDate >= ? and h.myDate <= ? and h.theDel = 0 and l.theDel = 0")
                    .arg(m.header(), m.lines()),
                {from, to}};
    // On the server the same range on the lines' copy of their document's date.
    const QString copy = sqlDialect().headDateOf(QStringLiteral("l"));
    // An empty result means the dialect adds no condition, so no extra values are bound either.
    if (!copy.isEmpty()) {
        s.sql += QStringLiteral(" and %1 >= ? and %1 <= ?").arg(copy);
        s.params << from << to;
    }
    return s;
}

bool requestConverted(const QString& number, const QString& counter) {
    static const QStringList counters = {QStringLiteral("theCG"), QStringLiteral("theLY"), QStringLiteral("theJY")};
    // The counter is written into the SQL text, so only these three names are accepted; any other
    // name returns false without running a query.
    if (!counters.contains(counter)) return false;
    return DM().db().count(QStringLiteral("select ID from USQ_Bill where theNum = ? and theDel = 0 and %1 <> 0 limit 1").arg(counter),
                           {number}) > 0;
}

} // namespace Query
