#include "stocktake/Stocktake.h"

#include "app/Schema.h"
#include "app/Session.h"
#include "app/TfrmDM.h"
#include "documents/DocumentSave.h"
#include "platform/Clock.h"
#include "platform/Db.h"
#include "platform/Money.h"
#include "platform/Report.h"
#include "platform/SqlDialect.h"
#include "platform/WriteRetry.h"
#include "stocktake/StocktakeSql.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace Stocktake {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

bool empty(const QString& s) { return s.trimmed().isEmpty(); }

// The widths of the header's text columns.
constexpr int PersonWidth = 20;
constexpr int RemarkWidth = 100;
// A refused import names this many bad rows, then how many more there are.
constexpr int MaxNamedRows = 50;
// The schema version from which count lines keep their ledger positions.
constexpr int PositionsVersion = 8;

Outcome refused(const QString& message) {
    Outcome o;
    o.message = message;
    return o;
}

// Why a stocktake takes no more counts, or "" when it does.
QString closedText(const Header& h) {
    if (!h.found) return u("没有找到该盘点单！");
    if (h.status == statusPosted()) return u("盘点单 %1 已过账，不能再修改！").arg(h.number);
    if (h.status == statusVoid()) return u("盘点单 %1 已作废，不能再修改！").arg(h.number);
    return QString();
}

struct Article {
    qlonglong id = 0;
    QString code, name, standard, unit, place;
};

// The article of a code (the code column ignores ASCII case); id 0 when none.
Article articleByCode(Db& db, const QString& code) {
    Article a;
    QSqlQuery q = db.query(dialectOf(db).firstRow(QStringLiteral("SELECT ID, theNum, AName, AStandard, AUnit, PName FROM UArticle WHERE theNum = ? "
                                          "ORDER BY ID")),
                           {code.trimmed()});
    if (q.next()) {
        a.id = q.value(0).toLongLong();
        a.code = q.value(1).toString();
        a.name = q.value(2).toString();
        a.standard = q.value(3).toString();
        a.unit = q.value(4).toString();
        a.place = q.value(5).toString();
    }
    return a;
}

// Takes the stocktake's header row for this transaction, if it is still
// being counted: every write to a stocktake (a count, an import, the posting)
// starts so, so a count never lands after the posting has read the lines,
// and the writers queue on one row in one order. False when it is posted or
// voided (by someone else a moment ago).
bool holdOpen(Db& db, const QString& number) {
    db.exec(QStringLiteral("UPDATE UPD SET theStatus = theStatus WHERE theNum = ? AND theStatus = ?"), {number, statusCounting()});
    return db.changes() > 0;
}

// Another stocktake of the same storage still being counted that holds the
// article, or "": two open counts of one article would both book its
// difference.
QString otherOpen(Db& db, const QString& number, const QString& storageId, qlonglong articleId) {
    return db.scalar(dialectOf(db).firstRow(QStringLiteral("SELECT h.theNum FROM UPD h JOIN UPD_Bill b ON b.theNum = h.theNum "
                                    "WHERE h.SID = ? AND h.theStatus = ? AND h.theNum <> ? AND b.AID = ? ORDER BY h.theNum")),
                     {storageId.toLongLong(), statusCounting(), number, articleId})
        .toString();
}

// Adds an article outside the snapshot; a line already there (another
// counter added it a moment ago) is kept as it is. Its snapshot quantity is
// its stock in the storage at the snapshot: the stock now less what the
// ledger booked since (0 for an article the storage never held), so that an
// article left out by the type or place chosen is not counted twice.
bool addLine(Db& db, const Header& h, qlonglong articleId) {
    const qlonglong sid = h.storageId.toLongLong();
    db.exec(QStringLiteral("INSERT INTO UPD_Bill(theNum, AID, theExpect, theCount, theCounted, theExtra, thePrice) "
                           "SELECT ?, ?, %1, 0, 0, 1, 0 WHERE NOT EXISTS (SELECT 1 FROM UPD_Bill WHERE theNum = ? AND AID = ?)")
                .arg(StocktakeSql::round4(QStringLiteral(
                    "coalesce((SELECT WCount FROM UWare WHERE AID = ? AND SID = ?), 0) - "
                    "coalesce((SELECT sum(theIn - theOut) FROM UWList WHERE AID = ? AND SID = ? AND ID > ?), 0)"))),
            {h.number, articleId, articleId, sid, articleId, sid, h.mark, h.number, articleId});
    return db.changes() > 0;
}

// The last ledger row now: a count entered now is compared with the book
// stock up to it.
qlonglong ledgerPosition(Db& db) { return db.scalar(QStringLiteral("SELECT coalesce(max(ID), 0) FROM UWList")).toLongLong(); }

