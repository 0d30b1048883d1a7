// The data module's booking services on an organisation's decade of data:
// 100,000 stock rows and 1,000,000 ledger rows, generated directly. The
// database is opened as the program opens it (write-ahead log, flushed at
// every commit).

#include "app/Schema.h"
#include "app/Session.h"
#include "app/TfrmDM.h"
#include "platform/Db.h"

#include "BenchDatabase.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

constexpr int kArticles = 50000;  // x 2 storages = 100,000 stock rows

// A new database filled by BenchDatabase::fillLedger for 50,000 articles, which every benchmark
// books into; there is no demo copy here.
struct Data {
    QTemporaryDir dir;
    std::unique_ptr<TfrmDM> dm;
    // The next article to book; it cycles through 1..kArticles.
    int nextArticle = 1;

    Data() {
        const QString file = dir.filePath(QStringLiteral("Data/db.edb"));
        Schema::createFile(file);
        dm = std::make_unique<TfrmDM>();
        dm->open(file);
        Db& db = dm->db();
        session().UserName = QStringLiteral("系统管理员");
        session().LoginDate = QStringLiteral("2024-03-07");
        Transaction tx(db);
        // The ledger is filled in one transaction and then analysed, so the planner's statistics
        // cover the generated rows.
        BenchDatabase::fillLedger(db, kArticles);
        tx.commit();
        db.exec(QStringLiteral("ANALYZE"));
    }
    QString article() {
        const int a = nextArticle;
        // Wraps at the end: 50000 % 50000 + 1 gives 1, so the article after 50,000 is 1.
        nextArticle = nextArticle % kArticles + 1;
        return QString::number(a);
    }
    void bookOne(const QString& aid) {
        // Each booking is a stock change through SaveWare followed by one ledger row through
        // mySaveUWList, for the same article.
        dm->SaveWare(aid, QStringLiteral("-1"), QStringLiteral("1"));
        dm->mySaveUWList(QStringLiteral("领用出库"), QStringLiteral("2403070001"), QStringLiteral("1"), aid, QStringLiteral("0"),
                         QStringLiteral("1"));
    }
};

Data& data() {
    static Data d;
    return d;
}

void BM_BookOneMovementInTransaction(benchmark::State& state) {
    Data& d = data();
    Db& db = d.dm->db();
    // One transaction around all iterations, rolled back afterwards, so the bookings are timed
    // without a commit and are then discarded.
    db.begin();
    for (auto _ : state) d.bookOne(d.article());
    db.rollback();
}
BENCHMARK(BM_BookOneMovementInTransaction)->Unit(benchmark::kMicrosecond);

void BM_Book99LinesOneTransaction(benchmark::State& state) {
    Data& d = data();
    Db& db = d.dm->db();
    for (auto _ : state) {
        // All 99 bookings share one transaction and one commit per iteration.
        Transaction tx(db);
        for (int i = 0; i < 99; ++i) d.bookOne(d.article());
        tx.commit();
    }
}
BENCHMARK(BM_Book99LinesOneTransaction)->Unit(benchmark::kMillisecond);

void BM_Book99LinesCommitPerStatement(benchmark::State& state) {
    Data& d = data();
    // No transaction is opened here, so each statement of each booking runs on its own.
    for (auto _ : state)
        for (int i = 0; i < 99; ++i) d.bookOne(d.article());
}
BENCHMARK(BM_Book99LinesCommitPerStatement)->Unit(benchmark::kMillisecond);

// One saved document of ten lines as a user's save commits it: with the
// write-ahead log flushed at every commit (synchronous=FULL, the program's
// setting, arg 1) and, for comparison, without (NORMAL, arg 0).
void BM_SaveDocumentOfTenLines(benchmark::State& state) {
    Data& d = data();
    Db& db = d.dm->db();
    // Argument 1 selects FULL and argument 0 selects NORMAL.
    const bool durable = state.range(0) == 1;
    db.exec(durable ? QStringLiteral("PRAGMA synchronous=FULL") : QStringLiteral("PRAGMA synchronous=NORMAL"));
    for (auto _ : state) {
        Transaction tx(db);
        db.exec(QStringLiteral("insert into UOut_LY(theNum, myDate, theDate, theUser, theBGPro, Remark, theDel, theLYPro, DName, SName) "
                               "values('2403070001', '2024-03-07', '2024-03-07', '系统管理员', '', '', 0, '张三', '办公室', '物品仓库')"));
        for (int i = 0; i < 10; ++i) {
            const QString aid = d.article();
            db.exec(QStringLiteral("insert into UOut_LY_Bill(theNum, AID, theCount, Remark, myID, theDel, thePrice, SID, GHCount) "
                                   "values('2403070001', ?, 1, '', ?, 0, 1, 1, 0)"), {aid.toLongLong(), i + 1});
            d.bookOne(aid);
        }
        tx.commit();
    }
    // FULL is set again after either argument, so the benchmarks that follow run with it.
    db.exec(QStringLiteral("PRAGMA synchronous=FULL"));
}
BENCHMARK(BM_SaveDocumentOfTenLines)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The GBK collation over the 50,000 article names, as the lists order them.
void BM_OrderByGbk(benchmark::State& state) {
    Data& d = data();
    for (auto _ : state) {
        // Every iteration sorts and steps through all 50,000 names.
        QSqlQuery q = d.dm->db().query(QStringLiteral("select AName from UArticle order by AName COLLATE GBK"));
        int n = 0;
        while (q.next()) ++n;
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_OrderByGbk)->Unit(benchmark::kMillisecond);

void BM_NewNum(benchmark::State& state) {
    Data& d = data();
    // The login date is moved to 2020-03-07 for this benchmark only and restored below, so the
    // later benchmarks see 2024-03-07 again.
    session().LoginDate = QStringLiteral("2020-03-07");
    for (auto _ : state) benchmark::DoNotOptimize(d.dm->NewNum(QStringLiteral("UIn_CG")));
    session().LoginDate = QStringLiteral("2024-03-07");
}
BENCHMARK(BM_NewNum)->Unit(benchmark::kMicrosecond);

void BM_MyRetKCCount(benchmark::State& state) {
    Data& d = data();
    // Asks for storage 2's stock of the next article in the cycle on each iteration.
    for (auto _ : state) benchmark::DoNotOptimize(d.dm->myRetKCCount(QStringLiteral("2"), d.article()));
}
BENCHMARK(BM_MyRetKCCount)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The database is generated here, before RunSpecifiedBenchmarks, so the generation is not
    // timed.
    data();  // generate before timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
