#pragma once
// The invariants that saved documents keep, checked over a whole database
// (the command-line check runs them after the stock and ledger checks of
// app/StockLedgerCheck.h). Each violation is one line naming the document and row.

#include <QStringList>

class Db;

namespace DocumentInvariants {

// Each document's ledger rows net, per article and storage, to its live
// lines; every live line has a live header; the returned quantity of a
// requisition or loan line lies between 0 and the quantity given out and
// equals the live return lines against it; every return line names a known
// source table; request counters are never negative. What a clearing took
// (recordClearing) counts as it was.
QStringList documents(Db& db);

// StockLedgerCheck::run followed by DocumentInvariants::documents.
QStringList all(Db& db);

// Before a clearing deletes them: records the stock effect of the live lines
// of the documents whose header tables are listed (and, for returns, the
// quantities returned per requisition or loan line), and with ledger the
// ledger's net per document, article and storage. The checks count these as
// they were, so the documents and the ledger that stay still add up.
void recordClearing(Db& db, const QString& date, const QStringList& headerTables, bool ledger);

} // namespace DocumentInvariants
