// Backup, restore check, restore and clearing on an organisation's decade of
// data: 50,000 articles, 100,000 stock rows, 1,000,000 ledger rows and
// 100,000 purchase documents, generated directly.

#include "app/Schema.h"
#include "app/Session.h"
#include "app/TfrmDM.h"
#include "maintenance/Maintenance.h"
#include "platform/Db.h"

#include "BenchDatabase.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Passed to BenchDatabase::fillLedger, which sizes the generated tables from it.
constexpr int kArticles = 50000;

struct Data {
    QTemporaryDir dir;
    std::unique_ptr<TfrmDM> dm;
    QString backup;

    // Filled in one transaction. A first backup is then written so that the restore check and the
    // restore have a file even when run alone.
    Data() {
        const QString file = dir.filePath(QStringLiteral("Data/db.edb"));
        Schema::createFile(file);
        dm = std::make_unique<TfrmDM>();
        dm->open(file);
        Db& db = dm->db();
        Transaction tx(db);
        BenchDatabase::fillLedger(db, kArticles);
        tx.commit();
        backup = dir.filePath(QStringLiteral("2024-03-07.edb"));
        Maintenance::backupTo(db, backup);
    }
};

// Built once, on first call; main calls it before the runs so that generation is never timed.
Data& data() {
    static Data d;
    return d;
}

void BM_Backup(benchmark::State& state) {
    Data& d = data();
    // Each run overwrites the same backup file; the counter gives its size in decimal megabytes.
    for (auto _ : state) Maintenance::backupTo(d.dm->db(), d.backup);
    state.counters["MB"] = double(QFileInfo(d.backup).size()) / 1e6;
}
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RestoreCheck(benchmark::State& state) {
    Data& d = data();
    for (auto _ : state) benchmark::DoNotOptimize(Maintenance::restoreProblem(d.backup, d.dm->db().fileName()));
}
BENCHMARK(BM_RestoreCheck)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Restore(benchmark::State& state) {
    Data& d = data();
    for (auto _ : state) Maintenance::restore(*d.dm, d.backup);
}
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->Iterations(3);

// Clearing the stock group (1,000,000 ledger rows), rolled back after each run.
void BM_CleanStock(benchmark::State& state) {
    Data& d = data();
    Db& db = d.dm->db();
    // The clearing runs inside an open transaction, and the rollback is paused. Each timed run
    // therefore clears the same 1,000,000 rows, and later runs see the data intact.
    for (auto _ : state) {
        db.begin();
        Maintenance::clean(db, {QStringLiteral("库存")});
        state.PauseTiming();
        db.rollback();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CleanStock)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    data();  // generate before timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
