// The stock list's statements on the views core alone (no window library is
// linked): the state options pick their rows and the totals add them up.

#include "AppFixture.h"

#include "views/StockList.h"

#include <QSqlQuery>

namespace {

// The fixture logs in as administrator and adds three articles in storage 1 with counts 10, 0 and
// -2. Each row then falls into exactly one of the Positive, Zero and Negative states.
class StockListCore : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        loginAsAdmin();
        const qlonglong pen = addArticle(QStringLiteral("A001"), QStringLiteral("签字笔"));
        const qlonglong book = addArticle(QStringLiteral("A002"), QStringLiteral("笔记本"));
        const qlonglong glue = addArticle(QStringLiteral("A003"), QStringLiteral("胶水"));
        exec(QStringLiteral("update UArticle set APrice = 2.5 where ID = ?"), {pen});
        exec(QStringLiteral("update UArticle set APrice = 4 where ID = ?"), {book});
        exec(QStringLiteral("insert into UWare(AID, SID, WCount) values(?, 1, 10)"), {pen});
        exec(QStringLiteral("insert into UWare(AID, SID, WCount) values(?, 1, 0)"), {book});
        exec(QStringLiteral("insert into UWare(AID, SID, WCount) values(?, 1, -2)"), {glue});
    }
    // Builds the condition from the filters and the state, runs the list statement with the
    // condition's text and parameters, and returns the 物品编码 column in the order the rows come
    // back.
    QStringList codes(StockList::State s, const StockList::Filters& f = {}) {
        const StockList::Condition c = StockList::condition(f, s);
        QSqlQuery q = dm->db().query(StockList::listStatement(c.text), c.params);
        QStringList out;
        while (q.next()) out << q.value(QStringLiteral("物品编码")).toString();
        return out;
    }
};

TEST_F(StockListCore, StatesPickTheirRows) {
    EXPECT_EQ(codes(StockList::State::Positive), QStringList{QStringLiteral("A001")});
    EXPECT_EQ(codes(StockList::State::Zero), QStringList{QStringLiteral("A002")});
    EXPECT_EQ(codes(StockList::State::Negative), QStringList{QStringLiteral("A003")});
    EXPECT_EQ(codes(StockList::State::All),
              (QStringList{QStringLiteral("A001"), QStringLiteral("A002"), QStringLiteral("A003")}));
}

TEST_F(StockListCore, TotalsOfTheListedRows) {
    StockList::Filters f;
    // The name filter "笔" leaves out 胶水. The pen's 10 at 2.5 gives count 10 and amount 25; the
    // notebook, at count 0, adds nothing to either.
    f.name = QStringLiteral("笔");
    const StockList::Totals t = StockList::totals(dm->db(), StockList::condition(f, StockList::State::All));
    EXPECT_DOUBLE_EQ(t.count, 10);
    EXPECT_DOUBLE_EQ(t.amount, 25);
    // 12.5 is shown as "12.5", with no fixed number of decimals.
    EXPECT_EQ(StockList::countText(12.5), QStringLiteral("库存数量：12.5"));
}

} // namespace
