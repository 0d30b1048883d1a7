// Speed and memory of the spreadsheet import.
// - BM_ImportArticlesWithStock: a workbook of 100,000 articles with an
//   opening stock each, a quarter of them without a code (they draw the login
//   date's numbers), read and imported into a fresh database (new types,
//   places, articles, stock rows and ledger rows in one transaction).
//   Target: under 5 s.
// - BM_ReadMillionRows: a worksheet of 1,000,000 rows x 8 columns (shared
//   strings, numbers, inline strings) read as a table. Target: under 15 s and
//   a peak memory growth under 400 MB (counter PeakMB).
// - BM_ReadHostileSheets: two small files that unzip to huge texts, read as
//   the article import reads them (SheetImport::articleColumns): 4.8 MB of
//   inline strings that expand to 2.1 GB of XML, and 1.4 MB holding a 1 GB
//   shared-string table. The reader keeps of each cell only what its column
//   can use. Target: a peak memory growth under 200 MB each (counters
//   InlinePeakMB, SharedPeakMB).
#include <benchmark/benchmark.h>

#include "app/Schema.h"
#include "app/Session.h"
#include "app/TfrmDM.h"
#include "exchange/SheetImport.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/SheetReader.h"
#include "platform/Workbook.h"

#include "ProcessMemory.h"

#include <zip.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// Number of article rows makeWorkbook writes; the import must return exactly this count or the run
// is marked as failed.
constexpr int kArticles = 100000;
// Number of data rows in makeBigSheet; they fill sheet rows 2 to kBigRows + 1 under the header
// row, and readTable must return exactly this many rows.
constexpr int kBigRows = 1000000;

// Columns are written by position and must line up with the order of articleHeaders(). For
// example, i = 5 gets code "A000005" (six digits, zero padded), type i % 20, model i % 50, price
// 6.5, stock 6 and place i % 30.
QString makeWorkbook(const QString& file) {
    static const char* names[] = {"扳手", "螺丝刀", "签字笔", "订书机", "打印纸", "安全帽", "手套", "电缆", "插座", "灯管"};
    Workbook wb;
    const QStringList headers = SheetImport::articleHeaders();
    for (int c = 0; c < headers.size(); ++c) wb.setText(0, c, headers[c]);
    // Rows start at 1, so a row index equals its article number. Every i % 4 == 0 row skips column
    // 0, which gives 25,000 rows without a code.
    for (int i = 1; i <= kArticles; ++i) {
        // Every fourth row has no code: the import numbers it.
        if (i % 4 != 0) wb.setText(i, 0, QStringLiteral("A%1").arg(i, 6, 10, QLatin1Char('0')));
        wb.setText(i, 1, QStringLiteral("分类%1").arg(i % 20));
        wb.setText(i, 2, QString::fromUtf8(names[i % 10]) + QString::number(i));
        wb.setText(i, 3, QStringLiteral("%1型").arg(i % 50));
        wb.setText(i, 4, QStringLiteral("个"));
        // Price runs from 1.5 to 100.5 and stock from 1 to 30, so every article brings a nonzero
        // opening stock. Column 7 is set only on every third row and stays empty on the rest.
        wb.setNumber(i, 5, 1.5 + i % 100);
        wb.setNumber(i, 6, 1 + i % 30);
        if (i % 3 == 0) wb.setText(i, 7, QStringLiteral("备注%1").arg(i));
        wb.setText(i, 8, QStringLiteral("货位%1").arg(i % 30));
    }
    wb.save(file);
    return file;
}

