#pragma once
#include "reports/ReportFilters.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLineEdit;

// The filter controls of one window, laid out in a grid: for each spec a
// check box and its control. Changing a control ticks its check box; picking
// a department refills the person box of the same panel with that
// department's persons. Enter in an edit box emits enterPressed.
class FilterPanel : public QWidget {
    Q_OBJECT
public:
    // columns: how many filters a row holds.
    FilterPanel(const std::vector<ReportFilters::Spec>& specs, int columns, QWidget* parent = nullptr);

    std::vector<ReportFilters::Value> values() const;
    int size() const { return static_cast<int>(specs_.size()); }
    QCheckBox* checkBox(int i) const { return boxes_.at(i); }
    // The control of a filter: QLineEdit, QComboBox, or the from date (the
    // to date is dateTo()).
    QWidget* control(int i) const { return controls_.at(i); }
    QDateEdit* dateFrom() const;
    QDateEdit* dateTo() const;
    // The index of the filter captioned so, or -1.
    int indexOf(const QString& caption) const;

signals:
    void enterPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<ReportFilters::Spec> specs_;
    std::vector<QCheckBox*> boxes_;
    std::vector<QWidget*> controls_;
    QDateEdit* to_ = nullptr;
    QComboBox* personBox_ = nullptr;  // refilled by the department box
};