// Sets (or adds to) the count of a line of the stocktake; false when the
// article has no line. A set count takes the ledger position pos; a scan
// takes it only as the line's first count (the shelf was being counted from
// then on).
bool writeCount(Db& db, const QString& number, qlonglong articleId, double quantity, Mode mode, qlonglong pos) {
    if (mode == Mode::Add)
        db.exec(QStringLiteral("UPDATE UPD_Bill SET theCount = %1, thePos = CASE WHEN theCounted = 1 THEN thePos ELSE ? END, "
                               "theCounted = 1 WHERE theNum = ? AND AID = ?")
                    .arg(StocktakeSql::round4(QStringLiteral("theCount + ?"))),
                {quantity, pos, number, articleId});
    else
        db.exec(QStringLiteral("UPDATE UPD_Bill SET theCount = ?, thePos = ?, theCounted = 1 WHERE theNum = ? AND AID = ?"),
                {quantity, pos, number, articleId});
    return db.changes() > 0;
}

// A quantity as typed: strictly a number, not below 0, rounded to 4 places.
bool parseQuantity(const QString& text, double* out, QString* why) {
    double v = 0;
    if (!Money::parse(text.trimmed(), &v)) {
        *why = u("实盘数量“%1”不是有效的数字！").arg(text);
        return false;
    }
    v = Money::round4(v);
    if (v < 0) {
        *why = u("实盘数量不能小于0！");
        return false;
    }
    *out = v;
    return true;
}

QString storageNameOf(Db& db, const QString& id) {
    bool ok = false;
    const qlonglong v = id.trimmed().toLongLong(&ok);
    if (!ok) return QString();
    return db.scalar(QStringLiteral("SELECT SName FROM SStorage WHERE ID = ?"), {v}).toString();
}

// The lines as the differences read them, ordered or not (the check needs
// no order and may run without the GBK collation being of use). positions:
// the lines keep their ledger positions; the check reads a database as it
// finds it, and one from before the positions compared every line with the
// snapshot.
Differences readDifferences(Db& db, const Header& h, const DiffOptions& options, bool ordered, bool positions = true) {
    Differences d;
    const bool posted = h.status == statusPosted();
    const bool zero = posted ? h.zeroUncounted : options.zeroUncounted;
    // Movements since the snapshot: the ledger rows after its mark (read by
    // the ledger's key, so only the rows booked since are touched), each
    // line's split at its ledger position. A posted stocktake keeps the
    // movement each line was compared with (its own documents come after
    // the mark too).
    QHash<qlonglong, std::vector<std::pair<qlonglong, double>>> moved;   // article -> (ledger row, in - out)
    if (!posted) {
        QSqlQuery m = db.query(QStringLiteral("SELECT ID, AID, theIn - theOut FROM UWList WHERE ID > ? AND SID = ?"),
                               {h.mark, h.storageId.toLongLong()});
        while (m.next()) moved[m.value(1).toLongLong()].emplace_back(m.value(0).toLongLong(), m.value(2).toDouble());
    }
    QString sql = QStringLiteral(
        "SELECT b.AID, a.theNum, a.AName, a.AStandard, a.AUnit, a.PName, b.theExpect, b.theCount, b.theCounted, b.theExtra, "
        "CASE WHEN ? = 1 THEN b.thePrice ELSE coalesce(a.APrice, 0) END, %1 "
        "FROM UPD_Bill b LEFT JOIN UArticle a ON a.ID = b.AID WHERE b.theNum = ?")
                      .arg(positions ? QStringLiteral("b.thePos, b.theMove") : QStringLiteral("0, 0"));
    if (ordered)
        sql += QStringLiteral(" ORDER BY %1, a.theNum, b.AID").arg(StocktakeSql::gbkOrder(QStringLiteral("a.PName")));
    // Read through the engine's own binding: the 20,000 rows of a large
    // storage come several times faster than through the Qt SQL layer.
    db.bulkRows(sql, {posted ? 1 : 0, h.number}, [&](const QVariantList& q) {
        Line l;
        l.articleId = q.at(0).toLongLong();
        l.code = q.at(1).toString();
        l.name = q.at(2).toString();
        l.standard = q.at(3).toString();
        l.unit = q.at(4).toString();
        l.place = q.at(5).toString();
        l.snapshot = q.at(6).toDouble();
        l.counted = q.at(7).toDouble();
        l.wasCounted = q.at(8).toInt() != 0;
        l.extra = q.at(9).toInt() != 0;
        l.price = q.at(10).toDouble();
        if (posted) {
            l.movement = Money::round4(q.at(12).toDouble());
            l.moved = l.movement != 0;
        } else {
            // A counted line: the rows up to its position (0: counted at the
            // snapshot, as lines counted before positions were kept); an
            // uncounted one: every row so far.
            const qlonglong pos = l.wasCounted ? std::max(q.at(11).toLongLong(), h.mark) : std::numeric_limits<qlonglong>::max();
            const auto mv = moved.constFind(l.articleId);
            if (mv != moved.constEnd()) {
                double before = 0, after = 0;
                for (const auto& [id, qty] : *mv) {
                    if (id <= pos) {
                        before += qty;
                        l.moved = true;
                    } else {
                        after += qty;
                        l.movedLater = true;
                    }
                }
                l.movement = Money::round4(before);
                l.later = Money::round4(after);
            }
        }
        l.expected = Money::round4(l.snapshot + l.movement);
        if (l.wasCounted) l.difference = Money::round4(l.counted - l.expected);
        else if (zero) l.difference = Money::round4(-l.expected);
        l.amount = Money::round4(l.difference * l.price);
        d.expected += l.expected;
        ++d.allLines;
        if (l.wasCounted) {
            d.counted += l.counted;
            ++d.countedLines;
        } else {
            ++d.uncountedLines;
        }
        if (l.moved || l.movedLater) ++d.movedLines;
        if (l.difference != 0) {
            ++d.differentLines;
            ++(l.difference < 0 ? d.shortLines : d.overLines);
            d.difference += l.difference;
            d.amount += l.amount;
            (l.difference < 0 ? d.shortAmount : d.overAmount) += l.amount;
        }
        if (options.onlyDifferences && l.difference == 0) return;
        d.lines.push_back(std::move(l));
    });
    d.expected = Money::round4(d.expected);
    d.counted = Money::round4(d.counted);
    d.difference = Money::round4(d.difference);
    d.amount = Money::round4(d.amount);
    d.shortAmount = Money::round4(d.shortAmount);
    d.overAmount = Money::round4(d.overAmount);
    return d;
}

} // namespace

