#pragma once
// The nine entry windows as data. One window (EntryWindow) builds itself
// from a member: its header fields with labels, limits and defaults, where
// each row keeps its hidden cells, which keys each grid column takes, how
// Enter moves, which finder its article lookup uses, what clears the lines
// and where lines may come from besides the lookup.
//
//   const EntryMember& m = EntryMembers::byClass("TfrmOut_LY");
//   m.articleIdColumn     // 9 (10 in the loan window, whose column 9 holds the loan days)
//
// Column numbers are the grid's: 0 序号, 1 物品编码, 2 物品名称, 3 规格型号,
// 4 单位, 5 单价, 6 数量, 7 金额, 8 备注, 9 归还天数 (loan window only); the
// hidden cells follow the last visible column.

#include "app/DocKinds.h"

#include <QString>
#include <QStringList>

#include <vector>

// What a header control is.
enum class FieldRole {
    SupplierName,   // Edit1 of the purchase and return-to-supplier windows: the supplier lookup
    SupplierInfo,   // phone, contact, address and remark of the supplier
    Person,         // a person's name; Enter or a double click opens the person finder
    Storage,        // a storage drop-down (the user's storages)
    Pack,           // the article-pack drop-down: choosing one adds its lines
    Date,           // DateTimePicker1
    Remark,         // the document remark
};

struct EntryField {
    QString name;         // objectName: "Edit7", "DBLookupComboBox1", "DateTimePicker1"
    QString label;        // the label before it, e.g. "采  购  人："
    FieldRole role;
    int group = 0;        // 0 the first header group, 1 the second, 2 the bottom group "其他信息"
    int maxLength = 0;    // GBK bytes (0: no limit)
    QString defaultValue; // session value applied by the reset: "DefBuyer", "DefHandler",
                          // "DefApprover", "DefStorageID" (empty: the field starts empty)
    QString toolTip;      // shown over the field and its label (empty: none)
};

// Which keys a grid column lets through.
enum class KeyRule {
    Free,          // every key
    Decimal,       // digits, ".", backspace, Enter
    Digits,        // digits, backspace, Enter
    EnterOnly,     // backspace and Enter
    CodeLocked,    // free until the row holds an article, then backspace and Enter only
    Swallowed,     // every key discarded, Enter included
};

struct EntryMember {
    DocKind kind;
    // Taken from the kind's record (app/DocKinds.h) when the table is built,
    // never spelled out by a member:
    QString className;      // "TfrmIN_CG"
    QString objectName;     // "frmIN_CG"
    QString caption;        // "采购入库单": window title, success message "<caption> 保存成功！"
    QString headerTable;    // "UIn_CG": the document's header table, for the print
    QString personPrefix;   // the window as the person finder's targets name it ("frmIN_GH")
    QString finderMode;           // "cg", "sq", "ly", ... ; empty: the return finder
    bool stockBound = false;      // the lookup lists the stock rows of the storage

    const DocKindInfo& info() const { return docKind(kind); }

    // The member's own.
    QStringList groupTitles;      // the header group boxes, left to right
    std::vector<EntryField> fields;
    QString departmentLabel;      // hidden label holding the main person's department ("Label3"), or ""
    QString mainPerson;           // the edit a request's applicant goes into / the returner ("Edit2")
    QString approver;             // the approver edit ("Edit3" of the loan), or ""
    QString handler;              // the handler edit ("Edit8")
    QString remark;               // the document remark edit ("Edit6")
    QString firstFocus;           // where the focus goes after a save
    QString personHint;           // the second hint of the bottom panel

    int visibleColumns = 9;       // 9, 10 in the loan window
    int articleIdColumn = 9;
    int stockColumn = -1;         // stock of the article when it was picked
    int requestLineColumn = -1;   // USQ_Bill.ID when the line came from a request
    int lastHiddenColumn = 9;     // the last cell of a row (the reset empties up to here)
    KeyRule keys[10] = {};        // by column 0..9

    bool navigateByCode = false;  // Enter moves 1 -> 5 -> 6 -> next row when the row has a code
                                  // (else 1 -> 6 -> next row when the row holds an article)
    QString storageField;         // the (source) storage drop-down, or ""
    QString destinationField;     // the transfer's destination drop-down, or ""
    QString storageMissing;       // the lookup's message without a storage
    bool clearsOnStorageChange = false;
    bool clearsOnPersonChange = false;  // the return window: a new returner empties the lines
    bool requestPrefill = false;  // option "RequestNum"
    QString packField;            // "DBLookupComboBox2" when packs add lines
    QString quickEntry;           // "CG" / "SQ": a search without a match opens the quick article entry
    bool defaultLoanDays = false; // column 9 gets DefReturnDays
    bool importButton = false;    // "导入采购物品信息"
};

namespace EntryMembers {

// The nine members, in menu order.
const std::vector<EntryMember>& all();
// The member of a window class; throws std::invalid_argument for another name.
const EntryMember& byClass(const QString& className);
// The zero-price switch of the member's kind (ZeroPriceLY, ZeroPriceJY, ZeroPriceDB, ZeroPriceGH).
bool zeroPrice(const EntryMember& m);

} // namespace EntryMembers
