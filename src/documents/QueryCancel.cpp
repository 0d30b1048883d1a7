#include "documents/QueryCancel.h"

#include "app/DocKinds.h"
#include "app/PeriodTotals.h"
#include "app/StockBooking.h"
#include "app/TfrmDM.h"
#include "documents/DocumentSave.h"
#include "platform/Db.h"
#include "platform/SqlDialect.h"
#include "platform/Money.h"
#include "platform/Ui.h"
#include "platform/WriteRetry.h"

#include <QSqlQuery>

#include <optional>

namespace Query {

namespace {

QString lineGone() { return QStringLiteral("该明细已删除或不存在！"); }

// A cancel that takes goods back out of a storage obeys the same stock rule
// as the saves: without negative stock allowed, the storage must hold them.
bool refusedForStock(Db& db, qlonglong aid, const QString& sid, double q) {
    if (!stockShort(db, aid, sid.toLongLong(), q)) return false;
    showMessage(shortageText(db, aid, sid.toLongLong(), QStringLiteral(" 的库存不足，不能删除！")));
    return true;
}

// The table a return line names as its source, spelt as the schema spells it.
QString sourceTable(const QString& jyt) {
    for (const DocKindInfo& k : docKinds())
        if (k.returnable && jyt.compare(k.linesTable, Qt::CaseInsensitive) == 0) return k.linesTable;
    return QString();
}

// An ID read from a line; one that is no integer is refused as the booking
// services refuse it.
qlonglong idOf(const QString& text) {
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok) throw DbError(QStringLiteral("编号格式不正确：%1").arg(text));
    return v;
}

} // namespace

bool cancelLine(const Member& m, const QString& lineId) {
    bool ok = false;
    const qlonglong id = lineId.trimmed().toLongLong(&ok);
    Db& db = DM().db();
    // A cancel that meets another write on the same line or stock runs
    // again from its first read.
    return WriteRetry::run(db, [&] {
        Transaction tx(db);
        QString cols = QStringLiteral("AID, theCount, theNum");
        switch (m.cancel()) {
        case CancelKind::Transfer: cols += QStringLiteral(", DBID, RKID"); break;
        case CancelKind::Return: cols += QStringLiteral(", SID, JYID, JYT"); break;
        case CancelKind::Request: break;
        default: cols += m.hasReturns() ? QStringLiteral(", SID, GHCount") : QStringLiteral(", SID"); break;
        }
        QSqlQuery r = db.query(QStringLiteral("select %1 from %2 where ID=? and theDel=0").arg(cols, m.lines()), {ok ? id : -1});
        if (!r.next()) {
            showMessage(lineGone());
            return false;
        }
        const qlonglong aid = idOf(r.value(QStringLiteral("AID")).toString());
        const double q = Money::round4(r.value(QStringLiteral("theCount")).toDouble());
        const QString num = r.value(QStringLiteral("theNum")).toString();
        const QString type = m.cancelType();
        // The line is cancelled as it was read: live, and for a line that lends,
        // with nothing returned against it. Another write that changed it since
        // makes this cancel run again.
        const QString unreturned = m.cancel() == CancelKind::StockOut && m.hasReturns() ? QStringLiteral(" and GHCount=0") : QString();
        // The reports' totals lose the line (and its document, when it was the last live one).
        auto markCancelled = [&] {
            const DocKindInfo* kind = docKindByLines(m.lines());
            std::optional<PeriodTotals::Upkeep> upkeep;
            if (kind) upkeep.emplace(db, kind->kind, QStringList{num});
            db.exec(QStringLiteral("update %1 Set theDel=1 Where ID=? and theDel=0%2").arg(m.lines(), unreturned), {id});
            if (db.changes() != 1) throw WriteConflict(lineGone());
            if (upkeep) upkeep->done();
        };
        switch (m.cancel()) {
        case CancelKind::StockIn: {
            const QString sid = r.value(QStringLiteral("SID")).toString();
            r.finish();
            if (refusedForStock(db, aid, sid, q)) return false;
            markCancelled();
            StockBooking::book(db, {StockMovement::outOf(type, num, aid, idOf(sid), q)});
            break;
        }
        case CancelKind::StockOut: {
            const QString sid = r.value(QStringLiteral("SID")).toString();
            const double returned = m.hasReturns() ? Money::round4(r.value(QStringLiteral("GHCount")).toDouble()) : 0.0;
            r.finish();
            if (returned > 0) {
                showMessage(m.returnsRefusal.arg(Money::text(returned)));
                return false;
            }
            markCancelled();
            StockBooking::book(db, {StockMovement::into(type, num, aid, idOf(sid), q)});
            break;
        }
        case CancelKind::Return: {
            const QString sid = r.value(QStringLiteral("SID")).toString();
            const qlonglong source = r.value(QStringLiteral("JYID")).toLongLong();
            const QString table = sourceTable(r.value(QStringLiteral("JYT")).toString());
            r.finish();
            if (refusedForStock(db, aid, sid, q)) return false;
            markCancelled();
            StockBooking::book(db, {StockMovement::outOf(type, num, aid, idOf(sid), q)});
            // The source line is outstanding again by the quantity returned here.
            if (!table.isEmpty())
                db.exec(QStringLiteral("update %1 Set GHCount=%2 Where ID=?").arg(table, dialectOf(db).round4(QStringLiteral("GHCount-?"))),
                        {q, source});
            break;
        }
        case CancelKind::Transfer: {
            const QString from = r.value(QStringLiteral("DBID")).toString(), to = r.value(QStringLiteral("RKID")).toString();
            r.finish();
            if (refusedForStock(db, aid, to, q)) return false;
            markCancelled();
            StockBooking::book(db, {StockMovement::outOf(type, num, aid, idOf(to), q),
                                    StockMovement::into(type, num, aid, idOf(from), q)});
            break;
        }
        case CancelKind::Request:
            r.finish();
            markCancelled();
            break;
        }
        tx.commit();
        return true;
    });
}

