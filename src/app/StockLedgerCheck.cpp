/*
 * Checks the stock rows (UWare) against the ledger (UWList) and returns one message per
 * disagreement. The ledger is scanned once in ID order, building per (article, storage) pair a
 * running balance, the latest KCCount and the rows whose KCCount breaks the chain. The stock rows
 * are then read into the same pair table. Pairs are reported in article and storage order,
 * followed by the broken ledger rows. Names, event types and document numbers are fetched only for
 * what is reported.
 */
#include "app/StockLedgerCheck.h"

#include "platform/Db.h"
#include "platform/FlatIndex.h"
#include "platform/SqlDialect.h"
#include "platform/Money.h"

#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace StockLedgerCheck {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }
QString m(const QVariant& v) { return Money::text(v.toDouble()); }

// "物品 0001 签字笔（ID=3）在 物品仓库（ID=1）", from the row q stands on
// (its columns AID, SID, theNum, AName and SName).
QString pairText(const QSqlQuery& q) {
    // Columns are found by name, so the order of the select behind q does not matter.
    const int aid = Db::column(q, "AID"_L1), sid = Db::column(q, "SID"_L1), code = Db::column(q, "theNum"_L1),
              name = Db::column(q, "AName"_L1), storage = Db::column(q, "SName"_L1);
    // A null theNum means the LEFT JOIN found no article of that ID.
    const QString article = q.value(code).isNull() ? u("（已不在物品表中）") : q.value(code).toString() + QLatin1Char(' ') + q.value(name).toString();
    const QString store = q.value(storage).isNull() ? u("（已不在仓库表中）") : q.value(storage).toString();
    return u("物品 %1（ID=%2）在 %3（仓库ID=%4）").arg(article, q.value(aid).toString(), store, q.value(sid).toString());
}

} // namespace

QStringList run(Db& db) { return run(db, {}); }