// A large worksheet written straight into the package, row by row.
QString makeBigSheet(const QString& file) {
    // The sheet is written through minizip rather than a Workbook, so the million rows never exist
    // as one object in memory; append mode 0 creates a new file.
    zipFile z = zipOpen64(QFile::encodeName(file).constData(), 0);
    // Writes a whole entry at once with deflate level 1 for speed; the final argument allows zip64
    // records.
    auto put = [&](const char* name, const QByteArray& data) {
        zip_fileinfo info{};
        zipOpenNewFileInZip64(z, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1, 1);
        zipWriteInFileInZip(z, data.constData(), static_cast<unsigned>(data.size()));
        zipCloseFileInZip(z);
    };
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    // The root relationship points at the workbook. The workbook's relationships map rId1, the id
    // the sheet element uses, to the worksheet and rId3 to the shared strings.
    put("_rels/.rels", "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                       "Target=\"xl/workbook.xml\"/></Relationships>");
    put("xl/workbook.xml", "<?xml version=\"1.0\"?><workbook " + ns + "><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>"
                           "</sheets></workbook>");
    put("xl/_rels/workbook.xml.rels",
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
        "</Relationships>");
    // Indices 0 to 7 are the eight header texts and 8 to 107 the hundred type texts. The header
    // row refers to 0–7, and columns B and H use 8 + r % 100 (r = 2 gives index 10).
    QByteArray sst = "<?xml version=\"1.0\"?><sst " + ns + ">";
    for (const char* h : {"物品编码", "物品分类", "物品名称", "规格型号", "单位", "单价", "库存数量", "货位名称"})
        sst += QByteArray("<si><t>") + h + "</t></si>";
    for (int i = 0; i < 100; ++i) sst += "<si><t>" + QStringLiteral("分类%1").arg(i).toUtf8() + "</t></si>";
    put("xl/sharedStrings.xml", sst + "</sst>");
    // The worksheet entry is opened by hand, not through put, so it can be fed in chunks.
    zip_fileinfo info{};
    zipOpenNewFileInZip64(z, "xl/worksheets/sheet1.xml", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1, 1);
    QByteArray buf = "<?xml version=\"1.0\"?><worksheet " + ns + "><sheetData><row r=\"1\">";
    for (int c = 0; c < 8; ++c) buf += QStringLiteral("<c t=\"s\"><v>%1</v></c>").arg(c).toLatin1();
    buf += "</row>";
    // Each row mixes the three cell kinds: inline texts in A, C and D, shared indices in B, E
    // (always index 4) and H, and numbers in F and G. The arg() calls fill %1 to %7 in order; r =
    // 2 gives code "A0000002", model 2, price 3.25 and stock 2.
    for (int r = 2; r <= kBigRows + 1; ++r) {
        buf += QStringLiteral("<row r=\"%1\"><c r=\"A%1\" t=\"inlineStr\"><is><t>A%2</t></is></c><c r=\"B%1\" t=\"s\"><v>%3</v></c>"
                              "<c r=\"C%1\" t=\"inlineStr\"><is><t>物品%1</t></is></c><c r=\"D%1\" t=\"inlineStr\"><is><t>%4型</t></is></c>"
                              "<c r=\"E%1\" t=\"s\"><v>4</v></c><c r=\"F%1\"><v>%5</v></c><c r=\"G%1\"><v>%6</v></c>"
                              "<c r=\"H%1\" t=\"s\"><v>%7</v></c></row>")
                   .arg(r).arg(r, 7, 10, QLatin1Char('0')).arg(8 + r % 100).arg(r % 50).arg(1.25 + r % 1000).arg(r % 30)
                   .arg(8 + r % 100)
                   .toUtf8();
        // Flushing once the buffer passes 1 MiB keeps the generator's memory flat whatever
        // kBigRows is. The rest, with the closing tags, is written after the loop.
        if (buf.size() > (1 << 20)) {
            zipWriteInFileInZip(z, buf.constData(), static_cast<unsigned>(buf.size()));
            buf.clear();
        }
    }
    buf += "</sheetData></worksheet>";
    zipWriteInFileInZip(z, buf.constData(), static_cast<unsigned>(buf.size()));
    zipCloseFileInZip(z);
    // zipClose writes the central directory, and the package cannot be opened without it.
    zipClose(z, nullptr);
    return file;
}

