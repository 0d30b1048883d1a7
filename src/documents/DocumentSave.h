#pragma once
// Saving a stock document: the checks in their fixed order, the number, the
// header row, then for every line its stock movement, line row, ledger row,
// request counter and price update, all in one transaction.
//
// An entry window gathers what the user entered into a DocumentDraft and
// calls saveDocument():
//
//   DocumentDraft d;
//   d.kind = DocKind::LY;
//   d.date = DateTimePicker1->date().toString("yyyy-MM-dd");
//   d.person = Edit2->text(); d.department = Label3->text(); d.handler = Edit3->text();
//   d.storageId = lookupKey(DBLookupComboBox1); d.remark = Edit1->text();
//   for each grid row r in 1..99 with a code (purchase) or an article ID (others):
//       d.lines.push_back({r, code, name, model, unit, price, quantity, amount, remark, ...hidden cells});
//   const SaveOutcome o = saveDocument(DM(), d);
//   if (!o.supplierId.isEmpty()) LabJSSID->setText(o.supplierId);   // purchase: kept even on refusal
//   if (!o.saved) {
//       Ui::get().message(o.message);
//       focus EntryDraft::controlOf(member, o.focus), or the grid cell (o.row, o.column) when o.focus == DocField::Lines;
//       return;
//   }
//   Ui::get().message(o.message);     // "领用出库单 保存成功！"
//   reset the header and the grid first, then PrintHook::print(docKind(d.kind).headerTable, o.number);
//
// A database error rolls the whole save back and throws DbError (the
// guarded handler shows it); nothing of the document stays, and no ID drawn
// inside the save is handed back. Every text is bound as a value.

#include "app/DocKinds.h"
#include "documents/DocField.h"

#include <QString>
#include <QStringList>

#include <vector>

class TfrmDM;
class Db;

// One grid row as the window holds it: the visible cells as typed and the
// hidden per-row cells.
struct DraftLine {
    int row = 0;            // grid row, 1..99; messages and focus name it
    QString code;           // 1 物品编码
    QString name;           // 2 物品名称
    QString model;          // 3 规格型号
    QString unit;           // 4 单位
    QString price;          // 5 单价 (empty is 0, except the purchase, which refuses it)
    QString quantity;       // 6 数量
    QString amount;         // 7 金额 (shown only; never stored)
    QString remark;         // 8 备注
    QString loanDays;       // 9 归还天数, loans only (empty is 0)

    // Hidden cells.
    QString articleId;      // UArticle.ID; empty on a purchase line typed or imported by code
    QString stock;          // stock in the storage when the article was picked ("" when not known)
    QString requestLineId;  // USQ_Bill.ID the line was loaded from (purchase, requisition, loan)
    // Returns: the source line.
    QString outstanding;    // outstanding quantity of the source line when picked
    QString sourceStorageId;// the source line's storage
    QString sourceTable;    // "UOut_JC_Bill" or "UOut_LY_Bill"
    QString sourceLineId;   // the source line's ID
};

// A document as entered. Which roles a kind uses, and in which controls its
// window holds them, is EntryDraft::controlOf(member, field).
struct DocumentDraft {
    DocKind kind = DocKind::CG;
    QString date;           // document date "yyyy-MM-dd"
    QString person;         // main person (purchaser Edit7, returner Edit7/Edit2, requisitioner, borrower, applicant Edit2)
    QString department;     // the main person's department (hidden label)
    QString approver;
    QString handler;
    QString remark;         // document remark
    QString storageId;      // DBLookupComboBox1 key; the transfer's source storage
    QString storage2Id;     // the transfer's destination storage
    // Supplier (purchase, return to supplier): LabJSSID and Edit1..Edit5.
    QString supplierId;
    QString supplierName;
    QString supplierPhone;
    QString supplierContact;
    QString supplierAddress;
    QString supplierRemark;
    std::vector<DraftLine> lines;   // in row order; rows without code and article ID may be left out
};

struct SaveOutcome {
    bool saved = false;
    QString number;         // the new document number when saved
    QString message;        // success text ("领用出库单 保存成功！") or the refusal
    DocField focus = DocField::None;  // the field to focus after a refusal
    int row = 0;            // with focus == Lines: the grid row (0: the grid as a whole)
    int column = 0;         // and column (1 code, 5 price, 6 quantity, 9 loan days)
    // Purchase: the supplier found or created by name before the checks (its
    // own committed step); the window writes it into LabJSSID whatever the
    // outcome, so the next attempt does not create it again.
    QString supplierId;
};

// Checks and saves one document. Refusals come back in the outcome with
// nothing written (except the purchase's supplier); database errors throw
// DbError after rolling everything back.
SaveOutcome saveDocument(TfrmDM& dm, const DocumentDraft& draft);

// The number of a new document of the header table: NewNum's (the login
// date and the day's count of rows plus one), or the next after it that no
// row holds yet. Each header table holds a number once (a unique index); of
// two saves drawing the same number at once, the second is refused by the
// index and runs again with the next.
QString unusedNumber(TfrmDM& dm, const QString& headerTable);

// ---- Stock that a change takes away --------------------------------------

// Whether taking `taken` out of an article's stock in a storage leaves the
// storage short: never while negative stock is allowed, otherwise when the
// stock as it is now is below what is taken (compared at four places). Every
// decrease of stock uses it: the saves, the cancels of lines that brought
// goods in, quantity changes and the transfer's reversal. *available (when
// given) gets the stock as it is now.
bool stockShort(Db& db, qlonglong articleId, qlonglong storageId, double taken, double* available = nullptr);

// The shortage message of an article: its code, a space, its name, the
// ending (" 的库存不足，不能删除！") and the storage's stock now, named as the
// entry windows name it ("可用库存：5").
QString shortageText(Db& db, qlonglong articleId, qlonglong storageId, const QString& ending);

// ---- Lines loaded into an entry window -----------------------------------

// A line as the window writes it into a row: the cells of DraftLine that a
// pre-fill sets (code .. remark, loanDays, articleId, stock, requestLineId).
using PrefillLine = DraftLine;

struct RequestPrefill {
    bool found = false;     // exactly one request header with that number
    QString person;         // theSQPro: into the main person edit
    QString handler;        // theBGPro
    QString department;     // DName (requisition and loan)
    QString remark;
    std::vector<PrefillLine> lines;   // live request lines, in line order
    int deleted = 0;        // lines left out because their article was deleted since
};

// The request's header and live lines for a purchase, requisition or loan
// window (kind CG, LY or JC): price, quantity and amount from the request
// line, the request line's ID, the stock in storageId (empty when no storage
// is chosen; not for the purchase) and DefReturnDays as loan days (loan).
// Lines whose article was deleted since are left out and counted.
RequestPrefill requestPrefill(TfrmDM& dm, DocKind kind, const QString& requestNum, const QString& storageId);

// An article pack's lines for a requisition or loan window: the pack's price,
// quantity and amount (price and amount "0" under the kind's zero-price
// switch), the stock in storageId (empty without a storage), DefReturnDays
// as loan days (loan); no request link. Lines whose article was deleted
// since are left out and counted in *deleted (when given).
std::vector<PrefillLine> packPrefill(TfrmDM& dm, DocKind kind, const QString& packName, const QString& storageId,
                                     int* deleted = nullptr);

// The rows a window of 99 rows can still take from firstRow on; a pre-fill,
// sheet or "全选" with more lines fills what fits and tells the user
// leftOutText(n) for the n lines left out.
constexpr int DocumentRows = 99;
QString leftOutText(int n);
// The note for n lines of a request or pack whose article was deleted since.
QString deletedLeftOutText(int n);
