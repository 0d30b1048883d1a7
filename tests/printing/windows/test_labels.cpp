// Article labels: the Code 39 drawing, the barcode labels on their paper,
// the QR label and its picture, each read back by zbarimg and poppler.

#include "AppFixture.h"
#include "PrintTestSupport.h"
#include "app/LabelSettings.h"
#include "app/windows/DataGrid.h"
#include "maintenance/Settings.h"
#include "master/windows/ArticleQuery.h"
#include "platform/Gbk.h"
#include "printing/Code39.h"
#include "printing/Labels.h"
#include "printing/QrEncoder.h"
#include "printing/windows/PrintingWindows.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include <set>

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

} // namespace

// ---- Code 39 ------------------------------------------------------------------

TEST(Code39, EveryCharacterHasNineElementsThreeOfThemWide) {
    std::set<std::vector<int>> seen;
    const QString all = Code39::alphabet() + QLatin1Char('*');
    EXPECT_EQ(Code39::alphabet().size(), 43);
    for (QChar c : all) {
        const std::vector<int> p = Code39::pattern(c);
        ASSERT_EQ(p.size(), 9u) << c.toLatin1();
        int wide = 0, modules = 0;
        for (int e : p) {
            EXPECT_TRUE(e == 1 || e == 3) << c.toLatin1();  // wide is three narrow modules
            wide += e == 3;
            modules += e;
        }
        EXPECT_EQ(wide, 3) << c.toLatin1();
        EXPECT_EQ(modules, 15) << c.toLatin1();
        EXPECT_TRUE(seen.insert(p).second) << "duplicate pattern for " << c.toLatin1();
    }
}

TEST(Code39, WhatACodeCanCarry) {
    struct Case { const char* code; bool ok; const char* encoded; };
    const Case cases[] = {
        {"A001", true, "A001"},      {"b-002", true, "B-002"},   {"X Y.$/+%", true, "X Y.$/+%"},
        {"A_1", false, nullptr},     {"A*1", false, nullptr},    {"编码01", false, nullptr},
        {"Ａ001", false, nullptr},   {"a\tb", false, nullptr},   {"é1", false, nullptr},
    };
    for (const Case& c : cases) {
        const QString code = QString::fromUtf8(c.code);
        EXPECT_EQ(Code39::canEncode(code), c.ok) << c.code;
        EXPECT_EQ(Code39::bars(code).empty(), !c.ok) << c.code;
        if (c.ok) {
            EXPECT_EQ(Code39::normalised(code), QString::fromUtf8(c.encoded));
        }
    }
}

TEST(Code39, SymbolWidthAndTheLongestCodeOfEachLabel) {
    // Start and stop around n characters, 16 modules each with its gap, no gap after the stop.
    const auto bars = Code39::bars(s("A1"));
    ASSERT_EQ(bars.size(), 4u * 5u);
    EXPECT_EQ(bars.back().first + bars.back().second, Code39::symbolModules(2));
    EXPECT_EQ(Code39::symbolModules(2), 63);
    // 58 mm printable on the small label, 62 mm on the A4 sheet, ten modules of quiet zone each side:
    // 11 characters take 227 modules = 57.66 mm, 12 take 243 = 61.72 mm, 13 take 259 = 65.79 mm.
    EXPECT_EQ(Labels::longestBarcode(false), 11);
    EXPECT_EQ(Labels::longestBarcode(true), 12);
    EXPECT_NEAR(Code39::widthMm(11), 57.658, 1e-9);
    EXPECT_NEAR(Code39::widthMm(12), 61.722, 1e-9);
    EXPECT_TRUE(Labels::barcodeNote(s("ABCDEFGHIJK"), false).isEmpty());
    EXPECT_FALSE(Labels::barcodeNote(s("ABCDEFGHIJKL"), false).isEmpty());
    EXPECT_TRUE(Labels::barcodeNote(s("ABCDEFGHIJKL"), true).isEmpty());
    EXPECT_FALSE(Labels::barcodeNote(s("ABCDEFGHIJKLM"), true).isEmpty());
}

