// The stock views on a large database: the stock list opened and filtered by
// pinyin initials, the ledger of one article, the flow report's figures for
// every stock row (grouped statements against one statement per row and
// figure).
//
// Runs on a copy of the demo database (BenchDatabase.h: KELVORA_BENCH_DB or
// the one a bench made in the temporary folder) when it exists; otherwise it generates one of
// the same size directly: 2,000 articles in 5 storages (10,000 stock rows),
// 1,000,000 ledger rows and 50,000 lines of each of the nine document kinds.

#include "app/windows/DataGrid.h"
#include "app/Schema.h"
#include "app/Session.h"
#include "app/TfrmDM.h"
#include "platform/AppPaths.h"
#include "platform/Db.h"
#include "platform/ScriptedUi.h"
#include "views/FlowFigures.h"
#include "views/StockList.h"
#include "views/windows/TfrmWList.h"
#include "views/windows/TfrmWare_Q.h"

#include "BenchDatabase.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int kArticles = 2000;
constexpr int kStorages = 5;

struct Setup {
    QTemporaryDir dir;
    std::unique_ptr<ScriptedUi> ui;
    std::unique_ptr<TfrmDM> dm;
    QString source;
    qlonglong ledgerAid = 0, ledgerSid = 0;
    int ledgerRows = 0;

    Setup() {
        AppPaths::setAppPath(dir.path());
        QDir(dir.path()).mkpath(QStringLiteral("Data"));
        const QString file = AppPaths::databaseFile();
        ui = std::make_unique<ScriptedUi>();
        if (BenchDatabase::copyTo(file)) {
            source = BenchDatabase::source();
            dm = std::make_unique<TfrmDM>();
            BenchDatabase::open(*dm, file);
        } else {
            source = QStringLiteral("generated");
            Schema::createFile(file);
            dm = std::make_unique<TfrmDM>();
            dm->open(file);
            generate(dm->db());
        }
        Session& s = session();
        s.AppPath = AppPaths::appPath();
        s.UserName = QStringLiteral("系统管理员");
        s.LoginDate = QStringLiteral("2024-03-07");
        s.CanModify = s.CanDelete = s.CanExport = QStringLiteral("是");
        QSqlQuery q = dm->db().query(QStringLiteral(
            "select AID, SID, count(*) as n from UWList group by AID, SID order by n desc limit 1"));
        if (q.next()) {
            ledgerAid = q.value(0).toLongLong();
            ledgerSid = q.value(1).toLongLong();
            ledgerRows = q.value(2).toInt();
        }
        std::fprintf(stderr, "database: %s; %d stock rows, %d ledger rows; longest ledger of one article: %d rows\n",
                     qPrintable(source), dm->db().scalar(QStringLiteral("select count(*) from UWare")).toInt(),
                     dm->db().scalar(QStringLiteral("select count(*) from UWList")).toInt(), ledgerRows);
    }

    static void generate(Db& db) {
        Transaction tx(db);
        db.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                               "insert into SStorage(SName, thePY) select '仓库' || i, 'CK' || i from n")
                    .arg(kStorages));
        // Pinyin initials of two to four letters, spread over the alphabet.
        db.exec(QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
            "insert into UArticle(theNum, theDate, AType, AName, AStandard, AUnit, APrice, thePY, Remark, PName, FJCount, "
            "YJMin, YJMax, theYJ) select printf('%06d', i), '2020-01-01', '类' || (i % 20), '物品' || i, 'M' || (i % 50), "
            "'个', 1.5 + i % 7, char(65 + i % 26, 65 + (i / 26) % 26) || substr('XYZW', 1 + i % 3, 1 + i % 2), '', '', 0, "
            "10, 500, case when i % 3 = 0 then '是' else '否' end from n")
                    .arg(kArticles));
        // 100 ledger rows per stock row.
        db.exec(QStringLiteral(
            "with recursive n(i) as (select 0 union all select i + 1 from n where i < 999999) "
            "insert into UWList(theType, theNum, SID, AID, theIn, theOut, theDate, UName, KCCount) "
            "select '采购入库', printf('%010d', i / 5), 1 + (i / %1) % %2, 1 + i % %1, 1, 0, "
            "printf('20%02d-%02d-%02d', 14 + i / 100000, 1 + i % 12, 1 + i % 28), '系统管理员', 1 + i / 10000 from n")
                    .arg(kArticles)
                    .arg(kStorages));
        db.exec(QStringLiteral("insert into UWare(AID, SID, WCount) select AID, SID, (AID * 7 + SID * 13) % 600 - 20 "
                               "from UWList group by AID, SID"));
        // Every kind of document: 10,000 documents of five lines each, one in fifty cancelled.
        for (const QString& h : Schema::documentTables()) {
            db.exec(QStringLiteral("with recursive n(i) as (select 0 union all select i + 1 from n where i < 9999) "
                                   "insert into %1(theNum, myDate, theDate, theDel) select printf('%010d', i), "
                                   "printf('20%02d-%02d-%02d', 14 + i / 1000, 1 + i % 12, 1 + i % 28), "
                                   "printf('20%02d-%02d-%02d', 14 + i / 1000, 1 + i % 12, 1 + i % 28), "
                                   "case when i % 50 = 0 then 1 else 0 end from n")
                        .arg(h));
            QString cols = QStringLiteral("theNum, AID, theCount, theDel, myID");
            QString vals = QStringLiteral("printf('%010d', i / 5), 1 + (i * 7) % %1, 1 + i % 4, case when i % 97 = 0 then 1 "
                                          "else 0 end, i % 5")
                               .arg(kArticles);
            const QString storage = QStringLiteral("1 + (i / 3) % %1").arg(kStorages);
            if (h == QLatin1String("UDB")) {
                cols += QStringLiteral(", DBID, RKID");
                vals += QStringLiteral(", %1, 1 + (i / 3 + 1) % %2").arg(storage).arg(kStorages);
            } else if (h != QLatin1String("USQ")) {
                cols += QStringLiteral(", SID");
                vals += QStringLiteral(", ") + storage;
            }
            db.exec(QStringLiteral("with recursive n(i) as (select 0 union all select i + 1 from n where i < 49999) "
                                   "insert into %1_Bill(%2) select %3 from n")
                        .arg(h, cols, vals));
        }
        tx.commit();
        db.exec(QStringLiteral("ANALYZE"));
    }
};

