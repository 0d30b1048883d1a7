// The list grid on a large result: a title click sorting 100,000 rows (by a
// Chinese name and by a number), as in the item lists of a large
// organisation (target: under 300 ms per click); and a list of 1,000,000
// ledger rows shown as a large result and scrolled to its end in steps, as a
// user drags the scroll bar down (target: the resident memory grows by no
// more than 100 MB), and sorted by a title click.
#include <benchmark/benchmark.h>

#include "ProcessMemory.h"
#include "app/windows/DataGrid.h"
#include "app/Schema.h"
#include "app/TfrmDM.h"
#include "platform/Db.h"

#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace {

constexpr int kRows = 100000;
constexpr int kLedgerRows = 1000000;

struct Data {
    QTemporaryDir dir;
    std::unique_ptr<TfrmDM> dm;
    std::unique_ptr<DataGrid> grid;
    bool ledger = false;
    Data() {
        const QString file = dir.filePath(QStringLiteral("Data/db.edb"));
        Schema::createFile(file);
        dm = std::make_unique<TfrmDM>();
        dm->open(file);
        Db& db = dm->db();
        Transaction tx(db);
        // Names from common surnames and given names, prices spread out.
        db.exec(QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
            "insert into UArticle(theNum, theDate, AName, APrice, FJCount) select printf('%08d', i), '2024-03-07', "
            "substr('张王李赵刘陈杨黄周吴徐孙胡朱高林何郭马罗', 1 + (i * 7) % 20, 1) || "
            "substr('伟芳娜敏静强磊军洋勇艳杰涛明超秀霞平刚桂', 1 + (i * 13) % 20, 1) || i, "
            "(i * 7919) % 100000 / 100.0, 0 from n").arg(kRows));
        tx.commit();
        grid = std::make_unique<DataGrid>();
        grid->resize(1000, 600);
        grid->setQuery(QStringLiteral("select theNum as 物品编码, AName as 物品名称, APrice as 单价, ID from UArticle order by ID"));
    }
    // 1,000,000 ledger rows over the articles, made on first use.
    void fillLedger() {
        if (ledger) return;
        ledger = true;
        Db& db = dm->db();
        Transaction tx(db);
        // (The counts are joined in, not put in with arg(): the printf formats hold '%'.)
        db.exec(QStringLiteral("with recursive n(i) as (select 0 union all select i + 1 from n where i < ") +
                QString::number(kLedgerRows - 1) +
                QStringLiteral(") insert into UWList(theType, theNum, SID, AID, theIn, theOut, theDate, UName, KCCount) "
                               "select '采购入库', printf('%010d', i / 3), 1, 1 + i % ") +
                QString::number(kRows) +
                QStringLiteral(", 1 + i % 7, 0, printf('20%02d-%02d-%02d', 14 + i / 100000, 1 + i % 12, 1 + i % 28), "
                               "'系统管理员', i % 50 from n"));
        tx.commit();
    }
};

Data& data() {
    static Data d;
    return d;
}

void BM_TitleClickSort(benchmark::State& state) {
    Data& d = data();
    const QString field = state.range(0) == 0 ? QStringLiteral("物品名称") : QStringLiteral("单价");
    for (auto _ : state) d.grid->toggleSort(field);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_TitleClickSort)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The stock ledger of every article, in the order of its booking.
QString ledgerList() {
    return QStringLiteral(
        "select UWList.theNum as 编号, theType as 操作事件, UWList.theDate as 日期, UArticle.theNum as 物品编码, "
        "UArticle.AName as 物品名称, theIn as 入库数量, theOut as 出库数量, KCCount as 库存数量, UWList.ID as ID "
        "from UWList left join UArticle on UWList.AID = UArticle.ID order by UWList.ID");
}

// The stock ledger of every article as one large result, scrolled from the
// first row to the last in steps of a hundredth of the scroll bar (the first
// screen's bar first, then, once the grid knows every row, the whole list's),
// each step drawn. Counters: the growth of the resident memory over the
// scrolling (MB) and of its peak.
void BM_ScrollLargeListToEnd(benchmark::State& state) {
    Data& d = data();
    d.fillLedger();
    const QString sql = ledgerList();
    double grown = 0, peak = 0;
    int steps = 0;
    for (auto _ : state) {
        DataGrid grid;
        grid.resize(1000, 600);
        grid.show();
        QApplication::processEvents();
        const qint64 before = ProcessMemory::status("VmRSS:");
        ProcessMemory::resetPeak();
        grid.setLargeQuery(sql);
        QScrollBar* bar = grid.verticalScrollBar();
        for (steps = 0; steps < 1000; ++steps) {
            const int max = bar->maximum();
            const int next = std::min(max, bar->value() + std::max(1, max / 100));
            bar->setValue(next);
            grid.viewport()->repaint();
            QApplication::processEvents();
            if (next == max && bar->maximum() == max && grid.isComplete()) break;
        }
        if (grid.text(grid.rowCount() - 1, QStringLiteral("ID")) != QString::number(kLedgerRows))
            state.SkipWithError("the last row is not the ledger's last");
        grown = double(ProcessMemory::status("VmRSS:") - before) / 1e6;
        peak = double(ProcessMemory::status("VmHWM:") - before) / 1e6;
    }
    state.counters["rss_growth_MB"] = grown;
    state.counters["peak_growth_MB"] = peak;
    state.counters["steps"] = steps;
}
BENCHMARK(BM_ScrollLargeListToEnd)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same list sorted by a title click on the article's name (and then
// drawn): every row is ordered, by the engine or in memory.
void BM_TitleClickLargeList(benchmark::State& state) {
    Data& d = data();
    d.fillLedger();
    DataGrid grid;
    grid.resize(1000, 600);
    grid.show();
    grid.setLargeQuery(ledgerList());
    QApplication::processEvents();
    const qint64 before = ProcessMemory::status("VmRSS:");
    ProcessMemory::resetPeak();
    for (auto _ : state) {
        grid.toggleSort(QStringLiteral("物品名称"));
        grid.viewport()->repaint();
    }
    state.counters["peak_growth_MB"] = double(ProcessMemory::status("VmHWM:") - before) / 1e6;
}
BENCHMARK(BM_TitleClickLargeList)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    data();  // generate before timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
