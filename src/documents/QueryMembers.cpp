// The nine document query windows, one row each.
#include "documents/QueryMembers.h"

namespace Query {

namespace {

// These article columns open every line list, after the line's own number. The lines table is
// aliased "l" and UArticle "a". The string ends in a comma so that lineColumns can append each
// member's own columns.
const QString kArticle = QStringLiteral(
    "l.theNum as 编号, a.theNum as 物品编码, a.AType as 物品分类, a.AName as 物品名称, "
    "a.AStandard as 规格型号, a.AUnit as 单位, ");

// Appends the member's price, quantity, amount and remark columns, then its hidden IDs last,
// matching the member's hiddenLineFields list.
QString lineColumns(const char* rest) { return kArticle + QString::fromUtf8(rest); }

// Captions are UTF-8 Chinese texts and column names are plain ASCII, hence the two different
// decodings here and in pick.
Filter contains(const char* caption, const char* column) {
    return {QString::fromUtf8(caption), FilterKind::Contains, QString::fromLatin1(column)};
}
Filter pick(const char* caption, FilterKind kind, const char* column) {
    return {QString::fromUtf8(caption), kind, QString::fromLatin1(column)};
}

// The filters every member ends with.
std::vector<Filter> tail(std::vector<Filter> first) {
    // Handler, clerk and remark always come after the member's own filters, in this order. An
    // index into Member::filters therefore counts the member's own filters first.
    first.push_back(pick("经  办  人", FilterKind::PersonAll, "h.theBGPro"));
    first.push_back(pick("制  单  人", FilterKind::User, "h.theUser"));
    first.push_back(contains("备       注", "h.Remark"));
    return first;
}

// QString::arg with two arguments replaces %1 and %2 in one pass. For "领用", %1 becomes the kind
// and %2 becomes a literal "%1", giving "当前选中领用明细已归还 %1，不能删除！…". That %1 is left for the returned
// quantity.
QString returnsRefusal(const char* kind) {
    return QStringLiteral("当前选中%1明细已归还 %2，不能删除！请先删除其归还单明细！").arg(QString::fromUtf8(kind), QStringLiteral("%1"));
}

// Purchase in and return to supplier: the same query over their own tables.
Member supplierMember(const char* caption, DocKind kind, const char* title, const char* verb,
                      const char* personLabel, const char* personColumn, const char* storage) {
    // The verb "采购" yields the date caption "采购日期", the price caption "采购明细单价" and the remark
    // caption "采购明细备注".
    const QString v = QString::fromUtf8(verb), t = QString::fromUtf8(title), st = QString::fromUtf8(storage);
    // The spaced check box caption "采  购  人" becomes the column alias "采购人" in the header list.
    const QString person = QString::fromUtf8(personLabel).remove(QLatin1Char(' '));
    // Both supplier kinds join UMerchant as "m" for the supplier filter and are limited to the
    // user's storages. Price, quantity and remark of a line may change, totals are shown and no
    // conversions are offered. className stays empty until build fills it.
    return {QString(), QString::fromUtf8(caption), kind, t, v + QStringLiteral("日期"),
            tail({pick("供  应  商", FilterKind::Supplier, "m.MName"), pick(personLabel, FilterKind::PersonAll, personColumn),
                  pick(storage, FilterKind::Storage, "h.SName")}),
            QStringLiteral("h.theNum as 编号, h.myDate as %1日期, m.MName as 供应商, %2 as %3, "
                           "h.theBGPro as 经办人, h.SName as %4, h.theUser as 制单人, h.Remark as 备注")
                .arg(v, QString::fromLatin1(personColumn), person, st),
            QStringLiteral(" left join UMerchant m on h.MID = m.ID"), true,
            lineColumns("l.APrice as 单价, l.theCount as 数量, l.APrice*l.theCount as 金额, l.Remark as 备注, "
                        "l.AID, l.SID, l.ID"),
            {QStringLiteral("AID"), QStringLiteral("SID"), QStringLiteral("ID")},
            true, true, true, false, v + QStringLiteral("明细单价"), v + QStringLiteral("明细备注"),
            QString(), false,
            QStringLiteral("当前选中%1 有明细信息，不能删除！").arg(t), QStringLiteral("当前选中%1编号为 ").arg(t), true, false};
}

// Write-off and surplus: one storage, approved by one person.
Member approvedMember(const char* caption, DocKind kind, const char* title, const char* verb,
                      const char* storage) {
    // Write-off and surplus have no join, no editable line field, no totals and no returns
    // refusal; only the storage limit is set.
    const QString t = QString::fromUtf8(title), st = QString::fromUtf8(storage);
    return {QString(), QString::fromUtf8(caption), kind, t, QString::fromUtf8(verb) + QStringLiteral("日期"),
            tail({pick(storage, FilterKind::Storage, "h.SName"), pick("审  批  人", FilterKind::PersonAll, "h.thePZPro")}),
            QStringLiteral("h.theNum as 编号, h.myDate as %1日期, h.SName as %2, h.thePZPro as 审批人, "
                           "h.theBGPro as 经办人, h.theUser as 制单人, h.Remark as 备注")
                .arg(QString::fromUtf8(verb), st),
            QString(), true,
            lineColumns("l.thePrice as 单价, l.theCount as 数量, l.thePrice*l.theCount as 金额, l.Remark as 备注, "
                        "l.AID, l.SID, l.ID"),
            {QStringLiteral("AID"), QStringLiteral("SID"), QStringLiteral("ID")},
            false, false, false, false, QString(), QString(),
            QString(), false,
            QStringLiteral("当前选中%1 有明细信息，不能删除！").arg(t), QStringLiteral("当前选中%1编号为 ").arg(t), false, false};
}

// Each row's field order follows Member's declaration. After the four line-menu flags come the
// price and remark captions, then the returns refusal and the header reload after a line cancel.
// Last come the two messages, totals and conversions.
std::vector<Member> build() {
    std::vector<Member> m;
    // An empty text is used for every field a member does not use, including the class name that
    // is filled in at the end.
    const QString none;
    // The request alone offers conversions. Its lines show the bought, taken and lent counters
    // (theCG, theLY, theJY) that requestConverted checks. Only quantity and remark are editable on
    // its lines.
    m.push_back({none, "物品申请查询", DocKind::SQ, "物品申请单", "申请日期",
                 tail({pick("部门名称", FilterKind::Department, "h.DName"),
                       pick("申  请  人", FilterKind::Person, "h.theSQPro")}),
                 "h.theNum as 编号, h.myDate as 申请日期, h.DName as 部门名称, h.theSQPro as 申请人, "
                 "h.theBGPro as 经办人, h.theUser as 制单人, h.Remark as 备注",
                 none, false,
                 lineColumns("l.APrice as 单价, l.theCount as 数量, l.APrice*l.theCount as 金额, l.theCG as 已购数量, "
                             "l.theLY as 已领数量, l.theJY as 已借数量, l.Remark as 备注, l.AID, l.ID"),
                 {"AID", "ID"},
                 false, true, true, false, none, "申请明细备注",
                 none, true,
                 "当前选中物品申请单 有明细信息，不能删除！", "当前选中物品申请单编号为 ", false, true});
    m.push_back(supplierMember("采购入库查询", DocKind::CG, "采购入库单", "采购", "采  购  人",
                               "h.theCGPro", "入库仓库"));
    m.push_back(supplierMember("退货出库查询", DocKind::TH, "退货出库单", "退货", "退  货  人",
                               "h.theTHPro", "出库仓库"));
    // Requisition and loan carry the returns refusal because their lines keep a returned quantity
    // in GHCount.
    m.push_back({none, "领用出库查询", DocKind::LY, "领用出库单", "领用日期",
                 tail({pick("部门名称", FilterKind::Department, "h.DName"),
                       pick("领  用  人", FilterKind::Person, "h.theLYPro"),
                       pick("出库仓库", FilterKind::Storage, "h.SName")}),
                 "h.theNum as 编号, h.myDate as 领用日期, h.DName as 部门名称, h.theLYPro as 领用人, "
                 "h.theBGPro as 经办人, h.SName as 出库仓库, h.theUser as 制单人, h.Remark as 备注",
                 none, true,
                 lineColumns("l.thePrice as 单价, l.theCount as 数量, l.thePrice*l.theCount as 金额, "
                             "l.GHCount as 归还数量, l.Remark as 备注, l.AID, l.SID, l.ID"),
                 {"AID", "SID", "ID"},
                 false, true, true, false, none, "领用明细备注",
                 returnsRefusal("领用"), false,
                 "当前选中领用出库单 有明细信息，不能删除！", "当前选中领用出库单编号为 ", false, false});
    // The loan differs from the requisition by the approver filter, the days column theGH and
    // addDays, which enables the line menu's add-days entry.
    m.push_back({none, "借用出库查询", DocKind::JY, "借用出库单", "借用日期",
                 tail({pick("部门名称", FilterKind::Department, "h.DName"),
                       pick("借  用  人", FilterKind::Person, "h.theLYPro"),
                       pick("审  批  人", FilterKind::PersonAll, "h.thePZPro"),
                       pick("出库仓库", FilterKind::Storage, "h.SName")}),
                 "h.theNum as 编号, h.myDate as 借用日期, h.DName as 部门名称, h.theLYPro as 借用人, "
                 "h.thePZPro as 审批人, h.theBGPro as 经办人, h.SName as 出库仓库, h.theUser as 制单人, h.Remark as 备注",
                 none, true,
                 lineColumns("l.thePrice as 单价, l.theCount as 数量, l.thePrice*l.theCount as 金额, "
                             "l.GHCount as 归还数量, l.Remark as 备注, l.theGH as 归还天数, l.AID, l.SID, l.ID"),
                 {"AID", "SID", "ID"},
                 false, true, true, true, none, "借用明细备注",
                 returnsRefusal("借用"), false,
                 "当前选中借用出库单 有明细信息，不能删除！", "当前选中借出出库单编号为 ", false, false});
    // Returns have only the returner filter, no editable line field and no storage limit. JYID and
    // JYT are carried as hidden fields of each line.
    m.push_back({none, "归还入库单查询", DocKind::GH, "归还单", "归还日期",
                 tail({pick("归  还  人", FilterKind::PersonAll, "h.theGHPro")}),
                 "h.theNum as 编号, h.myDate as 归还日期, h.theGHPro as 归还人, h.theBGPro as 经办人, "
                 "h.theUser as 制单人, h.Remark as 备注",
                 none, false,
                 lineColumns("l.theCount as 数量, l.Remark as 备注, l.AID, l.SID, l.ID, l.JYID, l.JYT"),
                 {"AID", "SID", "ID", "JYID", "JYT"},
                 false, false, false, false, none, none,
                 none, false,
                 "当前选中归还单 有明细信息，不能删除！", "当前选中归还单编号为 ", false, false});
    // A transfer has two storage filters, on DBName and RKName, and hidden DBID and RKID columns
    // instead of SID. It is not storage-limited, and its header list reloads after a line is
    // cancelled.
    m.push_back({none, "物品调拨查询", DocKind::DB, "物品调拨单", "调拨日期",
                 tail({pick("调拨仓库", FilterKind::Storage, "h.DBName"),
                       pick("入库仓库", FilterKind::Storage, "h.RKName")}),
                 "h.theNum as 编号, h.myDate as 调拨日期, h.DBName as 调拨仓库, h.RKName as 入库仓库, "
                 "h.theBGPro as 经办人, h.theUser as 制单人, h.Remark as 备注",
                 none, false,
                 lineColumns("l.thePrice as 单价, l.theCount as 数量, l.thePrice*l.theCount as 金额, l.Remark as 备注, "
                             "l.AID, l.DBID, l.RKID, l.ID"),
                 {"AID", "DBID", "RKID", "ID"},
                 false, false, false, false, none, none,
                 none, true,
                 "当前选中物品调拨单 有明细信息，不能删除！", "当前选中物品调拨单编号为 ", false, false});
    // The storage caption is the only difference besides the texts: write-off uses "出库仓库", surplus
    // uses "入库仓库".
    m.push_back(approvedMember("报损出库查询", DocKind::BS, "报损单", "报损", "出库仓库"));
    m.push_back(approvedMember("报溢入库查询", DocKind::BY, "报溢单", "报溢", "入库仓库"));
    // The window's class is its kind's.
    for (Member& x : m) x.className = x.info().queryClass;
    return m;
}

} // namespace

// The table is built once, on the first call, as a function-local static whose initialisation C++
// makes thread-safe. The vector lives for the rest of the program, so member() can return pointers
// into it.
const std::vector<Member>& members() {
    static const std::vector<Member> all = build();
    return all;
}

// Searches in menu order and returns the first hit. The class name must match exactly, while the
// header table name matches ignoring case. Returns null when neither matches.
const Member* member(const QString& classOrHeader) {
    for (const Member& m : members())
        if (m.className == classOrHeader || m.header().compare(classOrHeader, Qt::CaseInsensitive) == 0) return &m;
    return nullptr;
}

// The return is checked first, so its own stock move is never consulted. Other kinds follow their
// stock move, and a kind with no move gets Request.
CancelKind Member::cancel() const {
    if (kind == DocKind::GH) return CancelKind::Return;
    switch (info().move) {
    case StockMove::In: return CancelKind::StockIn;
    case StockMove::Out: return CancelKind::StockOut;
    case StockMove::Transfer: return CancelKind::Transfer;
    case StockMove::None: break;
    }
    // This line is also reached for any move value the switch does not list.
    return CancelKind::Request;
}

} // namespace Query