QString statusCounting() { return QStringLiteral("盘点中"); }
QString statusPosted() { return QStringLiteral("已过账"); }
QString statusVoid() { return QStringLiteral("已作废"); }

// ---- Starting ---------------------------------------------------------------

Outcome start(TfrmDM& dm, const StartOptions& o) {
    Db& db = dm.db();
    const Session& s = session();
    if (empty(o.storageId)) return refused(u("盘点仓库 不能为空！请选择 盘点仓库！"));
    const QString storageName = storageNameOf(db, o.storageId);
    if (storageName.isEmpty()) return refused(u("盘点仓库 不能为空！请选择 盘点仓库！"));
    if (!s.UserStorageNames.isEmpty() && !s.UserStorageNames.contains(storageName, Qt::CaseInsensitive))
        return refused(u("没有仓库 %1 的权限，不能盘点！").arg(storageName));
    if (empty(o.handler)) return refused(u("经办人 不能为空！请选择 经办人！"));
    if (empty(o.approver)) return refused(u("审批人 不能为空！请选择 审批人！"));
    if (o.handler.trimmed().size() > PersonWidth) return refused(u("经办人 不能超过 %1 个字！").arg(PersonWidth));
    if (o.approver.trimmed().size() > PersonWidth) return refused(u("审批人 不能超过 %1 个字！").arg(PersonWidth));
    if (o.remark.size() > RemarkWidth) return refused(u("备注 不能超过 %1 个字！").arg(RemarkWidth));
    const QString date = empty(o.date) ? s.LoginDate : o.date.trimmed();

    // Of two stocktakes started at once, the second to draw a number finds
    // it taken (a unique index) and starts again with the next.
    return WriteRetry::run(db, [&] {
        Outcome out;
        Transaction tx(db);
        out.number = unusedNumber(dm, QStringLiteral("UPD"));
        const qlonglong mark = db.scalar(QStringLiteral("SELECT coalesce(max(ID), 0) FROM UWList")).toLongLong();
        db.exec(QStringLiteral("INSERT INTO UPD(theNum, myDate, theDate, theUser, theBGPro, thePZPro, Remark, SID, SName, AType, PName, "
                               "theZero, theBlind, theStatus, theMark, theZeroUn, theBS, theBY, thePostDate) "
                               "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, '', '', '')"),
                {out.number, date, s.LoginDate, s.UserName, o.handler.trimmed(), o.approver.trimmed(), o.remark,
                 o.storageId.toLongLong(), storageName, o.type.trimmed(), o.place.trimmed(), o.includeZero ? 1 : 0,
                 o.blind ? 1 : 0, statusCounting(), mark});
        // The snapshot: one statement over the storage's stock rows.
        QString sql = QStringLiteral("INSERT INTO UPD_Bill(theNum, AID, theExpect, theCount, theCounted, theExtra, thePrice) "
                                     "SELECT ?, w.AID, w.WCount, 0, 0, 0, 0 FROM UWare w JOIN UArticle a ON a.ID = w.AID "
                                     "WHERE w.SID = ?");
        QVariantList params = {out.number, o.storageId.toLongLong()};
        if (!empty(o.type)) {
            sql += QStringLiteral(" AND a.AType = ?");
            params << o.type.trimmed();
        }
        if (!empty(o.place)) {
            sql += QStringLiteral(" AND a.PName = ?");
            params << o.place.trimmed();
        }
        if (!o.includeZero) sql += QStringLiteral(" AND w.WCount <> 0");
        db.exec(sql, params);
        out.lines = db.changes();
        // No article may be in two open counts of the storage at once; the
        // message names the first such article by code, on every engine.
        QSqlQuery overlap = db.query(dialectOf(db).firstRow(QStringLiteral("SELECT h.theNum, a.theNum, a.AName FROM UPD h "
                                                    "JOIN UPD_Bill o ON o.theNum = h.theNum "
                                                    "JOIN UPD_Bill b ON b.theNum = ? AND b.AID = o.AID "
                                                    "LEFT JOIN UArticle a ON a.ID = o.AID "
                                                    "WHERE h.SID = ? AND h.theStatus = ? AND h.theNum <> ? ORDER BY h.theNum, a.theNum, o.AID")),
                                     {out.number, o.storageId.toLongLong(), statusCounting(), out.number});
        if (overlap.next())
            return refused(u("物品 %1 %2 正在盘点单 %3 中盘点，请先过账或作废该盘点单！")
                               .arg(overlap.value(1).toString(), overlap.value(2).toString(), overlap.value(0).toString()));
        overlap.finish();
        tx.commit();
        out.ok = true;
        out.message = u("库存盘点单 %1 已开始，共 %2 种物品！").arg(out.number).arg(out.lines);
        return out;
    });
}