TEST(Code39, AModuleIsWholeDotsOfThePrinterWhereTheyComeClose) {
    // 0.254 mm is 2.03 dots at 203 dpi, 3 at 300, 6 at 600, 12 at 1200, 3.6 at 360; 1.8 at 180 and
    // 2.9 at 290 would lose more than a fifth, 0.96 at 96 is less than a dot: those keep the exact width.
    struct Case { double dpi; int dots; };
    const Case cases[] = {{203, 2}, {300, 3}, {600, 6}, {1200, 12}, {360, 3}, {120, 1},
                          {180, 0}, {290, 0}, {150, 0}, {96, 0}};
    for (const Case& c : cases) EXPECT_EQ(Reports::moduleDots(Code39::ModuleMm, c.dpi), c.dots) << c.dpi;
}

// ---- labels on paper ----------------------------------------------------------

class LabelTest : public AppFixture {
protected:
    qlonglong article(const QString& code, const QString& name, const QString& type = s("办公用品"),
                      double price = 1234.5, const QString& standard = s("0.5mm")) {
        const qlonglong id = addArticle(code, name);
        exec(s("update UArticle set AType=?, APrice=?, AStandard=?, AUnit='支' where ID=?"), {type, price, standard, id});
        return id;
    }
    QList<Labels::Article> all() { return Labels::articles(dm->db(), QString(), {}); }
    QString pdf(const Reports::Report& r, const QString& name) {
        const QString file = folder.file(name);
        EXPECT_TRUE(r.writePdf(file));
        return file;
    }
};

TEST_F(LabelTest, BarcodeLabelsScanAsTheirCodesOnePerPage) {
    REQUIRE_CHECKER("zbarimg");
    REQUIRE_CHECKER("pdftoppm");
    REQUIRE_CHECKER("pdftotext");
    struct Case { const char* code; const char* scans; const char* shows; };
    const Case cases[] = {
        {"A001", "A001", nullptr},
        {"0123456789A", "0123456789A", nullptr},   // 11 characters: the longest that fits
        {"BCDEFGHIJKL", "BCDEFGHIJKL", nullptr},
        {"MNOPQRSTUVW", "MNOPQRSTUVW", nullptr},
        {"XYZ -.", "XYZ -.", nullptr},
        {"$/+%", "$/+%", nullptr},
        {"b-002", "B-002", nullptr},               // lower case is upper-cased
        {"编码01", nullptr, "编码含条码不支持的字符"},
        {"A_1", nullptr, "编码含条码不支持的字符"},
        {"ABCDEFGHIJKL", nullptr, "编码超过11位"},
    };
    for (const Case& c : cases) article(QString::fromUtf8(c.code), s("签字笔"));
    const QString file = pdf(Labels::barcodeLabels(all()), s("tm.pdf"));
    const printtest::PdfInfo info = printtest::pdfInfo(file);
    EXPECT_EQ(info.pages, static_cast<int>(std::size(cases)));
    EXPECT_NEAR(info.widthMm, 60, 0.05);
    EXPECT_NEAR(info.heightMm, 30, 0.05);
    const std::vector<QImage> pages = printtest::pdfPages(file, 300);
    ASSERT_EQ(pages.size(), std::size(cases));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const Case& c = cases[i];
        const QStringList symbols = printtest::zbarSymbols(pages[i]);
        const QString text = printtest::pdfPageText(file, static_cast<int>(i) + 1);
        EXPECT_TRUE(text.contains(s("名称：签字笔"))) << c.code;
        EXPECT_TRUE(text.contains(s("单价：1,234.50"))) << c.code;
        if (c.scans) {
            EXPECT_EQ(symbols, QStringList{s("CODE-39:") + QString::fromUtf8(c.scans)}) << c.code;
        } else {
            EXPECT_TRUE(symbols.isEmpty()) << c.code << ": " << symbols.join(' ').toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.code))) << c.code;
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.shows))) << c.code << "\n" << text.toStdString();
        }
    }
}

