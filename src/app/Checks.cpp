#include "app/Checks.h"

#include "platform/Db.h"
#include "platform/SqlDialect.h"
#include "platform/Money.h"

#include <QSqlQuery>

namespace Checks {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }
QString m(const QVariant& v) { return Money::text(v.toDouble()); }

// "物品 0001 签字笔（ID=3）在 物品仓库（ID=1）"
QString pairText(const QSqlQuery& q, int aid, int code, int name, int sid, int storage) {
    const QString article = q.value(code).isNull() ? u("（已不在物品表中）") : q.value(code).toString() + QLatin1Char(' ') + q.value(name).toString();
    const QString store = q.value(storage).isNull() ? u("（已不在仓库表中）") : q.value(storage).toString();
    return u("物品 %1（ID=%2）在 %3（仓库ID=%4）").arg(article, q.value(aid).toString(), store, q.value(sid).toString());
}

} // namespace

QStringList run(Db& db) {
    QStringList problems;
    // Per article and storage: the stock row against the ledger's balance and
    // its latest row.
    const SqlDialect& d = dialectOf(db);
    QSqlQuery q = db.query(QStringLiteral(
        "WITH l AS (SELECT AID, SID, %1 AS bal, max(ID) AS lastId FROM UWList GROUP BY AID, SID), "
        "p AS (SELECT AID, SID FROM UWare UNION SELECT AID, SID FROM l) "
        "SELECT p.AID, p.SID, w.ID, w.WCount, l.bal, l.lastId, (SELECT KCCount FROM UWList x WHERE x.ID = l.lastId), "
        "a.theNum, a.AName, s.SName "
        "FROM p LEFT JOIN UWare w ON w.AID = p.AID AND w.SID = p.SID LEFT JOIN l ON l.AID = p.AID AND l.SID = p.SID "
        "LEFT JOIN UArticle a ON a.ID = p.AID LEFT JOIN SStorage s ON s.ID = p.SID ORDER BY p.AID, p.SID")
                               .arg(d.round4(QStringLiteral("sum(theIn - theOut)"))));
    while (q.next()) {
        const bool hasStock = !q.value(2).isNull(), hasLedger = !q.value(5).isNull();
        const double stock = q.value(3).toDouble(), balance = q.value(4).toDouble(), last = q.value(6).toDouble();
        const QString what = pairText(q, 0, 7, 8, 1, 9);
        if (hasStock && !hasLedger) {
            if (!Money::equal(stock, 0))
                problems << u("%1：库存数量 %2，没有流水记录（流水已被手工删除）").arg(what, m(q.value(3)));
        } else if (!hasStock && hasLedger) {
            if (!Money::equal(balance, 0) || !Money::equal(last, 0))
                problems << u("%1：没有库存记录，流水结存 %2（库存记录已被手工删除）").arg(what, m(q.value(4)));
        } else if (hasStock && (!Money::equal(stock, last) || !Money::equal(stock, balance))) {
            QStringList parts;
            if (!Money::equal(stock, last)) parts << u("最后一条流水的库存数量 %1").arg(m(q.value(6)));
            if (!Money::equal(stock, balance)) parts << u("流水结存 %1").arg(m(q.value(4)));
            problems << u("%1：库存数量 %2 与%3不一致").arg(what, m(q.value(3)), parts.join(u("、")));
        }
    }
    // Every ledger row's stock follows from the row before it of the same
    // article and storage. A row that starts again from nothing after a
    // non-zero stock tells that the stock row was deleted before it.
    QSqlQuery r = db.query(QStringLiteral(
        "SELECT x.ID, x.AID, x.SID, x.theType, x.theNum, x.theIn, x.theOut, x.KCCount, x.prev, a.theNum, a.AName, s.SName FROM "
        "(SELECT ID, AID, SID, theType, theNum, theIn, theOut, KCCount, "
        " LAG(KCCount) OVER (PARTITION BY AID, SID ORDER BY ID) AS prev FROM UWList) x "
        "LEFT JOIN UArticle a ON a.ID = x.AID LEFT JOIN SStorage s ON s.ID = x.SID "
        "WHERE abs(%1) >= 0.0001 ORDER BY x.ID")
                               .arg(d.round4(QStringLiteral("coalesce(x.prev, 0) + x.theIn - x.theOut - x.KCCount"))));
    while (r.next()) {
        const double in = r.value(5).toDouble(), out = r.value(6).toDouble(), kc = r.value(7).toDouble();
        const double prev = r.value(8).toDouble();
        QString text = u("流水 ID=%1（%2 %3）%4：库存数量 %5，应为 %6")
                           .arg(r.value(0).toString(), r.value(3).toString(), r.value(4).toString(), pairText(r, 1, 9, 10, 2, 11),
                                m(r.value(7)), Money::text(Money::round4(prev + in - out)));
        if (!r.value(8).isNull() && !Money::equal(prev, 0) && Money::equal(kc, in - out))
            text += u("（此前库存记录已被手工删除）");
        problems << text;
    }
    return problems;
}

} // namespace Checks
