/*
 * Implements the statistics window on top of ReportFrame for one Statistics::Member. For
 * returnable members, the constructor adds three status radios with 未还 checked, plus two popup
 * actions that open viewers of articles and persons. BitBtn1Click builds the grouped list and the
 * totals from the current filters and status, and writes the totals from Label1 on. The popup
 * viewers take only the value of the first date filter.
 */
#include "reports/windows/TfrmStatistics.h"

#include "app/windows/DataGrid.h"
#include "master/windows/ArticleTools.h"
#include "master/windows/PartyQueries.h"
#include "platform/Guard.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>

using Statistics::Status;

// The label count equals the number of totals, so showTotals starts at index 0. Radios exist only
// for returnable members.
TfrmStatistics::TfrmStatistics(const Statistics::Member& m, QWidget* parent)
    : ReportFrame(m.className, m.caption, m.groupCaption, m.filters, QStringLiteral("统计"),
                  m.returnable ? QStringList{QStringLiteral("未还"), QStringLiteral("已还"), QStringLiteral("全部")}
                               : QStringList{},
                  static_cast<int>(m.totalLabels.size()), parent),
      member_(m) {
    for (const char* f : {"物品名称", "部门名称", "采购人", "退货人", "领用人", "借用人", "入库仓库", "出库仓库", "物品编码",
                          "物品分类", "规格型号", "单位", "单价", "数量", "归还数量", "未还数量", "金额"}) {
        const QString field = QString::fromUtf8(f);
        // Every listed field gets the width from Statistics::columnWidth, with no zero check.
        DBGrid1->setFieldWidth(field, Statistics::columnWidth(field));
    }
    if (m.returnable) {
        // A click on any of the radios later reruns the statistics through ReportFrame's group
        // handler.
        radio(0)->setChecked(true);
        QAction* a1 = PopupMenu1->addAction(QStringLiteral("未%1物品 &A").arg(m.verb));
        a1->setObjectName(QStringLiteral("A1"));
        connectGuarded(a1, &QAction::triggered, this, [this] { A1Click(); });
        QAction* p1 = PopupMenu1->addAction(QStringLiteral("未%1人员 &P").arg(m.verb));
        p1->setObjectName(QStringLiteral("P1"));
        connectGuarded(p1, &QAction::triggered, this, [this] { P1Click(); });
    }
}

// Index 2, and -1 when there is no radio group, both give All.
Status TfrmStatistics::status() const {
    switch (chosenStatus()) {
    case 0: return Status::Unreturned;
    case 1: return Status::Returned;
    default: return Status::All;
    }
}

void TfrmStatistics::BitBtn1Click() {
    const auto values = filters()->values();
    const Statistics::Statement list = Statistics::listStatement(member_, values, status());
    const Statistics::Statement sums = Statistics::totalsStatement(member_, values, status());
    DBGrid1->setLargeQuery(list.sql, list.params);
    totals_ = runTotals(sums.sql, sums.params);
    showTotals(member_.totalLabels, 0);
    queried();
}

ReportFilters::Value TfrmStatistics::dateFilter() const {
    const auto values = filters()->values();
    // This relies on values() being in the same order as member_.filters. Without a date filter,
    // an empty Value is passed.
    for (size_t i = 0; i < member_.filters.size(); ++i)
        if (member_.filters[i].kind == ReportFilters::Kind::Date) return values[i];
    return {};
}

void TfrmStatistics::A1Click() {
    if (!member_.returnable) return;
    const Statistics::Statement c = Statistics::notIssuedArticles(member_, dateFilter());
    // The viewer lives on the stack and is destroyed when the modal run returns.
    TfrmW_A viewer(this, QStringLiteral("未%1物品").arg(member_.verb), c.sql, c.params);
    ArticleTools::runModal(&viewer);
}

void TfrmStatistics::P1Click() {
    if (!member_.returnable) return;
    const Statistics::Statement c = Statistics::notIssuedPersons(member_, dateFilter());
    TfrmW_P viewer(this, QStringLiteral("未%1人员").arg(member_.verb), c.sql, c.params);
    ArticleTools::runModal(&viewer);
}
