// The daily, monthly and yearly reports: periods, figures, UBB, the command line.

#include "AppFixture.h"
#include "PeriodicFixture.h"
#include "ReportData.h"

#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Money.h"
#include "reports/PeriodicReport.h"
#include "app/PeriodTotals.h"
#include "app/Session.h"
#include "app/TfrmDM.h"


#include <QProcess>
#include <QSqlQuery>

#include <random>

using namespace PeriodicReport;

namespace {

// Tests for PeriodicReport: how periods are stepped and defaulted, the 18 figures per period, the
// work table UBB it fills, failure handling, the command-line tool, concurrent workstations, the
// period limit and read-only files. compute() writes its rows into UBB and returns them.
// computePerPeriod() is a second way of computing the same rows, and the tests use it as the
// reference. ubbRows() reads UBB back, so stored, grouped and reference rows can be compared
// position by position. d() parses yyyy-MM-dd dates for the case tables.
QDate d(const char* text) { return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd")); }

// The rows of UBB in the order of insertion, as the report shows them.
std::vector<Row> ubbRows(Db& db) {
    // Reads whatever the last compute left in UBB, through the report's view statement.
    std::vector<Row> rows;
    QSqlQuery q = db.query(viewStatement(Span::Day));
    while (q.next()) {
        Row r;
        r.key = q.value(0).toString();
        // Column 0 is the key; the next KindCount × 3 columns are documents, quantity and amount
        // for each kind in turn.
        for (int i = 0; i < KindCount * 3; ++i) r.figures[i] = q.value(i + 1).toDouble();
        rows.push_back(r);
    }
    return rows;
}

// The figures alone, without the key, as space-separated Money::text values.
QString figuresText(const Row& r) {
    QStringList t;
    for (double v : r.figures) t << Money::text(v);
    return t.join(QLatin1Char(' '));
}

} // namespace

// Keys start at the from-date and step one period at a time while the step stays within the
// to-date. A to-date before the from-date gives no keys.
TEST(PeriodKeys, StepsFromTheFromDate) {
    struct Case {
        Span span;
        const char* from;
        const char* to;
        QStringList keys;
    };
    QStringList months;
    for (int m = 1; m <= 12; ++m) months << QStringLiteral("2024-%1").arg(m, 2, 10, QLatin1Char('0'));
    // Worked month cases: 2024-01-15 to 02-14 is 30 days, less than one step of 30.4375, so one
    // key. 2024-01-31 to 03-31 is 60 days, one step but not two, so only January and February.
    const Case cases[] = {
        {Span::Day, "2024-02-28", "2024-03-01", {"2024-02-28", "2024-02-29", "2024-03-01"}},
        {Span::Day, "2024-03-07", "2024-03-07", {"2024-03-07"}},
        {Span::Day, "2024-03-08", "2024-03-07", {}},
        {Span::Month, "2024-01-15", "2024-02-14", {"2024-01"}},  // 30 days: one month
        {Span::Month, "2024-01-01", "2024-12-31", months},
        // 60 days make one whole step of 30.4375: the month of the to-date is not reached.
        {Span::Month, "2024-01-31", "2024-03-31", {"2024-01", "2024-02"}},
        {Span::Year, "2023-01-01", "2024-12-31", {"2023", "2024"}},
        {Span::Year, "2024-03-07", "2024-03-07", {"2024"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(periodKeys(c.span, d(c.from), d(c.to)), c.keys) << c.from << " " << c.to;
}

// Day: from the day after the same date a month earlier, to the login date. Month: from the first
// of the month eleven months back, to the end of the login month (2024-02-29 in a leap year).
// Year: from the start of the previous year to the end of the current one.
TEST(PeriodKeys, DefaultPeriodsFromTheLoginDate) {
    struct Case {
        Span span;
        const char* login;
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        {Span::Day, "2024-03-15", "2024-02-16", "2024-03-15"},
        {Span::Day, "2024-03-31", "2024-03-01", "2024-03-31"},
        {Span::Month, "2024-03-15", "2023-04-01", "2024-03-31"},
        {Span::Month, "2024-02-10", "2023-03-01", "2024-02-29"},
        {Span::Year, "2024-03-15", "2023-01-01", "2024-12-31"},
    };
    for (const Case& c : cases) {
        QDate from, to;
        defaultPeriod(c.span, d(c.login), &from, &to);
        EXPECT_EQ(from, d(c.from)) << c.login;
        EXPECT_EQ(to, d(c.to)) << c.login;
    }
}

// For each case, the row count must match periodKeys. The stored, grouped and reference rows must
// agree at every position, and the row with the given key must carry the given figures. The
// storage filter changes purchases (2 7 12.2 → 1 2 2.2) but not requests or returns.
TEST_F(PeriodicFigures, EighteenFiguresPerPeriod) {
    struct Case {
        const char* what;
        Span span;
        const char* from;
        const char* to;
        const char* storage;
        const char* key;
        const char* figures;  // SQ CG LY JY GH BS, each documents quantity amount; the loan J1,
                              // whose lines were all cancelled, counts as no document
    };
    // 2023 appears for 乙库 only through a write-off of 1 1 1.
    const Case cases[] = {
        {"every storage", Span::Day, "2024-01-15", "2024-01-16", "", "2024-01-15",
         "1 3 7.5 2 7 12.2 0 0 0 0 0 0 1 1 2.5 0 0 0"},
        {"storage: requests and returns unchanged", Span::Day, "2024-01-15", "2024-01-15", "甲库", "2024-01-15",
         "1 3 7.5 1 2 2.2 0 0 0 0 0 0 1 1 2.5 0 0 0"},
        {"a day without documents", Span::Day, "2024-01-14", "2024-01-16", "", "2024-01-14",
         "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"},
        {"write-off on the next day", Span::Day, "2024-01-15", "2024-01-16", "", "2024-01-16",
         "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0.1 0.3"},
        {"the whole month", Span::Month, "2024-01-15", "2024-02-14", "", "2024-01",
         "1 3 7.5 2 7 12.2 0 0 0 0 0 0 1 1 2.5 1 0.1 0.3"},
        {"year before", Span::Year, "2023-01-01", "2024-12-31", "乙库", "2023",
         "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 1 1"},
    };
    for (const Case& c : cases) {
        const QString storage = QString::fromUtf8(c.storage);
        const std::vector<Row> grouped = compute(dm->db(), c.span, d(c.from), d(c.to), storage);
        const std::vector<Row> reference = computePerPeriod(dm->db(), c.span, d(c.from), d(c.to), storage);
        // Read right after compute, so UBB holds this case's rows.
        const std::vector<Row> stored = ubbRows(dm->db());
        ASSERT_EQ(stored.size(), periodKeys(c.span, d(c.from), d(c.to)).size()) << c.what;
        bool found = false;
        for (size_t i = 0; i < stored.size(); ++i) {
            EXPECT_EQ(figuresText(stored[i]), figuresText(reference[i])) << c.what << " " << stored[i].key.toStdString();
            EXPECT_EQ(figuresText(grouped[i]), figuresText(reference[i])) << c.what;
            if (stored[i].key == QLatin1String(c.key)) {
                found = true;
                EXPECT_EQ(figuresText(stored[i]), QString::fromLatin1(c.figures)) << c.what;
            }
        }
        EXPECT_TRUE(found) << c.what;
    }
}

// Without articles and merchants, purchases keep amounts taken from their line prices. Requests
// and returns fall to amount 0, since they are valued at the article's price, but keep their
// quantities.
TEST_F(PeriodicFigures, DeletedMasterRowsKeepTheQuantities) {
    exec(QStringLiteral("DELETE FROM UMerchant"));
    exec(QStringLiteral("DELETE FROM UArticle"));
    const std::vector<Row> rows = compute(dm->db(), Span::Day, d("2024-01-15"), d("2024-01-15"), QString());
    ASSERT_EQ(rows.size(), 1u);
    // Purchases keep quantity and amount (line prices); requests and returns keep
    // their quantity, their amount needs the article's price.
    EXPECT_EQ(figuresText(rows[0]), QStringLiteral("1 3 0 2 7 12.2 0 0 0 0 0 0 1 1 0 0 0 0"));
    EXPECT_EQ(figuresText(computePerPeriod(dm->db(), Span::Day, d("2024-01-15"), d("2024-01-15"), QString())[0]),
              figuresText(rows[0]));
}

// Two day rows are written first. Every injected failure of the month report must leave those two
// rows, checked by the second row's figures and the first row's key. The run that gets through
// replaces them with the three months January to March.
TEST_F(PeriodicFigures, AFailingStatementLeavesTheTableAsItWas) {
    compute(dm->db(), Span::Day, d("2024-01-15"), d("2024-01-16"), QString());
    const QString before = figuresText(ubbRows(dm->db())[1]) + ubbRows(dm->db())[0].key;
    for (qint64 k = 1;; ++k) {
        dm->db().failAt(k);
        bool failed = false;
        try {
            compute(dm->db(), Span::Month, d("2024-01-01"), d("2024-03-31"), QString());
        } catch (const DbError&) {
            failed = true;
        }
        dm->db().failAt(0);
        if (!failed) break;
        const std::vector<Row> rows = ubbRows(dm->db());
        ASSERT_EQ(rows.size(), 2u) << "statement " << k;
        EXPECT_EQ(figuresText(rows[1]) + rows[0].key, before) << "statement " << k;
        ASSERT_LT(k, 100);
    }
    EXPECT_EQ(ubbRows(dm->db()).size(), 3u);
}

// Seeded generator, so the 600 random documents are the same on every run. Each document has 1 to
// 4 lines, and about one line in fifteen names article 9999, for which no article row exists.
// Headers of USQ and UIn_GH never get a storage name.
TEST_F(AppFixture, GroupedFiguresEqualThePerPeriodOnes) {
    ReportData data{dm->db()};
    std::mt19937 rng(20240307);
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    QList<qlonglong> articles;
    for (int i = 0; i < 12; ++i) {
        articles << addArticle(QStringLiteral("R%1").arg(i));
        exec(QStringLiteral("UPDATE UArticle SET APrice = ? WHERE ID = ?"), {Money::round4(pick(100000) / 1000.0), articles.last()});
    }
    const char* kinds[] = {"USQ", "UIn_CG", "UOut_LY", "UOut_JC", "UIn_GH", "UOut_BS", "UOut_TH", "UIn_BY"};
    const QStringList storages{QStringLiteral("甲库"), QStringLiteral("乙库"), QString()};
    const QDate start = d("2023-05-20");
    for (int n = 0; n < 600; ++n) {
        const QString table = QString::fromLatin1(kinds[pick(8)]);
        const QString num = QStringLiteral("N%1").arg(n);
        QVariantMap extra;
        const QString storage = storages[pick(3)];
        if (!storage.isEmpty() && table != QLatin1String("USQ") && table != QLatin1String("UIn_GH"))
            extra.insert(QStringLiteral("SName"), storage);
        // About one header in ten gets 1 for this argument and the rest 0; the dates spread over
        // 420 days from 2023-05-20.
        data.header(table, num, Clock::dateText(start.addDays(pick(420))), pick(10) == 0 ? 1 : 0, extra);
        for (int l = pick(4); l >= 0; --l) {
            // Some lines name an article that no longer exists.
            const QVariant aid = pick(15) == 0 ? QVariant(9999) : QVariant(articles[pick(articles.size())]);
            data.line(table, num, aid, Money::round4(pick(200000) / 10000.0), Money::round4(pick(50000) / 100.0),
                      pick(8) == 0 ? 1 : 0);
        }
    }
    // Written around the saves: the period totals as the upgrade builds them.
    PeriodTotals::rebuild(dm->db());
    struct Case {
        Span span;
        const char* from;
        const char* to;
    };
    const Case cases[] = {{Span::Day, "2023-06-01", "2024-05-31"},
                          {Span::Day, "2024-02-27", "2024-03-02"},
                          {Span::Month, "2023-05-31", "2024-07-15"},
                          {Span::Year, "2022-12-31", "2024-12-31"}};
    // Every span case is tried for both storages and for no storage. Grouped, stored and reference
    // rows must match key by key and figure by figure, with exact double equality.
    for (const Case& c : cases)
        for (const QString& storage : storages) {
            const std::vector<Row> grouped = compute(dm->db(), c.span, d(c.from), d(c.to), storage);
            const std::vector<Row> reference = computePerPeriod(dm->db(), c.span, d(c.from), d(c.to), storage);
            const std::vector<Row> stored = ubbRows(dm->db());
            ASSERT_EQ(grouped.size(), reference.size());
            ASSERT_EQ(stored.size(), reference.size());
            double documents = 0;
            for (size_t i = 0; i < reference.size(); ++i) {
                EXPECT_EQ(grouped[i].key, reference[i].key);
                EXPECT_EQ(stored[i].key, reference[i].key);
                for (int f = 0; f < KindCount * 3; ++f) {
                    EXPECT_EQ(grouped[i].figures[f], reference[i].figures[f]) << reference[i].key.toStdString() << " " << f;
                    EXPECT_EQ(stored[i].figures[f], reference[i].figures[f]) << reference[i].key.toStdString() << " " << f;
                    // Sums the document counts, i.e. every third figure starting at 0, so a range
                    // that caught no documents fails the test.
                    if (f % 3 == 0) documents += reference[i].figures[f];
                }
            }
            EXPECT_GT(documents, 0) << c.from;
        }
}

// Runs the built tool as a separate process. Output is a tab-separated title line followed by one
// line per period. A to-date before the from-date exits with 1 and a message on standard error.
TEST_F(PeriodicFigures, CommandLinePrintsTheRows) {
    struct Case {
        QStringList args;
        int exit;
        QString out;
        QString err;
    };
    const QString dir = folder.path();
    const QString titles = QStringLiteral(
        "操作月份\t申请单数\t申请数量\t申请金额\t采购单数\t采购数量\t采购金额\t领用单数\t领用数量\t领用金额\t借用单数\t"
        "借用数量\t借用金额\t归还单数\t归还数量\t归还金额\t报损单数\t报损数量\t报损金额\n");
    const Case cases[] = {
        {{"report", "monthly", dir, "--from", "2024-01-15", "--to", "2024-02-14"}, 0,
         titles + QStringLiteral("2024-01\t1\t3\t7.5\t2\t7\t12.2\t0\t0\t0\t0\t0\t0\t1\t1\t2.5\t1\t0.1\t0.3\n"), {}},
        {{"report", "monthly", dir, "--from", "2024-01-15", "--to", "2024-02-14", "--storage", "乙库"}, 0,
         titles + QStringLiteral("2024-01\t1\t3\t7.5\t1\t5\t10\t0\t0\t0\t0\t0\t0\t1\t1\t2.5\t1\t0.1\t0.3\n"), {}},
        {{"report", "daily", dir, "--from", "2024-01-16", "--to", "2024-01-15"}, 1, {},
         QStringLiteral("日期选择错误，请重新选择日期！\n")},
    };
    for (const Case& c : cases) {
        QProcess p;
        p.start(QStringLiteral(KELVORA_TOOL), c.args);
        // Waits at most 30 seconds for the tool to finish.
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), c.exit) << c.args.join(' ').toStdString();
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), c.out);
        // Standard error is compared only where a message is expected.
        if (!c.err.isEmpty()) {
            EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()), c.err);
        }
    }
    // The command filled UBB as the window does: on a file the program's
    // UBB, on a server a work table of the command's own connection, gone
    // with it (the shared one stays empty).
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM UBB")), onServer() ? 0 : 1);
}

