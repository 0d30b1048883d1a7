#include <gtest/gtest.h>

#include "Checkers.h"

#include "TempFolder.h"
#include "platform/Report.h"
#include "platform/ScriptedUi.h"

#include <cmath>
#include <functional>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "ReportFixture.h"

TEST(Report, PaginatesRowsAndKeepsTheSummaryOnAPage) {
    // A4 portrait: 297 - 20 margins - 6 footer = 271 mm for the bands; header and heads take 16 mm,
    // so 42 rows of 6 mm fit a page, and the 20 mm summary after 39 rows at the most.
    struct Case { int rows; int pages; } cases[] = {{0, 1}, {1, 1}, {39, 1}, {40, 2}, {42, 2}, {43, 2}, {100, 3}};
    for (const auto& c : cases) EXPECT_EQ(listOf(c.rows).pageCount(), c.pages) << c.rows;
}

TEST(Report, RendersTextIntoAPdf) {
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    KELVORA_REQUIRE_CHECKER(!pdftotext.isEmpty(), "pdftotext (poppler-utils)");
    TempFolder dir;
    const QString file = dir.file(QStringLiteral("r.pdf"));
    ASSERT_TRUE(listOf(40).writePdf(file));
    QProcess p;
    p.start(pdftotext, {QStringLiteral("-layout"), file, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    // The text as printed, not folded: every character comes back as itself.
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("示范单位物品采购入库单")));
    // Digits of the CJK font do not always come back from the PDF's text layer; count the Chinese text.
    EXPECT_EQ(text.count(QStringLiteral("签字笔")), 40);
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("第\\s*\\d*\\s*\\S\\s*共"))), 2);  // a footer on each page
    EXPECT_EQ(text.count(QStringLiteral("物品名称")), 2);  // the column heads repeat on every page
    EXPECT_EQ(text.count(QLatin1Char('\f')), 2);  // two pages
}

TEST(Report, PreviewGoesThroughTheUi) {
    ScriptedUi ui;
    TempFolder dir;
    ui.previewPdf = dir.file(QStringLiteral("p.pdf"));
    listOf(3).preview();
    ASSERT_EQ(ui.previews.size(), 1);
    EXPECT_EQ(ui.previews[0], QStringLiteral("测试报表"));
    EXPECT_GT(QFileInfo(ui.previewPdf).size(), 0);
}

TEST(Report, AmountsHaveTwoDecimalsAndSeparatorsWhateverTheLocale) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Case { double v; const char* text; } cases[] = {
        {0, "0.00"},           {1234.5, "1,234.50"},     {3086.25, "3,086.25"},  {999.995, "1,000.00"},
        {0.005, "0.01"},       {-1234.5, "-1,234.50"},   {-0.004, "0.00"},       {1e6, "1,000,000.00"},
        {123456789012.34, "123,456,789,012.34"},         {0.1 + 0.2, "0.30"},    {100, "100.00"},
        // Far beyond any integer type's range: printed from the double, never wrapped round.
        {1e17, "100,000,000,000,000,000.00"},            {-1e17, "-100,000,000,000,000,000.00"},
        {std::nan(""), "#NUM!"},
    };
    for (const auto& c : cases) EXPECT_EQ(Reports::amountText(c.v), QString::fromUtf8(c.text)) << c.v;
    QLocale::setDefault(before);
}

