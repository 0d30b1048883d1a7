#include "app/StockBooking.h"

#include "app/Session.h"
#include "platform/Db.h"
#include "platform/Money.h"
#include "platform/SqlDialect.h"

#include <QHash>
#include <QPair>
#include <QVariantList>

StockMovement StockMovement::into(const QString& type, const QString& docNum, qlonglong article, qlonglong storage,
                                  double quantity) {
    return {type, docNum, article, storage, quantity, quantity, 0};
}

StockMovement StockMovement::outOf(const QString& type, const QString& docNum, qlonglong article, qlonglong storage,
                                   double quantity) {
    return {type, docNum, article, storage, quantity == 0 ? 0.0 : -quantity, 0, quantity};
}

namespace StockBooking {

namespace {

// A stock change: a row per article and storage, added up. With the stock
// after the change handed back when returning.
QString wareUpsert(const SqlDialect& d, int rows, bool returning) {
    return d.upsert(QStringLiteral("UWare"), {QStringLiteral("AID"), QStringLiteral("WCount"), QStringLiteral("SID")},
                    Db::placeholders(3, rows), {QStringLiteral("AID"), QStringLiteral("SID")},
                    QStringLiteral("WCount = ") + d.round4(QStringLiteral("WCount + ") + d.excluded(QStringLiteral("WCount")))) +
           (returning ? d.returning({QStringLiteral("AID"), QStringLiteral("SID"), QStringLiteral("WCount")}) : QString());
}

// The ledger row of a change, with the stock after it.
QString listInsert(int rows) {
    return QStringLiteral("INSERT INTO UWList(theType, theNum, SID, AID, theIn, theOut, theDate, UName, KCCount) VALUES%1")
        .arg(Db::placeholders(9, rows));
}

// The statements of the batch sizes, written once for the run's dialect.
struct Statements {
    QString upsert, list;
};
const Statements& statementsFor(const SqlDialect& d, int rows) {
    static QHash<int, Statements> made;
    static const SqlDialect* madeFor = nullptr;
    if (madeFor != &d) {
        made.clear();
        madeFor = &d;
    }
    auto it = made.find(rows);
    if (it == made.end()) it = made.insert(rows, {wareUpsert(d, rows, true), listInsert(rows)});
    return *it;
}

// The stock as the ledger shows it: the figure written out with at most four
// decimals and read back.
double shown(double stock) {
    double v = 0;
    Money::parse(Money::text(stock), &v);
    return v;
}

// The stock of a pair went below zero by a decrease.
[[noreturn]] void refuseShortage(Db& db, const StockMovement& m) {
    const QVariant code = db.bulkScalar(QStringLiteral("SELECT theNum || ' ' || AName FROM UArticle WHERE ID = ?"), {m.article});
    const QString what = code.isValid() ? code.toString() : QString::number(m.article);
    throw StockShortage(what + QStringLiteral(" 的库存不足！"), m.article, m.storage);
}

// Statement sizes: a batch goes out in pieces of these many movements, so a
// handful of prepared statements serves batches of every size.
constexpr int kPieces[] = {64, 8, 1};

// What a batch did to a pair: the sum of its changes, the stock after the
// last of them, and that movement.
struct Pair {
    double net = 0;
    double after = 0;
    size_t index = 0;
};
using Pairs = QHash<QPair<qlonglong, qlonglong>, Pair>;

// Movements [from, to) of distinct pairs, as statements of the piece sizes.
void bookRun(Db& db, const std::vector<StockMovement>& m, size_t from, size_t to, Pairs& pairs) {
    const Session& s = session();
    while (from < to) {
        int n = 1;
        for (int p : kPieces)
            if (to - from >= static_cast<size_t>(p)) {
                n = p;
                break;
            }
        QVariantList ware;
        ware.reserve(3 * n);
        for (size_t i = from; i < from + n; ++i) ware << m[i].article << m[i].change << m[i].storage;
        // The stock of each pair after its change.
        QHash<QPair<qlonglong, qlonglong>, double> after;
        const Statements& st = statementsFor(dialectOf(db), n);
        db.bulkRows(st.upsert, ware, [&](const QVariantList& row) {
            after.insert({row[0].toLongLong(), row[1].toLongLong()}, row[2].toDouble());
        });
        for (size_t i = from; i < from + n; ++i) {
            Pair& p = pairs[{m[i].article, m[i].storage}];
            p.net += m[i].change;
            p.after = after.value({m[i].article, m[i].storage});
            p.index = i;
        }
        QVariantList list;
        list.reserve(9 * n);
        for (size_t i = from; i < from + n; ++i)
            list << m[i].type << m[i].docNum << m[i].storage << m[i].article << m[i].in << m[i].out << s.LoginDate
                 << s.UserName << shown(after.value({m[i].article, m[i].storage}));
        db.bulkExec(st.list, list);
        from += n;
    }
}

} // namespace

void book(Db& db, const std::vector<StockMovement>& movements, Stock rule) {
    // Runs of distinct pairs: a pair met again closes the run before it.
    size_t start = 0;
    Pairs pairs;
    QHash<QPair<qlonglong, qlonglong>, bool> inRun;
    for (size_t i = 0; i < movements.size(); ++i) {
        const QPair<qlonglong, qlonglong> key{movements[i].article, movements[i].storage};
        if (inRun.contains(key)) {
            bookRun(db, movements, start, i, pairs);
            start = i;
            inRun.clear();
        }
        inRun.insert(key, true);
    }
    bookRun(db, movements, start, movements.size(), pairs);
    // A pair the batch took stock from must not end below zero (a quantity
    // change takes the old quantity back before booking the new one, so only
    // where the batch leaves it counts).
    if (rule == Stock::AsGiven || session().AllowNegativeStock) return;
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it) {
        const Pair& p = it.value();
        if (p.net < 0 && !Money::equal(p.net, 0) && p.after < 0 && !Money::equal(p.after, 0))
            refuseShortage(db, movements[p.index]);
    }
}

void changeStock(Db& db, qlonglong article, qlonglong storage, double change) {
    static const SqlDialect* madeFor = nullptr;
    static QString sql;
    if (madeFor != &dialectOf(db)) {
        sql = wareUpsert(dialectOf(db), 1, false);
        madeFor = &dialectOf(db);
    }
    db.bulkExec(sql, {article, change, storage});
}

double stockOf(Db& db, qlonglong article, qlonglong storage) {
    // UWare holds at most one row per pair (unique index).
    const QVariant v = db.bulkScalar(QStringLiteral("select WCount from UWare Where sid=? and aid=?"), {storage, article});
    return v.isValid() ? v.toDouble() : 0;
}

void appendLedger(Db& db, const QString& type, const QString& docNum, qlonglong storage, qlonglong article, double in,
                  double out) {
    const Session& s = session();
    static const QString sql = listInsert(1);
    db.bulkExec(sql, {type, docNum, storage, article, in, out, s.LoginDate, s.UserName, shown(stockOf(db, article, storage))});
}

} // namespace StockBooking
