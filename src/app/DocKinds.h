#pragma once
// The nine kinds of stock document as one table, one record per kind: which
// tables hold a kind's header and lines, its price column, which windows
// enter and query it, how its lines move stock, the ledger texts of a save, a
// cancel and an adjustment, its title in SDJ, which header columns hold its
// persons and storage, and the texts its entry shows. The entry, query,
// print, list, report, clearing, demo and check members name a kind by its
// DocKind and read everything else here instead of spelling the kinds out.
//
//   const DocKindInfo& k = docKind(DocKind::LY);
//   k.headerTable      // "UOut_LY"
//   k.linesTable       // "UOut_LY_Bill"
//   k.saveType         // "领用出库"
//   docKindByHeader("UOut_JC")->caption   // "借用出库单"

#include <QString>
#include <QStringList>

#include <vector>

enum class DocKind { SQ, CG, TH, LY, JY, GH, DB, BS, BY };

// How saving a line moves stock.
enum class StockMove {
    None,     // request: no stock, no ledger
    In,       // purchase, surplus, return: stock rises
    Out,      // return to supplier, requisition, loan, write-off: stock falls
    Transfer  // out of the source storage, into the destination
};

struct DocKindInfo {
    DocKind kind = DocKind::SQ;
    QString headerTable;     // "UIn_CG"
    QString linesTable;      // "UIn_CG_Bill"
    QString windowClass;     // "TfrmIN_CG": the entry window
    QString objectName;      // "frmIN_CG": the entry window's object name (person finder targets)
    QString queryClass;      // "TfrmIn_CG_Q": the query window
    QString caption;         // entry window caption "采购入库单"
    QString title;           // the document's title as stored in SDJ.theName, "物品采购入库单"
    QString successText;     // "采购入库单 保存成功！"
    QString finderTag;       // the article finders' caller tag: "cg", "sq", "ly", "jy", "th", "bs", "db", "by"; "" for returns
    StockMove move = StockMove::None;
    QString saveType;        // ledger type of a saved line ("采购入库"; transfer: "调拨出库")
    QString saveTypeIn;      // transfer only: "调拨入库"
    QString cancelType;      // ledger type of a cancelled line ("采购删除")
    QString adjustType;      // ledger type of a quantity change ("采购调整"), "" where lines cannot be changed

    // Header columns ("" when the kind has none).
    QString personColumn;        // theCGPro, theTHPro, theLYPro (requisition and loan), theGHPro, theSQPro
    QString approverColumn;      // thePZPro
    QString departmentColumn;    // DName
    QString storageNameColumn;   // SName; transfer: DBName (source)
    QString storage2NameColumn;  // transfer: RKName (destination)
    QString headerStorageColumn; // SID in UIn_CG and UOut_TH
    QString supplierColumn;      // MID

    // Line columns.
    QString priceColumn;         // APrice (purchase, return to supplier, request) or thePrice; "" for returns
    QString lineStorageColumn;   // SID; transfer: DBID (source)
    QString lineStorage2Column;  // transfer: RKID (destination)
    QString requestCounter;      // USQ_Bill column the line adds to: theCG, theLY, theJY; ""
    bool returnable = false;     // lines carry GHCount (requisition, loan)
    bool loanDays = false;       // lines carry theGH (loan)
    QString lineWord;            // returnable kinds: "领用", "借用", the return finder's captions (领用日期, 借用数量)
    bool remarkEditable = false; // the query window may change a line's remark

    // The entry.
    bool hasStorage = false;     // a storage combo box
    bool stockBound = false;     // the article lookup searches the storage's stock rows
    bool priceEditable = false;  // purchase and return to supplier
    bool newArticles = false;    // the lookup may create articles (purchase, request)
    QString emptyLinesText;      // "采购入库明细 不能为空！"
    QString shortageEnding;      // " 的库存不足，不能领用！"; "" where no stock is checked
};

// The nine kinds in the order of the menu's table of windows.
const std::vector<DocKindInfo>& docKinds();
const DocKindInfo& docKind(DocKind kind);
// By header table ("UIn_CG", ignoring case), lines table ("UIn_CG_Bill") or
// entry window class ("TfrmIN_CG"); nullptr when no kind has that name.
const DocKindInfo* docKindByHeader(const QString& headerTable);
const DocKindInfo* docKindByLines(const QString& linesTable);
const DocKindInfo* docKindByWindow(const QString& windowClass);

// The lines tables a return line may name as its source, "UOut_JC_Bill" and
// "UOut_LY_Bill". A table name read from stored data or window state must be
// one of these before it reaches a statement.
bool isReturnSource(const QString& linesTable);
