/*
 * Tests for the platform layer. Money rounds to four decimal places, prints and parses amounts,
 * and bounds prices and quantities. Db opens and creates database files, binds values, escapes
 * LIKE text, nests transactions, and runs cached bulk statements with fault injection. Also
 * covered: guarded error handling through ScriptedUi, the SingleInstance lock and the
 * confirmDelete question. The DbTest fixture gives each test its own fresh file with one small
 * table. While a ScriptedUi is alive, UI calls are recorded in it instead of being shown.
 */
#include <gtest/gtest.h>

#include "TempFolder.h"
#include "platform/Db.h"
#include "platform/Guard.h"
#include "platform/Money.h"
#include "platform/ScriptedUi.h"
#include "platform/SingleInstance.h"

#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QSqlQuery>

#include <cmath>

TEST(Money, TextHasNoBinaryNoise) {
    // Each case pairs a double with the exact text Money::text must give. Values are rounded to
    // four places and trailing zeros are dropped, so 1.23456 gives "1.2346". A value that rounds
    // to zero prints "0" with no sign, so -0.00001 gives "0".
    struct Case { double v; const char* text; } cases[] = {
        {0.3, "0.3"}, {10, "10"}, {12.5, "12.5"}, {0.1 + 0.2, "0.3"}, {-2.5, "-2.5"},
        {1.23456, "1.2346"}, {-0.00001, "0"}, {123456789.1234, "123456789.1234"},
    };
    for (const auto& c : cases) EXPECT_EQ(Money::text(c.v), QString::fromLatin1(c.text)) << c.v;
}

TEST(Money, ParseAcceptsPlainNumbersOnly) {
    // Parse takes an optional sign, surrounding spaces, and a leading or trailing point, and
    // rounds to four places. It refuses exponents, group separators, a second point, a lone sign,
    // "nan", a stray quote and a fifteen-digit value.
    struct Case { const char* in; bool ok; double v; } cases[] = {
        {"5", true, 5}, {" 2.5 ", true, 2.5}, {"-3", true, -3}, {"+1.", true, 1}, {".5", true, 0.5},
        {"1.23456", true, 1.2346}, {"", false, 0}, {"abc", false, 0}, {"1e5", false, 0}, {"1,000", false, 0},
        {"1.2.3", false, 0}, {"-", false, 0}, {"999999999999999", false, 0}, {"nan", false, 0}, {"1'", false, 0},
    };
    for (const auto& c : cases) {
        // -999 is a sentinel: when parse refuses the input it must leave the output untouched, and
        // the else branch checks that.
        double v = -999;
        EXPECT_EQ(Money::parse(QString::fromLatin1(c.in), &v), c.ok) << c.in;
        if (c.ok) EXPECT_DOUBLE_EQ(v, c.v) << c.in;
        else EXPECT_EQ(v, -999) << c.in;
    }
}

TEST(Money, SettlesAfterRepeatedSums) {
    // Lend 0.3, return 0.1 then 0.2: settled.
    double returned = Money::round4(Money::round4(0.1) + Money::round4(0.2));
    EXPECT_TRUE(Money::equal(returned, 0.3));
    EXPECT_EQ(returned, Money::round4(0.3));
}

TEST(Db, OpeningAMissingFileFailsAndCreatesNothing) {
    TempFolder dir;
    // The folder in the path does not exist, so the test also shows that openExisting creates no
    // folders.
    const QString file = dir.file(QStringLiteral("Data/db.edb"));
    Db db;
    EXPECT_THROW(db.openExisting(file), DbError);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("Data"))));
}

TEST(Db, AForeignFileFailsWithTheEngineTextAndIsNotWritten) {
    TempFolder dir;
    const QString file = dir.file(QStringLiteral("db.edb"));
    // The repeated text makes a file of several kilobytes that the engine rejects. Afterwards its
    // bytes are compared and a -wal side file is looked for, showing the open attempt wrote
    // nothing.
    QByteArray junk = QByteArray("This is a spreadsheet, not a database.\n").repeated(200);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(junk);
    }
    Db db;
    try {
        db.openExisting(file);
        FAIL() << "a foreign file opened";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("not a database"))) << e.text().toStdString();
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), junk);
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal")));
}

