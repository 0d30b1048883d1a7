#pragma once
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

} // namespace Stocktake
