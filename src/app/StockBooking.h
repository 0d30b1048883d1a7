#pragma once
// Booking stock, typed: article and storage by ID, quantities as numbers.
// One movement changes the stock row of its (article, storage) pair, created
// when missing, and appends its ledger row (UWList) holding the stock right
// after its own change, stamped with the session's login date and user.
//
//   std::vector<StockMovement> batch;
//   batch.push_back(StockMovement::outOf(QStringLiteral("领用出库"), number, aid, sid, 2));
//   StockBooking::book(db, batch);   // every movement of the save, in order
//
// TfrmDM::SaveWare and TfrmDM::mySaveUWList are the text-typed forms of the
// two halves; StockBatch (TfrmDM.h) gathers an import's movements.

#include "platform/WriteRetry.h"

#include <QString>

#include <vector>

class Db;

struct StockMovement {
    QString type;          // the ledger's event type: "领用出库", "采购删除", "库存调整"
    QString docNum;        // the document's number; "" for adjustments and imports
    qlonglong article = 0;
    qlonglong storage = 0;
    double change = 0;     // signed: + into stock, - out of it
    double in = 0;         // the ledger row's theIn
    double out = 0;        // the ledger row's theOut

    // quantity goes into the storage: stock + quantity, ledger theIn.
    static StockMovement into(const QString& type, const QString& docNum, qlonglong article, qlonglong storage,
                              double quantity);
    // quantity leaves the storage: stock - quantity, ledger theOut.
    static StockMovement outOf(const QString& type, const QString& docNum, qlonglong article, qlonglong storage,
                               double quantity);
};

// A batch that took stock from an article in a storage and left it below
// zero while negative stock is not allowed. The stock is changed in one
// statement that hands back the stock after it, so this is found on the very
// row the change wrote: another save took the stock after this one's checks
// read it. Nothing of the write stays, and the write runs again
// (WriteRetry), when its checks refuse with the kind's own message.
class StockShortage : public WriteConflict {
public:
    StockShortage(const QString& text, qlonglong article, qlonglong storage)
        : WriteConflict(text), article(article), storage(storage) {}
    qlonglong article;
    qlonglong storage;
};

namespace StockBooking {

// Books the movements in their order. Movements of distinct pairs go to the
// engine several to a statement (stock, then ledger); a pair met again
// starts a new statement, so its ledger row shows the stock after its own
// change, as the change itself handed it back. A batch that takes stock from
// a pair (its changes of the pair add up below zero) and leaves it below
// zero while negative stock is not allowed throws StockShortage ("<code>
// <name> 的库存不足！"); what it does on the way (a quantity change takes
// the old quantity back before booking the new one) does not count. Runs inside the caller's transaction; a
// failure throws DbError and the caller's rollback takes every row of the
// batch back.
// Opening stock read from a sheet is what it is, below zero too: an import
// books with Stock::AsGiven.
enum class Stock { NotBelowZero, AsGiven };
void book(Db& db, const std::vector<StockMovement>& movements, Stock rule = Stock::NotBelowZero);

// The stock half alone: the pair's stock changes by change.
void changeStock(Db& db, qlonglong article, qlonglong storage, double change);
// The ledger half alone: one row with the pair's stock as it is now (0 when
// the pair has no stock row).
void appendLedger(Db& db, const QString& type, const QString& docNum, qlonglong storage, qlonglong article, double in,
                  double out);

// The stock of a pair, 0 when it has no stock row.
double stockOf(Db& db, qlonglong article, qlonglong storage);

} // namespace StockBooking
