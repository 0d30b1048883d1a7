// The data module's services and the schema's initial rows.
#include "AppFixture.h"

#include "app/MenuCatalogue.h"
#include "app/Session.h"
#include "app/StockLedgerCheck.h"
#include "platform/Clock.h"
#include "platform/Money.h"
#include "platform/PasswordHash.h"
#include "app/windows/LookupBoxes.h"

#include <QComboBox>
#include <QSqlQuery>

// Fixture for the data module's services: every test starts from the initial schema rows with the
// administrator logged in, and the helpers read stock and book movements through the same calls
// the application makes.
class Services : public AppFixture {
protected:
    // Logging in must follow the base setup, because the session it fills supplies the user name
    // written into ledger rows and the storage names the lookup lists filter by.
    void SetUp() override {
        AppFixture::SetUp();
        loginAsAdmin();
    }
    // Reads the stock held for one article in one storage; the tests compare it with the running
    // total they expect after each movement.
    double stock(qlonglong aid, int sid) {
        return scalar(QStringLiteral("select WCount from UWare where AID=? and SID=?"), {aid, sid}).toDouble();
    }
    // Books one movement the way every document line does.
    void book(const QString& type, qlonglong aid, int sid, const QString& qty, bool in) {
        // Stock is updated first and takes a signed quantity, so an outgoing movement passes "-"
        // plus the amount. The ledger line comes second with the amount in exactly one of its in
        // and out columns, so its KCCount records the stock after the change. Every booking uses
        // the same document number.
        dm->SaveWare(QString::number(aid), in ? qty : QStringLiteral("-") + qty, QString::number(sid));
        dm->mySaveUWList(type, QStringLiteral("2403070001"), QString::number(sid), QString::number(aid),
                         in ? qty : QStringLiteral("0"), in ? QStringLiteral("0") : qty);
    }
};