// A package whose worksheet (and shared strings) are written piece by piece.
QString makePackage(const QString& file, const std::function<void(const std::function<void(const QByteArray&)>&)>& sharedStrings,
                    const std::function<void(const std::function<void(const QByteArray&)>&)>& sheetData) {
    // Same package layout as makeBigSheet, but each body is a callback that receives a writer, so
    // gigabytes of XML reach the deflater piece by piece. Level 9 keeps the file as small as
    // possible against its expansion.
    zipFile z = zipOpen64(QFile::encodeName(file).constData(), 0);
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    auto entry = [&](const char* name, const std::function<void(const std::function<void(const QByteArray&)>&)>& body) {
        zip_fileinfo info{};
        zipOpenNewFileInZip64(z, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 1);
        body([&](const QByteArray& d) { zipWriteInFileInZip(z, d.constData(), static_cast<unsigned>(d.size())); });
        zipCloseFileInZip(z);
    };
    // Wraps a fixed byte array as a body that makes one write.
    auto put = [&](const char* name, const QByteArray& data) { entry(name, [&](const auto& w) { w(data); }); };
    put("_rels/.rels", "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                       "Target=\"xl/workbook.xml\"/></Relationships>");
    put("xl/workbook.xml", "<?xml version=\"1.0\"?><workbook " + ns + "><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>"
                           "</sheets></workbook>");
    put("xl/_rels/workbook.xml.rels",
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
        "</Relationships>");
    // The shared-string part is always present. With an empty callback, as makeInlineBomb passes,
    // it holds only the empty sst root.
    entry("xl/sharedStrings.xml", [&](const auto& w) {
        w("<?xml version=\"1.0\"?><sst " + ns + ">");
        if (sharedStrings) sharedStrings(w);
        w("</sst>");
    });
    entry("xl/worksheets/sheet1.xml", [&](const auto& w) {
        w("<?xml version=\"1.0\"?><worksheet " + ns + "><sheetData><row r=\"1\">");
        int c = 0;
        // Header cell references come from 'A' + c, so single-letter references hold for up to 26
        // headers.
        for (const QString& h : SheetImport::articleHeaders())
            w(QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>").arg(QString(QChar('A' + c++)) + QLatin1Char('1'), h).toUtf8());
        w("</row>");
        // The callback's rows follow header row 1, which is why both generators start at r = 2.
        sheetData(w);
        w("</sheetData></worksheet>");
    });
    zipClose(z, nullptr);
    return file;
}

// 2.1 GB of XML (just under the 2 GiB a worksheet may have): 8,000 rows of
// eight texts of 32,767 characters each.
QString makeInlineBomb(const QString& file) {
    // 8,000 rows × 8 cells × 32,767 characters is 2,097,088,000 bytes of text. Runs of one letter
    // shrink at level 9 to the few megabytes of the file.
    const QByteArray text(32767, 'x');
    return makePackage(file, {}, [&](const auto& w) {
        // Each row is built whole (about 262 KB) and handed over, so the generator holds only one
        // row at a time.
        for (int r = 2; r <= 8001; ++r) {
            QByteArray row = "<row r=\"" + QByteArray::number(r) + "\">";
            for (int c = 0; c < 8; ++c) {
                row += "<c t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
            }
            w(row + "</row>");
        }
    });
}

// A 1 GB shared-string table: 32,000 texts of 32,767 characters, each used
// once by the sheet.
QString makeSharedBomb(const QString& file) {
    // 32,000 × 32,767 is about 1.05 GB of shared text. The sheet's 4,000 rows × 8 cells point to
    // (r − 2) * 8 + c, so r = 2, c = 0 gives index 0 and r = 4001, c = 7 gives 31,999: each text
    // is used once.
    return makePackage(file,
                       [](const auto& w) {
                           const QByteArray text(32767, 'y');
                           for (int i = 0; i < 32000; ++i) w("<si><t>" + text + "</t></si>");
                       },
                       [](const auto& w) {
                           for (int r = 2; r <= 4001; ++r) {
                               QByteArray row = "<row r=\"" + QByteArray::number(r) + "\">";
                               for (int c = 0; c < 8; ++c) row += "<c t=\"s\"><v>" + QByteArray::number((r - 2) * 8 + c) + "</v></c>";
                               w(row + "</row>");
                           }
                       });
}

using ProcessMemory::resetPeak;
using ProcessMemory::status;

// The workbook is built once, outside the timing. Clock and session values are fixed so that the
// codes the import draws from the login date are the same on every run.
void BM_ImportArticlesWithStock(benchmark::State& state) {
    QTemporaryDir dir;
    const QString sheet = makeWorkbook(dir.filePath(QStringLiteral("articles.xlsx")));
    Clock::setFixed(QDateTime(QDate(2024, 3, 7), QTime(10, 0)));
    session().LoginDate = QStringLiteral("2024-03-07");
    session().UserName = QStringLiteral("系统管理员");
    int run = 0;
    for (auto _ : state) {
        // Database setup is paused: each iteration sets a fresh folder (run1/, run2/, …) as the
        // app path before creating and opening the database file, and only the read and the import
        // are timed.
        state.PauseTiming();
        const QString folder = dir.filePath(QStringLiteral("run%1/").arg(++run));
        QDir().mkpath(folder);
        AppPaths::setAppPath(folder);
        Schema::createFile(AppPaths::databaseFile());
        auto dm = std::make_unique<TfrmDM>();
        dm->open(AppPaths::databaseFile());
        state.ResumeTiming();

        const SheetTable t = SheetReader::readTable(sheet);
        const int n = SheetImport::importArticles(*dm, t, {true, QStringLiteral("1")});
        if (n != kArticles) state.SkipWithError("not every article was imported");

        // Closing the data module is paused too, so its teardown stays out of the measured time.
        state.PauseTiming();
        dm.reset();
        state.ResumeTiming();
    }
    // Reports articles per second over the 100,000 imported per iteration.
    state.SetItemsProcessed(state.iterations() * kArticles);
}
BENCHMARK(BM_ImportArticlesWithStock)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ReadMillionRows(benchmark::State& state) {
    QTemporaryDir dir;
    const QString sheet = makeBigSheet(dir.filePath(QStringLiteral("big.xlsx")));
    qint64 peak = 0;
    for (auto _ : state) {
        // The peak is reset and the resident size sampled just before the read, so VmHWM − base is
        // the read's own peak growth.
        resetPeak();
        const qint64 base = status("VmRSS:");
        {
            const SheetTable t = SheetReader::readTable(sheet, QStringLiteral("Sheet1"), SheetImport::articleColumns());
            // The sheet has kBigRows + 1 rows, so this check also requires that the header row is
            // not counted among the data rows.
            if (t.rows.size() != kBigRows || t.headers.size() != 8) state.SkipWithError("the sheet was not read whole");
            // Touching the last cell of the last row keeps the read from being optimised away.
            benchmark::DoNotOptimize(t.rows.cell(kBigRows - 1, 7));
        }
        peak = std::max(peak, status("VmHWM:") - base);
    }
    // The counter is the peak growth divided by 2^20.
    state.counters["PeakMB"] = static_cast<double>(peak) / (1 << 20);
    state.SetItemsProcessed(state.iterations() * kBigRows);
}
BENCHMARK(BM_ReadMillionRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ReadHostileSheets(benchmark::State& state) {
    QTemporaryDir dir;
    const QString inlineBomb = makeInlineBomb(dir.filePath(QStringLiteral("inline.xlsx")));
    const QString sharedBomb = makeSharedBomb(dir.filePath(QStringLiteral("shared.xlsx")));
    // File sizes are reported beside the peaks so the compressed size can be set against the
    // memory used.
    state.counters["InlineFileMB"] = static_cast<double>(QFileInfo(inlineBomb).size()) / (1 << 20);
    state.counters["SharedFileMB"] = static_cast<double>(QFileInfo(sharedBomb).size()) / (1 << 20);
    qint64 inlinePeak = 0, sharedPeak = 0;
    for (auto _ : state) {
        // Each pair carries a pointer to its own peak, so one body measures both files, each from
        // its own peak reset and baseline.
        for (const auto& [file, peak] : {std::pair{inlineBomb, &inlinePeak}, std::pair{sharedBomb, &sharedPeak}}) {
            resetPeak();
            const qint64 base = status("VmRSS:");
            {
                const SheetTable t = SheetReader::readTable(file, QStringLiteral("Sheet1"), SheetImport::articleColumns());
                // The sheet counts as read if at least one row came back; cell(0, 0) relies on
                // that row.
                if (t.rows.isEmpty()) state.SkipWithError("the sheet was not read");
                benchmark::DoNotOptimize(t.rows.cell(0, 0));
            }
            *peak = std::max(*peak, status("VmHWM:") - base);
        }
    }
    state.counters["InlinePeakMB"] = static_cast<double>(inlinePeak) / (1 << 20);
    state.counters["SharedPeakMB"] = static_cast<double>(sharedPeak) / (1 << 20);
}
BENCHMARK(BM_ReadHostileSheets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // A QCoreApplication is enough here because nothing is drawn; each benchmark builds its own
    // files in its own temporary folder.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
