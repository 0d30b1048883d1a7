#include "documents/LineEditors.h"

#include "app/DocKinds.h"
#include "app/PeriodTotals.h"
#include "app/StockBooking.h"
#include "app/TfrmDM.h"
#include "app/DocKinds.h"
#include "documents/DocumentSave.h"
#include "platform/Db.h"
#include "platform/Gbk.h"
#include "platform/Money.h"
#include "platform/Ui.h"
#include "platform/WriteRetry.h"

#include <QSqlQuery>

#include <optional>

namespace LineEdits {

namespace {

// How a quantity change of a line table is booked, from the kinds table.
// direction: +1 the line moved goods into stock, -1 out of stock, 0 no stock
// effect (a request). Only kinds whose lines may be changed have one.
struct CountKind {
    QString table;
    QString ledgerType;
    int direction = 0;
    bool hasReturns = false;  // the line carries a returned quantity (GHCount)
};

std::optional<CountKind> countKind(const QString& table) {
    const DocKindInfo* k = docKindByLines(table);
    if (!k) return std::nullopt;
    if (k->move == StockMove::None) return CountKind{k->linesTable, QString(), 0, false};
    if (k->adjustType.isEmpty()) return std::nullopt;
    return CountKind{k->linesTable, k->adjustType, k->move == StockMove::In ? +1 : -1, k->returnable};
}

const QString kWare = QStringLiteral("UWare");

bool rowId(const QString& text, qlonglong* out) {
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok || v <= 0) return false;
    *out = v;
    return true;
}

void refuse(const QString& text) { showMessage(text); }

// An ID read from a stored line; one that is no integer is refused as the
// booking services refuse it.
qlonglong idOf(const QString& text) {
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok) throw DbError(QStringLiteral("编号格式不正确：%1").arg(text));
    return v;
}

QString lineGone() { return QStringLiteral("该明细已删除或不存在，未作修改！"); }

// The canonical spelling of a lines table whose prices or remarks may be
// changed (names are matched ignoring case, and only a kind's own name ever
// reaches a statement); "" for any other name.
QString priceCanonical(const QString& table) {
    const DocKindInfo* k = docKindByLines(table);
    return k && k->priceEditable ? k->linesTable : QString();
}
QString remarkCanonical(const QString& table) {
    const DocKindInfo* k = docKindByLines(table);
    return k && k->remarkEditable ? k->linesTable : QString();
}

bool changeStockRow(qlonglong id, double q) {
    Db& db = DM().db();
    // A change that meets another write on the same stock runs again.
    return WriteRetry::run(db, [&] {
        Transaction tx(db);
        QSqlQuery r = db.query(QStringLiteral("select AID, SID, WCount from UWare where ID=?"), {id});
        if (!r.next()) {
            refuse(QStringLiteral("该库存记录已不存在，未作修改！"));
            return false;
        }
        const qlonglong aid = r.value(QStringLiteral("AID")).toLongLong(), sid = r.value(QStringLiteral("SID")).toLongLong();
        const double c = Money::round4(r.value(QStringLiteral("WCount")).toDouble());
        r.finish();
        // Set from the stock as it was read: the ledger row tells the difference.
        db.exec(QStringLiteral("update UWare Set WCount=? Where ID=? and abs(WCount-?) < 0.00005"), {q, id, c});
        if (db.changes() != 1) throw WriteConflict(QStringLiteral("该库存记录已被其他用户修改，请重试！"));
        // The stock is set, not changed: the ledger row alone tells by how much.
        const double d = Money::round4(q - c);
        if (d > 0)
            StockBooking::appendLedger(db, QStringLiteral("库存调整"), QString(), sid, aid, d, 0);
        else if (d < 0)
            StockBooking::appendLedger(db, QStringLiteral("库存调整"), QString(), sid, aid, 0, -d);
        tx.commit();
        return true;
    });
}