// Checks the fixed rows a new schema carries: settings, the nine document types, the
// administrator, one menu row per coded entry with a matching permission row, one storage and one
// unit.
TEST_F(Services, InitialRows) {
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SMRX where ID=1 and theCK=1 and theTX=1 and theGH=7 and theFKC=0")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SDJ")).toInt(), 9);
    EXPECT_EQ(scalar(QStringLiteral("select theName from SDJ where theT='UIn_CG'")).toString(), QStringLiteral("物品采购入库单"));
    EXPECT_EQ(scalar(QStringLiteral("select UName||'|'||thePY||'|'||theM||theD||theE from SUser")).toString(),
              QStringLiteral("系统管理员|XTGLY|是是是"));
    // The administrator's empty password, kept as its hash.
    const QString pass = scalar(QStringLiteral("select UPass from SUser")).toString();
    // The administrator's password is stored only as a hash. It matches the empty string and not a
    // single space, so a blank check cannot be passed by whitespace.
    EXPECT_TRUE(PasswordHash::isHash(pass));
    EXPECT_TRUE(PasswordHash::matches(QString(), pass));
    EXPECT_FALSE(PasswordHash::matches(QStringLiteral(" "), pass));
    const int menus = static_cast<int>(codedEntries().size());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SMenu")).toInt(), menus);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SLevel where UID=1")).toInt(), menus);
    EXPECT_EQ(scalar(QStringLiteral("select MName from SMenu where MNum='102'")).toString(), QStringLiteral("采购入库单"));
    EXPECT_EQ(scalar(QStringLiteral("select MName from SMenu where MNum='002'")).toString(), QStringLiteral("-"));
    EXPECT_EQ(scalar(QStringLiteral("select SName||thePY from SStorage")).toString(), QStringLiteral("物品仓库WPCK"));
    EXPECT_EQ(scalar(QStringLiteral("select SName from SLW where UID=1")).toString(), QStringLiteral("物品仓库"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SUnit")).toInt(), 1);
}

// With no stock row yet, an outgoing movement creates one holding the negative amount instead of
// being refused; myRetKCCount reports it as the text "-3".
TEST_F(Services, FirstMovementOutCreatesANegativeRow) {
    dm->SaveWare(QStringLiteral("12"), QStringLiteral("-3"), QStringLiteral("1"));
    EXPECT_EQ(stock(12, 1), -3);
    EXPECT_EQ(dm->myRetKCCount(QStringLiteral("1"), QStringLiteral("12")), QStringLiteral("-3"));
}

// If any of the three arguments is empty, the call returns without writing, so no stock row is
// created.
TEST_F(Services, EmptyArgumentChangesNothing) {
    dm->SaveWare(QString(), QStringLiteral("5"), QStringLiteral("1"));
    dm->SaveWare(QStringLiteral("1"), QString(), QStringLiteral("1"));
    dm->SaveWare(QStringLiteral("1"), QStringLiteral("5"), QString());
    EXPECT_EQ(count(QStringLiteral("select * from UWare")), 0);
}

TEST_F(Services, MalformedQuantityIsRefused) {
    // Quantities that are not plain numbers, including an overflowing exponent, raise DbError
    // before anything is written.
    EXPECT_THROW(dm->SaveWare(QStringLiteral("1"), QStringLiteral("5;drop table UWare"), QStringLiteral("1")), DbError);
    EXPECT_THROW(dm->SaveWare(QStringLiteral("1"), QStringLiteral("1e300"), QStringLiteral("1")), DbError);
    EXPECT_EQ(count(QStringLiteral("select * from UWare")), 0);
}

// Six movements trace the running stock as 5, 2.5, 2.2, 2.3, 2.5 and -1.5. Stock may go below
// zero, and each ledger row must carry the amount in its own column, the new stock, the login date
// and the user's name.
TEST_F(Services, LedgerStockFollowsEveryMovement) {
    const qlonglong a = addArticle(QStringLiteral("0001"));
    struct Step { const char* type; const char* qty; bool in; double after; } steps[] = {
        {"采购入库", "5", true, 5}, {"领用出库", "2.5", false, 2.5}, {"借用出库", "0.3", false, 2.2},
        {"归还入库", "0.1", true, 2.3}, {"归还入库", "0.2", true, 2.5}, {"报损出库", "4", false, -1.5},
    };
    for (const auto& s : steps) {
        book(QString::fromUtf8(s.type), a, 1, QString::fromLatin1(s.qty), s.in);
        EXPECT_DOUBLE_EQ(stock(a, 1), s.after) << s.type;
        QSqlQuery q = dm->db().query(QStringLiteral("select theIn, theOut, KCCount, theDate, UName from UWList order by ID desc limit 1"));
        ASSERT_TRUE(q.next());
        EXPECT_DOUBLE_EQ(q.value(0).toDouble(), s.in ? QString::fromLatin1(s.qty).toDouble() : 0);
        EXPECT_DOUBLE_EQ(q.value(1).toDouble(), s.in ? 0 : QString::fromLatin1(s.qty).toDouble());
        EXPECT_DOUBLE_EQ(q.value(2).toDouble(), s.after);
        EXPECT_EQ(q.value(3).toString(), QStringLiteral("2024-03-07"));
        EXPECT_EQ(q.value(4).toString(), QStringLiteral("系统管理员"));
    }
    // Six movements of one article in one storage still leave a single stock row, which is updated
    // in place.
    EXPECT_EQ(count(QStringLiteral("select * from UWare")), 1);
    // When every stock row agrees with its ledger, the check returns an empty list.
    EXPECT_TRUE(StockLedgerCheck::run(dm->db()).isEmpty());
}

TEST_F(Services, CheckReportsAStockRowThatDiffersFromItsLedger) {
    const qlonglong a = addArticle(QStringLiteral("0001"));
    book(QStringLiteral("采购入库"), a, 1, QStringLiteral("5"), true);
    // The stock row is changed to 4 while its ledger still sums to 5, so the check must report
    // exactly one problem that quotes the stored 4.
    exec(QStringLiteral("update UWare set WCount=4"));
    const QStringList problems = StockLedgerCheck::run(dm->db());
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("4"))) << problems[0].toStdString();
}