std::unique_ptr<Setup> theSetup;

Setup& setup() {
    if (!theSetup) theSetup = std::make_unique<Setup>();
    return *theSetup;
}

// The stock list from the menu: the window made and every row listed with its totals.
void BM_StockListOpen(benchmark::State& state) {
    setup();
    for (auto _ : state) {
        TfrmWare_Q w;
        w.BitBtn1Click();
        benchmark::DoNotOptimize(w.grid()->rowCount());
        state.counters["rows"] = w.grid()->rowCount();
    }
}
BENCHMARK(BM_StockListOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

// Typing pinyin initials into 物品名称 and pressing Enter on an open list.
void BM_StockListPinyinFilter(benchmark::State& state) {
    setup();
    TfrmWare_Q w;
    w.BitBtn1Click();
    w.CheckBox[3]->setChecked(true);
    w.Edit2->setText(QStringLiteral("BS"));
    for (auto _ : state) {
        w.BitBtn1Click();
        state.counters["rows"] = w.grid()->rowCount();
    }
}
BENCHMARK(BM_StockListPinyinFilter)->Unit(benchmark::kMillisecond)->UseRealTime();

// The warning option the start-up reminder opens the list with.
void BM_StockListBelowMinimum(benchmark::State& state) {
    setup();
    TfrmWare_Q w;
    for (auto _ : state) {
        w.chooseState(StockList::State::BelowMinimum);
        state.counters["rows"] = w.grid()->rowCount();
    }
}
BENCHMARK(BM_StockListBelowMinimum)->Unit(benchmark::kMillisecond)->UseRealTime();

// The ledger window of the article and storage with the longest history.
void BM_LedgerOfOneArticle(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        TfrmWList w(nullptr, s.ledgerAid, s.ledgerSid, QStringLiteral("ledger"));
        w.myRef();
        state.counters["rows"] = w.grid()->rowCount();
    }
}
BENCHMARK(BM_LedgerOfOneArticle)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<FlowFigures::RowKey> allStockRows() {
    std::vector<FlowFigures::RowKey> rows;
    QSqlQuery q = setup().dm->db().query(QStringLiteral("select AID, SID from UWare"));
    while (q.next()) rows.push_back({q.value(0).toLongLong(), q.value(1).toLongLong()});
    return rows;
}

FlowFigures::Period periodOf(const benchmark::State& state) {
    if (state.range(0) == 0) return {};
    // A year within the demo database's dates.
    return {true, QStringLiteral("2025-01-01"), QStringLiteral("2025-12-31")};
}

// The flow report's figures for every stock row: one grouped statement per figure.
void BM_FlowFiguresGrouped(benchmark::State& state) {
    const auto rows = allStockRows();
    for (auto _ : state) benchmark::DoNotOptimize(FlowFigures::figures(setup().dm->db(), rows, periodOf(state)));
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(BM_FlowFiguresGrouped)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same figures one statement per row and figure, for the ratio: over the
// first 1,000 stock rows (the time for all rows is ten times as long).
void BM_FlowFiguresPerRow(benchmark::State& state) {
    auto rows = allStockRows();
    rows.resize(std::min<size_t>(rows.size(), 1000));
    for (auto _ : state)
        for (const auto& r : rows) benchmark::DoNotOptimize(FlowFigures::perRow(setup().dm->db(), r, periodOf(state)));
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(BM_FlowFiguresPerRow)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole report's rows from the listed stock list (without writing the workbook).
void BM_FlowReportRows(benchmark::State& state) {
    setup();
    TfrmWare_Q w;
    w.BitBtn1Click();
    for (auto _ : state) {
        auto model = FlowFigures::reportRows(setup().dm->db(), *w.grid()->model(), {});
        state.counters["rows"] = model->rowCount();
    }
}
BENCHMARK(BM_FlowReportRows)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theSetup.reset();
    return 0;
}
