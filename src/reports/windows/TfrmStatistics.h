#pragma once
// The statistics window of six document kinds (TfrmTJ_CG ... TfrmTJ_BY):
// filters, the grouped sums, their totals under the grid, sorting and the
// export; the requisition and loan statistics add 未还/已还/全部 (未还 chosen
// at first; a choice computes at once) and the viewers of the articles and
// persons without a requisition or loan in the period.

#include "reports/windows/ReportFrame.h"
#include "reports/Statistics.h"

class TfrmStatistics : public ReportFrame {
    Q_OBJECT
public:
    TfrmStatistics(const Statistics::Member& m, QWidget* parent = nullptr);

    const Statistics::Member& member() const { return member_; }
    Statistics::Status status() const;

    void BitBtn1Click() override;  // 统计
    void A1Click();                // 未领用物品 / 未借用物品
    void P1Click();                // 未领用人员 / 未借用人员

private:
    ReportFilters::Value dateFilter() const;
    Statistics::Member member_;
};