// NewNum counts the table's rows dated the login day, cancelled ones included, and adds one. Here
// three rows fall on 2024-03-07 (one with theDel=1) and one on the 6th, giving 3 + 1 = 4, padded
// to "0004" after "240307". An empty table gives "0001", and a table name that is not an
// identifier raises DbError.
TEST_F(Services, NewNumCountsCancelledRowsAndPadsToFourDigits) {
    int n = 0;
    for (int del : {0, 1, 0})
        exec(QStringLiteral("insert into UIn_CG(theNum, theDate, theDel) values(?, '2024-03-07', ?)"), {QStringLiteral("x%1").arg(++n), del});
    exec(QStringLiteral("insert into UIn_CG(theNum, theDate, theDel) values('x4', '2024-03-06', 0)"));
    EXPECT_EQ(dm->NewNum(QStringLiteral("UIn_CG")), QStringLiteral("2403070004"));
    EXPECT_EQ(dm->NewNum(QStringLiteral("UOut_LY")), QStringLiteral("2403070001"));
    EXPECT_THROW(dm->NewNum(QStringLiteral("UIn_CG; drop table SUser")), DbError);
}

// With 10000 rows dated the login day the sequence is 10001; padding only fills to four digits, so
// the number grows to eleven characters.
TEST_F(Services, NewNumUsesFiveDigitSequencesUnpadded) {
    exec(QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i < 10000) "
                        "insert into UArticle(theNum, theDate) select 'x', '2024-03-07' from n"));
    EXPECT_EQ(dm->NewNum(QStringLiteral("UArticle")), QStringLiteral("24030710001"));
}

// A missing stock row gives the text "0", not an empty string.
TEST_F(Services, MyRetKCCountWithoutARowIsZero) {
    EXPECT_EQ(dm->myRetKCCount(QStringLiteral("1"), QStringLiteral("99")), QStringLiteral("0"));
}

// The file name is the article id, a dot and the stored type; an article with no attachment gives
// an empty string.
TEST_F(Services, MyRetAFNamesTheAttachedFile) {
    exec(QStringLiteral("insert into UAFiles(AID, FType, FSize) values(17, 'pdf', 1.5)"));
    EXPECT_EQ(dm->myRetAF(QStringLiteral("17")), QStringLiteral("17.pdf"));
    EXPECT_EQ(dm->myRetAF(QStringLiteral("18")), QString());
}

// With no storage names in the session, every storage is listed (three here). With names, only
// those are listed, and the name holding an apostrophe must still match.
TEST_F(Services, StorageListFollowsUserStorages) {
    exec(QStringLiteral("insert into SStorage(SName) values('备件仓库')"));
    exec(QStringLiteral("insert into SStorage(SName) values('O''Brien库')"));
    QComboBox a, b;
    session().UserStorageNames.clear();
    DBComStorage(&a);
    EXPECT_EQ(a.count(), 3);
    session().UserStorageNames = {QStringLiteral("物品仓库"), QStringLiteral("O'Brien库")};
    DBComStorage(&b);
    // One shared list: refilling it changes every box bound to it.
    EXPECT_EQ(a.count(), 2);
    EXPECT_EQ(b.count(), 2);
    // Keys are storage ids: the initial storage is 1 and the third storage inserted is 3.
    ASSERT_TRUE(setLookupKey(&b, QStringLiteral("1")));
    EXPECT_EQ(b.currentText(), QStringLiteral("物品仓库"));
    b.setCurrentIndex(1);
    EXPECT_EQ(b.currentText(), QStringLiteral("O'Brien库"));
    EXPECT_EQ(lookupKey(&b), QStringLiteral("3"));
}

