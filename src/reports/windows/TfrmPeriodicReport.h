#pragma once
// The daily, monthly and yearly reports (TfrmBB_D, TfrmBB_M, TfrmBB_Y): one
// window that differs by the span of a period. "统计" computes the figures of
// every period into UBB (PeriodicReport::compute) and shows them; "Excel"
// exports the rows without a totals row.

#include "reports/PeriodicReport.h"

#include <QWidget>

class DataGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QProgressBar;
class QPushButton;

class TfrmPeriodicReport : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPeriodicReport(PeriodicReport::Span span, QWidget* parent = nullptr);

    PeriodicReport::Span span() const { return span_; }
    DataGrid* grid() const { return DBGrid1; }

    void BitBtn1Click();  // 统计
    void BitBtn3Click();  // Excel

    QCheckBox* CheckBox1 = nullptr;        // 操作日期 (always applies)
    QDateEdit* DateTimePicker1 = nullptr;  // from
    QDateEdit* DateTimePicker2 = nullptr;  // to
    QCheckBox* CheckBox2 = nullptr;        // 仓库名称
    QComboBox* DBLookupComboBox1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

private:
    void myRef();
    void closeWindow();

    PeriodicReport::Span span_;
    DataGrid* DBGrid1 = nullptr;
};