// Two workstations on one server make their reports at the same time: each
// shows its own periods and figures, never the other's.
TEST_F(PeriodicFigures, TwoWorkstationsReportingAtOnceEachSeeTheirOwnRows) {
    // A second connection has its own work table only on a server.
    if (!onServer()) GTEST_SKIP() << "a database file serves one workstation";
    TfrmDM other;
    other.openFolder(AppPaths::appPath());
    // Both connections compute before either reads back, so any sharing of UBB would show in the
    // reads.
    compute(dm->db(), Span::Day, d("2024-01-15"), d("2024-01-16"), QStringLiteral("甲库"));
    compute(other.db(), Span::Day, d("2023-12-30"), d("2024-01-16"), QStringLiteral("乙库"));
    const std::vector<Row> mine = ubbRows(dm->db());
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0].key, QStringLiteral("2024-01-15"));
    EXPECT_EQ(figuresText(mine[0]), QStringLiteral("1 3 7.5 1 2 2.2 0 0 0 0 0 0 1 1 2.5 0 0 0"));
    EXPECT_EQ(mine[1].key, QStringLiteral("2024-01-16"));
    EXPECT_EQ(figuresText(mine[1]), QStringLiteral("0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"));
    // 2023-12-30 to 2024-01-16 is 2 + 16 = 18 days. Row 1 is 2023-12-31, holding 乙库's write-off 1
    // 1 1.
    const std::vector<Row> theirs = ubbRows(other.db());
    ASSERT_EQ(theirs.size(), 18u);
    EXPECT_EQ(theirs[0].key, QStringLiteral("2023-12-30"));
    EXPECT_EQ(figuresText(theirs[1]), QStringLiteral("0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 1 1"));
    EXPECT_EQ(theirs[17].key, QStringLiteral("2024-01-16"));
    EXPECT_EQ(figuresText(theirs[17]), QStringLiteral("0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0.1 0.3"));
    // The shared table was not written by either.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM kelvora.UBB")), 0);
}