class DbTest : public ::testing::Test {
protected:
    // Name compares case-insensitively under NOCASE. Its CHECK lets the engine refuse any name
    // longer than five characters, which later tests use to make a statement fail partway.
    void SetUp() override {
        db.createNew(dir.file(QStringLiteral("t.db")));
        db.exec(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, Name TEXT COLLATE NOCASE CHECK (length(Name) <= 5))"));
    }
    TempFolder dir;
    Db db;
};

TEST_F(DbTest, BoundValuesKeepQuotesAndWildcards) {
    // The quote, percent and underscore are bound as a parameter, so they are stored and compared
    // as plain characters. The lower-case count query then shows that NOCASE applies.
    const QString odd = QStringLiteral("O'B%_");
    db.exec(QStringLiteral("INSERT INTO T(Name) VALUES(?)"), {odd});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Name FROM T WHERE Name = ?"), {odd}).toString(), odd);
    EXPECT_EQ(db.count(QStringLiteral("SELECT ID FROM T WHERE Name = ?"), {QStringLiteral("o'b%_")}), 1);  // ignores case
}

// Typed text matched anywhere takes every character as itself: "%" and "_"
// are no wildcards, a backslash is a backslash.
TEST_F(DbTest, LikePatternMatchesTypedTextLiterally) {
    // Rows are inserted in this order so that ORDER BY ID lists matches in the same order as the
    // expected lists.
    for (const char* name : {"50%", "a_b", "axb", "a\\b", "ab", "x"}) db.exec(QStringLiteral("INSERT INTO T(Name) VALUES(?)"), {QString::fromUtf8(name)});
    const struct {
        const char* typed;
        QStringList names;
    } cases[] = {
        {"%", {"50%"}},        {"_", {"a_b"}},       {"a_b", {"a_b"}},        {"\\", {"a\\b"}},
        {"A", {"a_b", "axb", "a\\b", "ab"}},  // ASCII case is ignored as before
        {"", {"50%", "a_b", "axb", "a\\b", "ab", "x"}},
    };
    for (const auto& c : cases) {
        QStringList found;
        // likePattern must escape with the backslash named in this ESCAPE clause and match
        // anywhere in the name. Empty typed text therefore matches every row.
        QSqlQuery q = db.query(QStringLiteral("SELECT Name FROM T WHERE Name LIKE ? ESCAPE '\\' ORDER BY ID"),
                               {Db::likePattern(QString::fromUtf8(c.typed))});
        while (q.next()) found << q.value(0).toString();
        EXPECT_EQ(found, c.names) << c.typed;
    }
}

TEST_F(DbTest, FailingStatementInsideATransactionLeavesNothing) {
    // Transaction's destructor rolls back when commit was not reached. The second insert breaks
    // the CHECK, so the first insert is undone too and the depth returns to 0.
    EXPECT_THROW({
        Transaction tx(db);
        db.exec(QStringLiteral("INSERT INTO T(Name) VALUES('a')"));
        db.exec(QStringLiteral("INSERT INTO T(Name) VALUES('too long')"));  // the engine refuses it
        tx.commit();
    }, DbError);
    EXPECT_EQ(db.count(QStringLiteral("SELECT * FROM T")), 0);
    EXPECT_EQ(db.transactionDepth(), 0);
}

