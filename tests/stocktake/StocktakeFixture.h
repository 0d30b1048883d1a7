/*
 * Builds a fixed storage for stocktake tests by saving real purchase documents, so stock, ledger
 * and invariants come from the same save path the application uses. SetUp fills ids with each
 * article's ID, and the helpers line(), purchase(), issue() and stock() look articles up there, so
 * they are usable only after SetUp has run. start() opens a count and returns its number, which
 * linesText() and documentText() then turn into compact strings for comparison. expectConsistent()
 * runs the document and stocktake checks over the whole database.
 */
#pragma once
// A storage of four articles for the stocktake tests: A001 签字笔 (10 at 2,
// place A-01), A002 笔记本 (5 at 5, A-02), A003 复印纸 (3 at 25, A-03) in
// 物品仓库, booked through a real purchase, A004 订书机 (B-01) without stock
// there, and 7 of A001 in 备件仓库.

#include "AppFixture.h"
#include "TableDump.h"

#include "app/StockLedgerCheck.h"
#include "app/Session.h"
#include "documents/DocumentSave.h"
#include "documents/DocumentInvariants.h"
#include "platform/Money.h"
#include "stocktake/Stocktake.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Converts a UTF-8 literal, needed because most literals here hold Chinese text.
QString s(const char* t) { return QString::fromUtf8(t); }

using Stocktake::CountResult;
using Stocktake::Mode;

class StocktakeTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        loginAsAdmin();
        // Set before any document is saved, so every purchase and issue in these tests runs with
        // negative stock disallowed.
        session().AllowNegativeStock = false;
        // purchase() names this merchant as supplier 华兴商贸 with ID "1".
        exec(s("insert into UMerchant(MName, MPhone, MProson, MAddress, Remark, thePY) values('华兴商贸', '', '', '', '', 'HXSM')"));
        // The second storage, which the second purchase in SetUp addresses as "2".
        exec(s("insert into SStorage(SName, Remark, thePY) values('备件仓库', '', 'BJCK')"));
        struct A { const char* code; const char* name; const char* py; const char* place; } arts[] = {
            {"A001", "签字笔", "QZB", "A-01"}, {"A002", "笔记本", "BJB", "A-02"}, {"A003", "复印纸", "FYZ", "A-03"},
            {"A004", "订书机", "DSJ", "B-01"}};
        for (const A& a : arts) {
            const qlonglong id = addArticle(s(a.code), s(a.name));
            // PName holds the storage place (A-01 and so on) named in the header comment.
            exec(s("update UArticle set thePY = ?, PName = ?, AType = '办公用品' where ID = ?"), {s(a.py), s(a.place), id});
            ids[s(a.code)] = id;
        }
        // Opening stock through a real purchase: A001 10 at 2, A002 5 at 5, A003 3 at 25; A004 none.
        purchase({{"A001", "10", "2"}, {"A002", "5", "5"}, {"A003", "3", "25"}});
        // Something in the other storage, which no count of 物品仓库 may touch.
        purchase({{"A001", "7", "2"}}, QStringLiteral("2"));
    }

    struct L { const char* code; const char* qty; const char* price; };
    // Row is left at 0 for the caller to set. An unknown code gives articleId "0", since
    // QHash::value returns 0 for a missing key, and an empty name.
    DraftLine line(const QString& code, const QString& qty, const QString& price = QStringLiteral("1")) {
        DraftLine l;
        l.row = 0;
        l.code = code;
        l.name = scalar(s("select AName from UArticle where theNum = ?"), {code}).toString();
        l.articleId = QString::number(ids.value(code));
        l.quantity = qty;
        l.price = price;
        return l;
    }
    // Lines are numbered from 1 in the order given. Storage defaults to "1". ASSERT_TRUE inside
    // this helper ends only the helper on a failed save, not the calling test.
    void purchase(std::initializer_list<L> lines, const QString& storage = QStringLiteral("1")) {
        DocumentDraft d;
        d.kind = DocKind::CG;
        d.date = session().LoginDate;
        d.person = s("张三");
        d.handler = s("王五");
        d.storageId = storage;
        d.supplierId = QStringLiteral("1");
        d.supplierName = s("华兴商贸");
        int row = 0;
        for (const L& l : lines) {
            DraftLine dl = line(s(l.code), s(l.qty), s(l.price));
            dl.row = ++row;
            d.lines.push_back(dl);
        }
        const SaveOutcome o = saveDocument(*dm, d);
        ASSERT_TRUE(o.saved) << o.message.toStdString();
    }
    // A requisition out of 物品仓库 (booked while a count runs).
    void issue(const QString& code, const QString& qty) {
        // A single-line requisition from storage "1" at price 2.
        DocumentDraft d;
        d.kind = DocKind::LY;
        d.date = session().LoginDate;
        d.person = s("张三");
        d.department = s("办公室");
        d.handler = s("王五");
        d.storageId = QStringLiteral("1");
        DraftLine l = line(code, qty, QStringLiteral("2"));
        l.row = 1;
        d.lines.push_back(l);
        const SaveOutcome o = saveDocument(*dm, d);
        ASSERT_TRUE(o.saved) << o.message.toStdString();
    }
    // A failed start records a test failure but still returns r.number, so callers go on with
    // whatever number came back.
    QString start(bool blind = false, const QString& storage = QStringLiteral("1")) {
        Stocktake::StartOptions o;
        o.storageId = storage;
        o.blind = blind;
        o.handler = s("王五");
        o.approver = s("李四");
        o.remark = s("月末盘点");
        const Stocktake::Outcome r = Stocktake::start(*dm, o);
        EXPECT_TRUE(r.ok) << r.message.toStdString();
        return r.number;
    }
    double stock(const QString& code, int sid = 1) {
        const QVariant v = scalar(s("select WCount from UWare where AID = ? and SID = ?"), {ids.value(code), sid});
        // -9999 marks a missing UWare row, so it cannot be mistaken for a stock of zero.
        return v.isValid() ? v.toDouble() : -9999;
    }
    // "code:expected:counted:difference" per line (counted "-" when not
    // counted), a moved line followed by "~movement".
    QString linesText(const QString& number, bool zero, bool only = false) {
        // zero maps to zeroUncounted and only to onlyDifferences. The lines are joined by single
        // spaces in the order differences() returns them.
        Stocktake::DiffOptions o;
        o.zeroUncounted = zero;
        o.onlyDifferences = only;
        QStringList out;
        for (const Stocktake::Line& l : Stocktake::differences(dm->db(), number, o).lines) {
            QString t = QStringLiteral("%1:%2:%3:%4").arg(l.code, Money::text(l.expected),
                                                          l.wasCounted ? Money::text(l.counted) : QStringLiteral("-"),
                                                          Money::text(l.difference));
            if (l.moved) t += QStringLiteral("~") + Money::text(l.movement);
            out << t;
        }
        return out.join(QLatin1Char(' '));
    }
    // "code qty@price, ..." of a write-off or surplus, "" when there is none.
    QString documentText(const QString& linesTable, const QString& number) {
        // An empty number gives "", so a count that booked no write-off or surplus compares
        // against an empty string.
        if (number.isEmpty()) return QString();
        QStringList out;
        // The table name is spliced in with arg() because a bound parameter cannot name a table.
        // Ordering by myID keeps the lines in entry order.
        QSqlQuery q = dm->db().query(QStringLiteral("select a.theNum, b.theCount, b.thePrice from %1 b join UArticle a on a.ID = b.AID "
                                                    "where b.theNum = ? order by b.myID").arg(linesTable),
                                     {number});
        while (q.next())
            out << QStringLiteral("%1 %2@%3").arg(q.value(0).toString(), Money::text(q.value(1).toDouble()),
                                                  Money::text(q.value(2).toDouble()));
        return out.join(QStringLiteral(", "));
    }
    // Every table, row by row.
    QString dump() { return dumpEveryTable(dm->db()); }
    // Each check returns a list of problem messages, and an empty list means none was found.
    void expectConsistent() {
        EXPECT_EQ(DocumentInvariants::all(dm->db()), QStringList());
        EXPECT_EQ(Stocktake::check(dm->db()), QStringList());
    }

    // Article code mapped to its UArticle ID, filled in SetUp.
    QHash<QString, qlonglong> ids;
};

} // namespace
