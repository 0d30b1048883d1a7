#include "documents/DatabaseCheck.h"

#include "app/DocKinds.h"
#include "app/Integrity.h"
#include "app/Schema.h"
#include "app/ServerAudit.h"
#include "app/ServerSchema.h"
#include "documents/DocumentInvariants.h"
#include "platform/Db.h"
#include "platform/SqlDialect.h"

#include <QSqlQuery>

namespace DatabaseCheck {

namespace {

// A posted stocktake booked each article's difference (counted minus the
// book stock at its count) as a line of its write-off or its surplus. Once a
// line of those (or a whole document) is cancelled, the count says what the
// stock no longer shows: one line per such count, naming how many articles
// differ. A document a clearing took is history, and its count is skipped.
QStringList postedCountMismatches(Db& db) {
    if (!db.hasTable(QStringLiteral("UPD"))) return {};   // a file from before stocktakes
    // A database from before count lines kept their movement (version 8)
    // compared every line with the snapshot.
    const QString move = Schema::version(db) >= 8 ? QStringLiteral("b.theMove") : QStringLiteral("0");
    const DocKindInfo& writeOff = docKind(DocKind::BS);
    const DocKindInfo& surplus = docKind(DocKind::BY);
    const QString live = QStringLiteral(
        "coalesce((SELECT sum(l.theCount) FROM %1 l JOIN %2 d ON d.theNum = l.theNum "
        "WHERE l.theNum = h.%3 AND l.AID = b.AID AND l.SID = h.SID AND l.theDel = 0 AND d.theDel = 0), 0)");
    const QString cleared = QStringLiteral(
        "(h.%1 <> '' AND NOT EXISTS (SELECT 1 FROM %2 d WHERE d.theNum = h.%1) "
        "AND EXISTS (SELECT 1 FROM UClean c WHERE c.theTable = '%2' AND c.theNum = h.%1))");
    const QString sql = QStringLiteral(
        "SELECT h.theNum, count(*) AS articles FROM UPD h JOIN UPD_Bill b ON b.theNum = h.theNum "
        "WHERE h.theStatus = ? AND NOT %1 AND NOT %2 AND abs((CASE WHEN b.theCounted = 1 THEN b.theCount - b.theExpect - %5 "
        "WHEN h.theZeroUn = 1 THEN -(b.theExpect + %5) ELSE 0 END) - (%3 - %4)) > 0.00005 "
        "GROUP BY h.theNum ORDER BY h.theNum")
                            .arg(cleared.arg(QStringLiteral("theBS"), writeOff.headerTable),
                                 cleared.arg(QStringLiteral("theBY"), surplus.headerTable),
                                 live.arg(surplus.linesTable, surplus.headerTable, QStringLiteral("theBY")),
                                 live.arg(writeOff.linesTable, writeOff.headerTable, QStringLiteral("theBS")), move);
    QStringList out;
    QSqlQuery q = db.query(sql, {QStringLiteral("已过账")});
    const int number = Db::column(q, QLatin1StringView("theNum")), articles = Db::column(q, QLatin1StringView("articles"));
    while (q.next())
        out << QStringLiteral("盘点单 %1 已过账，但其报损单、报溢单的有效明细与盘点差异不符（%2 种物品），明细或单据在过账后被删除或改动")
                   .arg(q.value(number).toString())
                   .arg(q.value(articles).toLongLong());
    return out;
}

} // namespace

QStringList run(Db& db, bool full, const std::function<QStringList(Db&)>& more) {
    // A deferred transaction: its first read fixes the state every later read sees.
    db.exec(QStringLiteral("BEGIN"));
    try {
        Schema::checkRequired(db);
        QStringList problems;
        for (const QString& f : Schema::foreignObjects(db))
            problems << QStringLiteral("数据库中有本程序不会建立的对象：%1").arg(f);
        const QStringList lacking = Schema::missingObjects(db);
        for (const QString& l : lacking) problems << QStringLiteral("数据库缺少本程序的%1").arg(l);
        // Every table is read by the engine's check and again by ours.
        for (const QString& st : dialectOf(db).scanSetup(262144)) db.exec(st);
        problems += Integrity::problems(db, full);
        // Without all our columns the data checks cannot read the tables.
        if (lacking.isEmpty()) {
            try {
                problems += Schema::textInNumberColumns(db);
                problems += Schema::valueProblems(db);
                problems += DocumentInvariants::all(db);
                problems += postedCountMismatches(db);
                if (db.isServer()) problems += ServerSchema::headCopyMismatches(db.raw());
                if (db.isServer()) problems += ServerAudit::unattributed(db.raw());
                if (more) problems += more(db);
            } catch (const DbError& e) {
                // A damaged file may not even let the data checks read it.
                if (problems.isEmpty()) throw;
                problems << e.text();
            }
        }
        // Nothing was written; the engine itself ends the transaction at a damaged page.
        try {
            db.exec(QStringLiteral("COMMIT"));
        } catch (const DbError&) {
        }
        return problems;
    } catch (...) {
        try {
            db.exec(QStringLiteral("ROLLBACK"));
        } catch (const DbError&) {
        }
        throw;
    }
}

} // namespace DatabaseCheck