QStringList run(Db& db, const std::function<void(const Db::Row& row)>& each) {
    QStringList problems;
    // The ledger is read once, in the order it was written: per article and
    // storage the running balance, the latest row's stock, and every row
    // whose stock does not follow from the row before it.
    struct Pair {
        // Whether any ledger row, and whether a stock row, names the pair; the report branches on
        // these two.
        bool ledger = false, stock = false;
        double balance = 0, last = 0;
        // A row with a null theIn, theOut or KCCount leaves these flags telling that the figure
        // was never set.
        bool balanceNull = true, lastNull = true;
        QVariant stockId, stockCount;
    };
    struct BadRow {
        qlonglong id, aid, sid;
        double in, out, kc, prev;
        bool prevNull;
    };
    // Pairs numbered as met: ids that fit in 32 bits through the flat index,
    // any other through a map.
    std::vector<Pair> pairs;
    // keys[i] is the (AID, SID) of pairs[i]; the two vectors grow together so that they stay
    // parallel.
    std::vector<std::pair<qlonglong, qlonglong>> keys;
    FlatIndex index;
    std::map<std::pair<qlonglong, qlonglong>, int> others;
    auto pairOf = [&](qlonglong aid, qlonglong sid) -> Pair& {
        int n;
        // Both IDs fit in one 64-bit key, AID in the high half: AID 3, SID 1 gives
        // 0x0000000300000001.
        if (aid >= 0 && sid >= 0 && aid <= 0xffffffffLL && sid <= 0xffffffffLL)
            n = index.add(quint64(aid) << 32 | quint64(sid), int(pairs.size()));
        else
            n = others.try_emplace({aid, sid}, int(pairs.size())).first->second;
        // A pair met for the first time gets the number equal to the current count. The returned
        // reference is used only before the next call, since emplace_back may move the vector.
        if (n == int(pairs.size())) {
            pairs.emplace_back();
            keys.emplace_back(aid, sid);
        }
        return pairs[size_t(n)];
    };
    std::vector<BadRow> bad;
    struct {
        int id = -1, aid, sid, in, out, kc;
    } c;
    db.scan(QStringLiteral("SELECT ID, AID, SID, theIn, theOut, KCCount, theType, theNum FROM UWList ORDER BY ID"), {},
            [&](const Db::Row& row) {
                // The column positions are looked up on the first row only; every row of the scan
                // shares them.
                if (c.id < 0)
                    c = {row.column("ID"_L1),    row.column("AID"_L1),    row.column("SID"_L1),
                         row.column("theIn"_L1), row.column("theOut"_L1), row.column("KCCount"_L1)};
                const std::pair<qlonglong, qlonglong> key{row.integer(c.aid), row.integer(c.sid)};
                Pair& p = pairOf(key.first, key.second);
                // The chain starts from 0 when the pair has no earlier row or that row's KCCount
                // was null.
                const bool hasPrev = p.ledger && !p.lastNull;
                const double prev = p.last;
                p.ledger = true;
                const bool inOutNull = row.isNull(c.in) || row.isNull(c.out);
                const double in = row.number(c.in), out = row.number(c.out);
                if (!inOutNull) {
                    p.balance += in - out;
                    p.balanceNull = false;
                }
                const bool kcNull = row.isNull(c.kc);
                const double kc = row.number(c.kc);
                // A row with a null figure is not checked, but its KCCount still becomes the
                // previous stock of the next row.
                if (!inOutNull && !kcNull) {
                    // With previous 10, out 2 and KCCount 7: 10 - 2 - 7 = 1 ≥ 0.0001, so the row
                    // is bad and 8 is expected.
                    if (std::abs(Money::round4((hasPrev ? prev : 0) + in - out - kc)) >= 0.0001)
                        bad.push_back({row.integer(c.id), key.first, key.second, in, out, kc, prev, !hasPrev});
                }
                p.last = kc;
                p.lastNull = kcNull;
                if (each) each(row);
            });
    // The stock rows, their values in the statement's order.
    enum StockColumn { StockAID, StockSID, StockID, StockCount };
    // A stock row of a pair that no ledger row named gets a new pair with ledger false.
    db.bulkRows(QStringLiteral("SELECT AID, SID, ID, WCount FROM UWare"), {}, [&](const QVariantList& row) {
        Pair& p = pairOf(row[StockAID].toLongLong(), row[StockSID].toLongLong());
        p.stock = true;
        p.stockId = row[StockID];
        p.stockCount = row[StockCount];
    });
    // "物品 0001 签字笔（ID=3）在 物品仓库（仓库ID=1）", read only for the pairs named.
    auto what = [&db](qlonglong aid, qlonglong sid) {
        // Selecting from one constant row with LEFT JOINs yields exactly one row even when the
        // article or storage is gone.
        QSqlQuery q = db.query(QStringLiteral("SELECT ? AS AID, ? AS SID, a.theNum, a.AName, s.SName FROM (SELECT 1) AS one "
                                              "LEFT JOIN UArticle a ON a.ID = ? LEFT JOIN SStorage s ON s.ID = ?"),
                               {aid, sid, aid, sid});
        q.next();
        return pairText(q);
    };
    // In the order of article and storage.
    std::vector<int> order(pairs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    // Sorting by (AID, SID) makes the report independent of the order in which the pairs were met.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    for (const int i : order) {
        const auto& key = keys[size_t(i)];
        const Pair& p = pairs[size_t(i)];
        const double stock = p.stockCount.toDouble(), balance = Money::round4(p.balance), last = p.last;
        // A stock row of zero needs no ledger, so only a non-zero one is reported.
        if (p.stock && !p.ledger) {
            if (!Money::equal(stock, 0))
                problems << u("%1：库存数量 %2，没有流水记录（流水已被手工删除）").arg(what(key.first, key.second), m(p.stockCount));
        } else if (!p.stock && p.ledger) {
            if (!Money::equal(balance, 0) || !Money::equal(last, 0))
                problems << u("%1：没有库存记录，流水结存 %2（库存记录已被手工删除）").arg(what(key.first, key.second), Money::text(balance));
        } else if (p.stock && (!Money::equal(stock, last) || !Money::equal(stock, balance))) {
            QStringList parts;
            if (!Money::equal(stock, last)) parts << u("最后一条流水的库存数量 %1").arg(Money::text(last));
            if (!Money::equal(stock, balance)) parts << u("流水结存 %1").arg(Money::text(balance));
            problems << u("%1：库存数量 %2 与%3不一致").arg(what(key.first, key.second), m(p.stockCount), parts.join(u("、")));
        }
    }
    // A row that starts again from nothing after a non-zero stock tells that
    // the stock row was deleted before it.
    for (const BadRow& b : bad) {
        // The event type and number are read only for the rows reported, not kept for every ledger
        // row.
        const QVariant type = db.scalar(QStringLiteral("SELECT theType FROM UWList WHERE ID = ?"), {b.id});
        const QVariant number = db.scalar(QStringLiteral("SELECT theNum FROM UWList WHERE ID = ?"), {b.id});
        QString text = u("流水 ID=%1（%2 %3）%4：库存数量 %5，应为 %6")
                           .arg(QString::number(b.id), type.toString(), number.toString(), what(b.aid, b.sid), Money::text(b.kc),
                                Money::text(Money::round4((b.prevNull ? 0 : b.prev) + b.in - b.out)));
        // Previous 5, in 3, out 0, KCCount 3: the row counted from zero although the stock was 5.
        if (!b.prevNull && !Money::equal(b.prev, 0) && Money::equal(b.kc, b.in - b.out))
            text += u("（此前库存记录已被手工删除）");
        problems << text;
    }
    return problems;
}

} // namespace StockLedgerCheck
