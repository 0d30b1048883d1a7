/*
 * Checks every article and storage pair in the stock table against its ledger. The whole ledger is
 * read once in ID order, keeping per pair the running in−out balance, the last row's KCCount and
 * every row whose KCCount does not follow from the row before. The stock rows are then merged into
 * the same pairs. One message is produced per disagreeing pair, in AID then SID order, and then
 * one per bad ledger row, in ID order. Article and storage names are looked up only for the pairs
 * that are reported.
 */
#include "app/Checks.h"

#include "platform/Db.h"
#include "platform/SqlDialect.h"
#include "platform/Money.h"

#include <QSqlQuery>

#include <cmath>
#include <map>
#include <vector>

namespace Checks {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }
QString m(const QVariant& v) { return Money::text(v.toDouble()); }

// "物品 0001 签字笔（ID=3）在 物品仓库（ID=1）"
QString pairText(const QSqlQuery& q, int aid, int code, int name, int sid, int storage) {
    // A null code means the left join found no article with that ID.
    const QString article = q.value(code).isNull() ? u("（已不在物品表中）") : q.value(code).toString() + QLatin1Char(' ') + q.value(name).toString();
    const QString store = q.value(storage).isNull() ? u("（已不在仓库表中）") : q.value(storage).toString();
    return u("物品 %1（ID=%2）在 %3（仓库ID=%4）").arg(article, q.value(aid).toString(), store, q.value(sid).toString());
}

} // namespace

QStringList run(Db& db) {
    QStringList problems;
    // The ledger is read once, in the order it was written: per article and
    // storage the running balance, the latest row's stock, and every row
    // whose stock does not follow from the row before it.
    struct Pair {
        bool ledger = false, stock = false;
        double balance = 0, last = 0;
        bool balanceNull = true, lastNull = true;
        QVariant stockId, stockCount;
    };
    struct BadRow {
        qlonglong id, aid, sid;
        double in, out, kc, prev;
        bool prevNull;
    };
    std::map<std::pair<qlonglong, qlonglong>, Pair> pairs;
    std::vector<BadRow> bad;
    db.bulkRows(QStringLiteral("SELECT ID, AID, SID, theIn, theOut, KCCount FROM UWList ORDER BY ID"), {}, [&](const QVariantList& row) {
        Pair& p = pairs[{row[1].toLongLong(), row[2].toLongLong()}];
        // On a pair's first row, or after a row with a null KCCount, the expected stock starts
        // from 0.
        const bool hasPrev = p.ledger && !p.lastNull;
        const double prev = p.last;
        p.ledger = true;
        // A row with a null in or out adds nothing to the balance and is not checked. Its KCCount
        // still becomes the previous stock for the next row.
        const bool inOutNull = row[3].isNull() || row[4].isNull();
        if (!inOutNull) {
            p.balance += row[3].toDouble() - row[4].toDouble();
            p.balanceNull = false;
        }
        if (!inOutNull && !row[5].isNull()) {
            const double in = row[3].toDouble(), out = row[4].toDouble(), kc = row[5].toDouble();
            // With a previous stock of 10, an in of 0 and an out of 3, a KCCount of 7 gives 0 and
            // passes. A KCCount of 8 gives −1 and is recorded.
            if (std::abs(Money::round4((hasPrev ? prev : 0) + in - out - kc)) >= 0.0001)
                bad.push_back({row[0].toLongLong(), row[1].toLongLong(), row[2].toLongLong(), in, out, kc, prev, !hasPrev});
        }
        p.last = row[5].toDouble();
        p.lastNull = row[5].isNull();
    });
    db.bulkRows(QStringLiteral("SELECT AID, SID, ID, WCount FROM UWare"), {}, [&](const QVariantList& row) {
        Pair& p = pairs[{row[0].toLongLong(), row[1].toLongLong()}];
        p.stock = true;
        p.stockId = row[2];
        p.stockCount = row[3];
    });
    // "物品 0001 签字笔（ID=3）在 物品仓库（仓库ID=1）", read only for the pairs named.
    auto what = [&db](qlonglong aid, qlonglong sid) {
        // The one-row SELECT 1 base makes the query return a row even when neither the article nor
        // the storage exists. The IDs come back as columns 0 and 1.
        QSqlQuery q = db.query(QStringLiteral("SELECT ?, ?, a.theNum, a.AName, s.SName FROM (SELECT 1) AS one "
                                              "LEFT JOIN UArticle a ON a.ID = ? LEFT JOIN SStorage s ON s.ID = ?"),
                               {aid, sid, aid, sid});
        q.next();
        return pairText(q, 0, 2, 3, 1, 4);
    };
    for (const auto& [key, p] : pairs) {
        const double stock = p.stockCount.toDouble(), balance = Money::round4(p.balance), last = p.last;
        // A stock row with no ledger is reported only when its count is not zero.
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
        const QVariant type = db.scalar(QStringLiteral("SELECT theType FROM UWList WHERE ID = ?"), {b.id});
        const QVariant number = db.scalar(QStringLiteral("SELECT theNum FROM UWList WHERE ID = ?"), {b.id});
        QString text = u("流水 ID=%1（%2 %3）%4：库存数量 %5，应为 %6")
                           .arg(QString::number(b.id), type.toString(), number.toString(), what(b.aid, b.sid), Money::text(b.kc),
                                Money::text(Money::round4((b.prevNull ? 0 : b.prev) + b.in - b.out)));
        // A KCCount equal to in − out means the row restarted from zero after a non-zero stock.
        // For example, a previous stock of 12, an in of 5 and a KCCount of 5 adds the note.
        if (!b.prevNull && !Money::equal(b.prev, 0) && Money::equal(b.kc, b.in - b.out))
            text += u("（此前库存记录已被手工删除）");
        problems << text;
    }
    return problems;
}

} // namespace Checks
