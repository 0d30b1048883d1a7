// The typed booking core: a batch of movements as stock rows and ledger rows,
// and a batch that fails at any statement taking nothing with it.

#include "AppFixture.h"
#include "app/Session.h"
#include "app/StockBooking.h"

#include <QSqlQuery>

namespace {

class Booking : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        loginAsAdmin();
        exec(QStringLiteral("insert into SStorage(SName) values('备件仓库')"));
        s2 = scalar(QStringLiteral("select ID from SStorage where SName='备件仓库'")).toLongLong();
        a1 = addArticle(QStringLiteral("A1"));
        a2 = addArticle(QStringLiteral("A2"));
    }
    // "AID/SID=WCount" of every stock row, in ID order.
    QStringList stock() {
        QStringList out;
        QSqlQuery q = dm->db().query(QStringLiteral("select AID, SID, WCount from UWare order by ID"));
        while (q.next()) out << QStringLiteral("%1/%2=%3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return out;
    }
    // "type num AID/SID in out KCCount date user" of every ledger row, in ID order.
    QStringList ledger() {
        QStringList out;
        QSqlQuery q = dm->db().query(
            QStringLiteral("select theType, theNum, AID, SID, theIn, theOut, KCCount, theDate, UName from UWList order by ID"));
        while (q.next())
            out << QStringLiteral("%1 %2 %3/%4 %5 %6 %7 %8 %9")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                            q.value(4).toString(), q.value(5).toString(), q.value(6).toString(), q.value(7).toString(),
                            q.value(8).toString());
        return out;
    }
    QString pair(qlonglong a, qlonglong s) { return QStringLiteral("%1/%2").arg(a).arg(s); }

    qlonglong s1 = 1, s2 = 0, a1 = 0, a2 = 0;
};

TEST_F(Booking, ABatchBooksEveryMovementInOrderWithTheStockAfterItsOwnChange) {
    const QString out = QStringLiteral("领用出库"), in = QStringLiteral("采购入库"), n = QStringLiteral("2403070001");
    // One pair goes below zero, which only negative stock allows.
    session().AllowNegativeStock = true;
    Transaction tx(dm->db());
    StockBooking::book(dm->db(), {StockMovement::into(in, n, a1, s1, 5), StockMovement::outOf(out, n, a1, s1, 2),
                                  StockMovement::into(in, n, a2, s1, 1.5), StockMovement::outOf(out, n, a1, s2, 0.5),
                                  StockMovement::into(in, n, a1, s1, 0.25)});
    tx.commit();
    const QString p11 = pair(a1, s1), p21 = pair(a2, s1), p12 = pair(a1, s2);
    EXPECT_EQ(stock(), (QStringList{p11 + "=3.25", p21 + "=1.5", p12 + "=-0.5"}));
    EXPECT_EQ(ledger(), (QStringList{"采购入库 2403070001 " + p11 + " 5 0 5 2024-03-07 系统管理员",
                                     "领用出库 2403070001 " + p11 + " 0 2 3 2024-03-07 系统管理员",
                                     "采购入库 2403070001 " + p21 + " 1.5 0 1.5 2024-03-07 系统管理员",
                                     "领用出库 2403070001 " + p12 + " 0 0.5 -0.5 2024-03-07 系统管理员",
                                     "采购入库 2403070001 " + p11 + " 0.25 0 3.25 2024-03-07 系统管理员"}));
}

TEST_F(Booking, ALargeBatchGoesOutInPiecesAndKeepsItsOrder) {
    // 75 articles: pieces of 64, 8 and 1 (three times); each ledger row shows its own article's stock.
    std::vector<StockMovement> batch;
    std::vector<qlonglong> ids;
    for (int i = 1; i <= 75; ++i) {
        ids.push_back(addArticle(QStringLiteral("B%1").arg(i)));
        batch.push_back(StockMovement::into(QStringLiteral("物品导入"), QString(), ids.back(), s2, i));
    }
    StockBooking::book(dm->db(), batch);
    QSqlQuery q = dm->db().query(QStringLiteral("select AID, theIn, KCCount from UWList order by ID"));
    int i = 0;
    while (q.next()) {
        ASSERT_LT(i, 75);
        EXPECT_EQ(q.value(0).toLongLong(), ids[i]);
        EXPECT_EQ(q.value(1).toDouble(), i + 1);
        EXPECT_EQ(q.value(2).toDouble(), i + 1);
        ++i;
    }
    EXPECT_EQ(i, 75);
    EXPECT_EQ(count(QStringLiteral("select * from UWare where SID=?"), {s2}), 75);
}

