#pragma once
// The daily, monthly and yearly reports: for each day, month or year of a
// period, how many live documents of six kinds were made and the quantity
// and amount of their live lines. The result goes into the work table UBB,
// which the three reports share: every computation empties it first.
//
// compute() reads the period totals every booking keeps (PeriodTotals, the
// table UBBSum): two grouped statements over the periods' keys, whatever the
// number of documents in them, and fills UBB in one transaction.
// computePerPeriod() is the plain method, reading the documents' lines
// period by period; it gives the same figures and serves as the reference
// for the tests and the benchmark.

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

class Db;

namespace PeriodicReport {

enum class Span { Day, Month, Year };

// The six kinds in the order of the figures.
inline constexpr int KindCount = 6;
// "SQ", "CG", "LY", "JY", "GH", "BS".
const QStringList& kindCodes();

// One period: its key and, per kind, documents, quantity, amount.
struct Row {
    QString key;
    std::array<double, KindCount * 3> figures{};
};

// The window of each span: its class, caption, the period's column title.
QString className(Span s);
QString caption(Span s);
QString periodTitle(Span s);
// "daily" / "monthly" / "yearly" (the command line's words); false when unknown.
bool spanOf(const QString& word, Span* out);

// The period a report opens with for the login date.
void defaultPeriod(Span s, const QDate& login, QDate* from, QDate* to);

// The keys of the periods from..to: n + 1 of them, n the whole number of
// steps in the day difference D (daily D, monthly D / 30.4375, yearly
// D / 365.25), stepping by calendar day, month or year from the from-date.
// "yyyy-mm-dd", "yyyy-mm" or "yyyy". Empty when from is after to.
QStringList periodKeys(Span s, const QDate& from, const QDate& to);

// The message when from is after to.
QString rangeMessage();

// A report covers at most this many periods (ten years of days; a monthly
// or yearly report reaches as far back as the calendar allows).
inline constexpr qint64 MaxPeriods = 3660;
// How many periods from..to holds (as periodKeys counts them, without
// making them); 0 when from is after to.
qint64 periodCount(Span s, const QDate& from, const QDate& to);
// The message when the period holds more than MaxPeriods periods.
QString lengthMessage(Span s);

// Progress: (steps done, steps in all).
using Progress = std::function<void(int, int)>;

// Computes the rows, empties UBB and fills it, all in one transaction.
// storage: a storage name, or empty for all (purchases, requisitions,
// loans and write-offs only; requests and returns always count every
// storage). A failure leaves UBB as it was and throws DbError, and so does a
// period longer than MaxPeriods (with lengthMessage). On a database that
// cannot be written (a read-only file) the work table is a temporary UBB of
// the connection, which the unqualified name then reads: the report still
// shows, and the file is not touched.
std::vector<Row> compute(Db& db, Span s, const QDate& from, const QDate& to, const QString& storage,
                         const Progress& progress = {});

// The same figures, period by period (the reference); writes nothing.
std::vector<Row> computePerPeriod(Db& db, Span s, const QDate& from, const QDate& to, const QString& storage);

// The grid's view of UBB, its aliases the column titles, in the order of insertion.
QString viewStatement(Span s);
// The column titles of the view.
QStringList columnTitles(Span s);

} // namespace PeriodicReport
