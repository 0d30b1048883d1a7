// The list grid on a large result: a title click sorting 100,000 rows (by a
// Chinese name and by a number), as in the item lists of a large
// organisation. Target: under 300 ms per click.
#include <benchmark/benchmark.h>

#include "app/windows/DataGrid.h"
#include "app/Schema.h"
#include "app/TfrmDM.h"
#include "platform/Db.h"

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kRows = 100000;

struct Data {
    QTemporaryDir dir;
    std::unique_ptr<TfrmDM> dm;
    std::unique_ptr<DataGrid> grid;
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