TEST_F(Booking, ABatchFailingAtAnyStatementLeavesStockAndLedgerAsTheyWere) {
    const QString n = QStringLiteral("2403070002");
    StockBooking::book(dm->db(), {StockMovement::into(QStringLiteral("采购入库"), n, a1, s1, 10)});
    const QStringList stockBefore = stock(), ledgerBefore = ledger();
    const std::vector<StockMovement> batch = {StockMovement::outOf(QStringLiteral("领用出库"), n, a1, s1, 3),
                                              StockMovement::into(QStringLiteral("采购入库"), n, a2, s2, 4),
                                              StockMovement::outOf(QStringLiteral("领用出库"), n, a1, s1, 1)};
    // The batch runs four statements (stock and ledger for a run of distinct
    // pairs, twice): a fault at each of them.
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        {
            Transaction tx(dm->db());
            dm->db().failAt(k);
            EXPECT_THROW(StockBooking::book(dm->db(), batch), DbError);
        }
        dm->db().failAt(0);
        EXPECT_EQ(stock(), stockBefore);
        EXPECT_EQ(ledger(), ledgerBefore);
    }
    // Unhindered, it books.
    {
        Transaction tx(dm->db());
        StockBooking::book(dm->db(), batch);
        tx.commit();
    }
    EXPECT_EQ(scalar(QStringLiteral("select WCount from UWare where AID=? and SID=?"), {a1, s1}).toDouble(), 6);
    EXPECT_EQ(count(QStringLiteral("select * from UWList")), 4);
}

// The stock is checked by the change itself: a batch that takes stock from a
// pair may not leave it below zero unless negative stock is allowed, what it
// does on the way (a quantity change takes the old quantity back first) and
// what it adds do not count.
TEST_F(Booking, ABatchThatTakesAPairBelowZeroIsRefusedUnlessNegativeStockIsAllowed) {
    const QString out = QStringLiteral("领用出库"), in = QStringLiteral("采购入库"), n = QStringLiteral("2403070003");
    struct Case {
        const char* what;
        double start;     // a1's stock in s1 before
        bool negative;    // negative stock allowed
        std::vector<std::pair<bool, double>> moves;  // (into, quantity) of a1 in s1
        bool refused;
        const char* after;  // a1's stock in s1 after
    };
    const Case cases[] = {
        {"takes all there is", 3, false, {{false, 3}}, false, "0"},
        {"takes more than there is", 3, false, {{false, 3.0001}}, true, "3"},
        {"two lines take more together", 3, false, {{false, 2}, {false, 2}}, true, "3"},
        {"old quantity back, new one out", 1, false, {{false, 4}, {true, 3}}, false, "0"},
        {"already below zero, the batch adds", -2, false, {{false, 1}, {true, 2}}, false, "-1"},
        {"negative stock allowed", 1, true, {{false, 2}}, false, "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("delete from UWare"));
        exec(QStringLiteral("delete from UWList"));
        exec(QStringLiteral("insert into UWare(AID, SID, WCount) values(?, ?, ?)"), {a1, s1, c.start});
        session().AllowNegativeStock = c.negative;
        std::vector<StockMovement> batch;
        for (const auto& m : c.moves)
            batch.push_back(m.first ? StockMovement::into(in, n, a1, s1, m.second) : StockMovement::outOf(out, n, a1, s1, m.second));
        bool refused = false;
        {
            Transaction tx(dm->db());
            try {
                StockBooking::book(dm->db(), batch);
                tx.commit();
            } catch (const StockShortage& e) {
                refused = true;
                EXPECT_EQ(e.text(), QStringLiteral("A1 签字笔 的库存不足！"));
                EXPECT_EQ(e.article, a1);
                EXPECT_EQ(e.storage, s1);
            }
        }
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(scalar(QStringLiteral("select WCount from UWare where AID=? and SID=?"), {a1, s1}).toString(), QString::fromUtf8(c.after));
        EXPECT_EQ(count(QStringLiteral("select * from UWList")), c.refused ? 0 : int(c.moves.size()));
    }
}

TEST_F(Booking, TheTextFormsCheckTheirArguments) {
    // SaveWare and mySaveUWList take text as the design's callers write it; a
    // quantity that is no number ("-" before a negative one) is refused.
    dm->SaveWare(QString::number(a1), QStringLiteral("4"), QStringLiteral("1"));
    dm->mySaveUWList(QStringLiteral("采购入库"), QStringLiteral("N"), QStringLiteral("1"), QString::number(a1), QStringLiteral("4"),
                     QStringLiteral("0"));
    EXPECT_THROW(dm->SaveWare(QString::number(a1), QStringLiteral("--2"), QStringLiteral("1")), DbError);
    EXPECT_THROW(dm->SaveWare(QString::number(a1), QStringLiteral("2"), QStringLiteral("x")), DbError);
    EXPECT_EQ(dm->myRetKCCount(QStringLiteral("1"), QString::number(a1)), QStringLiteral("4"));
    EXPECT_EQ(ledger(), QStringList{"采购入库 N " + pair(a1, s1) + " 4 0 4 2024-03-07 系统管理员"});
}

} // namespace
