#include "documents/DocumentSaveChecks.h"

#include "app/Checks.h"
#include "documents/DocumentKinds.h"
#include "platform/Db.h"
#include "platform/SqlDialect.h"
#include "platform/Money.h"

#include <QSqlQuery>

namespace Checks {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }
QString m(const QVariant& v) { return Money::text(v.toDouble()); }

// Quoted list of the ledger types a kind books, for an IN (...) of constants
// from the kind table (never from data).
QStringList typesOf(const DocKindInfo& k) {
    QStringList t;
    for (const QString& s : {k.saveType, k.saveTypeIn, k.cancelType, k.adjustType})
        if (!s.isEmpty()) t << s;
    return t;
}

void ledgerNets(Db& db, QStringList& problems) {
    // The ledger once, summed per type, document, article and storage.
    db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.check_ledger"));
    db.exec(QStringLiteral("CREATE TEMP TABLE check_ledger AS SELECT theType, theNum, AID, SID, sum(theIn - theOut) AS net "
                           "FROM UWList WHERE theNum <> '' GROUP BY theType, theNum, AID, SID"));
    for (const DocKindInfo& k : docKinds()) {
        if (k.move == StockMove::None) continue;
        const QStringList types = typesOf(k);
        QStringList marks;
        QVariantList params;
        for (const QString& t : types) { marks << QStringLiteral("?"); params << t; }
        QString lines;
        switch (k.move) {
        case StockMove::In:
            lines = QStringLiteral("SELECT theNum, AID, %1 AS SID, theCount AS e, 0 AS a FROM %2 WHERE theDel = 0").arg(k.lineStorageColumn, k.linesTable);
            break;
        case StockMove::Out:
            lines = QStringLiteral("SELECT theNum, AID, %1 AS SID, -theCount AS e, 0 AS a FROM %2 WHERE theDel = 0").arg(k.lineStorageColumn, k.linesTable);
            break;
        case StockMove::Transfer:
            lines = QStringLiteral("SELECT theNum, AID, %1 AS SID, -theCount AS e, 0 AS a FROM %3 WHERE theDel = 0 UNION ALL "
                                   "SELECT theNum, AID, %2 AS SID, theCount AS e, 0 AS a FROM %3 WHERE theDel = 0")
                        .arg(k.lineStorageColumn, k.lineStorage2Column, k.linesTable);
            break;
        case StockMove::None: break;
        }
        const SqlDialect& d = dialectOf(db);
        QSqlQuery q = db.query(QStringLiteral("SELECT theNum, AID, SID, %3, %4 FROM (%1 UNION ALL "
                                              "SELECT theNum, AID, SID, 0, net FROM temp.check_ledger WHERE theType IN (%2)) "
                                              "GROUP BY theNum, AID, SID HAVING abs(%5) >= 0.0001 "
                                              "ORDER BY theNum, AID, SID")
                                   .arg(lines, marks.join(QLatin1Char(',')), d.round4(QStringLiteral("sum(e)")),
                                        d.round4(QStringLiteral("sum(a)")), d.round4(QStringLiteral("sum(e) - sum(a)"))),
                               params);
        while (q.next())
            problems << u("%1 %2 物品ID=%3 仓库ID=%4：有效明细合计 %5，流水合计 %6")
                            .arg(k.caption, q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), m(q.value(3)), m(q.value(4)));
    }
    db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.check_ledger"));
}

void liveHeaders(Db& db, QStringList& problems) {
    for (const DocKindInfo& k : docKinds()) {
        QSqlQuery q = db.query(QStringLiteral("SELECT b.ID, b.theNum FROM %1 b WHERE b.theDel = 0 AND NOT EXISTS "
                                              "(SELECT 1 FROM %2 h WHERE h.theNum = b.theNum AND h.theDel = 0) ORDER BY b.ID")
                                   .arg(k.linesTable, k.headerTable));
        while (q.next())
            problems << u("%1 %2 明细 ID=%3：有效明细没有有效的单据头").arg(k.caption, q.value(1).toString(), q.value(0).toString());
    }
}

void returned(Db& db, QStringList& problems) {
    for (const DocKindInfo& k : docKinds()) {
        if (!k.returnable) continue;
        QSqlQuery q = db.query(QStringLiteral("SELECT b.ID, b.theNum, b.theCount, b.GHCount, coalesce(r.q, 0) FROM %1 b LEFT JOIN "
                                              "(SELECT JYID, %2 AS q FROM %3 WHERE theDel = 0 AND JYT = ? "
                                              "GROUP BY JYID) r ON r.JYID = b.ID "
                                              "WHERE b.GHCount < -0.00005 OR b.GHCount > b.theCount + 0.00005 "
                                              "OR abs(b.GHCount - coalesce(r.q, 0)) >= 0.0001 ORDER BY b.ID")
                                   .arg(k.linesTable, dialectOf(db).round4(QStringLiteral("sum(theCount)")),
                                        docKind(DocKind::GH).linesTable),
                               {k.linesTable});
        while (q.next()) {
            const double given = q.value(2).toDouble(), back = q.value(3).toDouble(), lines = q.value(4).toDouble();
            QStringList what;
            if (back < 0 && !Money::equal(back, 0)) what << u("已归还数小于0");
            if (back > given && !Money::equal(back, given)) what << u("已归还数大于数量 %1").arg(m(q.value(2)));
            if (!Money::equal(back, lines)) what << u("有效归还明细合计 %1").arg(m(q.value(4)));
            problems << u("%1 %2 明细 ID=%3：已归还数 %4，%5")
                            .arg(k.caption, q.value(1).toString(), q.value(0).toString(), m(q.value(3)), what.join(u("，")));
        }
    }
    QSqlQuery q = db.query(QStringLiteral("SELECT ID, theNum, JYT FROM UIn_GH_Bill WHERE JYT IS NULL OR JYT NOT IN (?, ?) ORDER BY ID"),
                           {QStringLiteral("UOut_JC_Bill"), QStringLiteral("UOut_LY_Bill")});
    while (q.next())
        problems << u("归还入库单 %1 明细 ID=%2：来源表“%3”不是借用或领用明细").arg(q.value(1).toString(), q.value(0).toString(), q.value(2).toString());
}

void requestCounters(Db& db, QStringList& problems) {
    QSqlQuery q = db.query(QStringLiteral("SELECT ID, theNum, theCG, theLY, theJY FROM USQ_Bill "
                                          "WHERE theCG < -0.00005 OR theLY < -0.00005 OR theJY < -0.00005 ORDER BY ID"));
    while (q.next())
        problems << u("物品申请单 %1 明细 ID=%2：采购数 %3，领用数 %4，借用数 %5，不能小于0")
                        .arg(q.value(1).toString(), q.value(0).toString(), m(q.value(2)), m(q.value(3)), m(q.value(4)));
}

} // namespace

QStringList documents(Db& db) {
    QStringList problems;
    ledgerNets(db, problems);
    liveHeaders(db, problems);
    returned(db, problems);
    requestCounters(db, problems);
    return problems;
}

QStringList all(Db& db) { return run(db) + documents(db); }

} // namespace Checks
