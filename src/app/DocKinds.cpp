/*
 * Holds one description for each of the nine document kinds: its header and lines tables, its
 * window and query classes, its captions and messages, the ledger types it writes, its column
 * names and its switches. The list is built on the first call to docKinds and kept for the rest of
 * the run, so every pointer and reference handed out stays valid. Each lookup walks that list from
 * the front and returns the first entry that matches. The lookups by header or lines table ignore
 * case. The lookups by window class and isReturnSource do not.
 */
#include "app/DocKinds.h"

namespace {

// Turns a UTF-8 literal into a QString, so the Chinese texts below keep their characters.
QString u(const char* s) { return QString::fromUtf8(s); }

// Only what a kind has is named; every other text is empty and every switch
// off.
std::vector<DocKindInfo> build() {
    // The designated initializers must name the DocKindInfo fields in the order they are declared,
    // and a field left out keeps its default. So GH has no finder tag, no adjust type and no
    // storage switch, only its line storage column SID. DB alone is a Transfer, with a second save
    // type for the incoming side and two line storage columns, DBID and RKID. LY and JY alone are
    // returnable. JY's tables are UOut_JC and UOut_JC_Bill. BY is an In kind that still has
    // stockBound set.
    return {
        {.kind = DocKind::SQ, .headerTable = u("USQ"), .linesTable = u("USQ_Bill"),
         .windowClass = u("TfrmSQ_In"), .objectName = u("frmSQ_In"), .queryClass = u("TfrmSQ_Q"),
         .caption = u("物品申请单"), .title = u("物品申请单"), .successText = u("物品申请单 保存成功！"), .finderTag = u("sq"),
         .move = StockMove::None,
         .personColumn = u("theSQPro"), .departmentColumn = u("DName"),
         .priceColumn = u("APrice"), .remarkEditable = true,
         .newArticles = true, .emptyLinesText = u("申请物品明细 不能为空！")},
        {.kind = DocKind::CG, .headerTable = u("UIn_CG"), .linesTable = u("UIn_CG_Bill"),
         .windowClass = u("TfrmIN_CG"), .objectName = u("frmIN_CG"), .queryClass = u("TfrmIn_CG_Q"),
         .caption = u("采购入库单"), .title = u("物品采购入库单"), .successText = u("采购入库单 保存成功！"), .finderTag = u("cg"),
         .move = StockMove::In, .saveType = u("采购入库"), .cancelType = u("采购删除"), .adjustType = u("采购调整"),
         .personColumn = u("theCGPro"), .storageNameColumn = u("SName"), .headerStorageColumn = u("SID"), .supplierColumn = u("MID"),
         .priceColumn = u("APrice"), .lineStorageColumn = u("SID"), .requestCounter = u("theCG"), .remarkEditable = true,
         .hasStorage = true, .priceEditable = true, .newArticles = true, .emptyLinesText = u("采购入库明细 不能为空！")},
        {.kind = DocKind::TH, .headerTable = u("UOut_TH"), .linesTable = u("UOut_TH_Bill"),
         .windowClass = u("TfrmOut_TH"), .objectName = u("frmOut_TH"), .queryClass = u("TfrmOut_TH_Q"),
         .caption = u("退货出库单"), .title = u("物品退货出库单"), .successText = u("退货出库单 保存成功！"), .finderTag = u("th"),
         .move = StockMove::Out, .saveType = u("退货出库"), .cancelType = u("退货删除"), .adjustType = u("退货调整"),
         .personColumn = u("theTHPro"), .storageNameColumn = u("SName"), .headerStorageColumn = u("SID"), .supplierColumn = u("MID"),
         .priceColumn = u("APrice"), .lineStorageColumn = u("SID"), .remarkEditable = true,
         .hasStorage = true, .stockBound = true, .priceEditable = true,
         .emptyLinesText = u("退货出库明细 不能为空！"), .shortageEnding = u(" 的库存不足，不能退货！")},
        {.kind = DocKind::LY, .headerTable = u("UOut_LY"), .linesTable = u("UOut_LY_Bill"),
         .windowClass = u("TfrmOut_LY"), .objectName = u("frmOut_LY"), .queryClass = u("TfrmOut_LY_Q"),
         .caption = u("领用出库单"), .title = u("物品领用出库单"), .successText = u("领用出库单 保存成功！"), .finderTag = u("ly"),
         .move = StockMove::Out, .saveType = u("领用出库"), .cancelType = u("领用删除"), .adjustType = u("领用调整"),
         .personColumn = u("theLYPro"), .departmentColumn = u("DName"), .storageNameColumn = u("SName"),
         .priceColumn = u("thePrice"), .lineStorageColumn = u("SID"), .requestCounter = u("theLY"),
         .returnable = true, .lineWord = u("领用"), .remarkEditable = true,
         .hasStorage = true, .stockBound = true,
         .emptyLinesText = u("领用出库明细 不能为空！"), .shortageEnding = u(" 的库存不足，不能领用！")},
        {.kind = DocKind::JY, .headerTable = u("UOut_JC"), .linesTable = u("UOut_JC_Bill"),
         .windowClass = u("TfrmOut_JC"), .objectName = u("frmOut_JC"), .queryClass = u("TfrmOut_JC_Q"),
         .caption = u("借用出库单"), .title = u("物品借用出库单"), .successText = u("借用出库单 保存成功！"), .finderTag = u("jy"),
         .move = StockMove::Out, .saveType = u("借用出库"), .cancelType = u("借用删除"), .adjustType = u("借用调整"),
         .personColumn = u("theLYPro"), .approverColumn = u("thePZPro"), .departmentColumn = u("DName"), .storageNameColumn = u("SName"),
         .priceColumn = u("thePrice"), .lineStorageColumn = u("SID"), .requestCounter = u("theJY"),
         .returnable = true, .loanDays = true, .lineWord = u("借用"), .remarkEditable = true,
         .hasStorage = true, .stockBound = true,
         .emptyLinesText = u("借出出库明细 不能为空！"), .shortageEnding = u(" 的库存不足，不能借用！")},
        {.kind = DocKind::GH, .headerTable = u("UIn_GH"), .linesTable = u("UIn_GH_Bill"),
         .windowClass = u("TfrmIn_GH"), .objectName = u("frmIN_GH"), .queryClass = u("TfrmIn_GH_Q"),
         .caption = u("归还入库单"), .title = u("物品归还入库单"), .successText = u("归还入库单 保存成功！"),
         .move = StockMove::In, .saveType = u("归还入库"), .cancelType = u("归还删除"),
         .personColumn = u("theGHPro"),
         .lineStorageColumn = u("SID"),
         .emptyLinesText = u("归还明细 不能为空！")},
        {.kind = DocKind::DB, .headerTable = u("UDB"), .linesTable = u("UDB_Bill"),
         .windowClass = u("TfrmDB_In"), .objectName = u("frmDB_In"), .queryClass = u("TfrmDB_Q"),
         .caption = u("物品调拨单"), .title = u("物品调拨单"), .successText = u("物品调拨单 保存成功！"), .finderTag = u("db"),
         .move = StockMove::Transfer, .saveType = u("调拨出库"), .saveTypeIn = u("调拨入库"), .cancelType = u("调拨删除"),
         .storageNameColumn = u("DBName"), .storage2NameColumn = u("RKName"),
         .priceColumn = u("thePrice"), .lineStorageColumn = u("DBID"), .lineStorage2Column = u("RKID"),
         .hasStorage = true, .stockBound = true,
         .emptyLinesText = u("调拨物品明细 不能为空！"), .shortageEnding = u(" 的库存不足，不能调拨！")},
        {.kind = DocKind::BS, .headerTable = u("UOut_BS"), .linesTable = u("UOut_BS_Bill"),
         .windowClass = u("TfrmOut_BS"), .objectName = u("frmOut_BS"), .queryClass = u("TfrmOut_BS_Q"),
         .caption = u("报损出库单"), .title = u("物品报损出库单"), .successText = u("报损单 保存成功！"), .finderTag = u("bs"),
         .move = StockMove::Out, .saveType = u("报损出库"), .cancelType = u("报损删除"),
         .approverColumn = u("thePZPro"), .storageNameColumn = u("SName"),
         .priceColumn = u("thePrice"), .lineStorageColumn = u("SID"),
         .hasStorage = true, .stockBound = true,
         .emptyLinesText = u("报损明细 不能为空！"), .shortageEnding = u(" 的库存不足，不能报损！")},
        {.kind = DocKind::BY, .headerTable = u("UIn_BY"), .linesTable = u("UIn_BY_Bill"),
         .windowClass = u("TfrmIn_BY"), .objectName = u("frmIn_BY"), .queryClass = u("TfrmIn_BY_Q"),
         .caption = u("报溢入库单"), .title = u("物品报溢入库单"), .successText = u("报溢单 保存成功！"), .finderTag = u("by"),
         .move = StockMove::In, .saveType = u("报溢入库"), .cancelType = u("报溢删除"),
         .approverColumn = u("thePZPro"), .storageNameColumn = u("SName"),
         .priceColumn = u("thePrice"), .lineStorageColumn = u("SID"),
         .hasStorage = true, .stockBound = true,
         .emptyLinesText = u("报溢明细 不能为空！")},
    };
}

} // namespace