TEST_F(DbTest, BulkStatementsBindLikeTheOthersAndRecoverFromARefusal) {
    // placeholders(1, 3) gives three one-value groups, one per bound value. RETURNING makes the
    // insert hand each new row to the callback.
    const QString insert = QStringLiteral("INSERT INTO T(Name) VALUES") + Db::placeholders(1, 3) + QStringLiteral(" RETURNING ID, Name");
    QStringList names;
    // The integer 7 comes back as the text "7", and the null QString is stored as '' rather than
    // NULL.
    db.bulkRows(insert, {QStringLiteral("O'B%"), QString(), 7}, [&](const QVariantList& row) { names << row[1].toString(); });
    names.sort();
    EXPECT_EQ(names, (QStringList{QString(), QStringLiteral("7"), QStringLiteral("O'B%")}));
    // A null text is stored as the empty text, never as NULL.
    EXPECT_EQ(db.count(QStringLiteral("SELECT * FROM T WHERE Name = ''")), 1);
    // bulkScalar gives the first column of the first row, or an invalid QVariant when no row
    // matches. Here ID 1 is the first insert.
    EXPECT_EQ(db.bulkScalar(QStringLiteral("SELECT ID FROM T WHERE Name = ?"), {QStringLiteral("o'b%")}).toLongLong(), 1);
    EXPECT_FALSE(db.bulkScalar(QStringLiteral("SELECT ID FROM T WHERE Name = ?"), {QStringLiteral("none")}).isValid());

    // The engine refuses one row of three: nothing of the statement stays, its
    // text comes with the error, and the same statement runs again afterwards.
    try {
        // "too long" has 8 characters against the limit of 5. The whole three-row statement is
        // undone, so the count stays 3 and the same prepared text must still run afterwards.
        db.bulkExec(insert, {QStringLiteral("a"), QStringLiteral("too long"), QStringLiteral("b")});
        FAIL() << "a value longer than its column was stored";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("CHECK constraint failed"))) << e.text().toStdString();
    }
    EXPECT_EQ(db.count(QStringLiteral("SELECT * FROM T")), 3);
    db.bulkExec(insert, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    EXPECT_EQ(db.count(QStringLiteral("SELECT * FROM T")), 6);

    // Counted and fault-injected like every statement; the schema changing drops the prepared ones.
    db.failAt(2);
    db.bulkScalar(QStringLiteral("SELECT count(*) FROM T"));
    EXPECT_THROW(db.bulkScalar(QStringLiteral("SELECT count(*) FROM T")), DbError);
    EXPECT_EQ(db.statementsRun(), 2);
    db.exec(QStringLiteral("ALTER TABLE T ADD COLUMN Extra TEXT"));
    EXPECT_EQ(db.bulkScalar(QStringLiteral("SELECT count(*) FROM T")).toInt(), 6);

    // Many statements while one still hands out rows: the kept ones are
    // bounded, and the running one goes on.
    int rows = 0;
    // The outer statement stays open through the callback while each row prepares 40 different
    // statement texts, 240 in all. Evicting kept statements must not disturb the outer one, which
    // still delivers all six rows.
    db.bulkRows(QStringLiteral("SELECT ID FROM T ORDER BY ID"), {}, [&](const QVariantList& row) {
        for (int k = 0; k < 40; ++k)
            EXPECT_EQ(db.bulkScalar(QStringLiteral("SELECT %1 + ?").arg(k), {row[0]}).toLongLong(), k + row[0].toLongLong());
        ++rows;
    });
    EXPECT_EQ(rows, 6);
}

TEST_F(DbTest, NestedTransactionRollsBackOnlyItsOwnPart) {
    // The inner scope ends uncommitted and undoes only the 'b' insert. The outer commit keeps 'a',
    // leaving one row.
    Transaction outer(db);
    db.exec(QStringLiteral("INSERT INTO T(Name) VALUES('a')"));
    {
        Transaction inner(db);
        db.exec(QStringLiteral("INSERT INTO T(Name) VALUES('b')"));
    }  // not committed: rolled back
    outer.commit();
    EXPECT_EQ(db.count(QStringLiteral("SELECT * FROM T")), 1);
}

TEST_F(DbTest, GuardedHandlerRollsBackAndShowsTheEngineText) {
    ScriptedUi ui;
    bool after = false;
    // The missing table throws DbError inside the lambda, so "after" is never set. guarded catches
    // it, rolls back what db.begin() opened, shows one error message and returns false.
    const bool ok = guarded([&] {
        db.begin();
        db.exec(QStringLiteral("INSERT INTO T(Name) VALUES('a')"));
        db.exec(QStringLiteral("INSERT INTO Missing(Name) VALUES('a')"));
        after = true;
    });
    EXPECT_FALSE(ok);
    EXPECT_FALSE(after);
    EXPECT_EQ(db.transactionDepth(), 0);
    EXPECT_EQ(db.count(QStringLiteral("SELECT * FROM T")), 0);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].text.contains(QStringLiteral("no such table"))) << ui.messages[0].text.toStdString();
    EXPECT_EQ(ui.messages[0].icon, MsgIcon::Error);
}

