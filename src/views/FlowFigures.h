#pragma once
// The flow figures of stock rows: for one article in one storage, how much
// was requested, purchased, returned to the supplier, issued, lent, given
// back, transferred out and in, written off and found. Each figure is the
// sum of theCount over live lines (line and document not cancelled),
// optionally of documents dated within a period (both ends included). The
// request figure counts the article's requests in every storage; transfers
// count out of their DBID storage and into their RKID storage.
//
// figures() computes them for many rows at once with one grouped statement
// per figure; perRow() is the one-statement-per-figure way, kept for a
// single row and as the yardstick the grouped way must agree with.

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class Db;
class QAbstractItemModel;
class QStandardItemModel;

namespace FlowFigures {

constexpr int Count = 10;
using Figures = std::array<double, Count>;

// The figures' column names, in order: 申请数量 ... 报溢数量.
const QStringList& names();

struct Period {
    bool on = false;     // off: every date
    QString from, to;    // "yyyy-mm-dd"
};

struct RowKey {
    qlonglong aid = 0;
    qlonglong sid = 0;
};

// The ten figures of every row, in the rows' order, each rounded to four places.
std::vector<Figures> figures(Db& db, const std::vector<RowKey>& rows, const Period& period);

// One figure of one row with its own statement: the sum as text, "0" when
// there is none.
QString myRetCount(Db& db, int figure, qlonglong aid, qlonglong sid, const Period& period);
// The ten figures of one row, one statement each.
Figures perRow(Db& db, const RowKey& row, const Period& period);

// The flow report's rows: for every row of the stock list (its fields
// 仓库名称 ... 备注, AID and SID, in its shown order) the stock row's values
// followed by its ten figures, under the names the report's columns read.
std::unique_ptr<QStandardItemModel> reportRows(Db& db, const QAbstractItemModel& stockRows, const Period& period);

} // namespace FlowFigures
