#pragma once
// The flow report "查看物品流动报表": for every row the stock list shows, in
// its order, the stock row's values and its ten flow figures, written into a
// workbook; with "操作日期" ticked only documents dated within the two dates
// count.

#include "views/FlowFigures.h"

#include <QDialog>

class QAbstractItemModel;
class QCheckBox;
class QDateEdit;
class QPushButton;

class TfrmWQ_D : public QDialog {
    Q_OBJECT
public:
    // stockRows: the stock list's rows as shown (fields as its grid names
    // them); read when the report is written.
    TfrmWQ_D(QWidget* parent, QAbstractItemModel* stockRows);

    QCheckBox* CheckBox1 = nullptr;        // 操作日期
    QDateEdit* DateTimePicker1 = nullptr;  // from
    QDateEdit* DateTimePicker2 = nullptr;  // to

    FlowFigures::Period period() const;
    // The title's text after "物品流动报表 ": the two dates when the period is on.
    QString titleSuffix() const;

    void FormCreate();
    // Excel: writes the report; returns the workbook's path (empty when nothing was written).
    QString BitBtn2Click();

private:
    QAbstractItemModel* rows_;
    QPushButton* BitBtn2 = nullptr;  // Excel
    QPushButton* BitBtn1 = nullptr;  // 退出
};