TEST_F(LabelTest, TheA4SheetPlacesThreeAcrossAndTenRowsASheet) {
    REQUIRE_CHECKER("pdftotext");
    REQUIRE_CHECKER("pdftoppm");
    REQUIRE_CHECKER("zbarimg");
    for (int i = 1; i <= 31; ++i) article(QStringLiteral("K%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("物品%1").arg(i));
    const Reports::Report sheet = Labels::barcodeSheet(all());
    EXPECT_EQ(sheet.pageCount(), 2);  // 30 a sheet: ten rows of 29.70 mm fill 297 mm
    const QString file = pdf(sheet, s("a4.pdf"));
    const printtest::PdfInfo info = printtest::pdfInfo(file);
    EXPECT_EQ(info.pages, 2);
    EXPECT_NEAR(info.widthMm, 210, 0.1);
    EXPECT_NEAR(info.heightMm, 297, 0.1);

    // Labels 1, 2, 3 side by side, 4 at the start of the next row; the 31st on the second sheet.
    std::map<QString, printtest::Word> names;
    for (const printtest::Word& w : printtest::pdfWords(file))
        if (w.text.startsWith(s("名称："))) names[w.text.mid(3)] = w;
    ASSERT_EQ(names.size(), 31u);
    const printtest::Word &l1 = names[s("物品1")], &l2 = names[s("物品2")], &l3 = names[s("物品3")], &l4 = names[s("物品4")];
    EXPECT_NEAR(l2.xMm - l1.xMm, 69.33, 0.1);
    EXPECT_NEAR(l3.xMm - l1.xMm, 138.67, 0.1);
    EXPECT_NEAR(l1.yMm, l2.yMm, 0.05);
    EXPECT_NEAR(l1.yMm, l3.yMm, 0.05);
    EXPECT_NEAR(l4.xMm, l1.xMm, 0.05);
    EXPECT_NEAR(l4.yMm - l1.yMm, 29.70, 0.05);
    EXPECT_NEAR(l1.xMm, 5.0 + 0.6, 0.3);  // 18.90 units in, and the text's inset
    const printtest::Word& l30 = names[s("物品30")];
    EXPECT_EQ(l30.page, 1);
    EXPECT_NEAR(l30.yMm - l1.yMm, 9 * 29.70, 0.1);
    EXPECT_EQ(names[s("物品31")].page, 2);

    // Every barcode of the full sheet scans.
    const std::vector<QImage> pages = printtest::pdfPages(file, 300);
    ASSERT_EQ(pages.size(), 2u);
    QStringList scanned = printtest::zbarSymbols(pages[0]);
    scanned.sort();
    QStringList expected;
    for (int i = 1; i <= 30; ++i) expected << QStringLiteral("CODE-39:K%1").arg(i, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(scanned, expected);
    EXPECT_EQ(printtest::zbarSymbols(pages[1]), QStringList{s("CODE-39:K31")});
}

// Every label kind scans at a thermal printer's 203 dpi as well as at 300 and
// 600: its PDF rasterised by poppler, and the page painted straight into a
// picture at 203 dpi as a printer driver paints it (with and without
// smoothing). The codes take every Code 39 character and each label's longest.
TEST_F(LabelTest, EveryLabelKindScansAt203And300And600Dpi) {
    REQUIRE_CHECKER("zbarimg");
    REQUIRE_CHECKER("pdftoppm");
    auto articlesOf = [](const std::vector<const char*>& codes) {
        QList<Labels::Article> list;
        for (const char* c : codes) {
            Labels::Article a;
            a.code = QString::fromUtf8(c);
            a.type = s("办公用品");
            a.name = s("签字笔");
            a.standard = s("0.5mm");
            a.unit = s("支");
            a.price = 1234.5;
            list.append(a);
        }
        return list;
    };
    const QList<Labels::Article> small = articlesOf({"0123456789A", "BCDEFGHIJKL", "MNOPQRSTUVW", "XYZ -.$/+%", "1612130050"});
    const QList<Labels::Article> sheet = articlesOf({"0123456789AB", "CDEFGHIJKLMN", "OPQRSTUVWXYZ", "-. $/+%", "1612130050"});
    const Labels::Article qr = articlesOf({"1612130050"}).first();
    struct Case {
        const char* kind;
        Reports::Report report;
        std::vector<QStringList> pages;   // what each page scans as, sorted
        QByteArray qr;                    // or the bytes of its QR code
    };
    const QString qrText = Labels::qrText(qr);
    const Case cases[] = {
        {"barcode", Labels::barcodeLabels(small),
         {{s("CODE-39:0123456789A")}, {s("CODE-39:BCDEFGHIJKL")}, {s("CODE-39:MNOPQRSTUVW")}, {s("CODE-39:XYZ -.$/+%")},
          {s("CODE-39:1612130050")}},
         {}},
        {"a4", Labels::barcodeSheet(sheet),
         {{s("CODE-39:-. $/+%"), s("CODE-39:0123456789AB"), s("CODE-39:1612130050"), s("CODE-39:CDEFGHIJKLMN"),
           s("CODE-39:OPQRSTUVWXYZ")}},
         {}},
        {"qr", Labels::qrLabels({{qr.code, qrText}}), {}, Gbk::encode(s("编码：1612130050\r\n分类：办公用品\r\n名称：签字笔\r\n"
                                                                       "规格：0.5mm\r\n单位：支\r\n单价：1,234.50"))},
    };
    for (const Case& c : cases) {
        const QString file = pdf(c.report, QString::fromUtf8(c.kind) + s(".pdf"));
        const int pageCount = c.qr.isEmpty() ? static_cast<int>(c.pages.size()) : 1;
        ASSERT_EQ(c.report.pageCount(), pageCount) << c.kind;
        struct Raster { std::string how; std::vector<QImage> pages; };
        std::vector<Raster> rasters;
        for (int dpi : {203, 300, 600}) rasters.push_back({"PDF at " + std::to_string(dpi) + " dpi", printtest::pdfPages(file, dpi)});
        for (bool smooth : {false, true}) {
            Raster painted{smooth ? "painted at 203 dpi, smoothed" : "painted at 203 dpi", {}};
            for (int p = 0; p < pageCount; ++p) painted.pages.push_back(c.report.pageImage(p, 203, smooth));
            rasters.push_back(painted);
        }
        for (const Raster& r : rasters) {
            ASSERT_EQ(static_cast<int>(r.pages.size()), pageCount) << c.kind << ", " << r.how;
            for (int p = 0; p < pageCount; ++p) {
                if (!c.qr.isEmpty()) {
                    EXPECT_EQ(printtest::zbarQrBytes(r.pages[p]), c.qr) << c.kind << ", " << r.how;
                    continue;
                }
                QStringList scanned = printtest::zbarSymbols(r.pages[p]);
                scanned.sort();
                EXPECT_EQ(scanned, c.pages[p]) << c.kind << ", " << r.how << ", page " << p + 1;
            }
        }
    }
}

// A printer draws every bar in whole dots of its own: at 203, 300 and 600
// dpi each bar and each space of the symbol starts and ends on a whole dot
// (no dot of the bars' row is grey, with smoothing on) and every narrow
// element is the same whole number of dots, 2, 3 and 6, a wide one three
// times that, the whole symbol its 207 modules of them.
TEST_F(LabelTest, BarsAreDrawnInWholeDotsOfThePrinter) {
    Labels::Article a;
    a.code = s("0123456789A");
    a.name = s("签字笔");
    a.price = 1.5;
    struct Kind {
        const char* name;
        Reports::Report report;
    };
    const Kind kinds[] = {{"barcode", Labels::barcodeLabels({a})}, {"a4", Labels::barcodeSheet({a})}};
    struct Resolution {
        int dpi, narrow, symbol;  // dots: a narrow element, the symbol from its first bar to its last
    };
    const Resolution resolutions[] = {{203, 2, 414}, {300, 3, 621}, {600, 6, 1242}};
    for (const Kind& k : kinds) {
        ASSERT_FALSE(k.report.details.empty()) << k.name;
        const Reports::Band& band = k.report.details.front();
        const Reports::Report::Placement at = k.report.detailPlacements().front();
        const Reports::Item* bars = nullptr;
        for (const Reports::Item& it : band.items)
            if (it.kind == Reports::Item::Bars) bars = &it;
        ASSERT_TRUE(bars) << k.name;
        for (const Resolution& r : resolutions) {
            SCOPED_TRACE(std::string(k.name) + " at " + std::to_string(r.dpi) + " dpi");
            const QImage page = k.report.pageImage(at.page, r.dpi);
            const double dotsPerMm = r.dpi / 25.4;
            const QRectF rect = bars->rect.translated(at.topLeft);
            const int y = static_cast<int>(rect.center().y() * dotsPerMm);
            const int from = static_cast<int>(rect.left() * dotsPerMm) - 2, to = static_cast<int>(rect.right() * dotsPerMm) + 2;
            // The row as runs of dark and light dots, from the first dark one to the last.
            std::vector<int> runs;
            int grey = 0, first = -1, last = -1;
            bool dark = false;
            for (int x = from; x <= to; ++x) {
                const int g = qGray(page.pixel(x, y));
                if (g != 0 && g != 255) ++grey;
                const bool d = g < 128;
                if (d) last = x;
                if (first < 0) {
                    if (!d) continue;
                    first = x;
                    runs.push_back(0);
                    dark = true;
                }
                if (d != dark) {
                    runs.push_back(0);
                    dark = d;
                }
                ++runs.back();
            }
            if (!dark) runs.pop_back();  // the light dots after the last bar
            EXPECT_EQ(grey, 0) << "dots of the bars' row are neither dark nor light: a bar edge between two dots";
            EXPECT_EQ(last - first + 1, r.symbol);
            EXPECT_EQ(runs.size(), 13u * 10 - 1) << "13 characters of 5 bars and 4 spaces, parted by 12 gaps";
            for (size_t i = 0; i < runs.size(); ++i)
                EXPECT_TRUE(runs[i] == r.narrow || runs[i] == 3 * r.narrow) << "element " << i << ": " << runs[i] << " dots";
        }
    }
}

TEST_F(LabelTest, TheQueryConditionChoosesTheArticles) {
    article(s("T1"), s("扳手"), s("工具"));
    article(s("P1"), s("签字笔"));
    article(s("T2"), s("钳子"), s("工具"));
    article(s("T3"), s("锤子"), s("工具"));
    ArticleQuery::Filters f;
    f.type = s("工具");
    const ArticleQuery::Condition c = ArticleQuery::condition(f);
    QStringList codes;
    for (const Labels::Article& a : Labels::articles(dm->db(), c.text, c.params)) codes << a.code;
    EXPECT_EQ(codes, (QStringList{s("T1"), s("T2"), s("T3")}));
    // A quote or wildcard typed into a filter stays a value.
    f = {};
    f.name = s("'); delete from UArticle; --");
    const ArticleQuery::Condition evil = ArticleQuery::condition(f);
    EXPECT_TRUE(Labels::articles(dm->db(), evil.text, evil.params).isEmpty());
    EXPECT_EQ(count(s("select ID from UArticle")), 4);
}

// ---- QR labels ------------------------------------------------------------------

class QrLabelTest : public LabelTest {
protected:
    // Whether picture (one pixel a module, four of quiet zone) shows the
    // level-Q symbol of bytes with that ECI header (-1: none).
    static bool sameSymbol(const QImage& picture, const QByteArray& bytes, int eci) {
        const int version = (picture.width() - 8 - 17) / 4;
        qr::Encoder enc;
        enc.setEclevel(2);
        enc.setVersion(version);
        enc.setEci(eci);
        enc.decodeEscapes(bytes, false);
        enc.splitData();
        enc.checkParameters(16);
        qr::Matrix m;
        if (!enc.buildSymbol(1, m)) return false;
        for (int r = 0; r < m.size(); ++r)
            for (int c = 0; c < m.size(); ++c)
                if (m.dark(r, c) != (qGray(picture.pixel(4 + c, 4 + r)) < 128)) return false;
        return true;
    }
    QString image(const QString& code) { return folder.file(s("Image/") + code + s(".bmp")); }
    Labels::Article first() { return all().value(0); }
    // Prints the article's QR label into a PDF through the preview.
    bool print(const Labels::Article& a, const QString& pdfName = s("qr.pdf")) {
        ui->previewPdf = folder.file(pdfName);
        return Labels::printQrLabel(a.code, Labels::qrText(a));
    }
};

TEST_F(QrLabelTest, TheLabelCarriesTheSixLinesInGbkAndWritesItsPicture) {
    REQUIRE_CHECKER("zbarimg");
    REQUIRE_CHECKER("pdftoppm");
    REQUIRE_CHECKER("pdftotext");
    article(s("A001"), s("签字笔"), s("办公用品"), 2.5);
    ASSERT_FALSE(QFileInfo::exists(folder.file(s("Image"))));  // made when missing
    const Labels::Article a = first();
    const QString text = Labels::qrText(a);
    EXPECT_EQ(text, s("编码：A001\r\n分类：办公用品\r\n名称：签字笔\r\n规格：0.5mm\r\n单位：支\r\n单价：2.50"));
    ASSERT_TRUE(print(a));
    EXPECT_EQ(ui->previews, QStringList{s("物品二维码")});
    EXPECT_TRUE(ui->messages.isEmpty());

    // The picture: a 32-bit bitmap of a version-10 symbol, one pixel a module, four of quiet zone.
    QFile bmp(image(s("A001")));
    ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
    const QByteArray head = bmp.read(54);
    EXPECT_EQ(head.left(2), QByteArray("BM"));
    EXPECT_EQ(static_cast<quint8>(head[28]), 32);
    const QImage picture(image(s("A001")));
    EXPECT_EQ(picture.size(), QSize(65, 65));
    EXPECT_EQ(printtest::zbarQrBytes(picture.scaled(325, 325)), Gbk::encode(text));

    // The label: 90 x 35 mm, the six lines beside the picture, which scans as the text.
    const printtest::PdfInfo info = printtest::pdfInfo(ui->previewPdf);
    EXPECT_EQ(info.pages, 1);
    EXPECT_NEAR(info.widthMm, 90, 0.05);
    EXPECT_NEAR(info.heightMm, 35, 0.18);  // whole points in a PDF
    const QString shown = printtest::pdfText(ui->previewPdf);
    for (const char* t : {"编码：A001", "分类：办公用品", "名称：签字笔", "规格：0.5mm", "单位：支", "单价：2.50"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(t))) << t;
    const std::vector<QImage> pages = printtest::pdfPages(ui->previewPdf, 300);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(printtest::zbarQrBytes(pages[0]), Gbk::encode(text));

    // Printing again overwrites the picture with the article as it is now.
    exec(s("update UArticle set AName='红色签字笔'"));
    ASSERT_TRUE(print(first(), s("qr2.pdf")));
    EXPECT_EQ(printtest::zbarQrBytes(QImage(image(s("A001"))).scaled(325, 325)), Gbk::encode(Labels::qrText(first())));
}

// The label settings choose the text encoding of the QR labels: GBK by
// default (the bytes as the system keeps its texts; a reader that takes its
// own guess, as a phone does, shows mojibake), or UTF-8 with the ECI header
// of UTF-8, which a reader that honours ECI (zbarimg does) turns into the
// text. Both on the label printed from the article query and by the tool.
TEST_F(QrLabelTest, TheLabelSettingsChooseGbkOrUtf8WithItsEciHeader) {
    REQUIRE_CHECKER("zbarimg");
    REQUIRE_CHECKER("pdftoppm");
    article(s("A001"), s("签字笔"), s("办公用品"), 2.5);
    const Labels::Article a = first();
    const QString text = s("编码：A001\r\n分类：办公用品\r\n名称：签字笔\r\n规格：0.5mm\r\n单位：支\r\n单价：2.50");
    ASSERT_EQ(Labels::qrText(a), text);
    EXPECT_EQ(Settings::loadDefaults(dm->db(), folder.path()).qrEncoding, LabelSettings::QrEncoding::Gbk);
    struct Case { LabelSettings::QrEncoding encoding; QByteArray bytes; bool readsAsText; };
    const Case cases[] = {
        {LabelSettings::QrEncoding::Gbk, Gbk::encode(text), false},
        {LabelSettings::QrEncoding::Utf8, text.toUtf8(), true},
        {LabelSettings::QrEncoding::Gbk, Gbk::encode(text), false},   // and back
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding == LabelSettings::QrEncoding::Utf8 ? "UTF-8" : "GBK");
        // Saved through the defaults window's save, with the other defaults.
        Settings::Defaults d = Settings::loadDefaults(dm->db(), folder.path());
        d.qrEncoding = c.encoding;
        Settings::saveDefaults(dm->db(), d);
        EXPECT_EQ(Settings::loadDefaults(dm->db(), folder.path()).qrEncoding, c.encoding);
        ASSERT_TRUE(print(a, s("qr%1.pdf").arg(++n)));
        const std::vector<QImage> pages = printtest::pdfPages(ui->previewPdf, 300);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(printtest::zbarQrBytes(pages[0]), c.bytes);
        EXPECT_EQ(printtest::zbarQrText(pages[0]) == text, c.readsAsText) << printtest::zbarQrText(pages[0]).toStdString();
        const QImage picture(image(s("A001")));
        EXPECT_EQ(printtest::zbarQrBytes(picture.scaled(picture.size() * 5)), c.bytes);
        EXPECT_EQ(printtest::zbarQrText(picture.scaled(picture.size() * 5)) == text, c.readsAsText);
        // zbarimg takes UTF-8 without a header too: the picture is the symbol
        // of exactly these bytes behind the ECI header of UTF-8 (26), or behind
        // none in GBK (the encoder's ECI header reads back in QrDecode).
        EXPECT_TRUE(sameSymbol(picture, c.bytes, c.encoding == LabelSettings::QrEncoding::Utf8 ? 26 : -1));
        EXPECT_FALSE(sameSymbol(picture, c.bytes, c.encoding == LabelSettings::QrEncoding::Utf8 ? -1 : 26));
    }
    // The UTF-8 text is longer (three bytes a Chinese character): it still
    // fits version 10 here, and a longer one takes a larger symbol.
    Settings::Defaults d = Settings::loadDefaults(dm->db(), folder.path());
    d.qrEncoding = LabelSettings::QrEncoding::Utf8;
    Settings::saveDefaults(dm->db(), d);
    exec(s("update UArticle set AName='特别长的物品名称用来测试二维码版本自动增大到能装下全部文字为止'"));
    ASSERT_TRUE(print(first(), s("long.pdf")));
    const QImage picture(image(s("A001")));
    EXPECT_GT(picture.width(), 65);
    EXPECT_EQ(printtest::zbarQrText(picture.scaled(picture.size() * 5)), Labels::qrText(first()));
}

TEST_F(QrLabelTest, TextsBeyondVersionTenAndTildesStillScanAsTheText) {
    REQUIRE_CHECKER("zbarimg");
    REQUIRE_CHECKER("pdftoppm");
    struct Case { const char* code; const char* name; const char* standard; int minSize; };
    const Case cases[] = {
        // 151 bytes fit version 10 at level Q; this text has more and takes a larger symbol.
        {"L1", "特别长的物品名称用来测试二维码版本自动增大到能装下全部文字为止再加九个字凑够四十", "规格型号也写满二十字", 69},
        {"T1", "A~~B~41~", "~", 65},   // "~" is an ordinary character on a label
    };
    for (const Case& c : cases) {
        article(QString::fromUtf8(c.code), QString::fromUtf8(c.name), s("办公用品"), 1, QString::fromUtf8(c.standard));
        const Labels::Article a = Labels::articlesByCode(dm->db(), {QString::fromUtf8(c.code)}, nullptr).value(0);
        const QString text = Labels::qrText(a);
        ASSERT_TRUE(print(a, QString::fromUtf8(c.code) + s(".pdf"))) << ui->lastText().toStdString();
        const QImage picture(image(QString::fromUtf8(c.code)));
        EXPECT_GE(picture.width(), c.minSize) << c.code;
        EXPECT_EQ(printtest::zbarQrBytes(picture.scaled(picture.size() * 5)), Gbk::encode(text)) << c.code;
        const printtest::PdfInfo info = printtest::pdfInfo(ui->previewPdf);
        EXPECT_NEAR(info.widthMm, 90, 0.05);   // the label keeps its size
        EXPECT_NEAR(info.heightMm, 35, 0.18);  // whole points in a PDF
        EXPECT_EQ(printtest::zbarQrBytes(printtest::pdfPages(ui->previewPdf, 300).at(0)), Gbk::encode(text)) << c.code;
    }
    EXPECT_GT(Gbk::byteLength(Labels::qrText(Labels::articlesByCode(dm->db(), {s("L1")}, nullptr).value(0))), 151);
}

TEST_F(QrLabelTest, CodesThatCannotNameAFileAndPicturesThatCannotBeWrittenStopTheLabel) {
    struct Case { const char* code; const char* message; };
    const Case cases[] = {
        {"../x", "不能用作文件名"}, {"a/b", "不能用作文件名"}, {"a\\b", "不能用作文件名"}, {"..", "不能用作文件名"},
        {"DIR", "无法写入二维码图片"},  // Image/DIR.bmp is a folder
    };
    QDir().mkpath(folder.file(s("Image/DIR.bmp")));
    for (const Case& c : cases) {
        ui->clear();
        const Labels::Article a{QString::fromUtf8(c.code), s("办公用品"), s("签字笔"), QString(), s("支"), 1.0};
        EXPECT_FALSE(print(a)) << c.code;
        EXPECT_TRUE(ui->previews.isEmpty()) << c.code;
        ASSERT_EQ(ui->messages.size(), 1) << c.code;
        EXPECT_EQ(ui->messages[0].icon, MsgIcon::Error);
        EXPECT_TRUE(ui->lastText().contains(QString::fromUtf8(c.message))) << ui->lastText().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(folder.file(s("x.bmp"))));
    EXPECT_FALSE(QFileInfo::exists(folder.file(s("Image/a/b.bmp"))));
    // An older picture is never printed in place of one that could not be written.
    EXPECT_THROW(Labels::qrLabels({{s("DIR"), s("编码：DIR")}}), Labels::LabelError);
}

TEST_F(QrLabelTest, TheArticleQueryButtonsPrintThroughTheLabels) {
    article(s("T1"), s("扳手"), s("工具"));
    article(s("P1"), s("签字笔"));
    registerPrintingWindows();
    TfrmArticle_Q w;
    for (const char* b : {"BitBtn4", "Button1", "BitBtn5"}) EXPECT_FALSE(w.findChild<QPushButton*>(s(b))->isEnabled());
    w.BitBtn1Click();
    for (const char* b : {"BitBtn4", "Button1", "BitBtn5"}) EXPECT_TRUE(w.findChild<QPushButton*>(s(b))->isEnabled());
    w.findChild<QPushButton*>(s("BitBtn4"))->click();
    w.findChild<QPushButton*>(s("Button1"))->click();
    w.grid()->setCurrentRow(0);
    w.findChild<QPushButton*>(s("BitBtn5"))->click();
    EXPECT_EQ(ui->previews, (QStringList{s("物品条码"), s("物品条码（A4）"), s("物品二维码")}));
    EXPECT_TRUE(QFileInfo::exists(image(w.grid()->text(0, s("物品编码")))));
    ArticleQuery::installLabelPrinting({});
}

TEST_F(LabelTest, CommandLineWritesLabelsAndRefusesUnknownArticles) {
    REQUIRE_CHECKER("pdfinfo");
    article(s("A001"), s("签字笔"));
    article(s("A002"), s("笔记本"));
    article(s("A003"), s("回形针"));
    dm.reset();
    const QString tool = QStringLiteral(KELVORA_TOOL);
    struct Case { QStringList args; int exitCode; int pages; const char* message; };
    const QString out = folder.file(s("labels.pdf"));
    const Case cases[] = {
        {{s("labels"), folder.path(), s("barcode"), s("--pdf"), out}, 0, 3, nullptr},
        {{s("labels"), folder.path(), s("barcode"), s("--pdf"), out, s("A003"), s("A001")}, 0, 2, nullptr},
        {{s("labels"), folder.path(), s("a4"), s("--pdf"), out}, 0, 1, nullptr},
        {{s("labels"), folder.path(), s("qr"), s("--pdf"), out, s("A002")}, 0, 1, nullptr},
        {{s("labels"), folder.path(), s("qr"), s("--pdf"), out, s("A002"), s("NOPE")}, 1, 0, "NOPE"},
        {{s("labels"), folder.path(), s("sheet"), s("--pdf"), out}, 2, 0, "用法"},
        {{s("labels"), folder.path(), s("barcode")}, 2, 0, "用法"},
    };
    for (const Case& c : cases) {
        QFile::remove(out);
        const printtest::Run r = printtest::run(tool, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString() << "\n" << r.err.toStdString();
        if (c.pages > 0) {
            EXPECT_EQ(printtest::pdfInfo(out).pages, c.pages) << c.args.join(' ').toStdString();
        } else {
            EXPECT_FALSE(QFileInfo::exists(out)) << c.args.join(' ').toStdString();
        }
        if (c.message) {
            EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        }
    }
    EXPECT_TRUE(QFileInfo::exists(folder.file(s("Image/A002.bmp"))));
}