Header header(Db& db, const QString& number) {
    Header h;
    QSqlQuery q = db.query(dialectOf(db).firstRow(QStringLiteral("SELECT theNum, myDate, theUser, theBGPro, thePZPro, Remark, SID, SName, AType, PName, "
                                          "theZero, theBlind, theZeroUn, theStatus, theMark, theBS, theBY, thePostDate "
                                          "FROM UPD WHERE theNum = ? ORDER BY ID")),
                           {number.trimmed()});
    if (!q.next()) return h;
    h.found = true;
    h.number = q.value(0).toString();
    h.date = q.value(1).toString();
    h.user = q.value(2).toString();
    h.handler = q.value(3).toString();
    h.approver = q.value(4).toString();
    h.remark = q.value(5).toString();
    h.storageId = q.value(6).toString();
    h.storageName = q.value(7).toString();
    h.type = q.value(8).toString();
    h.place = q.value(9).toString();
    h.includeZero = q.value(10).toInt() != 0;
    h.blind = q.value(11).toInt() != 0;
    h.zeroUncounted = q.value(12).toInt() != 0;
    h.status = q.value(13).toString();
    h.mark = q.value(14).toLongLong();
    h.writeOff = q.value(15).toString();
    h.surplus = q.value(16).toString();
    h.postDate = q.value(17).toString();
    return h;
}

// ---- Counting ---------------------------------------------------------------

CountOutcome count(TfrmDM& dm, const QString& number, const QString& code, const QString& quantity, Mode mode,
                   bool allowOutside) {
    Db& db = dm.db();
    CountOutcome out;
    if (empty(code)) {
        out.message = u("物品编码 不能为空！");
        return out;
    }
    double qty = 1;
    if (mode == Mode::Set || !empty(quantity)) {
        if (empty(quantity)) {
            out.message = u("实盘数量 不能为空！");
            return out;
        }
        if (!parseQuantity(quantity, &qty, &out.message)) return out;
    }
    const Header h = header(db, number);
    const QString closed = closedText(h);
    if (!closed.isEmpty()) {
        out.message = closed;
        return out;
    }
    const Article a = articleByCode(db, code);
    if (!a.id) {
        out.result = CountResult::UnknownCode;
        out.message = u("物品编码 %1 不存在！").arg(code.trimmed());
        return out;
    }
    out.articleId = a.id;
    out.code = a.code;
    out.name = a.name;
    out.standard = a.standard;
    out.unit = a.unit;
    out.place = a.place;

    return WriteRetry::run(db, [&]() -> CountOutcome {
        Transaction tx(db);
        if (!holdOpen(db, h.number)) {
            out.message = closedText(header(db, h.number));
            return out;
        }
        const qlonglong pos = ledgerPosition(db);
        if (!writeCount(db, h.number, a.id, qty, mode, pos)) {
            if (!allowOutside) {
                out.result = CountResult::Outside;
                out.message = u("物品 %1 %2 不在本盘点单的范围内！").arg(a.code, a.name);
                return out;
            }
            const QString other = otherOpen(db, h.number, h.storageId, a.id);
            if (!other.isEmpty()) {
                out.message = u("物品 %1 %2 正在盘点单 %3 中盘点！").arg(a.code, a.name, other);
                return out;
            }
            out.added = addLine(db, h, a.id);
            writeCount(db, h.number, a.id, qty, mode, pos);
        }
        qlonglong linePos = 0;
        QSqlQuery q = db.query(QStringLiteral("SELECT theCount, theExpect, thePos FROM UPD_Bill WHERE theNum = ? AND AID = ?"),
                               {h.number, a.id});
        if (q.next()) {
            out.counted = q.value(0).toDouble();
            out.expected = q.value(1).toDouble();
            linePos = q.value(2).toLongLong();
        }
        q.finish();
        // The book stock the count is compared with: the snapshot plus what
        // moved before the line was counted (the ledger's rows of the
        // article in the storage between the two positions).
        if (linePos > h.mark)
            out.expected = Money::round4(out.expected + db.scalar(QStringLiteral(
                "SELECT coalesce(sum(theIn - theOut), 0) FROM UWList WHERE AID = ? AND SID = ? AND ID > ? AND ID <= ?"),
                {a.id, h.storageId.toLongLong(), h.mark, linePos}).toDouble());
        tx.commit();
        out.result = CountResult::Counted;
        return out;
    });
}

