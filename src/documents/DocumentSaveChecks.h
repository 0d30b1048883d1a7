#pragma once
// The invariants that saved documents keep, checked over a whole database
// (the command-line check runs them after the stock and ledger checks of
// app/Checks.h). Each violation is one line naming the document and row.

#include <QStringList>

class Db;

namespace Checks {

// Each document's ledger rows net, per article and storage, to its live
// lines; every live line has a live header; the returned quantity of a
// requisition or loan line lies between 0 and the quantity given out and
// equals the live return lines against it; every return line names a known
// source table; request counters are never negative.
QStringList documents(Db& db);

// Checks::run followed by Checks::documents.
QStringList all(Db& db);

} // namespace Checks
