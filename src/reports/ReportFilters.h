#pragma once
// The filters of the item lists and the statistics: each is a check box whose
// caption names it, beside a date pair, a drop-down list or an edit box. A
// ticked filter adds one " AND (...)" clause with '?' for its values; nothing
// typed is ever part of a statement. '%', '_' and a quote typed into a text
// filter are ordinary characters (Db::likePattern).
//
// The same filters as plain values (FilterValue) build the condition without
// a window, so the lists can be tested and measured without pixels; the
// controls are windows/FilterPanel.h.

#include <QDate>
#include <QString>
#include <QVariantList>

#include <vector>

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

// The clauses of the ticked filters, in the order of specs. lines names the
// lines table joined to the documents whose date the date filter reads: on
// the server the range is given again on the lines' copy of that date
// (SqlDialect::headDateOf), which selects the same lines from their own index.
// copyOnly: the range on the copy alone, for a statement that reads the
// lines without their documents (where the engine keeps the copies).
Condition condition(const std::vector<Spec>& specs, const std::vector<Value>& values, const QString& lines = {},
                    bool copyOnly = false);
// The date range clause " AND (myDate>=?) AND (myDate<=?)" with its values,
// and on the server the same range on the lines' copy of the date (or that
// alone, copyOnly).
void dateRange(Condition& c, const QDate& from, const QDate& to, const QString& lines, bool copyOnly = false);

// The from clause without its LEFT JOINs to the master tables (articles,
// suppliers, storages) that `used` (the rest of the statement) never names.
// Such a join is on the master's key: it neither adds nor removes a line, so
// sums and counts are the same without it, and far cheaper over a year.
QString withoutUnusedJoins(const QString& from, const QString& used);

} // namespace ReportFilters