TEST(SingleInstance, SecondCopyIsRefusedUntilTheFirstEnds) {
    // Putting the process id in the name keeps concurrent test runs from sharing one lock.
    const QString name = QStringLiteral("ArticleTest-%1").arg(QCoreApplication::applicationPid());
    SingleInstance first(name);
    ASSERT_TRUE(first.acquire());
    SingleInstance second(name);
    EXPECT_FALSE(second.acquire());
    // Releasing the first holder is what lets the second acquire succeed.
    first.release();
    EXPECT_TRUE(second.acquire());
}

TEST(ScriptedUi, UnansweredQuestionIsNo) {
    // With no queued answer the question counts as No. The queued true answers the next one, and
    // both questions are recorded as messages.
    ScriptedUi ui;
    EXPECT_FALSE(confirmDelete());
    ui.answers.enqueue(true);
    EXPECT_TRUE(confirmDelete());
    ASSERT_EQ(ui.messages.size(), 2);
    EXPECT_EQ(ui.messages[0].text, QStringLiteral("确认要删除吗？该删除将不可恢复！"));
    EXPECT_EQ(ui.messages[0].caption, QStringLiteral("删除"));
}

TEST(Money, PricesAndQuantitiesAreBoundedSoAmountsStayExact) {
    // A price may reach 999999.9999 in size and a quantity 99999.9999, so 100000 is a valid price
    // but not a valid quantity. The largest product is 1e11 − 100 − 10 + 1e-8 =
    // 99999999890.00000001, which rounds to 99999999890.
    struct Case { double v; bool price, quantity; } cases[] = {
        {999999.9999, true, false}, {1000000, false, false}, {-1000000, false, false}, {99999.9999, true, true},
        {100000, true, false},      {-99999.9999, true, true}, {0, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Money::priceInRange(c.v), c.price) << c.v;
        EXPECT_EQ(Money::quantityInRange(c.v), c.quantity) << c.v;
    }
    // The largest amount keeps its four places: 999999.9999 x 99999.9999.
    EXPECT_EQ(Money::text(Money::round4(999999.9999 * 99999.9999)), QStringLiteral("99999999890"));
    EXPECT_EQ(Money::priceLimitText(), QStringLiteral("单价不能超过 999999.9999"));
    EXPECT_EQ(Money::quantityLimitText(), QStringLiteral("数量不能超过 99999.9999"));
}

TEST(Money, EqualComparesTheRoundedValues) {
    struct Case { double a, b; bool equal; } cases[] = {
        {0.3, 0.1 + 0.2, true},       {1.0001, 1.0, false},     {1.00004, 1.0, true},  // rounds to 1
        {1.00004, 1.00006, false},    // 1 and 1.0001 after rounding, though 0.00002 apart
        {-0.00004, 0.0, true},        {-1.5, 1.5, false},       {123456789.1234, 123456789.1234, true},
        {2.5, 2.4999, false},
    };
    // Each pair is also checked with its sides swapped, so equal must be symmetric.
    for (const auto& c : cases) {
        EXPECT_EQ(Money::equal(c.a, c.b), c.equal) << c.a << " " << c.b;
        EXPECT_EQ(Money::equal(c.b, c.a), c.equal) << c.b << " " << c.a;
    }
}

TEST(Money, ExactHalvesRoundAwayFromZero) {
    // Halves a double holds exactly at the fifth place (1/32 = 0.03125): they go away from zero.
    struct Case { double v, rounded; } cases[] = {
        {0.03125, 0.0313}, {-0.03125, -0.0313}, {0.15625, 0.1563}, {-0.15625, -0.1563},
        {1.46875, 1.4688}, {0.00005 * 0, 0.0}, {-0.00001, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Money::round4(c.v), c.rounded) << c.v;
        // EXPECT_EQ cannot tell -0.0 from 0.0, so the sign bit is checked separately for values
        // that round to zero.
        EXPECT_FALSE(std::signbit(Money::round4(c.v)) && Money::round4(c.v) == 0) << "negative zero from " << c.v;
    }
    EXPECT_EQ(Money::text(0.03125), QStringLiteral("0.0313"));
    EXPECT_EQ(Money::text(-0.03125), QStringLiteral("-0.0313"));
}