std::vector<Candidate> find(Db& db, const QString& number, const QString& text, int limit) {
    std::vector<Candidate> out;
    const QString t = text.trimmed();
    if (t.isEmpty()) return out;
    const QString like = StocktakeSql::prefixValue(t);
    QSqlQuery q = db.query(
        dialectOf(db).limited(
            QStringLiteral("SELECT a.ID, a.theNum, a.AName, a.AStandard, a.AUnit, "
                           "CASE WHEN EXISTS (SELECT 1 FROM UPD_Bill b WHERE b.theNum = ? AND b.AID = a.ID) THEN 1 ELSE 0 END AS inside "
                           "FROM UArticle a WHERE %1 OR %2 ORDER BY inside DESC, a.theNum")
                .arg(StocktakeSql::prefixMatch(QStringLiteral("a.theNum")), StocktakeSql::prefixMatch(QStringLiteral("a.thePY"))),
            std::max(limit, 0)),
        {number, like, like});
    while (q.next()) {
        Candidate c;
        c.articleId = q.value(0).toLongLong();
        c.code = q.value(1).toString();
        c.name = q.value(2).toString();
        c.standard = q.value(3).toString();
        c.unit = q.value(4).toString();
        c.inStocktake = q.value(5).toInt() != 0;
        out.push_back(c);
    }
    return out;
}

const QStringList& importHeaders() {
    static const QStringList h = {QStringLiteral("物品编码"), QStringLiteral("实盘数量")};
    return h;
}

int importCounts(TfrmDM& dm, const QString& number, const SheetTable& table) {
    Db& db = dm.db();
    const Header h = header(db, number);
    const QString closed = closedText(h);
    if (!closed.isEmpty()) throw SheetError(closed);
    QStringList missing;
    for (const QString& name : importHeaders())
        if (table.column(name) < 0) missing << name;
    if (!missing.isEmpty()) throw SheetError(u("Excel 文件缺少列：%1！").arg(missing.join(QStringLiteral("、"))));
    const int codeCol = table.column(importHeaders().at(0));
    const int qtyCol = table.column(importHeaders().at(1));

    // Every row is checked before anything is written, and every bad row is
    // named at once; rows of one code add up.
    QHash<QString, qlonglong> ids;   // code (ASCII case folded, as the column compares) -> article
    std::map<qlonglong, double> counts;
    std::vector<qlonglong> order;
    QStringList bad;
    int badRows = 0;
    auto refuse = [&](const QString& text) {
        if (++badRows <= MaxNamedRows) bad << text;
    };
    for (int r = 0; r < table.rows.size(); ++r) {
        const int sheetRow = table.rowNumbers.value(r, r + 2);
        const QString code = table.rows.cell(r, codeCol).trimmed();
        const QString qtyText = table.rows.cell(r, qtyCol).trimmed();
        if (code.isEmpty()) {
            refuse(u("第 %1 行：物品编码 不能为空！").arg(sheetRow));
            continue;
        }
        if (qtyText.isEmpty()) {
            refuse(u("第 %1 行：物品 %2 的实盘数量 不能为空！").arg(sheetRow).arg(code));
            continue;
        }
        double qty = 0;
        QString why;
        if (!parseQuantity(qtyText, &qty, &why)) {
            refuse(u("第 %1 行：物品 %2 的%3").arg(sheetRow).arg(code, why));
            continue;
        }
        const QString key = code.toLower();
        qlonglong id = ids.value(key, 0);
        if (!id) {
            id = articleByCode(db, code).id;
            if (!id) {
                refuse(u("第 %1 行：物品编码 %2 不存在！").arg(sheetRow).arg(code));
                continue;
            }
            const QString other = otherOpen(db, h.number, h.storageId, id);
            if (!other.isEmpty()) {
                refuse(u("第 %1 行：物品 %2 正在盘点单 %3 中盘点！").arg(sheetRow).arg(code, other));
                continue;
            }
            ids.insert(key, id);
        }
        auto it = counts.find(id);
        if (it == counts.end()) {
            counts.emplace(id, qty);
            order.push_back(id);
        } else {
            it->second = Money::round4(it->second + qty);
        }
    }
    if (badRows > 0) {
        if (badRows > MaxNamedRows) bad << u("……另有 %1 行有误").arg(badRows - MaxNamedRows);
        throw SheetError(bad.join(QLatin1Char('\n')) + (badRows > 1 ? QStringLiteral("\n") : QString()) + u("没有导入任何数据。"));
    }
    if (order.empty()) throw SheetError(u("Excel 文件中没有实盘数据！"));
    return WriteRetry::run(db, [&]() -> int {
        Transaction tx(db);
        if (!holdOpen(db, h.number)) throw SheetError(closedText(header(db, h.number)));
        const qlonglong pos = ledgerPosition(db);
        for (qlonglong id : order) {
            if (!writeCount(db, h.number, id, counts[id], Mode::Set, pos)) {
                addLine(db, h, id);
                writeCount(db, h.number, id, counts[id], Mode::Set, pos);
            }
        }
        tx.commit();
        return static_cast<int>(order.size());
    });
}

