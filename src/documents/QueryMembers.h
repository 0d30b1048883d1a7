#pragma once
// The nine document query windows as data: one row per document kind with
// everything in which the members differ (caption, filters, columns of the
// header and line lists, line menu, how a line is cancelled, the texts of the
// document messages, print table, export layout). The window (QueryWindow.h),
// the statements (QueryStatements.h) and the cancellations (QueryCancel.h)
// read only this table.

#include "app/DocKinds.h"
#include "documents/DocField.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace Query {

// The control of one filter and the condition it puts on the header rows.
enum class FilterKind {
    Contains,    // a line edit: column contains the text
    Supplier,    // a line edit: the supplier's name or pinyin initials contain the text
    PersonAll,   // a drop-down of all persons: column = the chosen name
    Person,      // a drop-down of the chosen department's persons (all persons before a choice)
    Department,  // a drop-down of the departments; choosing one refills the Person filter
    Storage,     // a drop-down of the user's storages: column = the chosen storage's name
    User,        // a drop-down of the users: column = the chosen user name
};

struct Filter {
    QString caption;  // the check box text
    FilterKind kind;
    QString column;   // header column (with its alias "h.")
};

// How cancelling a line reverses its effect (from the kind's stock move).
enum class CancelKind {
    StockIn,    // the line brought goods in: stock - quantity, ledger out
    StockOut,   // the line took goods out: stock + quantity, ledger in
    Return,     // a return line: stock - quantity, ledger out, the source line's returned quantity - quantity
    Transfer,   // destination - quantity (ledger out), then source + quantity (ledger in)
    Request,    // no stock and no ledger
};

struct Member {
    QString className;    // "TfrmIn_CG_Q": the kind's query window (DocKindInfo::queryClass)
    QString caption;      // "采购入库查询"
    DocKind kind;         // tables, ledger types and returned quantities come from the kinds table
    QString kindTitle;    // "采购入库单": the popup texts "打印采购入库单 &P", "删除采购入库单 &D"
    QString dateCaption;  // "采购日期": the date filter and the header list's date column
    std::vector<Filter> filters;  // after 编号 and the date
    QString headerSelect;  // the header list's columns (aliases are the titles), from "h" and its joins
    QString headerJoins;   // joins after "from <header> h"
    bool storageLimit;     // only documents of the user's storages
    QString lineSelect;    // the line list's columns from "l" (the line table) and "a" (UArticle)
    QStringList hiddenLineFields;
    // The line menu.
    bool editPrice, editCount, editRemark, addDays;
    QString priceCaption, remarkCaption;
    // Cancelling a line.
    QString returnsRefusal;    // requisition and loan: the refusal of a line with returns (%1: the returned quantity)
    bool reloadHeaderAfterLineCancel;
    // Cancelling a document.
    QString hasLinesMessage;   // "当前选中采购入库单 有明细信息，不能删除！"
    QString numberMessage;     // "当前选中采购入库单编号为 "
    bool totals;               // record count and totals under the lists
    bool conversions;          // the request's header menu offers conversions

    const DocKindInfo& info() const { return docKind(kind); }
    QString header() const { return info().headerTable; }
    QString lines() const { return info().linesTable; }
    QString cancelType() const { return info().cancelType; }  // "采购删除"; empty for a request
    bool hasReturns() const { return info().returnable; }     // lines carry GHCount
    CancelKind cancel() const;
};

// The nine members, in menu order (request first).
const std::vector<Member>& members();
// One member by class name or by header table; null when there is none.
const Member* member(const QString& classOrHeader);

} // namespace Query
