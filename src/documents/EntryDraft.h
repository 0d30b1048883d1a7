#pragma once
// Between an entry window and the document saves: a row's cells as a draft
// line and loaded lines (request, pack) as the cells of a row (the window's
// whole document is gathered by windows/EntryGather.h). Each member keeps its hidden cells in its own columns
// (EntryMember); this is the one place that knows which is which.

#include "documents/DocumentSave.h"
#include "documents/EntryMembers.h"

#include <QStringList>

namespace EntryDraft {

// The cells of a row (index = column, 0 unused) that a loaded line fills.
QStringList cellsOf(const EntryMember& m, const DraftLine& line);
// A row as a draft line (all cells, whether or not the row is a line).
DraftLine lineOf(const EntryMember& m, const QStringList& cells, int row);

// The control of the window that holds a header role ("" when none).
QString controlOf(const EntryMember& m, DocField field);

} // namespace EntryDraft