const std::vector<DocKindInfo>& docKinds() {
    // A function-local static is initialized once, and that initialization is thread-safe, so
    // build runs only on the first call.
    static const std::vector<DocKindInfo> v = build();
    return v;
}

// An unknown kind gets the first entry, SQ, rather than an error.
const DocKindInfo& docKind(DocKind kind) {
    for (const DocKindInfo& k : docKinds())
        if (k.kind == kind) return k;
    return docKinds().front();
}

const DocKindInfo* docKindByHeader(const QString& headerTable) {
    // The comparison ignores case, so "uin_cg" finds CG. Returns null when no kind uses that
    // table.
    for (const DocKindInfo& k : docKinds())
        if (k.headerTable.compare(headerTable, Qt::CaseInsensitive) == 0) return &k;
    return nullptr;
}

const DocKindInfo* docKindByLines(const QString& linesTable) {
    for (const DocKindInfo& k : docKinds())
        if (k.linesTable.compare(linesTable, Qt::CaseInsensitive) == 0) return &k;
    return nullptr;
}

// Unlike the table lookups, the window class must match exactly, case included.
const DocKindInfo* docKindByWindow(const QString& windowClass) {
    for (const DocKindInfo& k : docKinds())
        if (k.windowClass == windowClass) return &k;
    return nullptr;
}

// Only LY and JY have returnable set, so this is true only for "UOut_LY_Bill" and "UOut_JC_Bill",
// spelled exactly so.
bool isReturnSource(const QString& linesTable) {
    for (const DocKindInfo& k : docKinds())
        if (k.returnable && k.linesTable == linesTable) return true;
    return false;
}
