// The lists and reports over a year of a large database: the daily report
// computed with grouped statements against the period-by-period method, and
// the item lists and statistics of a year.
//
// Runs on a copy of the demo database (BenchDatabase.h: KELVORA_BENCH_DB or
// the one a bench made in the temporary folder) when it exists; otherwise generates two years of documents
// of every kind with direct inserts (30,000 documents of three lines each per
// kind: 270,000 documents and 810,000 lines).

#include "app/PeriodTotals.h"
#include "app/Schema.h"
#include "app/Session.h"
#include "app/TfrmDM.h"
#include "platform/Db.h"
#include "reports/ItemLists.h"
#include "reports/PeriodicReport.h"
#include "reports/Statistics.h"

#include "BenchDatabase.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Nine document kinds × 30,000 make 270,000 headers, and three lines each make 810,000 lines.
constexpr int kDocuments = 30000;  // per kind
// Line AIDs are taken modulo this count, so every line refers to a generated article.
constexpr int kArticles = 5000;

// The database and the year measured, built once by data(); both the copy path and the generate
// path set from and to.
struct Data {
    QTemporaryDir dir;
    std::unique_ptr<TfrmDM> dm;
    QDate from, to;  // the year measured

    Data() {
        const QString file = dir.filePath(QStringLiteral("Data/db.edb"));
        const QString source = BenchDatabase::source();
        // The session user and login date are set before either path, so the reports see the same
        // session whether the data was copied or generated.
        session().UserName = QStringLiteral("系统管理员");
        session().LoginDate = QStringLiteral("2024-03-07");
        if (BenchDatabase::copyTo(file)) {
            dm = std::make_unique<TfrmDM>();
            BenchDatabase::open(*dm, file);
            // The last whole year of the documents.
            const QString last = dm->db().scalar(QStringLiteral("SELECT max(myDate) FROM UIn_CG")).toString();
            to = QDate::fromString(last, QStringLiteral("yyyy-MM-dd"));
            // Falls back to 2024-12-31 when the newest date does not parse as yyyy-MM-dd, for
            // example when UIn_CG is empty and the max is null.
            if (!to.isValid()) to = QDate(2024, 12, 31);
            // The year ends on to and starts the day after the same date one year earlier: to
            // 2024-12-31 gives from 2024-01-01, which is 366 days.
            from = to.addYears(-1).addDays(1);
            std::fprintf(stderr, "database: copy of %s, year %s..%s\n", qPrintable(source), qPrintable(from.toString(Qt::ISODate)),
                         qPrintable(to.toString(Qt::ISODate)));
        } else {
            Schema::createFile(file);
            dm = std::make_unique<TfrmDM>();
            dm->open(file);
            generate(dm->db());
            // KELVORA_BENCH_SAVE=FILE keeps a copy of the generated database.
            const QString save = qEnvironmentVariable("KELVORA_BENCH_SAVE");
            // VACUUM INTO writes a compacted copy of the database to the given file.
            if (!save.isEmpty()) dm->db().exec(QStringLiteral("VACUUM INTO ?"), {save});
            // The generated dates run from 2023-01-01 to 2024-12-31, so the measured year is the
            // second of the two.
            from = QDate(2024, 1, 1);
            to = QDate(2024, 12, 31);
            std::fprintf(stderr, "database: generated, %d documents of each kind\n", kDocuments);
        }
    }