bool hasLiveLines(const Member& m, const QString& number) {
    return DM().db().count(QStringLiteral("select ID from %1 where theNum=? and theDel=0 limit 1").arg(m.lines()), {number}) > 0;
}

bool cancelDocument(const Member& m, const QString& number) {
    Db& db = DM().db();
    return WriteRetry::run(db, [&]() -> bool {
        Transaction tx(db);
        if (db.count(QStringLiteral("select ID from %1 where theNum=? and theDel=0").arg(m.header()), {number}) == 0) {
            showMessage(QStringLiteral("该单据已删除或不存在！"));
            return false;
        }
        if (hasLiveLines(m, number)) {
            showMessage(m.hasLinesMessage);
            return false;
        }
        // A document without live lines counts in no report; the totals are
        // kept through the cancel all the same.
        const DocKindInfo* kind = docKindByHeader(m.header());
        std::optional<PeriodTotals::Upkeep> upkeep;
        if (kind) upkeep.emplace(db, kind->kind, QStringList{number});
        db.exec(QStringLiteral("update %1 Set theDel=1 Where theNum=? and theDel=0").arg(m.header()), {number});
        if (upkeep) upkeep->done();
        tx.commit();
        return true;
    });
}

bool askCancelLine(const Member& m, const QString& lineId, const QString& articleName) {
    if (!confirmDelete(QStringLiteral("当前选中物品名称为 ") + articleName)) return false;
    return cancelLine(m, lineId);
}

bool askCancelDocument(const Member& m, const QString& number) {
    if (hasLiveLines(m, number)) {
        showMessage(m.hasLinesMessage);
        return false;
    }
    showMessage(m.numberMessage + number);
    if (!confirmDelete()) return false;
    return cancelDocument(m, number);
}

} // namespace Query
