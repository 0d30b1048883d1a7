#pragma once
// The item lists ("一览表"): for each of the nine document kinds, the saved
// lines whose document and line are both live, joined with the document
// header and the article. One design; the members differ only by the data of
// ItemLists::members(): their select, filters, totals and extras.
//
// The lists only read. Articles, suppliers and storages are joined with LEFT
// JOIN: they are joined for a name or a price only, and a line must not
// vanish from a list or a total because its master row was deleted.

#include "platform/FieldValues.h"
#include "reports/ReportFilters.h"

#include <QDate>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

namespace ItemLists {

// The status choice of the requisition and loan lists.
enum class Status { All, Unreturned, Returned, Overdue };

struct Member {
    QString className;     // TfrmYLB_JC
    QString caption;       // the window's caption
    QString groupCaption;  // the filter box's caption (the export's title)
    QString header, bill;  // the document's header and line tables
    QString columns;       // the select list: "expression AS alias, ..."
    QString from;          // the tables after " from "
    bool storageRestricted = true;  // only the user's storages
    QString orderBy;
    std::vector<ReportFilters::Spec> filters;
    QString totals;        // the sums: "sum(...) AS alias, ..."
    QString recordLabel;   // "借用记录："
    QList<QPair<QString, QString>> totalLabels;  // (alias of a sum, its label)
    int statuses = 0;      // 0 none; 3: 未还/已还/全部; 4: also 超出归还天数
    QString returnFrom;    // "YLB_LY"/"YLB_JC": the return shortcut opens TfrmIn_GH
    QString personField;   // the person column handed to the return window
    // Whether the first screen's lines are chosen by the lines' copy of their
    // document's date too (SqlDialect::headDateOf; the totals always are).
    // It pays where the first screen needs every line of the range (ordered by
    // names, or a range holding fewer lines than a screen); where the newest
    // lines fill the screen, or the documents' own indexes cover the list, the
    // server finds them faster without it (measured on a decade of data).
    bool firstScreenByCopy = false;
};

const std::vector<Member>& members();
const Member* member(const QString& className);

struct Statement {
    QString sql;
    QVariantList params;
};

// The list's statement and the totals' statement for the filters as left by
// the user and the status. today: the date the overdue rule counts from.
// Every list ends its order with the line's ID, so the rows come in the same
// order each time (the grid reads a long list in two goes). The totals also
// count the lines, as kRecordCount.
inline const QString kRecordCount = QStringLiteral("RecordCount");
Statement listStatement(const Member& m, const std::vector<ReportFilters::Value>& filters, Status status,
                        const QDate& today);
Statement totalsStatement(const Member& m, const std::vector<ReportFilters::Value>& filters, Status status,
                          const QDate& today);
// The first rows of the list statement, in its order, found the cheap way:
// the lines' keys sorted first, then the shown columns of those lines only.
Statement firstRowsStatement(const Member& m, const std::vector<ReportFilters::Value>& filters, Status status,
                             const QDate& today, int rows);

// The width of a column by its title (0: the grid's default); hidden keys.
int columnWidth(const QString& field);
bool isKeyColumn(const QString& field);

// The line handed to the return window for one list row: 14 cells, index 1..13
// as the return window's grid columns (0 and 8 empty). row: field -> text.
// Empty when the row is not wholly unreturned (归还数量 not "0").
QStringList returnLine(const Member& m, const FieldTexts& row);

} // namespace ItemLists
