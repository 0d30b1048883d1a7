#pragma once
// The line editors' logic: it changes one value of a saved document line
// (quantity, price, remark) or of a stock row (quantity), without a window;
// the small modal dialogs over it are in windows/LineEditorDialogs.h.
//
// A quantity change of a document line is booked as an adjustment pair: the
// old quantity's stock effect is taken back and the new one applied, each with
// its own ledger row ("采购调整", "退货调整", "领用调整", "借用调整"); a request
// line ("USQ_Bill") changes only its quantity. A stock row ("UWare", the stock
// list's correction) is set to the new quantity with one "库存调整" ledger row
// for the difference, none when the difference is 0.
//
// Every change runs in one transaction and touches exactly one live row. The
// row's current values (quantity, article, storage, returned quantity) are read
// from the database inside that transaction, never taken from the caller's
// grid. A refusal (a text that is not a number, a row that is gone or
// cancelled, a quantity below what was already returned) is told through the
// Ui seam and writes nothing; the functions then return false. A statement the
// engine rejects throws DbError (the transaction is rolled back).

#include <QString>

// What the caller hands to the quantity editor. storageId is "0" for a
// request line; table is the line table or "UWare"; rowId the row's ID;
// number the document number (empty for "UWare").
struct CountTarget {
    QString articleName, articleId, oldCount, storageId, table, rowId, number;
};

// What the caller hands to the price and remark editors.
struct LineTarget {
    QString caption;  // caption and group box title ("采购明细单价", "领用明细备注", ...)
    QString table;    // the line table
    QString rowId;    // the line's ID
    QString current;  // the current price or remark, shown when the dialog opens
    QString number;   // the document number
};

namespace LineEdits {

// Line tables whose quantity, price or remark the editors may change.
bool countTable(const QString& table);   // the four document line tables, "USQ_Bill", "UWare"
bool priceTable(const QString& table);   // "UIn_CG_Bill", "UOut_TH_Bill"
bool remarkTable(const QString& table);  // the four document line tables and "USQ_Bill"

// The typed quantity or price: empty text or a lone "." is 0; otherwise a
// plain decimal number of at least 0 (no sign, no exponent, one point).
// False when the text is not such a number.
bool parseAmount(const QString& text, double* out);

// Sets the quantity of the target row to newCountText (see above).
bool changeCount(const CountTarget& target, const QString& newCountText);
// Sets the price of a purchase or return-to-supplier line; stock, ledger and
// the article's own price stay as they are.
bool changePrice(const QString& table, const QString& rowId, const QString& priceText);
// Sets the remark of a line (at most 50 characters; quotes are plain text).
bool changeRemark(const QString& table, const QString& rowId, const QString& remark);
// Adds whole days to a loan line's allowed days (empty text counts as 0).
bool addLoanDays(const QString& rowId, const QString& daysText);

} // namespace LineEdits
