#pragma once
// The invariants the stored data keeps, checked over a whole database. Each
// violation is one line naming the rows concerned.

#include "platform/Db.h"

#include <QStringList>

#include <functional>

namespace StockLedgerCheck {

// Stock and ledger: every stock row equals the running balance of its
// ledger rows and the stock after its latest ledger row; every ledger row's
// KCCount is the running balance of its article and storage. Articles whose
// stock and ledger no longer agree are named, and a stock row or ledger that
// is missing altogether is told as deleted by hand.
QStringList run(Db& db);
// The same, handing every ledger row to each as it is read (in the order it
// was written), so that the checks built on the ledger read it only once.
// The row's columns: 0 ID, 1 AID, 2 SID, 3 theIn, 4 theOut, 5 KCCount,
// 6 theType, 7 theNum.
QStringList run(Db& db, const std::function<void(const Db::Row& row)>& each);

} // namespace StockLedgerCheck

// The invariants of the documents are checked by DocumentInvariants::documents
// (documents/DocumentInvariants.h), which the command-line check runs too.