// Three boxes bound to the one article-type list each hold a different state: a chosen key, no
// choice, and a key about to be deleted.
TEST_F(Services, RefillingASharedListKeepsEachBoxsChoice) {
    for (const char* t : {"办公用品", "工具", "劳保用品"}) exec(QStringLiteral("insert into UAType(theName) values(?)"), {QString::fromUtf8(t)});
    QComboBox chosen, none, gone;
    DBComAType(&chosen);
    DBComAType(&none);
    DBComAType(&gone);
    ASSERT_TRUE(setLookupKey(&chosen, QStringLiteral("工具")));
    none.setCurrentIndex(-1);
    ASSERT_TRUE(setLookupKey(&gone, QStringLiteral("劳保用品")));
    exec(QStringLiteral("delete from UAType where theName='劳保用品'"));
    // A dialog filling its own box refills the list of all three.
    QComboBox dialogBox;
    DBComAType(&dialogBox);
    // After the refill, each box is matched again by key rather than by row position: "工具" stays
    // chosen, the empty box stays empty, and the deleted key leaves no choice at all.
    EXPECT_EQ(chosen.count(), 2);
    EXPECT_EQ(lookupKey(&chosen), QStringLiteral("工具"));
    EXPECT_EQ(none.currentIndex(), -1);
    EXPECT_EQ(gone.currentIndex(), -1) << "a key no longer listed is not replaced by another";
    // Refilling a box itself keeps its choice too.
    DBComAType(&chosen);
    EXPECT_EQ(lookupKey(&chosen), QStringLiteral("工具"));
}

// The department name holds an apostrophe and an ampersand, and the filter must still find the one
// person in it, whose name also holds an apostrophe. myRetCount takes its value as a bound
// parameter.
TEST_F(Services, PersonListByDepartmentKeepsQuotes) {
    exec(QStringLiteral("insert into SPerson(PName, DName) values('张三', '办公室')"));
    exec(QStringLiteral("insert into SPerson(PName, DName) values('O''Neil', 'R&D''s')"));
    QComboBox box;
    DBComPerson(&box, QStringLiteral("R&D's"));
    ASSERT_EQ(box.count(), 1);
    EXPECT_EQ(box.itemText(0), QStringLiteral("O'Neil"));
    EXPECT_EQ(dm->myRetCount(QStringLiteral("select * from SPerson where PName=?"), {QStringLiteral("O'Neil")}), 1);
}

// Storage names are limited to 20 characters counted as characters, not bytes: 21 ASCII letters
// are refused and 20 CJK characters are accepted.
TEST_F(Services, SchemaRefusesTooLongValues) {
    EXPECT_THROW(exec(QStringLiteral("insert into SStorage(SName) values(?)"), {QString(21, QLatin1Char('x'))}), DbError);
    EXPECT_NO_THROW(exec(QStringLiteral("insert into SStorage(SName) values(?)"), {QString(20, QChar(0x4ED3))}));
}

// Stock is kept to exactly four decimal places: 0.1 + 0.2 is stored as 0.3, taking 0.3 away leaves
// 0, and 1.23456 is stored as 1.2346.
TEST_F(Services, StockIsHeldToFourPlacesExactly) {
    const qlonglong a = addArticle(QStringLiteral("0001"));
    book(QStringLiteral("采购入库"), a, 1, QStringLiteral("0.1"), true);
    book(QStringLiteral("采购入库"), a, 1, QStringLiteral("0.2"), true);
    EXPECT_EQ(stock(a, 1), 0.3);  // not 0.30000000000000004
    book(QStringLiteral("领用出库"), a, 1, QStringLiteral("0.3"), false);
    EXPECT_EQ(stock(a, 1), 0.0);  // exactly nothing left, not 5.55e-17
    EXPECT_EQ(scalar(QStringLiteral("select KCCount from UWList order by ID desc limit 1")).toDouble(), 0.0);
    EXPECT_EQ(dm->myRetKCCount(QStringLiteral("1"), QString::number(a)), QStringLiteral("0"));
    book(QStringLiteral("采购入库"), a, 1, QStringLiteral("1.23456"), true);  // the fifth place is rounded away on the way in
    EXPECT_EQ(stock(a, 1), 1.2346);
}