// periodCount above MaxPeriods is refused. 2014-03-08 to 2024-03-07 is 3,653 days and passes,
// while 3,661 is refused. 1800–2099 is 300 × 12 = 3,600 months and passes; 2,000 years pass.
TEST_F(PeriodicFigures, APeriodOverTenYearsOfPeriodsIsRefused) {
    struct Case { Span span; const char* from; const char* to; bool refused; };
    const Case cases[] = {
        {Span::Day, "2014-03-08", "2024-03-07", false},  // ten years of days: 3,653
        {Span::Day, "2014-01-01", "2024-01-09", true},   // 3,661
        {Span::Day, "0001-01-01", "9999-12-31", true},
        {Span::Month, "0001-01-01", "9999-12-31", true},
        {Span::Month, "1800-01-01", "2099-12-31", false},
        {Span::Year, "0001-01-01", "9999-12-31", true},
        {Span::Year, "1000-01-01", "2999-12-31", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(periodCount(c.span, d(c.from), d(c.to)) > MaxPeriods, c.refused);
    }
    // compute throws DbError for a refused range and writes nothing to UBB.
    EXPECT_THROW(compute(dm->db(), Span::Day, d("0001-01-01"), d("9999-12-31"), QString()), DbError);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM UBB")), 0);

    // The tool refuses the same range with exit code 1 and names the daily limit in its message.
    QProcess p;
    p.start(QStringLiteral(KELVORA_TOOL), {QStringLiteral("report"), QStringLiteral("daily"), folder.path(), QStringLiteral("--from"),
                                           QStringLiteral("0001-01-01"), QStringLiteral("--to"), QStringLiteral("9999-12-31")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()), QStringLiteral("日期范围太长：日报表最多统计 3660 天，请缩短日期范围！\n"));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM UBB")), 0);
}

TEST_F(PeriodicFigures, AReadOnlyDatabaseStillReportsAndIsNotWritten) {
    // A database file the user may only read; a server has no such file.
    if (onServer()) GTEST_SKIP() << "a read-only database file";
    // A separate connection that opens the database file read-only.
    Db readOnly;
    readOnly.openReadOnly(AppPaths::databaseFile());
    // compute still returns the month on this connection, readable through ubbRows, while the
    // count below shows the file's UBB untouched.
    compute(readOnly, Span::Month, d("2024-01-15"), d("2024-02-14"), QString());
    const std::vector<Row> shown = ubbRows(readOnly);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].key, QStringLiteral("2024-01"));
    EXPECT_EQ(figuresText(shown[0]), QStringLiteral("1 3 7.5 2 7 12.2 0 0 0 0 0 0 1 1 2.5 1 0.1 0.3"));
    // The file's work table was not written.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM UBB")), 0);
}
