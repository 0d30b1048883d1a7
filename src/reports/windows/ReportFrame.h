#pragma once
// The frame the item lists and the statistics share: a group box with the
// filters, the optional status choice and the buttons "查询"/"统计", "Excel"
// and "退出"; the result grid; a row of status labels under it; and the
// export of the shown rows with the totals of the last query.

#include "reports/windows/FilterPanel.h"

#include <QStringList>
#include <QVariantMap>

#include "platform/FieldValues.h"
#include <QWidget>

#include <vector>

class DataGrid;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;

class ReportFrame : public QWidget {
    Q_OBJECT
public:
    DataGrid* grid() const { return DBGrid1; }
    FilterPanel* filters() const { return panel_; }
    QString className() const { return className_; }
    // The status labels, Label1 first.
    QList<QLabel*> labels() const { return labels_; }
    QRadioButton* radio(int i) const { return radios_.value(i); }
    QPushButton* queryButton() const { return BitBtn1; }
    QPushButton* exportButton() const { return BitBtn2; }
    QMenu* popup() const { return PopupMenu1; }
    bool hasQueried() const { return queried_; }

    // "Excel": the shown rows and the totals of the last query, under the
    // window's export layout (which checks the right to export).
    void BitBtn2Click();

protected:
    // run: the caption of BitBtn1; radios: the captions of the status choice.
    ReportFrame(const QString& className, const QString& caption, const QString& groupCaption,
                const std::vector<ReportFilters::Spec>& specs, const QString& run, const QStringList& radios,
                int labelCount, QWidget* parent);
    virtual void BitBtn1Click() = 0;
    // The index of the chosen status (-1: none).
    int chosenStatus() const;
    // Runs a totals statement: its first row by alias, an empty sum as 0.
    FieldValues runTotals(const QString& sql, const QVariantList& params);
    // Shows "label value" in the status labels from index first on.
    void showTotals(const QList<QPair<QString, QString>>& labels, int first);
    // After a query: Excel enabled, the popup attached to the grid.
    void queried();
    void closeWindow();

    QGroupBox* GroupBox1 = nullptr;
    DataGrid* DBGrid1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    FieldValues totals_;

private:
    QString className_;
    FilterPanel* panel_ = nullptr;
    QButtonGroup* group_ = nullptr;
    QList<QRadioButton*> radios_;
    QList<QLabel*> labels_;
    bool queried_ = false;
};
