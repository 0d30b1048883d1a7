#pragma once
// The filters of the item lists and the statistics: each is a check box whose
// caption names it, beside a date pair, a drop-down list or an edit box. A
// ticked filter adds one " AND (...)" clause with '?' for its values; nothing
// typed is ever part of a statement. '%', '_' and a quote typed into a text
// filter are ordinary characters (Db::likePattern).
//
// The same filters as plain values (FilterValue) build the condition without
// a window, so the lists can be tested and measured without pixels.

#include <QDate>
#include <QString>
#include <QVariantList>
#include <QWidget>

#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLineEdit;

namespace ReportFilters {

enum class Kind {
    Date,      // the document date between the pair: " AND (myDate>=?) AND (myDate<=?)"
    Equal,     // a drop-down value: " AND (column=?)"
    Like,      // typed text anywhere in column: " AND (column like ?)"
    Name,      // article name or its pinyin initials
    NameOnly,  // article name only (the statistics)
    Supplier,  // supplier name or its pinyin initials
};

// What a drop-down filter lists.
enum class Lookup { None, Types, Persons, DepartmentPersons, Departments, Storages };

struct Spec {
    QString caption;  // the check box's caption
    Kind kind;
    QString column;   // Equal and Like: the column compared
    Lookup lookup = Lookup::None;
};

// A filter as the user left it: ticked or not, and its value(s). A date
// filter holds from and to; the others their text in `text`.
struct Value {
    bool on = false;
    QString text;
    QDate from, to;
};

struct Condition {
    QString text;
    QVariantList params;
};

// The clauses of the ticked filters, in the order of specs.
Condition condition(const std::vector<Spec>& specs, const std::vector<Value>& values);

// The from clause without its LEFT JOINs to the master tables (articles,
// suppliers, storages) that `used` (the rest of the statement) never names.
// Such a join is on the master's key: it neither adds nor removes a line, so
// sums and counts are the same without it, and far cheaper over a year.
QString withoutUnusedJoins(const QString& from, const QString& used);

} // namespace ReportFilters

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