    static void generate(Db& db) {
        Transaction tx(db);
        db.exec(QStringLiteral("INSERT INTO SStorage(SName, thePY) VALUES('备件仓库', 'BJCK')"));
        // Articles get one of 20 categories and a price of 1 + (i % 50) / 4.0, which ranges from 1
        // to 13.25.
        db.exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO UArticle(theNum, theDate, AType, AName, AUnit, APrice, thePY, FJCount) SELECT printf('%08d', i), "
            "'2020-01-01', '类别' || (i % 20), '物品' || i, '个', 1 + (i % 50) / 4.0, 'WP' || i, 0 FROM n")
                    .arg(kArticles));
        // 200 merchants; the headers' MID 1 + i % 200 refers to them.
        db.exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
            "INSERT INTO UMerchant(MName, thePY) SELECT '商家' || i, 'SJ' || i FROM n"));
        // The SQL fragments for one document kind: the header table, its extra columns with their
        // expressions in the document index i, and the line columns with expressions that may also
        // use the line index j (1 to 3).
        struct Kind {
            const char* header;
            const char* headerCols;  // extra columns and their expressions
            const char* headerVals;
            const char* lineCols;
            const char* lineVals;
        };
        // Every third document (i divisible by 3) goes to the second storage; %S in the header
        // values stands for this expression.
        const char* storage = "CASE WHEN i % 3 = 0 THEN '备件仓库' ELSE '物品仓库' END";
        // The line table of each kind is its header name followed by _Bill.
        const Kind kinds[] = {
            {"USQ", "theSQPro, DName", "'人员' || (i % 300), '部门' || (i % 12)", "APrice", "0"},
            {"UIn_CG", "theCGPro, MID, SID, SName", "'人员' || (i % 300), 1 + i % 200, 1 + i % 2, %S", "APrice, SID", "1 + (j % 9) / 4.0, 1"},
            {"UOut_TH", "theTHPro, MID, SID, SName", "'人员' || (i % 300), 1 + i % 200, 1 + i % 2, %S", "APrice, SID", "1.25, 1"},
            {"UOut_LY", "theLYPro, DName, SName", "'人员' || (i % 300), '部门' || (i % 12), %S", "thePrice, SID, GHCount",
             "1.5, 1, CASE WHEN (i + j) % 4 = 0 THEN 1 ELSE 0 END"},
            {"UOut_JC", "theLYPro, thePZPro, DName, SName", "'人员' || (i % 300), '人员1', '部门' || (i % 12), %S",
             "thePrice, SID, GHCount, theGH", "2.5, 1, CASE WHEN j % 3 = 0 THEN 1 ELSE 0 END, 7"},
            {"UIn_GH", "theGHPro", "'人员' || (i % 300)", "SID", "1"},
            {"UDB", "DBName, RKName", "'物品仓库', '备件仓库'", "thePrice, DBID, RKID", "1, 1, 2"},
            {"UOut_BS", "thePZPro, SName", "'人员1', %S", "thePrice, SID", "0.5, 1"},
            {"UIn_BY", "thePZPro, SName", "'人员1', %S", "thePrice, SID", "0.75, 1"},
        };
        int k = 0;
        for (const Kind& kind : kinds) {
            const QString h = QString::fromLatin1(kind.header);
            // The kind's index 0..8 prefixes every number, so the numbers stay distinct across
            // kinds: kind 1, document 5 gives '1' followed by 000000005.
            const QString prefix = QStringLiteral("%1").arg(k++);
            QString hv = QString::fromUtf8(kind.headerVals);
            // %S is replaced textually before the header values are passed to arg.
            hv.replace(QStringLiteral("%S"), QString::fromUtf8(storage));
            // Document i is dated i × 730 / 29999 days after 2023-01-01 (integer division), so i =
            // 29999 falls on 2024-12-31; every 50th document is marked deleted, which is 600 per
            // kind.
            db.exec(QStringLiteral(
                        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                        "INSERT INTO %2(theNum, myDate, theDate, theDel, %3) SELECT '%4' || printf('%09d', i), "
                        "date('2023-01-01', '+' || (i * 730 / %1) || ' days'), date('2023-01-01', '+' || (i * 730 / %1) || ' days'), "
                        "CASE WHEN i % 50 = 0 THEN 1 ELSE 0 END, %5 FROM n")
                        .arg(kDocuments - 1)
                        .arg(h, QString::fromLatin1(kind.headerCols), prefix, hv));
            // The cross join with l gives three lines per document; line j of document i gets
            // article 1 + (i × 7 + j) % 5000 and count j + (i % 5) / 4.0, so i = 0, j = 1 gives
            // article 2 with count 1; a line is marked deleted when (i + j) % 97 is 0.
            db.exec(QStringLiteral(
                        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1), l(j) AS (VALUES(1),(2),(3)) "
                        "INSERT INTO %2_Bill(theNum, AID, theCount, theDel, myID, %3) SELECT '%4' || printf('%09d', i), "
                        "1 + (i * 7 + j) % %5, j + (i % 5) / 4.0, CASE WHEN (i + j) % 97 = 0 THEN 1 ELSE 0 END, j, %6 FROM n, l")
                        .arg(kDocuments - 1)
                        .arg(h, QString::fromLatin1(kind.lineCols), prefix)
                        .arg(kArticles)
                        .arg(QString::fromUtf8(kind.lineVals)));
        }
        // Written around the saves: the reports' totals built from them.
        PeriodTotals::rebuild(db);
        // The headers, the lines and the rebuilt period totals are committed together.
        tx.commit();
        // ANALYZE runs after the commit, so the planner's statistics cover the generated data.
        db.exec(QStringLiteral("ANALYZE"));
    }
};

