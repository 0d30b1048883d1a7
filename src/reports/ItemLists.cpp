/*
 * Builds the table of item-list report members and composes the SQL each report runs. Each Member,
 * made by one of the shared builders (supplierKind, issueKind, approvedKind) or its own function,
 * carries its header and lines tables, select columns, from clause, order, filter specs, totals
 * and labels. members() builds that table once per SQL dialect, because the order clauses come
 * from the dialect. listStatement, firstRowsStatement and totalsStatement all start from body(),
 * which adds the deletion, storage, filter and status conditions and collects their parameters in
 * placeholder order. columnWidth, isKeyColumn and returnLine work on the captions used as column
 * aliases.
 */
#include "reports/ItemLists.h"

#include "app/DocKinds.h"
#include "app/Reminders.h"
#include "app/TfrmDM.h"
#include "platform/Clock.h"
#include "platform/Money.h"
#include "platform/SqlDialect.h"

#include <map>

#include <QHash>

namespace ItemLists {

namespace {

using ReportFilters::Kind;
using ReportFilters::Lookup;
using ReportFilters::Spec;

// Article columns shared by every member's select list, placed after the member's own leading
// columns; their aliases are the captions that columnWidth and returnLine look up.
const QString kArticle = QStringLiteral(
    "UArticle.theNum AS 物品编码, AType AS 物品分类, AName AS 物品名称, AStandard AS 规格型号, AUnit AS 单位");

// The filters every member shares, by caption.
Spec date(const char* caption) { return {QString::fromUtf8(caption), Kind::Date, {}}; }
// Equality filter on AType with choices from Lookup::Types; the date, name and supplier specs pass
// no column at all.
Spec type() { return {QStringLiteral("物品分类"), Kind::Equal, QStringLiteral("AType"), Lookup::Types}; }
Spec name() { return {QStringLiteral("物品名称"), Kind::Name, {}}; }
// The column text goes into the spec as given, so callers qualify it with a table name where two
// joined tables share the column.
Spec equal(const char* caption, const QString& column, Lookup lookup) {
    return {QString::fromUtf8(caption), Kind::Equal, column, lookup};
}
Spec like(const char* caption, const QString& column) { return {QString::fromUtf8(caption), Kind::Like, column}; }
Spec supplier() { return {QStringLiteral("供应商"), Kind::Supplier, {}}; }
// Every member filters UArticle.theNum; only the caption differs between callers.
Spec code(const char* caption = "物品编码") { return like(caption, QStringLiteral("UArticle.theNum")); }
Spec standard() { return like("规格型号", QStringLiteral("AStandard")); }

// Keeps the pairs in the given order, pairing each totals alias with the label shown for it.
QList<QPair<QString, QString>> labels(std::initializer_list<std::pair<const char*, const char*>> l) {
    QList<QPair<QString, QString>> out;
    for (const auto& p : l) out.append({QString::fromUtf8(p.first), QString::fromUtf8(p.second)});
    return out;
}

// Purchase in and return to supplier: the same shape with their own tables.
Member supplierKind(const char* cls, const char* caption, DocKind kind, const char* dateCap, const char* personCap,
                    const char* person, const char* storageCap, const char* record, const char* quantity,
                    const char* amount) {
    // In the columns string below, one arg call fills %1 with H, %2 with B, %3 with the date
    // caption, %4 with the person column, %5 with its caption and %6 with the storage caption; for
    // CG this gives "theCGPro AS" followed by the caller's person caption.
    const QString H = docKind(kind).headerTable, B = docKind(kind).linesTable;
    Member m;
    m.className = QString::fromLatin1(cls);
    m.caption = m.groupCaption = QString::fromUtf8(caption);
    m.header = H;
    m.bill = B;
    // The trailing arg(B) applies only to the second literal, so its %1 is the lines table, not
    // the header.
    m.columns = QStringLiteral("%2.theNum AS 编号, myDate AS %3, %4 AS %5, MName AS 供应商, %1.SName AS %6, ")
                    .arg(H, B, QString::fromUtf8(dateCap), QString::fromLatin1(person), QString::fromUtf8(personCap),
                         QString::fromUtf8(storageCap)) +
                kArticle +
                QStringLiteral(", %1.APrice AS 单价, theCount AS 数量, %1.APrice*theCount AS 金额, %1.Remark AS 备注, "
                               "%1.AID AS AID")
                    .arg(B);
    // The merchant is a left join, so lines whose header has no matching merchant still appear;
    // the inner join keeps only header rows that have lines.
    m.from = QStringLiteral("%1 LEFT JOIN UMerchant ON %1.MID = UMerchant.ID INNER JOIN %2 ON %1.theNum = %2.theNum "
                            "LEFT JOIN UArticle ON %2.AID = UArticle.ID")
                 .arg(H, B);
    // Newest line first, by the lines table's ID.
    m.orderBy = QStringLiteral(" order by %1.ID Desc").arg(B);
    // The filter list order is the order in which the specs are handed to
    // ReportFilters::condition; the person filter uses the column the caller passed and the
    // storage filter the header's SName.
    m.filters = {date(dateCap),
                 type(),
                 name(),
                 equal(personCap, QString::fromLatin1(person), Lookup::Persons),
                 equal(storageCap, H + QStringLiteral(".SName"), Lookup::Storages),
                 like("备注", B + QStringLiteral(".Remark")),
                 supplier(),
                 like("编号", B + QStringLiteral(".theNum")),
                 code(),
                 standard()};
    // Totals use the same price-times-count expression as the amount column, so the summed amount
    // matches the listed one.
    m.totals = QStringLiteral("sum(theCount) AS 数量, sum(%1.APrice*theCount) AS 金额").arg(B);
    m.recordLabel = QString::fromUtf8(record);
    m.totalLabels = labels({{"数量", quantity}, {"金额", amount}});
    return m;
}

// Requisition and loan: returned quantities, the status choice and the return shortcut.
Member issueKind(const char* cls, const char* caption, DocKind kind, const char* dateCap, const char* personCap,
                 const char* quantityCap, const char* record, bool loan) {
    // The person caption is both the alias of theLYPro and the returned personField.
    const QString H = docKind(kind).headerTable, B = docKind(kind).linesTable;
    const QString person = QString::fromUtf8(personCap), quantity = QString::fromUtf8(quantityCap);
    Member m;
    m.className = QString::fromLatin1(cls);
    m.caption = m.groupCaption = QString::fromUtf8(caption);
    m.header = H;
    m.bill = B;
    // A loan adds the approver and return-days columns; GHCount and the open quantity are the
    // columns the status conditions in body test and returnLine reads, along with ID and SID.
    m.columns = QStringLiteral("%2.theNum AS 编号, myDate AS %3, %1.DName AS 部门名称, theLYPro AS %4, ")
                    .arg(H, B, QString::fromUtf8(dateCap), person) +
                (loan ? QStringLiteral("thePZPro AS 批准人, ") : QString()) +
                QStringLiteral("%1.SName AS 出库仓库, ").arg(H) + kArticle +
                QStringLiteral(", thePrice AS 单价, theCount AS %2, theCount*thePrice AS 金额, GHCount AS 归还数量, "
                               "theCount-GHCount AS 未还数量, %1.Remark AS 备注, ")
                    .arg(B, quantity) +
                (loan ? QStringLiteral("theGH AS 归还天数, ") : QString()) +
                QStringLiteral("%1.AID AS AID, %1.SID AS SID, %1.ID AS ID").arg(B);
    m.from = QStringLiteral("%2 LEFT JOIN UArticle ON %2.AID = UArticle.ID INNER JOIN %1 ON %2.theNum = %1.theNum").arg(H, B);
    // The dialect builds the GBK order over person, type and name, then the line ID breaks ties;
    // this text depends on the dialect, which is why members() keeps one table per engine.
    m.orderBy = QStringLiteral(" order by %1, %2.ID")
                    .arg(sqlDialect().gbkOrderStored({H + QStringLiteral(".theLYPro"), QStringLiteral("UArticle.AType"), QStringLiteral("UArticle.AName")},
                                                      QStringLiteral(", ")),
                         B);
    m.filters = {date(dateCap),
                 type(),
                 name(),
                 equal(personCap, QStringLiteral("theLYPro"), Lookup::DepartmentPersons),
                 equal("部门名称", H + QStringLiteral(".DName"), Lookup::Departments),
                 like("备注", B + QStringLiteral(".Remark")),
                 equal("出库仓库", H + QStringLiteral(".SName"), Lookup::Storages),
                 like("编号", B + QStringLiteral(".theNum")),
                 code("物品编号"),
                 standard()};
    m.totals = QStringLiteral("sum(theCount) AS %1, sum(theCount*thePrice) AS 金额, sum(GHCount) AS 归还数量, "
                              "sum(theCount-GHCount) AS 未还数量")
                   .arg(quantity);
    m.recordLabel = QString::fromUtf8(record);
    // Built directly because the quantity caption is a runtime string; each label is the alias
    // followed by a full-width colon.
    m.totalLabels = {{quantity, quantity + QStringLiteral("：")},
                     {QStringLiteral("金额"), QStringLiteral("金额：")},
                     {QStringLiteral("归还数量"), QStringLiteral("归还数量：")},
                     {QStringLiteral("未还数量"), QStringLiteral("未还数量：")}};
    // Four statuses let body honour Overdue; with three, Overdue adds no condition and lists like
    // All. A non-empty returnFrom is what enables returnLine for this member.
    m.statuses = loan ? 4 : 3;
    m.returnFrom = loan ? QStringLiteral("YLB_JC") : QStringLiteral("YLB_LY");
    m.personField = person;
    return m;
}

// Write-off and surplus: approved by one person, in one storage.
Member approvedKind(const char* cls, const char* caption, const char* group, DocKind kind, const char* dateCap,
                    const char* storageCap, const char* record, const char* quantity) {
    const QString H = docKind(kind).headerTable, B = docKind(kind).linesTable;
    Member m;
    m.className = QString::fromLatin1(cls);
    m.caption = QString::fromUtf8(caption);
    // Caption and group caption may differ here (the surplus member passes different strings for
    // the two).
    m.groupCaption = QString::fromUtf8(group);
    m.header = H;
    m.bill = B;
    m.columns = QStringLiteral("%2.theNum AS 编号, myDate AS %3, thePZPro AS 批准人, %1.SName AS %4, ")
                    .arg(H, B, QString::fromUtf8(dateCap), QString::fromUtf8(storageCap)) +
                kArticle +
                QStringLiteral(", thePrice AS 单价, theCount AS 数量, theCount*thePrice AS 金额, %1.Remark AS 备注, "
                               "%1.AID AS AID")
                    .arg(B);
    m.from = QStringLiteral("%2 LEFT JOIN UArticle ON %2.AID = UArticle.ID INNER JOIN %1 ON %2.theNum = %1.theNum").arg(H, B);
    // Ordered by approver, then article type and name in GBK order, then line ID.
    m.orderBy = QStringLiteral(" order by %1, %2.ID")
                    .arg(sqlDialect().gbkOrderStored({H + QStringLiteral(".thePZPro"), QStringLiteral("UArticle.AType"), QStringLiteral("UArticle.AName")},
                                                      QStringLiteral(", ")),
                         B);
    m.filters = {date(dateCap),
                 type(),
                 name(),
                 like("备注", B + QStringLiteral(".Remark")),
                 equal("批准人", QStringLiteral("thePZPro"), Lookup::Persons),
                 equal(storageCap, H + QStringLiteral(".SName"), Lookup::Storages),
                 like("编号", B + QStringLiteral(".theNum")),
                 code(),
                 standard()};
    m.totals = QStringLiteral("sum(theCount) AS 数量, sum(theCount*thePrice) AS 金额");
    m.recordLabel = QString::fromUtf8(record);
    // The amount label is fixed; only the quantity label comes from the caller.
    m.totalLabels = labels({{"数量", quantity}, {"金额", "金额："}});
    return m;
}

// A statement of one kind with "{H}" for its header table and "{B}" for its lines table.
QString tables(QString sql, const DocKindInfo& k) {
    // Replaces every occurrence, so "{B}.Remark" becomes the lines table's name followed by
    // ".Remark".
    return sql.replace(QStringLiteral("{H}"), k.headerTable).replace(QStringLiteral("{B}"), k.linesTable);
}

// The storage comes from SStorage through the line's SID instead of the header's SName, which is
// why storageColumn treats TfrmYLB_GH apart; price and amount use UArticle.APrice rather than a
// line price.
Member returns() {
    const DocKindInfo& k = docKind(DocKind::GH);
    const auto t = [&k](QString sql) { return tables(std::move(sql), k); };
    Member m;
    m.className = QStringLiteral("TfrmYLB_GH");
    m.caption = m.groupCaption = QStringLiteral("归还物品一览表");
    m.header = k.headerTable;
    m.bill = k.linesTable;
    m.columns = t(QStringLiteral("{B}.theNum AS 编号, myDate AS 归还日期, theGHPro AS 归还人, SStorage.SName AS 入库仓库, ")) +
                kArticle +
                t(QStringLiteral(", UArticle.APrice AS 单价, theCount AS 归还数量, theCount*UArticle.APrice AS 金额, "
                               "{B}.Remark AS 备注, {B}.AID AS AID"));
    m.from = t(QStringLiteral("{B} INNER JOIN {H} ON {B}.theNum = {H}.theNum "
                            "LEFT JOIN SStorage ON {B}.SID = SStorage.ID LEFT JOIN UArticle ON {B}.AID = UArticle.ID"));
    m.orderBy = t(QStringLiteral(" order by {B}.ID Desc"));
    m.filters = {date("归还日期"),
                 equal("入库仓库", QStringLiteral("SStorage.SName"), Lookup::Storages),
                 type(),
                 name(),
                 equal("归还人", QStringLiteral("theGHPro"), Lookup::Persons),
                 like("备注", t(QStringLiteral("{B}.Remark"))),
                 like("编号", t(QStringLiteral("{B}.theNum"))),
                 code(),
                 standard()};
    m.totals = QStringLiteral("sum(theCount) AS 归还数量, sum(UArticle.APrice*theCount) AS 金额");
    m.recordLabel = QStringLiteral("归还记录：");
    m.totalLabels = labels({{"归还数量", "归还数量："}, {"金额", "归还金额："}});
    return m;
}

// Two storage columns (DBName, RKName), each with its own filter; storageRestricted is off, so
// body adds no storage clause.
Member transfers() {
    const DocKindInfo& k = docKind(DocKind::DB);
    const auto t = [&k](QString sql) { return tables(std::move(sql), k); };
    Member m;
    m.className = QStringLiteral("TfrmYLB_DB");
    m.caption = m.groupCaption = QStringLiteral("调拨物品一览表");
    m.header = k.headerTable;
    m.bill = k.linesTable;
    m.columns = t(QStringLiteral("{B}.theNum AS 编号, myDate AS 调拨日期, DBName AS 调拨仓库, RKName AS 入库仓库, ")) +
                kArticle +
                t(QStringLiteral(", thePrice AS 单价, theCount AS 调拨数量, theCount*thePrice AS 金额, "
                               "{B}.Remark AS 备注, {B}.AID AS AID"));
    m.from = t(QStringLiteral("{B} LEFT JOIN UArticle ON {B}.AID = UArticle.ID INNER JOIN {H} ON {B}.theNum = {H}.theNum"));
    m.storageRestricted = false;
    m.orderBy = t(QStringLiteral(" order by {B}.ID DESC "));
    m.filters = {date("调拨日期"),
                 type(),
                 name(),
                 equal("入库仓库", QStringLiteral("RKName"), Lookup::Storages),
                 equal("调拨仓库", QStringLiteral("DBName"), Lookup::Storages),
                 like("备注", t(QStringLiteral("{B}.Remark"))),
                 like("编号", t(QStringLiteral("{B}.theNum"))),
                 code("物品编号"),
                 standard()};
    m.totals = QStringLiteral("sum(theCount) AS 调拨数量, sum(theCount*thePrice) AS 金额");
    m.recordLabel = QStringLiteral("调拨记录：");
    m.totalLabels = labels({{"调拨数量", "调拨数量："}, {"金额", "金额："}});
    return m;
}

// Not storage restricted; the purchased, issued and loaned quantities of each request are listed
// and totalled next to the requested count.
Member requests() {
    const DocKindInfo& k = docKind(DocKind::SQ);
    const auto t = [&k](QString sql) { return tables(std::move(sql), k); };
    Member m;
    m.className = QStringLiteral("TfrmYLB_SQ");
    m.caption = m.groupCaption = QStringLiteral("申请物品一览表");
    m.header = k.headerTable;
    m.bill = k.linesTable;
    m.columns = t(QStringLiteral("{B}.theNum AS 编号, myDate AS 申请日期, {H}.DName AS 部门名称, theSQPro AS 申请人, ")) +
                kArticle +
                t(QStringLiteral(", UArticle.APrice AS 单价, theCount AS 申请数量, theCount*UArticle.APrice AS 金额, "
                               "theCG AS 已购数量, theLY AS 已领数量, theJY AS 已借数量, {B}.Remark AS 备注, "
                               "{B}.AID AS AID"));
    m.from = t(QStringLiteral("{B} LEFT JOIN UArticle ON {B}.AID = UArticle.ID INNER JOIN {H} ON {B}.theNum = {H}.theNum"));
    m.storageRestricted = false;
    m.orderBy = t(QStringLiteral(" order by {B}.ID desc "));
    m.filters = {date("申请日期"),
                 type(),
                 name(),
                 equal("申请人", QStringLiteral("theSQPro"), Lookup::DepartmentPersons),
                 equal("部门名称", t(QStringLiteral("{H}.DName")), Lookup::Departments),
                 like("备注", t(QStringLiteral("{B}.Remark"))),
                 like("编号", t(QStringLiteral("{B}.theNum"))),
                 code("物品编号"),
                 standard()};
    m.totals = QStringLiteral("sum(theCount) AS 申请数量, sum(theCount*UArticle.APrice) AS 金额, sum(theCG) AS 已购数量, "
                              "sum(theLY) AS 已领数量, sum(theJY) AS 已借数量");
    m.recordLabel = QStringLiteral("申请记录：");
    m.totalLabels = labels({{"申请数量", "申请数量："},
                            {"金额", "金额："},
                            {"已购数量", "已购数量："},
                            {"已领数量", "已领数量："},
                            {"已借数量", "已借数量："}});
    return m;
}

// List order is the order members() returns and member() searches; the first member with a class
// name wins.
std::vector<Member> makeMembers() {
    std::vector<Member> all = {
        requests(),
        supplierKind("TfrmYLB_CG", "采购物品一览表", DocKind::CG, "采购日期", "采购人", "theCGPro", "入库仓库", "采购记录：",
                     "采购数量：", "采购金额："),
        supplierKind("TfrmYLB_TH", "退货物品一览表", DocKind::TH, "退货日期", "退货人", "theTHPro", "出库仓库", "退货记录：",
                     "退货数量：", "退货金额："),
        issueKind("TfrmYLB_LY", "领用物品一览表", DocKind::LY, "领用日期", "领用人", "领用数量", "领用记录：", false),
        issueKind("TfrmYLB_JC", "借用物品一览表", DocKind::JY, "借用日期", "借用人", "借用数量", "借用记录：", true),
        returns(),
        transfers(),
        approvedKind("TfrmYLB_BS", "报损物品一览表", "报损物品一览表", DocKind::BS, "报损日期", "出库仓库", "报损记录：",
                     "报损数量："),
        approvedKind("TfrmYLB_BY", "报溢一览表", "报溢物品一览表", DocKind::BY, "报溢日期", "入库仓库", "报溢记录：",
                     "报溢数量："),
    };
    // Only these four classes get firstScreenByCopy, which firstRowsStatement passes to body as
    // copyRange; for the rest, the first-screen condition is built with an empty table name
    // instead of the lines table.
    for (Member& m : all)
        m.firstScreenByCopy = m.className == QLatin1String("TfrmYLB_TH") || m.className == QLatin1String("TfrmYLB_JC") ||
                              m.className == QLatin1String("TfrmYLB_BS") || m.className == QLatin1String("TfrmYLB_BY");
    return all;
}

// The storage column the user's storages restrict.
QString storageColumn(const Member& m) {
    return m.className == QLatin1String("TfrmYLB_GH") ? QStringLiteral("SStorage.SName") : m.header + QStringLiteral(".SName");
}

// " from ... Where ..." up to and including the status condition.
Statement body(const Member& m, const std::vector<ReportFilters::Value>& filters, Status status, const QDate& today,
               bool copyRange = true) {
    // Every statement keeps the exact prefix " from " plus m.from, because firstRowsStatement and
    // totalsStatement cut the Where part off by that length; both the header and the lines must be
    // undeleted.
    Statement s;
    s.sql = QStringLiteral(" from ") + m.from +
            QStringLiteral(" Where (%1.theDel=0) AND (%2.theDel=0)").arg(m.header, m.bill);
    // Parameters are appended in the order their placeholders appear: storage first, then the
    // filters, then the overdue condition.
    if (m.storageRestricted) s.sql += TfrmDM::storageClause(storageColumn(m), s.params);
    const ReportFilters::Condition c = ReportFilters::condition(m.filters, filters, copyRange ? m.bill : QString());
    s.sql += c.text;
    s.params += c.params;
    // A member with no statuses ignores status entirely; Unreturned and Returned compare the
    // line's count with its returned count.
    if (m.statuses > 0) {
        switch (status) {
        case Status::All: break;
        case Status::Unreturned: s.sql += QStringLiteral(" AND (theCount<>GHCount)"); break;
        case Status::Returned: s.sql += QStringLiteral(" AND (theCount=GHCount)"); break;
        case Status::Overdue:
            // Overdue applies only to members with four statuses; for others it adds nothing.
            if (m.statuses < 4) break;
            s.sql += Reminders::overdueCondition(sqlDialect(), Clock::dateText(today), s.params);
            break;
        }
    }
    return s;
}

} // namespace

const std::vector<Member>& members() {
    // The statements are composed for the engine the program runs on (its
    // GBK order), which is known only once the data module has opened the
    // database: the table is made per engine at its first use.
    static std::map<const SqlDialect*, std::vector<Member>> byEngine;
    // operator[] inserts an empty vector the first time a dialect is seen, and it is filled just
    // below; references into the map stay valid as later dialects are added.
    std::vector<Member>& all = byEngine[&sqlDialect()];
    if (all.empty()) all = makeMembers();
    return all;
}

// Linear search of the current dialect's table; null for an unknown class name.
const Member* member(const QString& className) {
    for (const Member& m : members())
        if (m.className == className) return &m;
    return nullptr;
}

Statement listStatement(const Member& m, const std::vector<ReportFilters::Value>& filters, Status status,
                        const QDate& today) {
    // Full list: columns, the shared body, then the member's order.
    Statement b = body(m, filters, status, today);
    return {QStringLiteral("select ") + m.columns + b.sql + m.orderBy, b.params};
}

Statement firstRowsStatement(const Member& m, const std::vector<ReportFilters::Value>& filters, Status status,
                             const QDate& today, int rows) {
    // The lines' keys first, over as few tables as the conditions and the
    // order need, then the wide rows of those lines only.
    Statement b = body(m, filters, status, today, m.firstScreenByCopy);
    // Cutting off " from " and m.from leaves the text beginning " Where (", the conditions that
    // the key query and the wide query share.
    const QString where = b.sql.mid(QStringLiteral(" from ").size() + m.from.size());
    // The dialect limits the key query to rows; joins are pruned against both the conditions and
    // the order, since either may name a joined table.
    const QString keys = sqlDialect().limited(QStringLiteral("select %1.ID from ").arg(m.bill) +
                                                  ReportFilters::withoutUnusedJoins(m.from, where + m.orderBy) + where + m.orderBy,
                                              rows);
    // An empty result from the dialect means it has no key-ordered form, and the IN fallback below
    // is used; IN keeps no order, so the order clause is applied again.
    const QString inOrder = sqlDialect().rowsInKeyOrder(m.bill, m.from, keys);
    if (!inOrder.isEmpty()) return {QStringLiteral("select ") + m.columns + QStringLiteral(" from ") + inOrder, b.params};
    return {QStringLiteral("select ") + m.columns + QStringLiteral(" from ") + m.from +
                QStringLiteral(" Where %1.ID IN (").arg(m.bill) + keys + QStringLiteral(")") + m.orderBy,
            b.params};
}

Statement totalsStatement(const Member& m, const std::vector<ReportFilters::Value>& filters, Status status,
                          const QDate& today) {
    // Totals use the full filter set (copyRange left on) and no order clause, since the query
    // returns one aggregate row.
    Statement b = body(m, filters, status, today);
    const QString from = QStringLiteral(" from ") + m.from;
    const QString where = b.sql.mid(from.size());
    // count(*) under the kRecordCount alias gives the number of lines beside the member's sums.
    const QString sums = m.totals + QStringLiteral(", count(*) AS ") + kRecordCount;
    // Joins are pruned against the sums as well as the conditions, since sums such as the returns
    // amount read UArticle.APrice.
    return {QStringLiteral("select ") + sums + QStringLiteral(" from ") +
                ReportFilters::withoutUnusedJoins(m.from, sums + where) + where,
            b.params};
}

int columnWidth(const QString& f) {
    // Built once on first call; unlisted captions ending in the quantity suffix get 60 (for
    // example the purchased-quantity column), and any other unknown caption gets 0.
    static const QHash<QString, int> widths = [] {
        QHash<QString, int> w;
        w.insert(QStringLiteral("物品名称"), 200);
        w.insert(QStringLiteral("供应商"), 140);
        for (const char* s : {"采购人", "退货人", "领用人", "借用人", "批准人", "归还人", "申请人", "入库仓库", "出库仓库",
                              "调拨仓库", "物品分类", "部门名称"})
            w.insert(QString::fromUtf8(s), 80);
        for (const char* s : {"物品编码", "规格型号", "备注"}) w.insert(QString::fromUtf8(s), 100);
        for (const char* s : {"单位", "单价", "归还天数"}) w.insert(QString::fromUtf8(s), 60);
        w.insert(QStringLiteral("金额"), 80);
        return w;
    }();
    if (widths.contains(f)) return widths.value(f);
    if (f.endsWith(QStringLiteral("数量"))) return 60;
    return 0;
}

// True for the three key aliases the statements select (AID, SID, ID).
bool isKeyColumn(const QString& f) {
    return f == QLatin1String("AID") || f == QLatin1String("SID") || f == QLatin1String("ID");
}

QStringList returnLine(const Member& m, const FieldTexts& row) {
    // Empty unless the member has a returnFrom and the row's returned-quantity text is exactly
    // "0", so a partly returned line, or a zero written any other way, gives no line.
    if (m.returnFrom.isEmpty() || row.value(QStringLiteral("归还数量")) != QLatin1String("0")) return {};
    // A value Money::parse rejects counts as 0, so an unreadable price gives a zero amount rather
    // than failing.
    double open = 0, price = 0;
    if (!Money::parse(row.value(QStringLiteral("未还数量")), &open)) open = 0;
    if (!Money::parse(row.value(QStringLiteral("单价")), &price)) price = 0;
    // Fourteen empty slots; slots 0 and 8 stay empty. The open quantity fills slots 6 and 10, and
    // slot 7 is open times price through Money::round4, for example 3 at 2.5 gives 7.5.
    QStringList line(14);
    line[1] = row.value(QStringLiteral("物品编码"));
    line[2] = row.value(QStringLiteral("物品名称"));
    line[3] = row.value(QStringLiteral("规格型号"));
    line[4] = row.value(QStringLiteral("单位"));
    line[5] = row.value(QStringLiteral("单价"));
    line[6] = Money::text(open);
    line[7] = Money::text(Money::round4(open * price));
    line[9] = row.value(QStringLiteral("AID"));
    line[10] = Money::text(open);
    line[11] = row.value(QStringLiteral("SID"));
    // The lines table name and the line ID in the last slots identify the source line.
    line[12] = m.bill;
    line[13] = row.value(QStringLiteral("ID"));
    return line;
}

} // namespace ItemLists