TEST(Report, DetailColumnsFillAcrossThenDownInExactMillimetres) {
    Reports::Report r;
    r.margins = QMarginsF(0, 0, 0, 0);
    r.detailColumns = {0, 69.33, 138.67};
    for (int i = 0; i < 31; ++i) {
        Reports::Band b;
        b.height = Reports::unitsToMm(112.25);  // 29.70 mm: ten rows on 297 mm
        r.details.push_back(b);
    }
    ASSERT_EQ(r.pageCount(), 2);
    const auto at = r.detailPlacements();
    const double row = 112.25 * 25.4 / 96;  // 29.6995 mm
    struct Case { int label, page; double x, y; } cases[] = {
        {0, 0, 0, 0}, {1, 0, 69.33, 0}, {2, 0, 138.67, 0}, {3, 0, 0, row}, {29, 0, 138.67, 9 * row}, {30, 1, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(at[c.label].page, c.page) << c.label;
        EXPECT_NEAR(at[c.label].topLeft.x(), c.x, 1e-9) << c.label;
        EXPECT_NEAR(at[c.label].topLeft.y(), c.y, 1e-9) << c.label;
    }
}

TEST(Report, RowsOfEveryHeightStayWholeAndTheSummaryMovesWithTheLastRows) {
    // 271 mm for rows after 16 mm of heads: rows of 10, 40 and 6 mm.
    Reports::Report r = listOf(0);
    const double heights[] = {10, 40, 6, 6, 40, 40, 40, 40, 40, 6};
    for (double h : heights) {
        Reports::Band b;
        b.height = h;
        r.details.push_back(b);
    }
    const auto at = r.detailPlacements();
    const double bottom = 297 - 10 - 6;  // above the page footer
    for (std::size_t i = 0; i < at.size(); ++i)
        EXPECT_LE(at[i].topLeft.y() + heights[i], bottom + 0.01) << i;
    // 16 + 10 + 40 + 6 + 6 + 40 * 4 = 238 fits the 271 mm; a fifth row of 40 goes over.
    EXPECT_EQ(at[7].page, 0);
    EXPECT_EQ(at[8].page, 1);
    EXPECT_EQ(r.pageCount(), 2);
    // A row taller than a page gets a page of its own instead of looping.
    Reports::Report tall = listOf(0);
    Reports::Band huge;
    huge.height = 400;
    tall.details.push_back(huge);
    tall.details.push_back(huge);
    EXPECT_EQ(tall.pageCount(), 3);
}

TEST(Report, LabelPaperHasItsExactSizeAndFullPage) {
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (pdfinfo.isEmpty()) {
        if (!qEnvironmentVariableIsEmpty("CI")) FAIL() << "pdfinfo (poppler-utils) is missing";
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    }
    TempFolder dir;
    // Qt's PDF writer gives a page whole points: 60 x 30 mm is 170 x 85 pt, 90 x 35 mm 255 x 99 pt.
    struct Case { double w, h; const char* size; } cases[] = {{60, 30, "170 x 85 pts"}, {90, 35, "255 x 99 pts"}};
    for (const auto& c : cases) {
        Reports::Report r;
        r.pageSize = Reports::Report::customPage(c.w, c.h);
        r.margins = QMarginsF(0, 0, 0, 0);
        Reports::Band b;
        b.height = c.h;  // exactly the page
        b.text(QRectF(0, 0, c.w, c.h), QStringLiteral("标签"), Reports::Report::font(9));
        r.details = {b, b};
        EXPECT_EQ(r.pageCount(), 2);
        const QString file = dir.file(QStringLiteral("l.pdf"));
        ASSERT_TRUE(r.writePdf(file));
        QProcess p;
        p.start(pdfinfo, {file});
        ASSERT_TRUE(p.waitForFinished(30000));
        const QString info = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_TRUE(info.contains(QString::fromUtf8(c.size))) << info.toStdString();
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2")))) << info.toStdString();
    }
}

TEST(Report, WrappedTextMakesItsCellTaller) {
    const QFont f = Reports::Report::font(9);
    const double one = Reports::Report::textHeight(QStringLiteral("签字笔"), f, 50, true);
    const double two = Reports::Report::textHeight(QStringLiteral("很长的物品名称第七号需要折成两行才能放下"), f, 50, true);
    EXPECT_GT(one, 3.0);
    EXPECT_LT(one, 5.5);
    EXPECT_NEAR(two, 2 * one, 0.5);
    // A long word without spaces is broken too.
    EXPECT_GT(Reports::Report::textHeight(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJ"), f, 25, true), one * 1.5);
    EXPECT_NEAR(Reports::Report::textHeight(QStringLiteral("很长的物品名称第七号需要折成两行"), f, 50, false), one, 1e-9);
}

TEST(Report, FramedCellsKeepTheirTextClearOfTheLines) {
    // Two framed cells side by side, text against the left and against the right line; painted at 600 dpi.
    Reports::Report r;
    r.pageSize = Reports::Report::customPage(70, 20);
    r.margins = QMarginsF(0, 0, 0, 0);
    Reports::Band b;
    b.height = 20;
    const QFont f = Reports::Report::font(9);
    b.text(QRectF(5, 5, 30, 6), QStringLiteral("型号3"), f, Qt::AlignLeft | Qt::AlignVCenter, true);
    b.text(QRectF(35, 5, 30, 6), QStringLiteral("1,885.25"), f, Qt::AlignRight | Qt::AlignVCenter, true);
    r.details.push_back(b);
    const QImage page = r.pageImage(0, 600);
    ASSERT_EQ(page.width(), 1654);  // 70 mm at 600 dpi
    const double dotsPerMm = 600 / 25.4;
    // The ink between the lines, on the rows inside the frame.
    auto inkColumns = [&](double fromMm, double toMm) {
        std::pair<double, double> ink{1e9, -1e9};
        for (int y = static_cast<int>(5.5 * dotsPerMm); y < static_cast<int>(10.5 * dotsPerMm); ++y)
            for (int x = static_cast<int>(fromMm * dotsPerMm); x < static_cast<int>(toMm * dotsPerMm); ++x)
                if (qGray(page.pixel(x, y)) < 128) {
                    ink.first = std::min(ink.first, x / dotsPerMm);
                    ink.second = std::max(ink.second, (x + 1) / dotsPerMm);
                }
        return ink;
    };
    const auto left = inkColumns(5.3, 34.7);
    const auto right = inkColumns(35.3, 64.7);
    // A padding of 1.2 mm from each line (the glyphs' own side bearings add a little).
    EXPECT_GE(left.first - 5, 1.1);
    EXPECT_LE(left.first - 5, 1.6);
    EXPECT_GE(65 - right.second, 1.1);
    EXPECT_LE(65 - right.second, 1.6);
}

TEST(Report, BoldChineseIsBoldInThePdfAndOnThePage) {
    // The Chinese font has no bold face; a bold title must still come out thicker than a plain one.
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    KELVORA_REQUIRE_CHECKER(!pdftoppm.isEmpty(), "pdftoppm (poppler-utils)");
    Reports::Report r;
    r.pageSize = Reports::Report::customPage(100, 30);
    r.margins = QMarginsF(0, 0, 0, 0);
    Reports::Band b;
    b.height = 30;
    b.text(QRectF(0, 0, 100, 15), QStringLiteral("物品采购入库单"), Reports::Report::font(15.75));
    b.text(QRectF(0, 15, 100, 15), QStringLiteral("物品采购入库单"), Reports::Report::font(15.75, true));
    r.details.push_back(b);
    TempFolder dir;
    const QString file = dir.file(QStringLiteral("bold.pdf"));
    ASSERT_TRUE(r.writePdf(file));
    QProcess p;
    p.start(pdftoppm, {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"), QStringLiteral("-png"),
                       QStringLiteral("-singlefile"), file, dir.file(QStringLiteral("bold"))});
    ASSERT_TRUE(p.waitForFinished(30000));
    auto inkOfHalves = [](const QImage& page) {
        std::pair<int, int> ink{0, 0};
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < 128) (y < page.height() / 2 ? ink.first : ink.second)++;
        return ink;
    };
    for (const QImage& page : {QImage(dir.file(QStringLiteral("bold.png"))), r.pageImage(0, 300)}) {
        ASSERT_FALSE(page.isNull());
        const auto [plain, bold] = inkOfHalves(page);
        EXPECT_GT(plain, 0);
        EXPECT_GT(bold, plain * 1.2) << plain << " " << bold;
    }
}

#ifndef _WIN32
// Linux only: pipes, device nodes, file modes and other users' links are
// POSIX things; the Windows test below stands for it there.
// A PDF is written only as a regular file: a device node or a pipe of the
// target's name stays what it was and nothing is reported written; a file
// replaced keeps its permissions; a link someone else put into a folder
// others may write is not followed. Everything lies in the test's own folder.
TEST(Report, APdfReplacesOnlyARegularFileAndKeepsItsMode) {
    TempFolder dir;
    struct Target {
        const char* name;
        std::function<void(const QByteArray& path)> make;
        mode_t type;  // what the path must still be afterwards
    };
    const QList<Target> refused = {
        {"a pipe", [](const QByteArray& p) { ASSERT_EQ(::mkfifo(p.constData(), 0600), 0); }, S_IFIFO},
        {"a device node like /dev/full",
         [](const QByteArray& p) {
             if (::mknod(p.constData(), S_IFCHR | 0666, ::makedev(1, 7)) != 0) GTEST_SKIP() << "making a device node needs root";
         },
         S_IFCHR},
    };
    for (const Target& t : refused) {
        SCOPED_TRACE(t.name);
        const QByteArray path = QFile::encodeName(dir.file(QStringLiteral("target-%1.pdf").arg(int(t.type))));
        t.make(path);
        if (::testing::Test::IsSkipped()) continue;
        QString why;
        EXPECT_FALSE(listOf(3).writePdf(QFile::decodeName(path), &why));
        EXPECT_TRUE(why.contains(QStringLiteral("不是普通文件"))) << why.toStdString();
        struct stat st {};
        ASSERT_EQ(::lstat(path.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, t.type);
    }

    // A private file stays private.
    const QString secret = dir.file(QStringLiteral("private.pdf"));
    {
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0600), 0);
    ASSERT_TRUE(listOf(3).writePdf(secret));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(secret).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_GT(st.st_size, 3);

    // A link planted by another user in a folder everyone may write.
    if (::geteuid() != 0) GTEST_SKIP() << "a link of another user needs root";
    const QString shared = dir.file(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString victim = dir.file(QStringLiteral("victim.txt"));
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    const QByteArray planted = QFile::encodeName(shared + QStringLiteral("/out.pdf"));
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), planted.constData()), 0);
    ASSERT_EQ(::lchown(planted.constData(), 65534, 65534), 0);
    QString why;
    EXPECT_FALSE(listOf(3).writePdf(QFile::decodeName(planted), &why));
    EXPECT_TRUE(why.contains(QStringLiteral("链接"))) << why.toStdString();
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), QByteArray("keep me"));
}
#else
// A device name (NUL, CON, COM1, with any extension, in any folder) is no
// file to write a PDF into; a read-only file stays read-only when replaced.
TEST(Report, APdfReplacesOnlyARegularFileAndKeepsItsMode) {
    TempFolder dir;
    for (const char* device : {"NUL.pdf", "con.pdf", "COM1.pdf"}) {
        QString why;
        EXPECT_FALSE(listOf(3).writePdf(dir.file(QString::fromLatin1(device)), &why)) << device;
        EXPECT_TRUE(why.contains(QStringLiteral("不是普通文件"))) << why.toStdString();
    }
    const QString kept = dir.file(QStringLiteral("只读.pdf"));
    {
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    ASSERT_TRUE(QFile::setPermissions(kept, QFileDevice::ReadOwner | QFileDevice::ReadUser));
    QString why;
    const bool written = listOf(3).writePdf(kept, &why);
    // Replacing a read-only file is refused by the system, or it is replaced and stays read-only.
    if (written) EXPECT_FALSE(QFileInfo(kept).isWritable());
    else EXPECT_FALSE(why.isEmpty());
    QFile::setPermissions(kept, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
#endif