Data& data() {
    static Data d;
    return d;
}

// One value per filter spec, in the same order: only the Date filters are switched on with the
// measured year, and every other filter keeps its default value.
std::vector<ReportFilters::Value> dateOnly(const std::vector<ReportFilters::Spec>& specs) {
    std::vector<ReportFilters::Value> v(specs.size());
    for (size_t i = 0; i < specs.size(); ++i)
        if (specs[i].kind == ReportFilters::Kind::Date) {
            v[i].on = true;
            v[i].from = data().from;
            v[i].to = data().to;
        }
    return v;
}

// Runs a select and reads every value of every row, as a grid fetching all rows does.
int fetchAll(const QString& sql, const QVariantList& params) {
    QSqlQuery q = data().dm->db().query(sql, params);
    int rows = 0;
    // The column count is read once, before the rows are stepped through.
    const int cols = q.record().count();
    while (q.next()) {
        // Every value is read and kept from being optimised away, so the fetch cost is fully
        // counted.
        for (int c = 0; c < cols; ++c) benchmark::DoNotOptimize(q.value(c));
        ++rows;
    }
    return rows;
}

void BM_DailyReportGrouped(benchmark::State& state) {
    Db& db = data().dm->db();
    for (auto _ : state) {
        // The daily report over the measured year with no storage given.
        auto rows = PeriodicReport::compute(db, PeriodicReport::Span::Day, data().from, data().to, QString());
        benchmark::DoNotOptimize(rows);
    }
    // The periods counter is computed after the loop, so periodKeys is not part of the timing.
    state.counters["periods"] = static_cast<double>(PeriodicReport::periodKeys(PeriodicReport::Span::Day, data().from, data().to).size());
}
// Runs for at least two seconds of measurement.
BENCHMARK(BM_DailyReportGrouped)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_DailyReportPerPeriod(benchmark::State& state) {
    Db& db = data().dm->db();
    for (auto _ : state) {
        auto rows = PeriodicReport::computePerPeriod(db, PeriodicReport::Span::Day, data().from, data().to, QString());
        benchmark::DoNotOptimize(rows);
    }
}
// Fixed at three iterations instead of the count the library would choose.
BENCHMARK(BM_DailyReportPerPeriod)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MonthlyReportGrouped(benchmark::State& state) {
    Db& db = data().dm->db();
    for (auto _ : state) {
        auto rows = PeriodicReport::compute(db, PeriodicReport::Span::Month, data().from, data().to, QStringLiteral("物品仓库"));
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_MonthlyReportGrouped)->Unit(benchmark::kMillisecond)->MinTime(1);

void BM_YearlyReportGrouped(benchmark::State& state) {
    Db& db = data().dm->db();
    for (auto _ : state) {
        // Three years, from two years before the measured year's start up to its end.
        auto rows = PeriodicReport::compute(db, PeriodicReport::Span::Year, data().from.addYears(-2), data().to, QString());
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_YearlyReportGrouped)->Unit(benchmark::kMillisecond)->MinTime(1);

// The monthly and yearly reports of the whole decade before the year
// measured's end: read from the period totals, they cost about the same
// as those of one year.
void BM_MonthlyReportDecadeGrouped(benchmark::State& state) {
    Db& db = data().dm->db();
    // Starts on the first of to's month ten years earlier: to 2024-12-31 gives 2014-12-01, which
    // makes 121 months.
    const QDate from(data().to.year() - 10, data().to.month(), 1);
    for (auto _ : state) {
        auto rows = PeriodicReport::compute(db, PeriodicReport::Span::Month, from, data().to, QString());
        benchmark::DoNotOptimize(rows);
    }
    state.counters["periods"] = static_cast<double>(PeriodicReport::periodKeys(PeriodicReport::Span::Month, from, data().to).size());
}
BENCHMARK(BM_MonthlyReportDecadeGrouped)->Unit(benchmark::kMillisecond)->MinTime(1);

void BM_YearlyReportDecadeGrouped(benchmark::State& state) {
    Db& db = data().dm->db();
    // Starts on 1 January ten years before to's year: to 2024-12-31 gives 2014-01-01 to
    // 2024-12-31, which is 11 years.
    const QDate from(data().to.year() - 10, 1, 1);
    for (auto _ : state) {
        auto rows = PeriodicReport::compute(db, PeriodicReport::Span::Year, from, data().to, QString());
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_YearlyReportDecadeGrouped)->Unit(benchmark::kMillisecond)->MinTime(1);

// What a list window waits for: the first screen of a large result (the
// grid reads 500 rows; a sorted result costs a top-N sort) and the totals
// with the count. The rest is read when the user scrolls past it.
int fetchFirst(const QString& sql, const QVariantList& params) {
    // Appends a LIMIT to the statement, so at most 501 rows are read.
    return fetchAll(sql + QStringLiteral(" LIMIT 501"), params);
}

void BM_ItemListYear(benchmark::State& state) {
    // The benchmark argument indexes the list members; DenseRange(0, 8) below needs at least nine
    // of them, because at() throws on a missing index.
    const ItemLists::Member& m = ItemLists::members().at(static_cast<size_t>(state.range(0)));
    state.SetLabel(m.className.toStdString());
    const auto values = dateOnly(m.filters);
    for (auto _ : state) {
        // Both statements use the same fixed date, 2024-03-07, and the first one is limited to 501
        // rows.
        const auto first = ItemLists::firstRowsStatement(m, values, ItemLists::Status::All, QDate(2024, 3, 7), 501);
        const auto sums = ItemLists::totalsStatement(m, values, ItemLists::Status::All, QDate(2024, 3, 7));
        fetchAll(first.sql, first.params);
        fetchAll(sums.sql, sums.params);
    }
    // After the loop, the totals are run once more, untimed, to report the record count for the
    // label.
    const auto sums = ItemLists::totalsStatement(m, values, ItemLists::Status::All, QDate(2024, 3, 7));
    QSqlQuery q = data().dm->db().query(sums.sql, sums.params);
    if (q.next()) state.counters["rows"] = q.value(ItemLists::kRecordCount).toDouble();
}
// One run per member, 0 to 8, each shown under its class name.
BENCHMARK(BM_ItemListYear)->DenseRange(0, 8)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// Every row read, as a grid reading the whole result at once (a scroll to
// the end, a title click or the export).
void BM_ItemListYearAllRows(benchmark::State& state) {
    const ItemLists::Member& m = ItemLists::members().at(static_cast<size_t>(state.range(0)));
    state.SetLabel(m.className.toStdString());
    const auto values = dateOnly(m.filters);
    for (auto _ : state) {
        const auto list = ItemLists::listStatement(m, values, ItemLists::Status::All, QDate(2024, 3, 7));
        benchmark::DoNotOptimize(fetchAll(list.sql, list.params));
    }
}
// Only members 1 and 3, with two iterations each, because each iteration reads every row of the
// year.
BENCHMARK(BM_ItemListYearAllRows)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_StatisticsYear(benchmark::State& state) {
    // Indexes six statistics members, 0 to 5, as DenseRange(0, 5) below requests.
    const Statistics::Member& m = Statistics::members().at(static_cast<size_t>(state.range(0)));
    state.SetLabel(m.className.toStdString());
    const auto values = dateOnly(m.filters);
    for (auto _ : state) {
        const auto list = Statistics::listStatement(m, values, Statistics::Status::All);
        const auto sums = Statistics::totalsStatement(m, values, Statistics::Status::All);
        // Only the first 501 rows of the list are read, while the totals are read in full.
        fetchFirst(list.sql, list.params);
        fetchAll(sums.sql, sums.params);
    }
}
BENCHMARK(BM_StatisticsYear)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->MinTime(0.5);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // data() is built before RunSpecifiedBenchmarks, so the copy or the generation is not counted
    // in the first benchmark.
    data();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
