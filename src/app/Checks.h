#pragma once
// The invariants the stored data keeps, checked over a whole database. Each
// violation is one line naming the rows concerned.

#include <QStringList>

class Db;

namespace Checks {

// Stock and ledger: every stock row equals the running balance of its
// ledger rows and the stock after its latest ledger row; every ledger row's
// KCCount is the running balance of its article and storage. Articles whose
// stock and ledger no longer agree are named, and a stock row or ledger that
// is missing altogether is told as deleted by hand.
QStringList run(Db& db);

} // namespace Checks

// The invariants of the documents are checked by Checks::documents
// (documents/DocumentSaveChecks.h), which the command-line check runs too.
