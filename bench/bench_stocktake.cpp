// Speed of the stocktake on a storage of 20,000 articles: starting (the
// snapshot), the differences view (read and put into its model), posting
// (1,000 differences, 500 short and 500 over, booked as a write-off and a
// surplus of 500 lines each), and a scanned code booked through the entry
// window (Enter in the code edit: the count saved and the grid row shown).
//
// Data: a fresh database made here: 20,000 articles with stock in one
// storage, their opening ledger rows, in one transaction.
#include <benchmark/benchmark.h>

#include "app/LoginService.h"
#include "app/Schema.h"
#include "app/Session.h"
#include "app/TfrmDM.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Db.h"
#include "platform/ScriptedUi.h"
#include "stocktake/DifferenceModel.h"
#include "stocktake/Stocktake.h"
#include "stocktake/StocktakeWindow.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include <memory>

namespace {

// The number of articles made by setUp. The snapshot and the differences view must return this
// many lines, and the scanned codes wrap around it.
constexpr int kArticles = 20000;

// Holds what every benchmark shares for the whole run. Members are destroyed in reverse order, so
// the data module closes before the temporary folder is removed.
struct Data {
    QTemporaryDir dir;
    std::unique_ptr<TfrmDM> dm;
    std::unique_ptr<ScriptedUi> ui;
};
Data* data = nullptr;

void setUp() {
    data = new Data;
    const QString folder = data->dir.path() + QLatin1Char('/');
    // The database path is derived from the app path, so the app path must be set before
    // createFile and open.
    AppPaths::setAppPath(folder);
    Schema::createFile(AppPaths::databaseFile());
    Clock::setFixed(QDateTime(QDate::currentDate(), QTime(10, 0)));
    data->ui = std::make_unique<ScriptedUi>();
    data->dm = std::make_unique<TfrmDM>();
    data->dm->open(AppPaths::databaseFile());
    LoginService::attempt(QStringLiteral("系统管理员"), QString(), nullptr);
    LoginService::loadDefaults();
    // Set after loadDefaults, so a default loaded there cannot replace it.
    session().AllowNegativeStock = false;
    Db& db = data->dm->db();
    // The three inserts share one transaction, which is committed at the end of setUp.
    Transaction tx(db);
    // The recursive CTE counts i from 1 to 20,000. For example, i = 7 gives the code P000007, the
    // price 1 + 7 × 0.5 = 4.5, the standard 型号7 and the PName A-07.
    db.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                           "insert into UArticle(theNum, theDate, AType, AName, AStandard, AUnit, APrice, thePY, PName, FJCount) "
                           "select printf('P%06d', i), '2024-01-01', '办公用品', '物品' || i, '型号' || (i % 50), '个', "
                           "1 + (i % 40) * 0.5, printf('WP%d', i), printf('A-%02d', i % 30), 0 from n")
                .arg(kArticles));
    // Relies on a fresh table with article IDs 1 to 20,000. Each article gets one stock row in
    // storage 1 with a count from 5 to 54.
    db.exec(QStringLiteral("insert into UWare(AID, SID, WCount) select ID, 1, 5 + ID % 50 from UArticle"));
    // Each opening ledger row books the whole stock as an input, with KCCount equal to WCount. The
    // ledger's running balance therefore matches the stock.
    db.exec(QStringLiteral("insert into UWList(theType, theNum, SID, AID, theIn, theOut, theDate, UName, KCCount) "
                           "select '物品导入', '', 1, AID, WCount, 0, '2024-01-01', '系统管理员', WCount from UWare"));
    tx.commit();
}

// Storage "1" is the only storage stocked by setUp.
Stocktake::StartOptions options() {
    Stocktake::StartOptions o;
    o.storageId = QStringLiteral("1");
    o.handler = QStringLiteral("王五");
    o.approver = QStringLiteral("李四");
    return o;
}

// Every article counted: as expected, except 500 one short and 500 one over.
QString countedStocktake() {
    const QString number = Stocktake::start(*data->dm, options()).number;
    Db& db = data->dm->db();
    // AID % 40 = 1 counts one less than expected and AID % 40 = 2 one more. Over 20,000 articles
    // that gives 500 of each. For example, AID 41 is one short.
    db.exec(QStringLiteral("update UPD_Bill set theCounted = 1, theCount = theExpect + "
                           "(case when AID % 40 = 1 then -1 when AID % 40 = 2 then 1 else 0 end) where theNum = ?"),
            {number});
    return number;
}

void BM_StartStocktake(benchmark::State& state) {
    for (auto _ : state) {
        const Stocktake::Outcome o = Stocktake::start(*data->dm, options());
        // A snapshot that does not cover every article marks the run as failed.
        if (o.lines != kArticles) state.SkipWithError("the snapshot is short");
        // The void is done with timing paused, so it is not measured and the next start meets the
        // same database.
        state.PauseTiming();
        Stocktake::voidStocktake(*data->dm, o.number);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartStocktake)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DifferencesView(benchmark::State& state) {
    // Counted once, outside the loop, so only reading the differences and filling the model is
    // timed.
    const QString number = countedStocktake();
    DifferenceModel model;
    for (auto _ : state) {
        model.setDifferences(Stocktake::differences(data->dm->db(), number, {}), false);
        // Every article is expected in the model, including those with no difference.
        if (model.rowCount() != kArticles) state.SkipWithError("rows missing");
    }
    // Voided so the later benchmarks start without this open stocktake.
    Stocktake::voidStocktake(*data->dm, number);
}
BENCHMARK(BM_DifferencesView)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PostStocktake(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // A new counted stocktake is made untimed for each post. The posting itself changes the
        // stock, so the iterations are fixed at three.
        const QString number = countedStocktake();
        state.ResumeTiming();
        const Stocktake::PostOutcome p = Stocktake::post(*data->dm, number, false);
        if (!p.posted) state.SkipWithError(qPrintable(p.message));
    }
}
BENCHMARK(BM_PostStocktake)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ScanIntoTheGrid(benchmark::State& state) {
    const QString number = Stocktake::start(*data->dm, options()).number;
    TfrmPD w(nullptr, number);
    w.show();
    auto* code = w.findChild<QLineEdit*>(QStringLiteral("EditCode"));
    int i = 0;
    for (auto _ : state) {
        // 7919 shares no factor with 20,000, so (i × 7919) % 20,000 reaches every article before
        // any code repeats. For example, i = 1 gives P007920 and i = 3 gives P003758.
        code->setText(QStringLiteral("P%1").arg(1 + (i++ * 7919) % kArticles, 6, 10, QLatin1Char('0')));
        w.EditCodeEnter();
        // An accepted scan leaves the code edit empty, so any text still there counts as a refused
        // scan.
        if (!code->text().isEmpty()) state.SkipWithError("the scan was refused");
    }
    Stocktake::voidStocktake(*data->dm, number);
}
BENCHMARK(BM_ScanIntoTheGrid)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Set before the QApplication exists, so the windows run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The database is built once, before any benchmark runs, and every benchmark then works on it.
    setUp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Deleted while the QApplication still exists.
    delete data;
    return 0;
}