SheetTable readCounts(const QString& file) {
    // The code column holds 16 characters; a quantity is read from at most 40.
    static const SheetColumns use = {{importHeaders().at(0), 16}, {importHeaders().at(1), 40}};
    return SheetReader::readTable(file, QStringLiteral("Sheet1"), use);
}

// ---- Differences -------------------------------------------------------------

Differences differences(Db& db, const QString& number, const DiffOptions& options) {
    const Header h = header(db, number);
    if (!h.found) return {};
    return readDifferences(db, h, options, true);
}

// ---- Posting -------------------------------------------------------------------

namespace {

struct PostRefused {
    QString message;
};

QString book(TfrmDM& dm, const Header& h, DocKind kind, const std::vector<const Line*>& lines) {
    if (lines.empty()) return QString();
    DocumentDraft d;
    d.kind = kind;
    d.date = session().LoginDate;
    d.approver = h.approver;
    d.handler = h.handler;
    d.storageId = h.storageId;
    d.remark = u("盘点单 %1").arg(h.number);
    int row = 0;
    for (const Line* l : lines) {
        DraftLine dl;
        dl.row = ++row;
        dl.code = l->code;
        dl.name = l->name;
        dl.model = l->standard;
        dl.unit = l->unit;
        dl.price = Money::text(l->price);
        dl.quantity = Money::text(std::abs(l->difference));
        dl.articleId = QString::number(l->articleId);
        d.lines.push_back(std::move(dl));
    }
    const SaveOutcome o = saveDocument(dm, d);
    if (!o.saved) throw PostRefused{o.message};
    return o.number;
}

} // namespace

PostOutcome post(TfrmDM& dm, const QString& number, bool zeroUncounted) {
    Db& db = dm.db();
    PostOutcome out;
    const Header h = header(db, number);
    const QString closed = closedText(h);
    if (!closed.isEmpty()) {
        out.message = closed;
        return out;
    }
    try {
        // A posting that meets another write runs again, whole.
        WriteRetry::run(db, [&] {
            out = PostOutcome{};
            Transaction tx(db);
            // The status is taken inside the transaction: of two users posting
            // one stocktake at once, the second finds it posted and books nothing.
            db.exec(QStringLiteral("UPDATE UPD SET theStatus = ?, theZeroUn = ?, thePostDate = ? WHERE theNum = ? AND theStatus = ?"),
                    {statusPosted(), zeroUncounted ? 1 : 0, session().LoginDate, h.number, statusCounting()});
            if (db.changes() == 0) throw PostRefused{u("盘点单 %1 已不在盘点中，不能过账！").arg(h.number)};
            // Each line keeps the movement it is compared with: up to its
            // count, or (not counted) up to now.
            DiffOptions counting;
            counting.zeroUncounted = zeroUncounted;
            for (const Line& l : readDifferences(db, h, counting, false).lines)
                if (l.movement != 0)
                    db.exec(QStringLiteral("UPDATE UPD_Bill SET theMove = ? WHERE theNum = ? AND AID = ?"),
                            {l.movement, h.number, l.articleId});
            // The prices are fixed at posting, and the differences are read with them.
            db.exec(QStringLiteral("UPDATE UPD_Bill SET thePrice = coalesce((SELECT a.APrice FROM UArticle a WHERE a.ID = UPD_Bill.AID), 0) "
                                   "WHERE theNum = ?"),
                    {h.number});
            Header posted = h;
            posted.status = statusPosted();
            posted.zeroUncounted = zeroUncounted;
            const Differences d = readDifferences(db, posted, {}, true);
            std::vector<const Line*> shortages, overs;
            for (const Line& l : d.lines) {
                if (l.difference < 0) shortages.push_back(&l);
                else if (l.difference > 0) overs.push_back(&l);
            }
            out.writeOff = book(dm, h, DocKind::BS, shortages);
            out.surplus = book(dm, h, DocKind::BY, overs);
            db.exec(QStringLiteral("UPDATE UPD SET theBS = ?, theBY = ? WHERE theNum = ?"), {out.writeOff, out.surplus, h.number});
            tx.commit();
        });
    } catch (const PostRefused& r) {
        out.writeOff.clear();
        out.surplus.clear();
        out.message = r.message;
        return out;
    }
    out.posted = true;
    const QString none = u("无");
    out.message = u("盘点单 %1 过账成功！报损单：%2，报溢单：%3")
                      .arg(h.number, out.writeOff.isEmpty() ? none : out.writeOff, out.surplus.isEmpty() ? none : out.surplus);
    return out;
}

