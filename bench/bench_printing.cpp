// Speed of the prints: a purchase document of 99 lines read and written as a
// PDF, 1,000 barcode labels (60 x 30 mm, the real label with its Code 39
// bars) and the same labels three across A4 sheets, and QR labels with
// their pictures.
#include <benchmark/benchmark.h>

#include "app/Schema.h"
#include "app/TfrmDM.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Db.h"
#include "platform/ScriptedUi.h"
#include "printing/DocumentPrint.h"
#include "printing/Labels.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// kLines is the line count of the one purchase document, and kLabels is the article count; each
// article becomes one barcode label, so kLabels is also the item count the two barcode benchmarks
// report.
constexpr int kLines = 99;
constexpr int kLabels = 1000;

// A database built once in a temporary folder and shared by all four benchmarks; the clock is
// fixed so any date the prints read from it stays the same on every run.
struct Setup {
    QTemporaryDir dir;
    ScriptedUi ui;
    TfrmDM dm;
    Setup() {
        // The app path has to point into the temporary folder before AppPaths::databaseFile() is
        // asked, because both the schema creation and the open take the file from it.
        AppPaths::setAppPath(dir.path());
        Schema::createFile(AppPaths::databaseFile());
        dm.open(AppPaths::databaseFile());
        Clock::setFixed(QDateTime(QDate(2024, 3, 7), QTime(10, 0)));
        Db& db = dm.db();
        Transaction tx(db);
        db.exec(QStringLiteral("update SUnit set UName='示范单位'"));
        db.exec(QStringLiteral("insert into UMerchant(MName) values('华联文具有限公司')"));
        // The articles get the numbers A00001 to A01000 (five digits, zero padded) and the price
        // 1.5 × i, so article 1000 costs 1500.
        for (int i = 1; i <= kLabels; ++i)
            db.exec(QStringLiteral("insert into UArticle(theNum, theDate, AType, AName, AStandard, AUnit, APrice) "
                                   "values(?, '2024-03-07', '办公用品', ?, '0.5mm', '支', ?)"),
                    {QStringLiteral("A%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("中性签字笔黑色%1号").arg(i),
                     1.5 * i});
        // The one document header, number 2403070001; every line inserted below carries the same
        // number.
        db.exec(QStringLiteral("insert into UIn_CG(theNum, myDate, theDate, theUser, theBGPro, Remark, theDel, theCGPro, "
                               "MID, SID, SName) values('2403070001', '2024-03-07', '2024-03-07', '系统管理员', '王经办', "
                               "'月度补货', 0, '李采购', 1, 1, '物品仓库')"));
        // Line i uses AID i and myID i, so the 99 lines use AID values 1 to 99, each with count
        // 2.5 and price 1234.5.
        for (int i = 1; i <= kLines; ++i)
            db.exec(QStringLiteral("insert into UIn_CG_Bill(theNum, AID, theCount, Remark, myID, theDel, APrice, SID) "
                                   "values('2403070001', ?, ?, '', ?, 0, ?, 1)"),
                    {i, 2.5, i, 1234.5});
        // All 1,100 inserts are committed together, so the file is complete before any benchmark
        // reads it.
        tx.commit();
    }
    // The output PDFs go into the temporary folder, and each iteration writes over the file the
    // previous one wrote.
    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

// Built on the first call to setup(), and reset in main while QApplication still exists, which
// removes the database and the folder before the application object goes away.
std::unique_ptr<Setup> theSetup;
Setup& setup() {
    if (!theSetup) theSetup = std::make_unique<Setup>();
    return *theSetup;
}

void BM_Document99LinesToPdf(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        // The report is built inside the loop, so the timing covers the query and the layout as
        // well as writing the PDF.
        const Reports::Report r = DocumentPrint::report(s.dm.db(), QStringLiteral("UIn_CG"), QStringLiteral("2403070001"));
        if (!r.writePdf(s.file("doc.pdf"))) state.SkipWithError("no PDF");
    }
}
BENCHMARK(BM_Document99LinesToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BarcodeLabelsToPdf(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        // The articles are read again on every iteration, so the time per label includes the
        // database read.
        const Reports::Report r = Labels::barcodeLabels(Labels::articles(s.dm.db(), QString(), {}));
        if (!r.writePdf(s.file("tm.pdf"))) state.SkipWithError("no PDF");
    }
    // Items are iterations × 1,000, so the reported rate is in labels per second.
    state.SetItemsProcessed(state.iterations() * kLabels);
}
BENCHMARK(BM_BarcodeLabelsToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BarcodeSheetsToPdf(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        const Reports::Report r = Labels::barcodeSheet(Labels::articles(s.dm.db(), QString(), {}));
        if (!r.writePdf(s.file("tma4.pdf"))) state.SkipWithError("no PDF");
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
}
BENCHMARK(BM_BarcodeSheetsToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QrLabelsToPdf(benchmark::State& state) {
    Setup& s = setup();
    QList<QPair<QString, QString>> labels;
    const QList<Labels::Article> articles = Labels::articles(s.dm.db(), QString(), {});
    // The first 100 articles are paired with their code and QR text once, outside the loop, so
    // only qrLabels and the PDF writing are timed; indexing 0 to 99 needs at least 100 articles,
    // and Setup makes 1,000.
    for (int i = 0; i < 100; ++i) labels.append({articles[i].code, Labels::qrText(articles[i])});
    for (auto _ : state) {
        const Reports::Report r = Labels::qrLabels(labels);
        if (!r.writePdf(s.file("qr.pdf"))) state.SkipWithError("no PDF");
    }
    // labels.size() is 100 here, so the rate counts QR labels rather than all the articles.
    state.SetItemsProcessed(state.iterations() * labels.size());
}
BENCHMARK(BM_QrLabelsToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform is chosen only when QT_QPA_PLATFORM is unset, so the labels can be
    // painted without a display, while a value set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // theSetup is released before app is destroyed at the end of main.
    theSetup.reset();
    return 0;
}
