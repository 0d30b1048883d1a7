// The document queries on a large database: the purchase query over one
// month (list and totals, every row fetched as the grid does), the lines of
// one document, and cancelling one line (its own transaction and commit).
//
// Runs on a copy of the demo database (BenchDatabase.h: KELVORA_BENCH_DB or
// the one a bench made in the temporary folder) when there is one; otherwise on data generated here: 60,000 purchase
// documents of 5 lines over five years and 1,000,000 ledger rows.

#include "app/Schema.h"
#include "app/Session.h"
#include "app/TfrmDM.h"
#include "documents/QueryCancel.h"
#include "documents/QueryMembers.h"
#include "documents/QueryStatements.h"
#include "platform/Db.h"
#include "platform/ScriptedUi.h"

#include "BenchDatabase.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

// The database and the inputs the three benchmarks draw from; data() builds it once and every
// benchmark shares it.
struct Data {
    QTemporaryDir dir;
    std::unique_ptr<TfrmDM> dm;
    std::unique_ptr<ScriptedUi> ui;
    QStringList numbers;  // purchase documents of the last month
    QString from, to;
    QList<qlonglong> lines;  // live purchase lines to cancel
    // Index into lines of the next line to cancel; it only grows, so no line is cancelled twice in
    // one run.
    int nextLine = 0;

    Data() {
        const QString file = dir.filePath(QStringLiteral("Data/db.edb"));
        QDir().mkpath(dir.filePath(QStringLiteral("Data")));
        // copyTo reports whether a demo database was copied; when none was, a new schema file is
        // created here and filled by generate() below.
        const bool fromDemo = BenchDatabase::copyTo(file);
        if (!fromDemo) Schema::createFile(file);
        ui = std::make_unique<ScriptedUi>();
        dm = std::make_unique<TfrmDM>();
        // A copied demo database is opened through BenchDatabase, while a new file is opened
        // directly by the data module.
        if (fromDemo) BenchDatabase::open(*dm, file);
        else dm->open(file);
        Db& db = dm->db();
        // The session user is set before generate() and before any query, so everything runs as
        // this user.
        session().UserName = QStringLiteral("系统管理员");
        if (!fromDemo) generate(db);
        std::fprintf(stderr, "data: %s\n", fromDemo ? qPrintable(BenchDatabase::source()) : "generated");
        // The newest month of purchases, and the storages of the user.
        to = db.scalar(QStringLiteral("select max(myDate) from UIn_CG where theDel=0")).toString();
        // from is one month before to, for example to 2024-03-07 gives from 2024-02-07; the query
        // below includes both ends.
        from = QDate::fromString(to, QStringLiteral("yyyy-MM-dd")).addMonths(-1).toString(QStringLiteral("yyyy-MM-dd"));
        // The login date becomes the newest purchase date.
        session().LoginDate = to;
        QSqlQuery s = db.query(QStringLiteral("select SName from SStorage"));
        while (s.next()) session().UserStorageNames << s.value(0).toString();
        QSqlQuery n = db.query(QStringLiteral("select theNum from UIn_CG where myDate >= ? and myDate <= ? and theDel=0"), {from, to});
        while (n.next()) numbers << n.value(0).toString();
        // The newest 20,000 live line IDs, highest first; BM_CancelOneLine takes them in this
        // order and needs only its 500 iterations' worth.
        QSqlQuery l = db.query(QStringLiteral("select ID from UIn_CG_Bill where theDel=0 order by ID desc limit 20000"));
        while (l.next()) lines << l.value(0).toLongLong();
        std::fprintf(stderr, "month %s..%s: %lld documents\n", qPrintable(from), qPrintable(to), qlonglong(numbers.size()));
    }

