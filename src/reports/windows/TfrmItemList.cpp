/*
 * Implements the item list window on top of ReportFrame, driven by one ItemLists::Member. The
 * constructor sets column widths, hides the key columns, and builds the popup menu: the picture
 * viewer always, the return shortcut only when the member names a return source. It then picks the
 * initial status. BitBtn1Click builds the list, totals and first-rows statements from the same
 * filter values, status and date. It hands the list to the grid, fills Label1 with the record
 * count and the other labels with the totals. G1Click turns the current grid row into a return
 * line and opens the return window with it.
 */
#include "reports/windows/TfrmItemList.h"

#include "app/windows/DataGrid.h"
#include "app/TfrmDM.h"
#include "app/windows/WindowRegistry.h"
#include "master/windows/ArticleTools.h"
#include "platform/Clock.h"
#include "platform/Guard.h"

#include <QAction>
#include <QDialog>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>

using ItemLists::Status;

namespace {
// The order matches status(): 0 unreturned, 1 returned, 2 all, 3 overdue. With n = 0 the list is
// empty and no radio group is made; with n above 4 all four captions are returned.
QStringList statusCaptions(int n) {
    QStringList all{QStringLiteral("未还"), QStringLiteral("已还"), QStringLiteral("全部"), QStringLiteral("超出归还天数")};
    return all.mid(0, n);
}
} // namespace

// One label more than the totals, because Label1 holds the record count and the totals start at
// index 1.
TfrmItemList::TfrmItemList(const ItemLists::Member& m, QWidget* parent, const QVariant& option)
    : ReportFrame(m.className, m.caption, m.groupCaption, m.filters, QStringLiteral("查询"), statusCaptions(m.statuses),
                  1 + static_cast<int>(m.totalLabels.size()), parent),
      member_(m) {
    // Layout by field name: kept across queries.
    for (const char* f : {"物品名称", "供应商", "采购人", "退货人", "领用人", "借用人", "批准人", "归还人", "申请人",
                          "入库仓库", "出库仓库", "调拨仓库", "物品分类", "部门名称", "物品编码", "规格型号", "备注",
                          "单位", "单价", "数量", "领用数量", "借用数量", "调拨数量", "申请数量", "归还数量",
                          "未还数量", "已购数量", "已领数量", "已借数量", "归还天数", "金额"}) {
        const QString field = QString::fromUtf8(f);
        // A width of 0 leaves the grid's default for that field.
        if (const int w = ItemLists::columnWidth(field)) DBGrid1->setFieldWidth(field, w);
    }
    // The key columns stay in the model; P1Click still reads AID from the current row.
    for (const char* key : {"AID", "SID", "ID"}) DBGrid1->setFieldHidden(QString::fromLatin1(key));

    QAction* p1 = PopupMenu1->addAction(QStringLiteral("查看图片 &P"));
    p1->setObjectName(QStringLiteral("P1"));
    connectGuarded(p1, &QAction::triggered, this, [this] { P1Click(); });
    if (!m.returnFrom.isEmpty()) {
        PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N1"));
        QAction* g1 = PopupMenu1->addAction(QStringLiteral("归还 &G"));
        g1->setObjectName(QStringLiteral("G1"));
        connectGuarded(g1, &QAction::triggered, this, [this] { G1Click(); });
    }
    connectGuarded(filters(), &FilterPanel::enterPressed, this, [this] { BitBtn1Click(); });

    // radio(3) exists only when there are four captions. setChecked emits no clicked signal, so
    // the query has to be run explicitly here.
    if (m.statuses >= 4 && option.toString() == QStringLiteral("超出归还天数")) {
        radio(3)->setChecked(true);
        guarded([this] { BitBtn1Click(); });
    } else if (m.statuses >= 3) {
        // The lists of what is lent or issued open showing every line, and say so.
        radio(2)->setChecked(true);
    }
}

// Index 2, and -1 (no group or nothing chosen), both give All.
Status TfrmItemList::status() const {
    switch (chosenStatus()) {
    case 0: return Status::Unreturned;
    case 1: return Status::Returned;
    case 3: return Status::Overdue;
    default: return Status::All;
    }
}

void TfrmItemList::BitBtn1Click() {
    const auto values = filters()->values();
    // The date is read once, so the list, totals and first-rows statements are all built against
    // the same day.
    const QDate today = Clock::today();
    const ItemLists::Statement list = ItemLists::listStatement(member_, values, status(), today);
    const ItemLists::Statement sums = ItemLists::totalsStatement(member_, values, status(), today);
    const ItemLists::Statement first =
        ItemLists::firstRowsStatement(member_, values, status(), today, DataGrid::firstScreenRows() + 1);
    DBGrid1->setLargeQuery(list.sql, list.params, first.sql, first.params);
    totals_ = runTotals(sums.sql, sums.params);
    // A missing count reads as 0.
    labels().at(0)->setText(member_.recordLabel +
                            QString::number(totals_.value(ItemLists::kRecordCount).toLongLong()));
    showTotals(member_.totalLabels, 1);
    queried();
}

// Wrapped in guarded because the slot is called from outside any button handler.
void TfrmItemList::requery() { guarded([this] { BitBtn1Click(); }); }

void TfrmItemList::P1Click() {
    const int r = DBGrid1->currentRow();
    if (r < 0) return;
    ArticleTools::openPictureViewer(this, DBGrid1->text(r, QStringLiteral("AID")), DBGrid1->text(r, QStringLiteral("物品编码")),
                                    DBGrid1->text(r, QStringLiteral("物品名称")));
}

void TfrmItemList::G1Click() {
    const int r = DBGrid1->currentRow();
    if (r < 0 || member_.returnFrom.isEmpty()) return;
    // The return window belongs to the documents; without it the shortcut does nothing.
    if (!WindowRegistry::has(QStringLiteral("TfrmIn_GH"))) return;
    // The row is keyed by field name, including the hidden key columns, for ItemLists::returnLine.
    FieldTexts row;
    for (int c = 0; c < DBGrid1->columnCount(); ++c) row.insert(DBGrid1->fieldName(c), DBGrid1->text(r, c));
    const QStringList line = ItemLists::returnLine(member_, row);
    if (line.isEmpty()) return;  // partly returned: nothing
    const QVariantMap option{{QStringLiteral("OpenedFrom"), member_.returnFrom},
                             {QStringLiteral("Person"), row.value(member_.personField)},
                             {QStringLiteral("Line"), line}};
    QWidget* w = WindowRegistry::create(QStringLiteral("TfrmIn_GH"), this, option);
    // If the window is deleted while its modal loop runs, the guard becomes null and the delete
    // does nothing.
    QPointer<QWidget> guard(w);
    if (auto* d = qobject_cast<QDialog*>(w)) ArticleTools::runModal(d);
    delete guard.data();
}
