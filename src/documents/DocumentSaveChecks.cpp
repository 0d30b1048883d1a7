/*
 * Checks stored documents for consistency and records what a clearing takes away, so that later
 * checks still balance. documents() runs four checks in a fixed order, each appending one readable
 * line per problem to a shared list: ledger nets against live lines, live lines without a live
 * header, return counters, and request counters. The ledger and return checks add the rows in
 * UClean to the live rows. recordClearing() writes those UClean rows from the live lines and
 * ledger, so it has to run while those rows still exist.
 */
#include "documents/DocumentSaveChecks.h"

#include "app/Checks.h"
#include "documents/DocumentKinds.h"
#include "platform/Db.h"
#include "platform/SqlDialect.h"
#include "platform/Money.h"

#include <QSqlQuery>

namespace Checks {

namespace {

// u turns a UTF-8 literal into a QString; m formats a numeric column value through Money::text.
QString u(const char* s) { return QString::fromUtf8(s); }
QString m(const QVariant& v) { return Money::text(v.toDouble()); }

// Quoted list of the ledger types a kind books, for an IN (...) of constants
// from the kind table (never from data).
QStringList typesOf(const DocKindInfo& k) {
    // Empty types are skipped, so the list can be shorter than four; its length decides how many
    // placeholders the IN list gets.
    QStringList t;
    for (const QString& s : {k.saveType, k.saveTypeIn, k.cancelType, k.adjustType})
        if (!s.isEmpty()) t << s;
    return t;
}

// The stock effect of a kind's live lines: theNum, AID, SID, e (what the
// ledger should net to), a = 0.
QString lineEffects(const DocKindInfo& k) {
    // Each row gives e, the quantity the ledger should net to: positive for goods in, negative for
    // goods out. A transfer gives two rows, so moving 3 from storage 1 to storage 2 yields -3 at 1
    // and +3 at 2. StockMove::None yields an empty string, and the callers skip those kinds first.
    switch (k.move) {
    case StockMove::In:
        return QStringLiteral("SELECT theNum, AID, %1 AS SID, theCount AS e, 0 AS a FROM %2 WHERE theDel = 0").arg(k.lineStorageColumn, k.linesTable);
    case StockMove::Out:
        return QStringLiteral("SELECT theNum, AID, %1 AS SID, -theCount AS e, 0 AS a FROM %2 WHERE theDel = 0").arg(k.lineStorageColumn, k.linesTable);
    case StockMove::Transfer:
        return QStringLiteral("SELECT theNum, AID, %1 AS SID, -theCount AS e, 0 AS a FROM %3 WHERE theDel = 0 UNION ALL "
                              "SELECT theNum, AID, %2 AS SID, theCount AS e, 0 AS a FROM %3 WHERE theDel = 0")
            .arg(k.lineStorageColumn, k.lineStorage2Column, k.linesTable);
    case StockMove::None: break;
    }
    return QString();
}

// For example, placeholders(3) is "?,?,?", one mark for each bound value.
QString placeholders(int n) {
    QStringList marks;
    for (int i = 0; i < n; ++i) marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// Files written before clearings were recorded have no UClean.
bool hasCleared(Db& db) { return db.hasTable(QStringLiteral("UClean")); }

// For each kind that moves stock, sums the lines' expected effect (e) and the ledger net (a) per
// document, article and storage, and reports the groups whose rounded difference is at least
// 0.0001. For example, an outgoing line of 5 gives e = -5; a ledger net of -3 gives a = -3, so the
// group is reported with 明细 -5 and 流水 -3.
void ledgerNets(Db& db, QStringList& problems) {
    // The ledger once, summed per type, document, article and storage.
    const QString sums = QStringLiteral("SELECT theType, theNum, AID, SID, sum(theIn - theOut) AS net "
                                        "FROM UWList WHERE theNum <> '' GROUP BY theType, theNum, AID, SID");
    // A server's check reads one read-only snapshot, where no table may be
    // made: each kind's query sums the ledger itself there.
    const bool server = db.isServer();
    // On a local file the ledger is summed once into a temp table that every kind reuses; it is
    // dropped first in case an earlier run left it behind.
    if (!server) {
        db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.check_ledger"));
        db.exec(QStringLiteral("CREATE TEMP TABLE check_ledger AS ") + sums);
    }
    // Either way the same query text works, because the name check_ledger stands for a subquery or
    // for the temp table.
    const QString ledger = server ? QStringLiteral("(%1) AS check_ledger").arg(sums) : QStringLiteral("temp.check_ledger");
    const bool cleared = hasCleared(db);
    for (const DocKindInfo& k : docKinds()) {
        if (k.move == StockMove::None) continue;
        const QStringList types = typesOf(k);
        QVariantList params;
        for (const QString& t : types) params << t;
        // Lines and ledger rows a clearing took count as they were.
        QString clearedRows;
        // Bound values follow the order of the marks in the text: the types for IN come first,
        // then this header table for the UClean part.
        if (cleared) {
            clearedRows = QStringLiteral(" UNION ALL SELECT theNum, AID, SID, theLines, theLedger FROM UClean WHERE theTable = ?");
            params << k.headerTable;
        }
        const SqlDialect& d = dialectOf(db);
        // The HAVING clause rounds the difference to four places, so float noise below 0.0001 is
        // not reported.
        QSqlQuery q = db.query(QStringLiteral("SELECT theNum, AID, SID, %4, %5 FROM (%1 UNION ALL "
                                              "SELECT theNum, AID, SID, 0, net FROM %7 WHERE theType IN (%2)%3) AS effects "
                                              "GROUP BY theNum, AID, SID HAVING abs(%6) >= 0.0001 "
                                              "ORDER BY theNum, AID, SID")
                                   .arg(lineEffects(k), placeholders(int(types.size())), clearedRows,
                                        d.round4(QStringLiteral("sum(e)")), d.round4(QStringLiteral("sum(a)")),
                                        d.round4(QStringLiteral("sum(e) - sum(a)")), ledger),
                               params);
        while (q.next())
            problems << u("%1 %2 物品ID=%3 仓库ID=%4：有效明细合计 %5，流水合计 %6")
                            .arg(k.caption, q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), m(q.value(3)), m(q.value(4)));
    }
    // The temp table is dropped again on a local file so it does not outlive the check.
    if (!server) db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.check_ledger"));
}

// Reports each live line whose number has no live header, whether the header is missing or
// deleted.
void liveHeaders(Db& db, QStringList& problems) {
    for (const DocKindInfo& k : docKinds()) {
        QSqlQuery q = db.query(QStringLiteral("SELECT b.ID, b.theNum FROM %1 b WHERE b.theDel = 0 AND NOT EXISTS "
                                              "(SELECT 1 FROM %2 h WHERE h.theNum = b.theNum AND h.theDel = 0) ORDER BY b.ID")
                                   .arg(k.linesTable, k.headerTable));
        while (q.next())
            problems << u("%1 %2 明细 ID=%3：有效明细没有有效的单据头").arg(k.caption, q.value(1).toString(), q.value(0).toString());
    }
}

// For each returnable kind, a line's returned count (GHCount) must lie within 0..theCount and must
// equal the total of the live return lines that point at it (JYT = this lines table, JYID = line
// ID), plus any cleared returns.
void returned(Db& db, QStringList& problems) {
    for (const DocKindInfo& k : docKinds()) {
        if (!k.returnable) continue;
        // Returns a clearing took still count as returned.
        const bool cleared = hasCleared(db);
        const QString returns = cleared ? QStringLiteral("SELECT JYID, theCount AS c FROM UIn_GH_Bill WHERE theDel = 0 AND JYT = ? UNION ALL "
                                                         "SELECT JYID, theLines FROM UClean WHERE theTable = 'UIn_GH_Bill' AND JYT = ?")
                                        : QStringLiteral("SELECT JYID, theCount AS c FROM UIn_GH_Bill WHERE theDel = 0 AND JYT = ?");
        // The table name is bound once per mark in returns: once, or twice when UClean exists.
        QVariantList params = {k.linesTable};
        if (cleared) params << k.linesTable;
        QSqlQuery q = db.query(QStringLiteral("SELECT b.ID, b.theNum, b.theCount, b.GHCount, coalesce(r.q, 0) FROM %1 b LEFT JOIN "
                                              "(SELECT JYID, %3 AS q FROM (%2) AS returns GROUP BY JYID) r ON r.JYID = b.ID "
                                              "WHERE b.GHCount < -0.00005 OR b.GHCount > b.theCount + 0.00005 "
                                              "OR abs(b.GHCount - coalesce(r.q, 0)) >= 0.0001 ORDER BY b.ID")
                                   .arg(k.linesTable, returns, dialectOf(db).round4(QStringLiteral("sum(c)"))),
                               params);
        // The SQL tolerances pick the rows, then Money::equal sorts out which reasons apply; one
        // row can carry several. For example, with a quantity of 10, GHCount 4 and return lines
        // totalling 3, only "有效归还明细合计 3" is listed.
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
    // Return lines whose source table is null, or is neither loan nor requisition lines, match no
    // kind above, so they are reported on their own.
    QSqlQuery q = db.query(QStringLiteral("SELECT ID, theNum, JYT FROM UIn_GH_Bill WHERE JYT IS NULL OR JYT NOT IN (?, ?) ORDER BY ID"),
                           {QStringLiteral("UOut_JC_Bill"), QStringLiteral("UOut_LY_Bill")});
    while (q.next())
        problems << u("归还入库单 %1 明细 ID=%2：来源表“%3”不是借用或领用明细").arg(q.value(1).toString(), q.value(0).toString(), q.value(2).toString());
}

// Request counters for purchase, requisition and loan may not fall below zero, allowing 0.00005 of
// rounding.
void requestCounters(Db& db, QStringList& problems) {
    QSqlQuery q = db.query(QStringLiteral("SELECT ID, theNum, theCG, theLY, theJY FROM USQ_Bill "
                                          "WHERE theCG < -0.00005 OR theLY < -0.00005 OR theJY < -0.00005 ORDER BY ID"));
    while (q.next())
        problems << u("物品申请单 %1 明细 ID=%2：采购数 %3，领用数 %4，借用数 %5，不能小于0")
                        .arg(q.value(1).toString(), q.value(0).toString(), m(q.value(2)), m(q.value(3)), m(q.value(4)));
}

} // namespace

// An empty list means every check passed.
QStringList documents(Db& db) {
    QStringList problems;
    ledgerNets(db, problems);
    liveHeaders(db, problems);
    returned(db, problems);
    requestCounters(db, problems);
    return problems;
}

QStringList all(Db& db) { return run(db) + documents(db); }

// Every UClean row gets the given date. The line and return rows cover only the listed header
// tables.
void recordClearing(Db& db, const QString& date, const QStringList& headerTables, bool ledger) {
    const SqlDialect& d = dialectOf(db);
    for (const DocKindInfo& k : docKinds()) {
        // Stores each document, article and storage's live-line effect as theLines with theLedger
        // 0, matching the e column that ledgerNets adds back.
        if (headerTables.contains(k.headerTable) && k.move != StockMove::None)
            db.exec(QStringLiteral("INSERT INTO UClean(theDate, theTable, theNum, AID, SID, theLines, theLedger) "
                                   "SELECT ?, ?, theNum, AID, SID, %2, 0 FROM (%1) AS effects GROUP BY theNum, AID, SID")
                        .arg(lineEffects(k), d.round4(QStringLiteral("sum(e)"))),
                    {date, k.headerTable});
        // Return totals are kept per source table and line, with an empty number, and are read
        // back by returned().
        if (headerTables.contains(k.headerTable) && k.kind == DocKind::GH)
            db.exec(QStringLiteral("INSERT INTO UClean(theDate, theTable, theNum, theLines, JYT, JYID) "
                                   "SELECT ?, 'UIn_GH_Bill', '', %1, JYT, JYID FROM UIn_GH_Bill "
                                   "WHERE theDel = 0 GROUP BY JYT, JYID")
                        .arg(d.round4(QStringLiteral("sum(theCount)"))),
                    {date});
        // This branch does not look at headerTables: with ledger set, it stores the ledger nets of
        // every kind that moves stock as theLedger with theLines 0.
        if (ledger && k.move != StockMove::None) {
            const QStringList types = typesOf(k);
            QVariantList params = {date, k.headerTable};
            for (const QString& t : types) params << t;
            db.exec(QStringLiteral("INSERT INTO UClean(theDate, theTable, theNum, AID, SID, theLines, theLedger) "
                                   "SELECT ?, ?, theNum, AID, SID, 0, %2 FROM UWList "
                                   "WHERE theNum <> '' AND theType IN (%1) GROUP BY theNum, AID, SID")
                        .arg(placeholders(int(types.size())), d.round4(QStringLiteral("sum(theIn - theOut)"))),
                    params);
        }
    }
}

} // namespace Checks