namespace {
// A posted count's write-off or surplus as the check compares it: whether
// the document is there (or a clearing took it), and per article its lines'
// quantities in the count's storage, signed as differences (shortages
// negative). liveOnly: only lines not cancelled, of a document not cancelled;
// otherwise every line, as the posting booked it.
struct Booked {
    bool present = false;
    bool cleared = false;
    std::map<qlonglong, double> lines;
};
Booked booked(Db& db, const Header& h, DocKind kind, const QString& docNum, bool liveOnly) {
    Booked b;
    const DocKindInfo& k = docKind(kind);
    b.present = db.count(QStringLiteral("SELECT 1 FROM %1 WHERE theNum = ?").arg(k.headerTable), {docNum}) > 0;
    if (!b.present) {
        // A document a clearing took ("数据清空") is history, not damage.
        b.cleared = db.hasTable(QStringLiteral("UClean"))
                    && db.count(QStringLiteral("SELECT 1 FROM UClean WHERE theTable = ? AND theNum = ?"), {k.headerTable, docNum}) > 0;
        return b;
    }
    const double sign = kind == DocKind::BS ? -1 : 1;
    const QString live = liveOnly ? QStringLiteral(" AND l.theDel = 0 AND d.theDel = 0") : QString();
    QSqlQuery q = db.query(QStringLiteral("SELECT l.AID, sum(l.theCount) FROM %1 l JOIN %2 d ON d.theNum = l.theNum "
                                          "WHERE l.theNum = ? AND l.SID = ?%3 GROUP BY l.AID")
                               .arg(k.linesTable, k.headerTable, live),
                           {docNum, h.storageId.toLongLong()});
    while (q.next()) b.lines[q.value(0).toLongLong()] = sign * q.value(1).toDouble();
    return b;
}
} // namespace

QString postQuestion(const QString& number, const Differences& d, bool zeroUncounted) {
    const auto amount = [](double v) { return Reports::amountText(std::abs(v)); };
    QString t = u("确认要过账盘点单 %1 吗？\n\n").arg(number);
    t += u("共 %1 种物品，已盘 %2 种，未盘 %3 种（%4）。\n")
             .arg(d.allLines)
             .arg(d.countedLines)
             .arg(d.uncountedLines)
             .arg(zeroUncounted ? u("按零处理，记入报损") : u("不作调整"));
    t += u("盘亏 %1 种，报损金额 %2；盘盈 %3 种，报溢金额 %4。\n")
             .arg(d.shortLines)
             .arg(amount(d.shortAmount))
             .arg(d.overLines)
             .arg(amount(d.overAmount));
    if (d.movedLines > 0)
        t += u("盘点期间有出入库的物品 %1 种：差异按各物品盘点时的账面数量计算，盘点后的出入库照常保留。\n").arg(d.movedLines);
    t += u("\n过账后不能再修改！");
    return t;
}

QStringList postedMismatch(Db& db, const QString& number) {
    QStringList out;
    const Header h = header(db, number);
    if (h.status != statusPosted()) return out;
    std::map<qlonglong, double> want;   // article -> signed difference
    for (const Line& l : readDifferences(db, h, {}, false).lines)
        if (l.difference != 0) want[l.articleId] = l.difference;
    const struct {
        DocKind kind;
        QString docNum;
        QString what;
    } docs[] = {{DocKind::BS, h.writeOff, u("报损单")}, {DocKind::BY, h.surplus, u("报溢单")}};
    for (const auto& doc : docs) {
        if (doc.docNum.isEmpty()) continue;
        const Booked b = booked(db, h, doc.kind, doc.docNum, true);
        if (!b.present) {
            if (!b.cleared) out << u("%1 %2 已不存在").arg(doc.what, doc.docNum);
            continue;
        }
        // The live lines of the document, against the differences of its sign.
        const bool shortages = doc.kind == DocKind::BS;
        bool same = true;
        for (const auto& [aid, diff] : want) {
            const auto got = b.lines.find(aid);
            if ((diff < 0) == shortages && !Money::equal(Money::round4(got == b.lines.end() ? 0 : got->second), diff)) same = false;
        }
        for (const auto& [aid, got] : b.lines)
            if (!want.count(aid) && !Money::equal(got, 0)) same = false;
        if (!same) out << u("%1 %2 的明细已被删除或改动，与盘点差异不符").arg(doc.what, doc.docNum);
    }
    return out;
}

Outcome voidStocktake(TfrmDM& dm, const QString& number) {
    Db& db = dm.db();
    const Header h = header(db, number);
    const QString closed = closedText(h);
    if (!closed.isEmpty()) return refused(closed);
    return WriteRetry::run(db, [&]() -> Outcome {
        Transaction tx(db);
        db.exec(QStringLiteral("UPDATE UPD SET theStatus = ? WHERE theNum = ? AND theStatus = ?"), {statusVoid(), h.number, statusCounting()});
        if (db.changes() == 0) return refused(u("盘点单 %1 已不在盘点中，不能作废！").arg(h.number));
        tx.commit();
        Outcome o;
        o.ok = true;
        o.number = h.number;
        o.message = u("盘点单 %1 已作废！").arg(h.number);
        return o;
    });
}