bool changeLineCount(const CountKind& k, qlonglong id, double q) {
    Db& db = DM().db();
    const QString& table = k.table;
    // A change that meets another write on the same line or stock runs again.
    return WriteRetry::run(db, [&] {
        Transaction tx(db);
        const QString returned = k.hasReturns ? QStringLiteral("GHCount") : QStringLiteral("0");
        const QString storage = k.direction != 0 ? QStringLiteral("SID") : QStringLiteral("0");
        QSqlQuery r = db.query(QStringLiteral("select AID, %1 AS lineStorage, theCount, %2 AS returnedCount, theNum from %3 "
                                              "where ID=? and theDel=0")
                                   .arg(storage, returned, table),
                               {id});
        if (!r.next()) {
            refuse(lineGone());
            return false;
        }
        const QString aid = r.value(QStringLiteral("AID")).toString(), sid = r.value(QStringLiteral("lineStorage")).toString();
        const double o = Money::round4(r.value(QStringLiteral("theCount")).toDouble());
        const double gh = Money::round4(r.value(QStringLiteral("returnedCount")).toDouble());
        const QString num = r.value(QStringLiteral("theNum")).toString();
        r.finish();
        if (k.hasReturns && q < gh && !Money::equal(q, gh)) {
            refuse(QStringLiteral("修改后的数量不能小于已归还数量 %1！").arg(Money::text(gh)));
            return false;
        }
        // What the change takes out of the storage beyond what the line took or
        // brought before must be there, unless negative stock is allowed.
        const double taken = Money::round4(k.direction > 0 ? o - q : q - o);
        if (k.direction != 0 && taken > 0 && stockShort(db, aid.toLongLong(), sid.toLongLong(), taken)) {
            refuse(shortageText(db, aid.toLongLong(), sid.toLongLong(), QStringLiteral(" 的库存不足，不能修改数量！")));
            return false;
        }
        // The line changes from the quantity read (and, for a line that
        // lends, while what was returned stays within it).
        const QString within = k.hasReturns ? QStringLiteral(" and GHCount <= ? + 0.00005") : QString();
        QVariantList params = {q, id, o};
        if (k.hasReturns) params << q;
        const DocKindInfo* kind = docKindByLines(table);
        std::optional<PeriodTotals::Upkeep> upkeep;
        if (kind) upkeep.emplace(db, kind->kind, QStringList{num});
        db.exec(QStringLiteral("update %1 Set theCount=? Where ID=? and theDel=0 and abs(theCount-?) < 0.00005%2").arg(table, within),
                params);
        if (db.changes() != 1) throw WriteConflict(lineGone());
        if (upkeep) upkeep->done();
        if (k.direction != 0) {
            const QString& type = k.ledgerType;
            const qlonglong a = idOf(aid), s = idOf(sid);
            // The old quantity's effect taken back, then the new one applied.
            if (k.direction > 0)
                StockBooking::book(db, {StockMovement::outOf(type, num, a, s, o), StockMovement::into(type, num, a, s, Money::round4(q))});
            else
                StockBooking::book(db, {StockMovement::into(type, num, a, s, o), StockMovement::outOf(type, num, a, s, Money::round4(q))});
        }
        tx.commit();
        return true;
    });
}

} // namespace

bool countTable(const QString& table) {
    return countKind(table).has_value() || table.compare(kWare, Qt::CaseInsensitive) == 0;
}
bool priceTable(const QString& table) { return !priceCanonical(table).isEmpty(); }
bool remarkTable(const QString& table) { return !remarkCanonical(table).isEmpty(); }

bool parseAmount(const QString& text, double* out) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String(".")) {
        *out = 0;
        return true;
    }
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) return false;
    double v = 0;
    if (!Money::parse(t, &v)) return false;
    *out = Money::round4(v);
    return true;
}