    // Fills a new database in one transaction using recursive CTEs, so each table takes a single
    // statement.
    static void generate(Db& db) {
        Transaction tx(db);
        db.exec(QStringLiteral("insert into SStorage(SName, thePY) values('备件仓库', 'BJCK')"));
        db.exec(QStringLiteral("insert into UMerchant(MName, thePY) values('华兴商贸有限公司', 'HXSM')"));
        // 5,000 articles numbered 00000001 to 00005000.
        db.exec(QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 5000) "
            "insert into UArticle(theNum, theDate, AName, AUnit, APrice, FJCount) "
            "select printf('%08d', i), '2020-01-01', '物品' || i, '个', 1, 0 from n"));
        // 60,000 documents over five years (about 1,000 a month), 5 lines each.
        db.exec(QStringLiteral(
            "with recursive n(i) as (select 0 union all select i + 1 from n where i < 59999) "
            "insert into UIn_CG(theNum, myDate, theDate, theUser, theBGPro, Remark, theDel, theCGPro, MID, SID, SName) "
            "select printf('%010d', i), date('2019-01-01', '+' || (i * 1826 / 60000) || ' days'), "
            "date('2019-01-01', '+' || (i * 1826 / 60000) || ' days'), '系统管理员', '王经办', '', 0, '张三', 1, "
            "1 + i % 2, case i % 2 when 0 then '物品仓库' else '备件仓库' end from n"));
        // 300,000 lines, five per document: i / 5 gives the document, so i = 0..4 all go to
        // 0000000000, with myID 1..5 inside it; AID cycles over the 5,000 articles, and SID 1 + (i
        // / 5) % 2 matches its header's 1 + i % 2.
        db.exec(QStringLiteral(
            "with recursive n(i) as (select 0 union all select i + 1 from n where i < 299999) "
            "insert into UIn_CG_Bill(theNum, AID, theCount, Remark, myID, theDel, APrice, SID) "
            "select printf('%010d', i / 5), 1 + i % 5000, 1 + i % 7, '', 1 + i % 5, 0, 2.5, 1 + (i / 5) % 2 from n"));
        // Stock is the sum of the counts for each article and storage, so it agrees with the lines
        // just inserted.
        db.exec(QStringLiteral("insert into UWare(AID, SID, WCount) select AID, SID, sum(theCount) from UIn_CG_Bill group by AID, SID"));
        // 1,000,000 ledger rows spread evenly over 1,826 days from 2019-01-01 (row 500,000 falls
        // 913 days in); (i / 5) % 60000 ties each row to one of the generated document numbers.
        db.exec(QStringLiteral(
            "with recursive n(i) as (select 0 union all select i + 1 from n where i < 999999) "
            "insert into UWList(theType, theNum, SID, AID, theIn, theOut, theDate, UName, KCCount) "
            "select '采购入库', printf('%010d', (i / 5) % 60000), 1 + i % 2, 1 + i % 5000, 1, 0, "
            "date('2019-01-01', '+' || (i * 1826 / 1000000) || ' days'), '系统管理员', 1 from n"));
        tx.commit();
        // ANALYZE runs after the commit, so the planner's statistics describe the generated data.
        db.exec(QStringLiteral("ANALYZE"));
    }
};

Data& data() {
    static Data d;
    return d;
}

// Steps through every row without reading its values and returns the row count.
int fetchAll(Db& db, const Query::Statement& s) {
    QSqlQuery q = db.query(s.sql, s.params);
    int n = 0;
    while (q.next()) ++n;
    return n;
}

void BM_PurchaseQueryOneMonth(benchmark::State& state) {
    Data& d = data();
    // The member that describes the purchase query window; all three benchmarks use it.
    const Query::Member& m = *Query::member(QStringLiteral("TfrmIn_CG_Q"));
    Query::Conditions c;
    c.dateOn = true;
    c.from = d.from;
    c.to = d.to;
    int rows = 0;
    for (auto _ : state) {
        rows = fetchAll(d.dm->db(), Query::headerList(m, c));
        // The totals statement also runs on every iteration, and its count is kept from being
        // optimised away.
        benchmark::DoNotOptimize(fetchAll(d.dm->db(), Query::totals(m, d.from, d.to)));
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_PurchaseQueryOneMonth)->Unit(benchmark::kMillisecond);

void BM_LinesOfOneDocument(benchmark::State& state) {
    Data& d = data();
    const Query::Member& m = *Query::member(QStringLiteral("TfrmIn_CG_Q"));
    int i = 0, rows = 0;
    for (auto _ : state) {
        // Cycles through the month's documents, one per iteration; when the month has none, an
        // empty number is passed instead.
        const QString& num = d.numbers.isEmpty() ? QString() : d.numbers[i++ % d.numbers.size()];
        rows = fetchAll(d.dm->db(), Query::lines(m, num));
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_LinesOfOneDocument)->Unit(benchmark::kMillisecond);

void BM_CancelOneLine(benchmark::State& state) {
    Data& d = data();
    const Query::Member& m = *Query::member(QStringLiteral("TfrmIn_CG_Q"));
    for (auto _ : state) {
        // Stops with an error once every collected line has been cancelled, instead of indexing
        // past the list.
        if (d.nextLine >= d.lines.size()) {
            state.SkipWithError("no live line left");
            break;
        }
        // Each call cancels a different line, so every iteration changes the database for the
        // benchmarks that run after it.
        Query::cancelLine(m, QString::number(d.lines[d.nextLine++]));
    }
}
// A fixed 500 iterations, so the count of lines used stays within the 20,000 collected.
BENCHMARK(BM_CancelOneLine)->Unit(benchmark::kMillisecond)->Iterations(500);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Copying or generating here, before RunSpecifiedBenchmarks, keeps that cost out of the first
    // benchmark's timing.
    data();  // copy or generate before timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
