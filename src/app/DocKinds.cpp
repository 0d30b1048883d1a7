#include "app/DocKinds.h"

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

std::vector<DocKindInfo> build() {
    std::vector<DocKindInfo> v;
    auto add = [&v](DocKindInfo k) { v.push_back(std::move(k)); };
    //  kind, header, lines, window, object, query window, caption, title, success, tag, move, save, saveIn, cancel, adjust,
    //  person, approver, department, storageName, storage2Name, headerStorage, supplier,
    //  price, lineStorage, lineStorage2, requestCounter, returnable, loanDays,
    //  hasStorage, stockBound, priceEditable, newArticles, emptyLines, shortage
    add({DocKind::SQ, u("USQ"), u("USQ_Bill"), u("TfrmSQ_In"), u("frmSQ_In"), u("TfrmSQ_Q"), u("物品申请单"), u("物品申请单"),
         u("物品申请单 保存成功！"), u("sq"), StockMove::None, u(""), u(""), u(""), u(""),
         u("theSQPro"), u(""), u("DName"), u(""), u(""), u(""), u(""),
         u("APrice"), u(""), u(""), u(""), false, false,
         false, false, false, true, u("申请物品明细 不能为空！"), u("")});
    add({DocKind::CG, u("UIn_CG"), u("UIn_CG_Bill"), u("TfrmIN_CG"), u("frmIN_CG"), u("TfrmIn_CG_Q"), u("采购入库单"), u("物品采购入库单"),
         u("采购入库单 保存成功！"), u("cg"), StockMove::In, u("采购入库"), u(""), u("采购删除"), u("采购调整"),
         u("theCGPro"), u(""), u(""), u("SName"), u(""), u("SID"), u("MID"),
         u("APrice"), u("SID"), u(""), u("theCG"), false, false,
         true, false, true, true, u("采购入库明细 不能为空！"), u("")});
    add({DocKind::TH, u("UOut_TH"), u("UOut_TH_Bill"), u("TfrmOut_TH"), u("frmOut_TH"), u("TfrmOut_TH_Q"), u("退货出库单"), u("物品退货出库单"),
         u("退货出库单 保存成功！"), u("th"), StockMove::Out, u("退货出库"), u(""), u("退货删除"), u("退货调整"),
         u("theTHPro"), u(""), u(""), u("SName"), u(""), u("SID"), u("MID"),
         u("APrice"), u("SID"), u(""), u(""), false, false,
         true, true, true, false, u("退货出库明细 不能为空！"), u(" 的库存不足，不能退货！")});
    add({DocKind::LY, u("UOut_LY"), u("UOut_LY_Bill"), u("TfrmOut_LY"), u("frmOut_LY"), u("TfrmOut_LY_Q"), u("领用出库单"), u("物品领用出库单"),
         u("领用出库单 保存成功！"), u("ly"), StockMove::Out, u("领用出库"), u(""), u("领用删除"), u("领用调整"),
         u("theLYPro"), u(""), u("DName"), u("SName"), u(""), u(""), u(""),
         u("thePrice"), u("SID"), u(""), u("theLY"), true, false,
         true, true, false, false, u("领用出库明细 不能为空！"), u(" 的库存不足，不能领用！")});
    add({DocKind::JC, u("UOut_JC"), u("UOut_JC_Bill"), u("TfrmOut_JC"), u("frmOut_JC"), u("TfrmOut_JC_Q"), u("借用出库单"), u("物品借用出库单"),
         u("借用出库单 保存成功！"), u("jy"), StockMove::Out, u("借用出库"), u(""), u("借用删除"), u("借用调整"),
         u("theLYPro"), u("thePZPro"), u("DName"), u("SName"), u(""), u(""), u(""),
         u("thePrice"), u("SID"), u(""), u("theJY"), true, true,
         true, true, false, false, u("借出出库明细 不能为空！"), u(" 的库存不足，不能借用！")});
    add({DocKind::GH, u("UIn_GH"), u("UIn_GH_Bill"), u("TfrmIn_GH"), u("frmIN_GH"), u("TfrmIn_GH_Q"), u("归还入库单"), u("物品归还入库单"),
         u("归还入库单 保存成功！"), u(""), StockMove::In, u("归还入库"), u(""), u("归还删除"), u(""),
         u("theGHPro"), u(""), u(""), u(""), u(""), u(""), u(""),
         u(""), u("SID"), u(""), u(""), false, false,
         false, false, false, false, u("归还明细 不能为空！"), u("")});
    add({DocKind::DB, u("UDB"), u("UDB_Bill"), u("TfrmDB_In"), u("frmDB_In"), u("TfrmDB_Q"), u("物品调拨单"), u("物品调拨单"),
         u("物品调拨单 保存成功！"), u("db"), StockMove::Transfer, u("调拨出库"), u("调拨入库"), u("调拨删除"), u(""),
         u(""), u(""), u(""), u("DBName"), u("RKName"), u(""), u(""),
         u("thePrice"), u("DBID"), u("RKID"), u(""), false, false,
         true, true, false, false, u("调拨物品明细 不能为空！"), u(" 的库存不足，不能调拨！")});
    add({DocKind::BS, u("UOut_BS"), u("UOut_BS_Bill"), u("TfrmOut_BS"), u("frmOut_BS"), u("TfrmOut_BS_Q"), u("报损出库单"), u("物品报损出库单"),
         u("报损单 保存成功！"), u("bs"), StockMove::Out, u("报损出库"), u(""), u("报损删除"), u(""),
         u(""), u("thePZPro"), u(""), u("SName"), u(""), u(""), u(""),
         u("thePrice"), u("SID"), u(""), u(""), false, false,
         true, true, false, false, u("报损明细 不能为空！"), u(" 的库存不足，不能报损！")});
    add({DocKind::BY, u("UIn_BY"), u("UIn_BY_Bill"), u("TfrmIn_BY"), u("frmIn_BY"), u("TfrmIn_BY_Q"), u("报溢入库单"), u("物品报溢入库单"),
         u("报溢单 保存成功！"), u("by"), StockMove::In, u("报溢入库"), u(""), u("报溢删除"), u(""),
         u(""), u("thePZPro"), u(""), u("SName"), u(""), u(""), u(""),
         u("thePrice"), u("SID"), u(""), u(""), false, false,
         true, true, false, false, u("报溢明细 不能为空！"), u("")});
    return v;
}

} // namespace

const std::vector<DocKindInfo>& docKinds() {
    static const std::vector<DocKindInfo> v = build();
    return v;
}

const DocKindInfo& docKind(DocKind kind) {
    for (const DocKindInfo& k : docKinds())
        if (k.kind == kind) return k;
    return docKinds().front();
}

const DocKindInfo* docKindByHeader(const QString& headerTable) {
    for (const DocKindInfo& k : docKinds())
        if (k.headerTable.compare(headerTable, Qt::CaseInsensitive) == 0) return &k;
    return nullptr;
}

const DocKindInfo* docKindByLines(const QString& linesTable) {
    for (const DocKindInfo& k : docKinds())
        if (k.linesTable.compare(linesTable, Qt::CaseInsensitive) == 0) return &k;
    return nullptr;
}

const DocKindInfo* docKindByWindow(const QString& windowClass) {
    for (const DocKindInfo& k : docKinds())
        if (k.windowClass == windowClass) return &k;
    return nullptr;
}

bool isReturnSource(const QString& linesTable) {
    for (const DocKindInfo& k : docKinds())
        if (k.returnable && k.linesTable == linesTable) return true;
    return false;
}