// ---- Lists and checks ------------------------------------------------------------

QString listSql(const ListFilter& f, QVariantList& params) {
    QString sql = QStringLiteral(
        "SELECT h.theNum AS 编号, h.myDate AS 盘点日期, h.SName AS 盘点仓库, h.theStatus AS 状态, "
        "(SELECT count(*) FROM UPD_Bill b WHERE b.theNum = h.theNum) AS 物品数, "
        "(SELECT count(*) FROM UPD_Bill b WHERE b.theNum = h.theNum AND b.theCounted = 1) AS 已盘数, "
        "h.theBGPro AS 经办人, h.thePZPro AS 审批人, h.theBS AS 报损单号, h.theBY AS 报溢单号, h.theUser AS 制单人, "
        "h.Remark AS 备注 FROM UPD h WHERE 1 = 1");
    if (!f.from.isEmpty()) {
        sql += QStringLiteral(" AND h.myDate >= ?");
        params << f.from;
    }
    if (!f.to.isEmpty()) {
        sql += QStringLiteral(" AND h.myDate <= ?");
        params << f.to;
    }
    if (!f.storageName.isEmpty()) {
        sql += QStringLiteral(" AND h.SName = ?");
        params << f.storageName;
    }
    if (!f.status.isEmpty()) {
        sql += QStringLiteral(" AND h.theStatus = ?");
        params << f.status;
    }
    sql += TfrmDM::storageClause(QStringLiteral("h.SName"), params);
    sql += QStringLiteral(" ORDER BY h.myDate DESC, h.theNum DESC");
    return sql;
}

QStringList check(Db& db) {
    QStringList problems;
    if (!db.hasTable(QStringLiteral("UPD"))) return problems;   // a file from before stocktakes
    const bool positions = Schema::version(db) >= PositionsVersion;
    QStringList numbers;
    {
        QSqlQuery q = db.query(QStringLiteral("SELECT theNum FROM UPD WHERE theStatus = ? ORDER BY theNum"), {statusPosted()});
        while (q.next()) numbers << q.value(0).toString();
    }
    for (const QString& n : numbers) {
        const Header h = header(db, n);
        const Differences d = readDifferences(db, h, {}, false, positions);
        std::map<qlonglong, double> want;  // article -> signed difference
        for (const Line& l : d.lines)
            if (l.difference != 0) want[l.articleId] = l.difference;
        // A document cancelled afterwards (whole or by line) keeps its lines'
        // quantities, so the lines are compared whatever their theDel: they
        // show what the posting booked.
        std::map<qlonglong, double> have;
        bool cleared = false;
        auto read = [&](DocKind kind, const QString& docNum, const QString& what) {
            if (docNum.isEmpty()) return;
            const Booked b = booked(db, h, kind, docNum, false);
            if (b.cleared) {
                cleared = true;
                return;
            }
            if (!b.present) {
                problems << u("盘点单 %1：%2 %3 不存在").arg(n, what, docNum);
                return;
            }
            if (db.count(QStringLiteral("SELECT 1 FROM %1 WHERE theNum = ? AND Remark = ?").arg(docKind(kind).headerTable),
                         {docNum, u("盘点单 %1").arg(n)}) == 0)
                problems << u("盘点单 %1：%2 %3 的备注不是“盘点单 %1”").arg(n, what, docNum);
            for (const auto& [aid, qty] : b.lines) have[aid] += qty;
        };
        read(DocKind::BS, h.writeOff, u("报损单"));
        read(DocKind::BY, h.surplus, u("报溢单"));
        if (cleared) continue;  // its postings are no longer there to compare
        bool shortages = false, overs = false;
        for (const auto& [aid, diff] : want) (diff < 0 ? shortages : overs) = true;
        if (shortages && h.writeOff.isEmpty()) problems << u("盘点单 %1：有盘亏物品，却没有报损单").arg(n);
        if (overs && h.surplus.isEmpty()) problems << u("盘点单 %1：有盘盈物品，却没有报溢单").arg(n);
        // The documents' lines equal the differences, article by article.
        for (const auto& [aid, diff] : want) {
            const double got = Money::round4(have.count(aid) ? have[aid] : 0);
            if (!Money::equal(got, diff))
                problems << u("盘点单 %1 物品ID=%2：差异 %3，报损报溢明细合计 %4").arg(n).arg(aid).arg(Money::text(diff), Money::text(got));
        }
        for (const auto& [aid, got] : have)
            if (!want.count(aid) && !Money::equal(got, 0))
                problems << u("盘点单 %1 物品ID=%2：差异 0，报损报溢明细合计 %3").arg(n).arg(aid).arg(Money::text(Money::round4(got)));
    }
    return problems;
}

} // namespace Stocktake
