// The picture list on 100,000 articles, 300 of them with a thumbnail file:
// opening the window until its first screen is painted (time and the growth
// of the resident memory while it is open), and paging down through it.

#include "app/Schema.h"
#include "app/Session.h"
#include "app/TfrmDM.h"
#include "master/windows/PictureList.h"
#include "master/windows/Pictures.h"
#include "platform/AppPaths.h"
#include "platform/Db.h"
#include "platform/ScriptedUi.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int kArticles = 100000;

// A line of /proc/self/status in megabytes ("VmRSS", "VmHWM").
double statusMegabytes(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

struct Setup {
    QTemporaryDir dir;
    std::unique_ptr<ScriptedUi> ui;
    std::unique_ptr<TfrmDM> dm;
    int withPicture = 0;

    Setup() {
        AppPaths::setAppPath(dir.path());
        QDir(dir.path()).mkpath(QStringLiteral("Data"));
        const QString file = AppPaths::databaseFile();
        ui = std::make_unique<ScriptedUi>();
        Schema::createFile(file);
        dm = std::make_unique<TfrmDM>();
        dm->open(file);
        {
            Transaction tx(dm->db());
            dm->db().exec(QStringLiteral(
                "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                "insert into UArticle(theNum, theDate, AType, AName, AUnit, APrice, thePY, FJCount, YJMin, YJMax, theYJ) "
                "select printf('%06d', i), '2020-01-01', '类' || (i % 20), '物品' || i, '个', 1.5, '', 0, 10, 500, '否' from n")
                              .arg(kArticles));
            tx.commit();
        }
        Session& s = session();
        s.AppPath = AppPaths::appPath();
        s.PictureFolder = dir.path() + QStringLiteral("/Image");
        s.UserName = QStringLiteral("系统管理员");
        s.LoginDate = QStringLiteral("2024-03-07");
        s.CanModify = s.CanDelete = s.CanExport = QStringLiteral("是");
        // Thumbnails for the first 40 articles (the first screens) and for
        // every 385th after them: 299 in all.
        QDir().mkpath(s.PictureFolder);
        QImage image(Pictures::ThumbWidth, Pictures::ThumbHeight, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x, y, (x * y) % 256));
        const QString first = Pictures::thumbnailPath(Pictures::picturePath(QStringLiteral("1")));
        image.save(first, "JPEG", 100);
        QFile f(first);
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        QSqlQuery q = dm->db().query(QStringLiteral("select ID from UArticle order by ID"));
        for (int row = 0; q.next() && withPicture < 300; ++row) {
            if (row >= 40 && row % 385 != 0) continue;
            QFile out(Pictures::thumbnailPath(Pictures::picturePath(q.value(0).toString())));
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
            ++withPicture;
        }
        std::fprintf(stderr, "%d articles, %d with a thumbnail\n", kArticles, withPicture);
    }
};

std::unique_ptr<Setup> theSetup;

Setup& setup() {
    if (!theSetup) theSetup = std::make_unique<Setup>();
    return *theSetup;
}

// Shows the window and returns once its first screen is painted.
void showPainted(TfrmPic_List& w) {
    w.show();
    for (int i = 0; i < 20 && w.model()->thumbnailReads() == 0; ++i) QApplication::processEvents();
    if (w.model()->thumbnailReads() == 0) w.ScrollBox1->viewport()->repaint();
}

// The growth of the resident memory while the first list is open (later
// opens reuse the memory the first one gave back).
double firstGrowth = -1;

// Opening the list of every article: the select, the model and the first screen.
void BM_PictureListOpen(benchmark::State& state) {
    setup();
    double growth = 0, reads = 0;
    for (auto _ : state) {
        const double before = statusMegabytes("VmRSS");
        auto w = std::make_unique<TfrmPic_List>(nullptr);
        showPainted(*w);
        state.PauseTiming();
        growth = std::max(growth, statusMegabytes("VmRSS") - before);
        if (firstGrowth < 0) firstGrowth = growth;
        reads = w->model()->thumbnailReads();
        state.counters["tiles"] = w->tileCount();
        w.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rss_growth_MB"] = growth;
    state.counters["first_rss_growth_MB"] = firstGrowth;
    state.counters["thumbnails_read"] = reads;
    state.counters["VmHWM_MB"] = statusMegabytes("VmHWM");
}
BENCHMARK(BM_PictureListOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// One Page Down and the new screen painted, on the open list.
void BM_PictureListPageDown(benchmark::State& state) {
    setup();
    TfrmPic_List w(nullptr);
    showPainted(w);
    PictureListView* view = w.ScrollBox1;
    for (auto _ : state) {
        QKeyEvent key(QEvent::KeyPress, view->currentIndex().row() + 1 >= w.tileCount() ? Qt::Key_Home : Qt::Key_PageDown,
                      Qt::NoModifier);
        QApplication::sendEvent(view, &key);
        view->viewport()->repaint();
    }
    state.counters["thumbnails_read"] = w.model()->thumbnailReads();
    state.counters["cache_MB"] = w.model()->cachedKilobytes() / 1024.0;
}
BENCHMARK(BM_PictureListPageDown)->Unit(benchmark::kMillisecond)->UseRealTime();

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
