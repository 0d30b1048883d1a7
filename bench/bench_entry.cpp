// Speed of the entry windows: opening one (the lists, the grid of 99 lines,
// the defaults) and the article lookup of a stock-bound window (Enter on a
// line: the search over the storage's stock rows and the line filled).
//
// Data: the demo database (kelvora-tool demo --scale 100) copied into a
// temporary folder, from KELVORA_BENCH_DB or the one a bench made (BenchDatabase.h);
// when neither exists, a database of 20,000 articles with stock is made here.
#include "BenchDatabase.h"

#include <benchmark/benchmark.h>

#include "app/LoginService.h"
#include "app/Schema.h"
#include "app/Session.h"
#include "app/TfrmDM.h"
#include "documents/windows/EntryGrid.h"
#include "documents/windows/EntryWindow.h"
#include "master/windows/ArticleTools.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Db.h"
#include "platform/ScriptedUi.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

struct Data {
    QTemporaryDir dir;
    std::unique_ptr<TfrmDM> dm;
    std::unique_ptr<ScriptedUi> ui;
    QString storage;
    QString code;      // a code with exactly one stock row in the storage
    QString common;    // a text that matches many stock rows
};

Data* data = nullptr;

void makeArticles(TfrmDM& dm) {
    Db& db = dm.db();
    Transaction tx(db);
    static const char* names[] = {"扳手", "螺丝刀", "签字笔", "订书机", "打印纸", "安全帽", "手套", "电缆", "插座", "灯管"};
    for (int i = 1; i <= 20000; ++i) {
        db.exec(QStringLiteral("insert into UArticle(theNum, theDate, AName, AStandard, AUnit, APrice, thePY, FJCount, "
                               "YJMin, YJMax, theYJ) values(?, '2024-03-07', ?, ?, '个', 2.5, ?, 0, 9, 99, '否')"),
                {QStringLiteral("B%1").arg(i, 6, 10, QLatin1Char('0')), QString::fromUtf8(names[i % 10]) + QString::number(i),
                 QStringLiteral("%1型").arg(i % 50), QStringLiteral("PY%1").arg(i)});
        dm.SaveWare(QString::number(db.lastInsertId()), QString::number(i % 7), QStringLiteral("1"));
    }
    tx.commit();
}

void setUp() {
    data = new Data;
    const QString folder = data->dir.path() + QLatin1Char('/');
    AppPaths::setAppPath(folder);
    QDir().mkpath(folder + QStringLiteral("Data"));
    const bool demo = BenchDatabase::copyTo(AppPaths::databaseFile());
    if (!demo) Schema::createFile(AppPaths::databaseFile());
    std::fprintf(stderr, "data: %s\n", demo ? qPrintable(BenchDatabase::source()) : "20,000 generated articles");
    Clock::setFixed(QDateTime(QDate::currentDate(), QTime(10, 0)));
    data->ui = std::make_unique<ScriptedUi>();
    data->dm = std::make_unique<TfrmDM>();
    if (demo) BenchDatabase::open(*data->dm, AppPaths::databaseFile());
    else data->dm->open(AppPaths::databaseFile());
    LoginService::attempt(QStringLiteral("系统管理员"), QString(), nullptr);
    LoginService::loadDefaults();
    if (!demo) makeArticles(*data->dm);
    Db& db = data->dm->db();
    // The storage with the most stock rows, an article in stock there (codes are unique), and a common text.
    data->storage = db.scalar(QStringLiteral("select SID from UWare group by SID order by count(*) desc limit 1")).toString();
    data->code = db.scalar(QStringLiteral("select a.theNum from UWare w join UArticle a on a.ID = w.AID where w.SID = ? "
                                          "and w.WCount > 0 order by w.ID desc limit 1"),
                           {data->storage})
                     .toString();
    data->common = db.scalar(QStringLiteral("select substr(a.AName, 1, 1) from UWare w join UArticle a on a.ID = w.AID "
                                            "where w.SID = ? and w.WCount > 0 limit 1"),
                             {data->storage})
                       .toString();
    session().DefStorageID = data->storage;
    ArticleTools::setModalRunner([](QDialog*) { return int(QDialog::Rejected); });
}

void BM_OpenEntryWindow(benchmark::State& state) {
    for (auto _ : state) {
        auto w = std::make_unique<EntryWindow>(QStringLiteral("TfrmOut_LY"));
        w->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(w->StringGrid1->rowCount());
    }
}
BENCHMARK(BM_OpenEntryWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

// Enter on a line with a code that matches one article: searched and filled.
void BM_StockLookupOneMatch(benchmark::State& state) {
    EntryWindow w(QStringLiteral("TfrmOut_LY"));
    w.show();
    for (auto _ : state) {
        w.setLineCell(1, 1, data->code);
        w.StringGrid1->setCurrentCell(1, 1);
        w.myFindWP();
        if (w.lineCell(1, 9).isEmpty()) state.SkipWithError("the article was not found");
        state.PauseTiming();
        w.StringGrid1->clearLine(1);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StockLookupOneMatch)->Unit(benchmark::kMillisecond)->UseRealTime();

// Enter on a line with a text that matches many articles: the finder's list filled.
void BM_StockLookupManyMatches(benchmark::State& state) {
    EntryWindow w(QStringLiteral("TfrmOut_LY"));
    w.show();
    for (auto _ : state) {
        w.setLineCell(1, 1, data->common);
        w.StringGrid1->setCurrentCell(1, 1);
        w.myFindWP();
    }
}
BENCHMARK(BM_StockLookupManyMatches)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setUp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete data;
    return 0;
}