bool changeCount(const CountTarget& target, const QString& newCountText) {
    double q = 0;
    if (!parseAmount(newCountText, &q)) {
        refuse(QStringLiteral("数量必须是数字，请重新输入！"));
        return false;
    }
    qlonglong id = 0;
    if (!rowId(target.rowId, &id)) {
        refuse(lineGone());
        return false;
    }
    if (target.table.compare(kWare, Qt::CaseInsensitive) == 0) return changeStockRow(id, q);
    if (!Money::quantityInRange(q)) {
        refuse(Money::quantityLimitText() + QStringLiteral("，请重新输入！"));
        return false;
    }
    const std::optional<CountKind> k = countKind(target.table);
    if (!k) throw DbError(QStringLiteral("no such line table: %1").arg(target.table));
    return changeLineCount(*k, id, q);
}

// Sets one column of one live line, in one transaction; a line that is gone
// or cancelled changes nothing and is reported.
static bool setLiveLineColumn(const QString& table, const QString& lineId, const QString& column, const QVariant& value) {
    qlonglong id = 0;
    Db& db = DM().db();
    return WriteRetry::run(db, [&]() -> bool {
        Transaction tx(db);
        if (!rowId(lineId, &id) || db.count(QStringLiteral("select ID from %1 where ID=? and theDel=0").arg(table), {id}) != 1) {
            refuse(lineGone());
            return false;
        }
        // A price is an amount of the reports' totals; a remark is not.
        const DocKindInfo* kind = column.compare(QLatin1String("Remark"), Qt::CaseInsensitive) == 0 ? nullptr : docKindByLines(table);
        std::optional<PeriodTotals::Upkeep> upkeep;
        if (kind)
            upkeep.emplace(db, kind->kind,
                           QStringList{db.scalar(QStringLiteral("select theNum from %1 where ID=?").arg(table), {id}).toString()});
        db.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE (ID = ?) and theDel=0").arg(table, column), {value, id});
        if (upkeep) upkeep->done();
        tx.commit();
        return true;
    });
}

bool changePrice(const QString& table, const QString& lineId, const QString& priceText) {
    const QString t = priceCanonical(table);
    if (t.isEmpty()) throw DbError(QStringLiteral("no such line table: %1").arg(table));
    double p = 0;
    if (!parseAmount(priceText, &p)) {
        refuse(QStringLiteral("单价必须是数字，请重新输入！"));
        return false;
    }
    if (!Money::priceInRange(p)) {
        refuse(Money::priceLimitText() + QStringLiteral("，请重新输入！"));
        return false;
    }
    return setLiveLineColumn(t, lineId, QStringLiteral("APrice"), p);
}

bool changeRemark(const QString& table, const QString& lineId, const QString& remark) {
    const QString t = remarkCanonical(table);
    if (t.isEmpty()) throw DbError(QStringLiteral("no such line table: %1").arg(table));
    if (Gbk::byteLength(remark) > 50) {
        refuse(QStringLiteral("备注 不能超过 %1！").arg(Gbk::limitText(50)));
        return false;
    }
    return setLiveLineColumn(t, lineId, QStringLiteral("Remark"), remark);
}

bool addLoanDays(const QString& lineId, const QString& daysText) {
    const QString t = daysText.trimmed();
    qlonglong days = 0;
    if (!t.isEmpty()) {
        // As the default days: a whole number of 0 to 9999, never cut.
        bool digits = t.size() <= 9;
        for (QChar c : t) digits = digits && c.isDigit() && c.unicode() < 128;
        if (!digits || t.toLongLong() > 9999) {
            refuse(QStringLiteral("增加借用天数 必须是 0 到 9999 之间的整数！"));
            return false;
        }
        days = t.toLongLong();
    }
    qlonglong id = 0;
    Db& db = DM().db();
    return WriteRetry::run(db, [&]() -> bool {
        Transaction tx(db);
        if (!rowId(lineId, &id) || db.count(QStringLiteral("select ID from UOut_JC_Bill where ID=? and theDel=0"), {id}) != 1) {
            refuse(lineGone());
            return false;
        }
        db.exec(QStringLiteral("UPDATE UOut_JC_Bill SET theGH = theGH + ? WHERE (ID = ?) and theDel=0"), {days, id});
        tx.commit();
        return true;
    });
}

} // namespace LineEdits