// NumberSeries counts once when it is built and then advances locally. The table starts with one
// row, so the first number is 0002. Drawn and own-code rows each call rowAdded, which moves the
// series on, so the own-code steps use up 0004, 0007 and 0008. The other-day row has no rowAdded
// and is not counted by NewNum either, which yields 0002, 0003, 0005, 0006, 0009. Each step checks
// that the series still agrees with a fresh NewNum.
TEST_F(Services, NumberSeriesGivesTheNumbersOfOneNewNumPerRow) {
    exec(QStringLiteral("insert into UArticle(theNum, theDate) values('old', '2024-03-07')"));
    NumberSeries series(*dm, QStringLiteral("UArticle"));
    // Each step: a row inserted with the series' number, with a code of its
    // own, or dated another day (which does not count).
    enum Step { Drawn, OwnCode, OtherDay };
    const Step steps[] = {Drawn, Drawn, OwnCode, Drawn, OtherDay, Drawn, OwnCode, OwnCode, Drawn};
    const QStringList expected = {"2403070002", "2403070003", "2403070005", "2403070006", "2403070009"};
    QStringList drawn;
    for (Step st : steps) {
        ASSERT_EQ(series.next(), dm->NewNum(QStringLiteral("UArticle")));
        if (st == Drawn) {
            drawn << series.next();
            exec(QStringLiteral("insert into UArticle(theNum, theDate) values(?, '2024-03-07')"), {series.next()});
            series.rowAdded();
        } else if (st == OwnCode) {
            exec(QStringLiteral("insert into UArticle(theNum, theDate) values('own', '2024-03-07')"));
            series.rowAdded();
        } else {
            exec(QStringLiteral("insert into UArticle(theNum, theDate) values('other', '2024-03-06')"));
        }
    }
    EXPECT_EQ(drawn, expected);
    // One count for the whole batch, however many numbers.
    dm->db().failAt(0);
    NumberSeries counted(*dm, QStringLiteral("UArticle"));
    for (int i = 0; i < 50; ++i) {
        counted.next();
        counted.rowAdded();
    }
    // Fifty numbers drawn from one series ran a single statement, the count taken when the series
    // was built.
    EXPECT_EQ(dm->db().statementsRun(), 1);
    // A number found in use is passed over for good.
    NumberSeries skipping(*dm, QStringLiteral("UArticle"));
    const QString first = skipping.next();
    skipping.skip();
    // mid(6) drops the six-digit date prefix to leave the sequence. skip moves past a number found
    // in use without a row, and the following rowAdded moves one further, to first + 2.
    EXPECT_EQ(skipping.next(), TfrmDM::numberOf(first.mid(6).toLongLong() + 1));
    skipping.rowAdded();
    EXPECT_EQ(skipping.next(), TfrmDM::numberOf(first.mid(6).toLongLong() + 2));
}

TEST_F(Services, NumbersAndLedgerDatesUseTheLoginDateAfterMidnight) {
    // Logged in at 23:59 on 7 March; the work goes on past midnight.
    Clock::setFixed(QDateTime(QDate(2024, 3, 7), QTime(23, 59)));
    // Logging in again at 23:59 fixes the login date as 7 March, and the clock then passes
    // midnight.
    loginAsAdmin();
    Clock::setFixed(QDateTime(QDate(2024, 3, 8), QTime(0, 1)));
    ASSERT_EQ(Clock::todayText(), QStringLiteral("2024-03-08"));
    const qlonglong a = addArticle(QStringLiteral("0001"));
    // NewNum still uses the 240307 prefix and counts the row addArticle has just added, giving
    // 0002. An empty UIn_CG gives 0001, and the ledger row is also dated 7 March rather than the
    // clock's date.
    EXPECT_EQ(dm->NewNum(QStringLiteral("UArticle")), QStringLiteral("2403070002"));
    NumberSeries series(*dm, QStringLiteral("UIn_CG"));
    EXPECT_EQ(series.next(), QStringLiteral("2403070001"));
    book(QStringLiteral("采购入库"), a, 1, QStringLiteral("5"), true);
    EXPECT_EQ(scalar(QStringLiteral("select theDate from UWList order by ID desc limit 1")).toString(), QStringLiteral("2024-03-07"));
}
