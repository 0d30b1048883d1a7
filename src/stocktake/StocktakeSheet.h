#pragma once
// The printed sheets of a stocktake.
//
// The count sheet of a stocktake: an A4 report (through the report engine,
// for the print preview and PDF) listing the snapshot's articles by place,
// then code, with code, name, specification, unit, place, the expected
// quantity (left out on a blind count) and an empty column to write the
// counted quantity in. The page header (title, storage, date, number and
// the column heads) repeats on every page; page numbers at the foot.

#include "platform/Report.h"

#include <QString>

class Db;

namespace Stocktake {

Reports::Report countSheet(Db& db, const QString& number);

// The difference report "盘点差异表" to review before posting and to sign
// after: the articles with a difference (code, name, specification, unit,
// the book stock at the count, counted, difference, price, amount), the
// totals (articles, counted and uncounted, shortages with the write-off
// amount, overs with the surplus amount, articles that moved during the
// count), the write-off's and surplus's numbers once posted, and the lines
// for the handler's and approver's signatures. It shows the book stock even
// of a blind count: it is the supervisor's, not the counter's. zeroUncounted
// is the posting's option while the count is open (a posted count uses its
// own).
Reports::Report differenceReport(Db& db, const QString& number, bool zeroUncounted);

} // namespace Stocktake
