// kelvora-tool check on the large demo database (`kelvora-tool demo --scale
// 100`, see BenchDatabase.h): the whole check as the tool runs it, with the
// quick and with the full integrity check, and its parts alone.

#include "app/Integrity.h"
#include "app/Schema.h"
#include "documents/DatabaseCheck.h"
#include "app/StockLedgerCheck.h"
#include "documents/DocumentInvariants.h"
#include "platform/Db.h"
#include "platform/SqlDialect.h"

#include "BenchDatabase.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

struct Data {
    QTemporaryDir dir;
    QString file;
    bool ok = false;
    Data() {
        file = dir.filePath(QStringLiteral("Data/db.edb"));
        ok = BenchDatabase::copyTo(file);
    }
};

Data& data() {
    static Data d;
    return d;
}

// A fresh read-only connection per run, as the tool has.
template <typename F>
void onDatabase(benchmark::State& state, F&& f) {
    Data& d = data();
    if (!d.ok) {
        state.SkipWithError("no demo database (KELVORA_BENCH_DB)");
        return;
    }
    for (auto _ : state) {
        Db db;
        db.openReadOnly(d.file);
        f(db);
    }
}

void BM_CheckQuick(benchmark::State& state) {
    onDatabase(state, [&](Db& db) {
        const QStringList p = DatabaseCheck::run(db, false);
        if (!p.isEmpty()) state.SkipWithError(p.first().toStdString().c_str());
    });
}
BENCHMARK(BM_CheckQuick)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CheckFull(benchmark::State& state) {
    onDatabase(state, [&](Db& db) { benchmark::DoNotOptimize(DatabaseCheck::run(db, true)); });
}
BENCHMARK(BM_CheckFull)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_QuickCheckAlone(benchmark::State& state) {
    onDatabase(state, [&](Db& db) { benchmark::DoNotOptimize(Integrity::problems(db, false)); });
}
BENCHMARK(BM_QuickCheckAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_IntegrityCheckAlone(benchmark::State& state) {
    onDatabase(state, [&](Db& db) { benchmark::DoNotOptimize(Integrity::problems(db, true)); });
}
BENCHMARK(BM_IntegrityCheckAlone)->Unit(benchmark::kMillisecond)->Iterations(1);

// The invariants as the check reads them: the ledger once for the stock and
// the documents, each lines and header table once.
void BM_InvariantsAlone(benchmark::State& state) {
    onDatabase(state, [&](Db& db) {
        for (const QString& st : dialectOf(db).scanSetup(262144)) db.exec(st);
        benchmark::DoNotOptimize(DocumentInvariants::all(db));
    });
}
BENCHMARK(BM_InvariantsAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

// Its two halves alone (each reads the ledger itself).
void BM_StockAndLedgerAlone(benchmark::State& state) {
    onDatabase(state, [&](Db& db) {
        for (const QString& st : dialectOf(db).scanSetup(262144)) db.exec(st);
        benchmark::DoNotOptimize(StockLedgerCheck::run(db));
    });
}
BENCHMARK(BM_StockAndLedgerAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DocumentsAlone(benchmark::State& state) {
    onDatabase(state, [&](Db& db) {
        for (const QString& st : dialectOf(db).scanSetup(262144)) db.exec(st);
        benchmark::DoNotOptimize(DocumentInvariants::documents(db));
    });
}
BENCHMARK(BM_DocumentsAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SchemaAndNumberColumns(benchmark::State& state) {
    onDatabase(state, [&](Db& db) {
        benchmark::DoNotOptimize(Schema::foreignObjects(db));
        benchmark::DoNotOptimize(Schema::missingObjects(db));
        benchmark::DoNotOptimize(Schema::textInNumberColumns(db));
    });
}
BENCHMARK(BM_SchemaAndNumberColumns)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    data();  // copy before timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
