#include "documents/QueryDemo.h"

#include "app/TfrmDM.h"
#include "documents/LineEditors.h"
#include "documents/QueryCancel.h"
#include "documents/QueryMembers.h"
#include "platform/Money.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>

namespace QueryDemo {

namespace {

// IDs of live lines of a member, newest first; lines with returns and lines
// named by a live return are left alone (they cannot be cancelled).
QList<qlonglong> liveLines(const Query::Member& m, int limit, int skip) {
    QString sql = QStringLiteral("select ID from %1 where theDel=0").arg(m.lines());
    if (m.hasReturns()) sql += QStringLiteral(" and GHCount=0");
    sql += QStringLiteral(" order by ID desc limit ? offset ?");
    QList<qlonglong> ids;
    QSqlQuery q = DM().db().query(sql, {limit, skip});
    while (q.next()) ids << q.value(0).toLongLong();
    return ids;
}

} // namespace

Counts run(int scale) {
    Counts c;
    Db& db = DM().db();
    const int n = qMax(1, scale);
    for (const Query::Member& m : Query::members()) {
        // A few single lines cancelled.
        for (qlonglong id : liveLines(m, 2 * n, 0))
            if (Query::cancelLine(m, QString::number(id))) ++c.linesCancelled;
        // A few whole documents: every line, then the header.
        QStringList nums;
        QSqlQuery q = db.query(QStringLiteral("select theNum from %1 where theDel=0 order by ID limit ?").arg(m.header()), {n});
        while (q.next()) nums << q.value(0).toString();
        for (const QString& num : nums) {
            bool all = true;
            QSqlQuery l = db.query(QStringLiteral("select ID%1 from %2 where theNum=? and theDel=0")
                                       .arg(m.hasReturns() ? QStringLiteral(", GHCount") : QString(), m.lines()),
                                   {num});
            QList<qlonglong> ids;
            while (l.next()) {
                if (m.hasReturns() && l.value(1).toDouble() > 0) all = false;
                ids << l.value(0).toLongLong();
            }
            if (!all) continue;
            for (qlonglong id : ids)
                if (Query::cancelLine(m, QString::number(id))) ++c.linesCancelled;
            if (Query::cancelDocument(m, num)) ++c.documentsCancelled;
        }
        // A few quantities changed: one more than before.
        if (m.editCount) {
            for (qlonglong id : liveLines(m, 2 * n, 4 * n)) {
                QSqlQuery r = db.query(QStringLiteral("select theCount, theNum from %1 where ID=?").arg(m.lines()), {id});
                if (!r.next()) continue;
                CountTarget t;
                t.table = m.lines();
                t.rowId = QString::number(id);
                t.number = r.value(1).toString();
                t.oldCount = Money::text(r.value(0).toDouble());
                r.finish();
                if (LineEdits::changeCount(t, Money::text(t.oldCount.toDouble() + 1))) ++c.quantitiesChanged;
            }
        }
    }
    // A few stock rows counted again: one more, or one less where there is stock.
    QSqlQuery w = db.query(QStringLiteral("select ID, WCount from UWare order by ID limit ?"), {3 * n});
    QList<QPair<qlonglong, double>> rows;
    while (w.next()) rows.append({w.value(0).toLongLong(), w.value(1).toDouble()});
    for (int i = 0; i < rows.size(); ++i) {
        const double now = rows[i].second;
        const double counted = now < 1 ? qMax(0.0, now) + 1 : (i % 2 == 0 ? now + 1 : now - 1);
        CountTarget t;
        t.table = QStringLiteral("UWare");
        t.rowId = QString::number(rows[i].first);
        if (LineEdits::changeCount(t, Money::text(counted))) ++c.stockCorrected;
    }
    return c;
}

} // namespace QueryDemo
