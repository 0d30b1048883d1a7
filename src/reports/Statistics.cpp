/*
 * Describes the six statistics as data and composes their SQL. makeMembers() builds each Member
 * from its kind's header and lines tables through three builders. members() caches that list per
 * SQL dialect. listStatement() and totalsStatement() share body(), which writes the from and where
 * parts: live marks, the user's storage clause, the filters and the returned state, with
 * parameters in placeholder order. totalsStatement() cuts that where text out of the body and
 * drops master joins it no longer needs. notIssuedArticles() and notIssuedPersons() give the
 * viewers extra conditions.
 */
#include "reports/Statistics.h"

#include "app/DocKinds.h"
#include "app/TfrmDM.h"
#include "platform/Clock.h"
#include "platform/SqlDialect.h"

#include <map>

namespace Statistics {

namespace {

using ReportFilters::Kind;
using ReportFilters::Lookup;
using ReportFilters::Spec;

// The Chinese aliases are the grid's column titles; columnWidth and totalLabels match on them.
const QString kArticle = QStringLiteral(
    "UArticle.theNum AS 物品编码, AType AS 物品分类, AName AS 物品名称, AStandard AS 规格型号, AUnit AS 单位");
// These must be the same non-aggregated article columns kArticle selects, so every selected column
// is grouped.
const QString kArticleGroup = QStringLiteral("AType, AName, UArticle.theNum, AStandard, AUnit");
// The names a statistics sorts the articles by.
QStringList articleNames() { return {QStringLiteral("UArticle.AType"), QStringLiteral("UArticle.AName")}; }
// Composed when a statement is, for the engine the program runs on then.
QString articleOrder() {
    // The dialect's GBK order of type and name comes first. The remaining article columns break
    // ties so the order is the same on every run.
    return sqlDialect().gbkOrderStored(articleNames(), QStringLiteral(", ")) + QStringLiteral(", UArticle.theNum, AStandard, AUnit");
}

// No column: the Date clause names myDate itself.
Spec date(const QString& caption) { return {caption, Kind::Date, {}}; }
Spec type() { return {QStringLiteral("物品分类"), Kind::Equal, QStringLiteral("AType"), Lookup::Types}; }
Spec name() { return {QStringLiteral("物品名称"), Kind::NameOnly, {}}; }

// The article is LEFT joined, so a line whose AID matches no article is still counted, and
// withoutUnusedJoins may drop that join from the totals.
QString from(const QString& h, const QString& b) {
    return QStringLiteral("%1 INNER JOIN %2 ON %1.theNum = %2.theNum LEFT JOIN UArticle ON %2.AID = UArticle.ID").arg(h, b);
}

// Purchase in and return to supplier: grouped and valued by the line's own price.
Member supplierKind(const char* cls, const char* caption, const char* group, DocKind kind, const char* verb,
                    const char* person, const char* personCap, const char* storageCap) {
    const QString H = docKind(kind).headerTable, B = docKind(kind).linesTable, v = QString::fromUtf8(verb);
    const QString pc = QString::fromUtf8(personCap), sc = QString::fromUtf8(storageCap), p = QString::fromLatin1(person);
    Member m;
    m.className = QString::fromLatin1(cls);
    m.caption = QString::fromUtf8(caption);
    m.groupCaption = QString::fromUtf8(group);
    m.header = H;
    m.bill = B;
    // APrice is the line's own price and is grouped. Two lines of one article at 2.5 and 3
    // therefore give two rows, each amount being price times the summed count.
    m.columns = QStringLiteral("%1 AS %2, %3.SName AS %4, ").arg(p, pc, H, sc) + kArticle +
                QStringLiteral(", %1.APrice AS 单价, sum(%1.theCount) AS 数量, sum(%1.APrice*%1.theCount) AS 金额").arg(B);
    m.from = from(H, B);
    // Grouped by the sort keys as well where the engine keeps them (the same groups).
    const QStringList names = QStringList{H + QLatin1Char('.') + p, H + QStringLiteral(".SName")} + articleNames();
    m.groupBy = QStringLiteral("%1, %2.SName, ").arg(p, H) + kArticleGroup + QStringLiteral(", %1.APrice").arg(B) +
                sqlDialect().gbkGroupKeys(names);
    // The person and storage come first in the order, then the articles, then the price.
    m.orderBy = sqlDialect().gbkOrderStored(names.mid(0, 2), QStringLiteral(", ")) + QStringLiteral(", ") + articleOrder() +
                QStringLiteral(", %1.APrice").arg(B);
    // The order of filters is the order of panel controls and of values; condition() pairs them by
    // index.
    m.filters = {date(v + QStringLiteral("日期")), type(), name(), {pc, Kind::Equal, p, Lookup::Persons},
                 {sc, Kind::Equal, H + QStringLiteral(".SName"), Lookup::Storages}};
    m.totals = QStringLiteral("sum(%1.theCount) AS 数量, sum(%1.APrice*%1.theCount) AS 金额").arg(B);
    m.totalLabels = {{QStringLiteral("数量"), QStringLiteral("数量：")}, {QStringLiteral("金额"), QStringLiteral("金额：")}};
    return m;
}

// Requisition and loan: grouped by department and person, valued at the article's price.
Member issueKind(const char* cls, DocKind kind, const char* verb, bool loan) {
    const QString H = docKind(kind).headerTable, B = docKind(kind).linesTable, v = QString::fromUtf8(verb);
    Member m;
    m.className = QString::fromLatin1(cls);
    m.caption = m.groupCaption = v + QStringLiteral("统计");
    m.header = H;
    m.bill = B;
    // The amount is valued at the article's price, not the line's. For a loan, 未还数量 is count minus
    // returned: 5 borrowed and 2 returned gives 3.
    const QString sums = QStringLiteral("sum(%1.theCount) AS 数量, sum(UArticle.APrice*%1.theCount) AS 金额, "
                                        "sum(GHCount) AS 归还数量")
                             .arg(B) +
                         (loan ? QStringLiteral(", sum(%1.theCount-GHCount) AS 未还数量").arg(B) : QString());
    m.columns = QStringLiteral("%1.DName AS 部门名称, theLYPro AS %2人, ").arg(H, v) + kArticle +
                QStringLiteral(", UArticle.APrice AS 单价, ") + sums;
    m.from = from(H, B);
    const QStringList names = QStringList{H + QStringLiteral(".DName"), H + QStringLiteral(".theLYPro")} + articleNames();
    m.groupBy = QStringLiteral("%1.DName, theLYPro, ").arg(H) + kArticleGroup + QStringLiteral(", UArticle.APrice") +
                sqlDialect().gbkGroupKeys(names);
    m.orderBy = sqlDialect().gbkOrderStored(names.mid(0, 2), QStringLiteral(", ")) + QStringLiteral(", ") + articleOrder() +
                QStringLiteral(", UArticle.APrice");
    m.filters = {date(v + QStringLiteral("日期")), type(), name(),
                 {QStringLiteral("部门名称"), Kind::Equal, H + QStringLiteral(".DName"), Lookup::Departments},
                 {v + QStringLiteral("人"), Kind::Equal, QStringLiteral("theLYPro"), Lookup::DepartmentPersons}};
    m.totals = sums;
    m.totalLabels = {{QStringLiteral("数量"), QStringLiteral("数量：")},
                     {QStringLiteral("金额"), QStringLiteral("金额：")},
                     {QStringLiteral("归还数量"), QStringLiteral("归还数量：")}};
    // Labels follow the order of the sums in totals.
    if (loan) m.totalLabels.append({QStringLiteral("未还数量"), QStringLiteral("未还数量：")});
    // Lets body() add the Unreturned or Returned clause.
    m.returnable = true;
    m.verb = v;
    return m;
}

// Write-off and surplus: grouped by article and its price.
Member articleKind(const char* cls, DocKind kind, const char* verb) {
    const QString H = docKind(kind).headerTable, B = docKind(kind).linesTable, v = QString::fromUtf8(verb);
    Member m;
    m.className = QString::fromLatin1(cls);
    m.caption = m.groupCaption = v + QStringLiteral("统计");
    m.header = H;
    m.bill = B;
    m.columns = kArticle + QStringLiteral(", UArticle.APrice AS 单价, sum(%1.theCount) AS 数量, "
                                          "sum(UArticle.APrice*%1.theCount) AS 金额")
                               .arg(B);
    m.from = from(H, B);
    m.groupBy = kArticleGroup + QStringLiteral(", UArticle.APrice") + sqlDialect().gbkGroupKeys(articleNames());
    m.orderBy = articleOrder() + QStringLiteral(", UArticle.APrice");
    m.filters = {date(v + QStringLiteral("日期")), type(), name()};
    m.totals = QStringLiteral("sum(%1.theCount) AS 数量, sum(UArticle.APrice*%1.theCount) AS 金额").arg(B);
    m.totalLabels = {{QStringLiteral("数量"), QStringLiteral("数量：")}, {QStringLiteral("金额"), QStringLiteral("金额：")}};
    // Allows linesAlone() to read the lines without their header.
    m.articlesOnly = true;
    return m;
}

// The order here is the order of members(); member() finds an entry by className.
std::vector<Member> makeMembers() {
    return {
        supplierKind("TfrmTJ_CG", "采购统计", "采购统计", DocKind::CG, "采购", "theCGPro", "采购人", "入库仓库"),
        supplierKind("TfrmTJ_TH", "退货出库统计", "退货统计", DocKind::TH, "退货", "theTHPro", "退货人", "出库仓库"),
        issueKind("TfrmTJ_LY", DocKind::LY, "领用", false),
        issueKind("TfrmTJ_JY", DocKind::JY, "借用", true),
        articleKind("TfrmTJ_BS", DocKind::BS, "报损"),
        articleKind("TfrmTJ_BY", DocKind::BY, "报溢"),
    };
}

// Whether the statements read the lines without their documents: on the
// server, a statistics that names nothing of the documents but their date
// and mark, for a user no storage limits, reads them by the lines' copies of
// both (SqlDialect::headDateOf, headDelOf), the same lines as through the documents.
bool linesAlone(const Member& m) {
    // storageClause's parameters are thrown away; only whether the clause is empty matters. All
    // three conditions must hold for the header to be left out.
    QVariantList unused;
    return m.articlesOnly && !sqlDialect().headDelOf(m.bill).isEmpty() &&
           TfrmDM::storageClause(m.header + QStringLiteral(".SName"), unused).isEmpty();
}

QString fromOf(const Member& m) {
    // Without the header, only the lines and the article are read.
    return linesAlone(m) ? QStringLiteral("%1 LEFT JOIN UArticle ON %1.AID = UArticle.ID").arg(m.bill) : m.from;
}

Statement body(const Member& m, const std::vector<ReportFilters::Value>& filters, Status status) {
    Statement s;
    const bool alone = linesAlone(m);
    // A line counts only when both its document's mark (or the lines' copy of it) and its own
    // theDel are 0.
    s.sql = QStringLiteral(" from ") + fromOf(m) +
            QStringLiteral(" Where (%1=0) AND (%2.theDel=0)")
                .arg(alone ? sqlDialect().headDelOf(m.bill) : m.header + QStringLiteral(".theDel"), m.bill);
    // The storage clause's parameters are appended before the filters', matching the order of the
    // placeholders.
    if (!alone) s.sql += TfrmDM::storageClause(m.header + QStringLiteral(".SName"), s.params);
    // alone doubles as copyOnly, because the date range can name only the copy when the header is
    // not joined.
    const ReportFilters::Condition c = ReportFilters::condition(m.filters, filters, m.bill, alone);
    s.sql += c.text;
    s.params += c.params;
    // Status::All adds nothing, and members that are not returnable ignore status.
    if (m.returnable) {
        if (status == Status::Unreturned) s.sql += QStringLiteral(" AND (%1.theCount<>GHCount)").arg(m.bill);
        else if (status == Status::Returned) s.sql += QStringLiteral(" AND (%1.theCount=GHCount)").arg(m.bill);
    }
    return s;
}

// The date condition of the viewers, when the date filter is ticked.
void dateCondition(const ReportFilters::Value& date, Statement& s, const QString& lines = {}) {
    // An unticked date filter leaves the statement unchanged.
    if (!date.on) return;
    ReportFilters::Condition c;
    ReportFilters::dateRange(c, date.from, date.to, lines);
    s.sql += c.text;
    s.params += c.params;
}

} // namespace

// std::map keeps references to its elements valid across later insertions, so the returned
// reference stays usable after another engine is added.
const std::vector<Member>& members() {
    // The statements are composed for the engine the program runs on (its
    // GBK order), which is known only once the data module has opened the
    // database: the table is made per engine at its first use.
    static std::map<const SqlDialect*, std::vector<Member>> byEngine;
    std::vector<Member>& all = byEngine[&sqlDialect()];
    // makeMembers() never returns an empty list, so emptiness marks an entry not yet built.
    if (all.empty()) all = makeMembers();
    return all;
}

// Linear search; nullptr for an unknown class name.
const Member* member(const QString& className) {
    for (const Member& m : members())
        if (m.className == className) return &m;
    return nullptr;
}

Statement listStatement(const Member& m, const std::vector<ReportFilters::Value>& filters, Status status) {
    Statement b = body(m, filters, status);
    return {QStringLiteral("select ") + m.columns + b.sql + QStringLiteral(" group by ") + m.groupBy +
                QStringLiteral(" order by ") + m.orderBy,
            b.params};
}

Statement totalsStatement(const Member& m, const std::vector<ReportFilters::Value>& filters, Status status) {
    Statement b = body(m, filters, status);
    const QString from = fromOf(m);
    // This relies on body() starting with " from " followed by exactly fromOf(m). For " from X
    // Where ...", where becomes " Where ...".
    const QString where = b.sql.mid(QStringLiteral(" from ").size() + from.size());
    // The where text is passed along with the totals, so a join named only by a filter (an AType
    // filter, say) is kept.
    return {QStringLiteral("select ") + m.totals + QStringLiteral(" from ") +
                ReportFilters::withoutUnusedJoins(from, m.totals + where) + where,
            b.params};
}

Statement notIssuedArticles(const Member& m, const ReportFilters::Value& date) {
    // NOT IN over a list holding a NULL keeps nothing: the NULLs stay out of it.
    Statement s;
    // The subquery lists the AID of every live line in a live document of this kind.
    s.sql = QStringLiteral(" AND (ID NOT IN (SELECT AID FROM %1 INNER JOIN %2 ON %1.theNum = %2.theNum "
                           "WHERE (%2.theDel = 0) AND (%1.theDel = 0) AND (AID IS NOT NULL)")
                .arg(m.header, m.bill);
    dateCondition(date, s, m.bill);
    // Closes the subquery and the outer parenthesis, after any date range placed inside the
    // subquery.
    s.sql += QStringLiteral("))");
    return s;
}

Statement notIssuedPersons(const Member& m, const ReportFilters::Value& date) {
    Statement s;
    // PName belongs to the outer statement; only the headers are read, so the date range has no
    // lines copy.
    s.sql = QStringLiteral(" AND (PName NOT IN (SELECT theLYPro FROM %1 WHERE (theDel = 0) AND (theLYPro IS NOT NULL)")
                .arg(m.header);
    dateCondition(date, s);
    s.sql += QStringLiteral("))");
    return s;
}

// Widths are chosen by column title; endsWith covers 数量, 归还数量 and 未还数量.
int columnWidth(const QString& f) {
    if (f == QLatin1String("物品名称")) return 200;
    if (f == QLatin1String("金额")) return 80;
    if (f == QLatin1String("单位") || f == QLatin1String("单价") || f.endsWith(QStringLiteral("数量"))) return 60;
    return 100;
}

} // namespace Statistics
