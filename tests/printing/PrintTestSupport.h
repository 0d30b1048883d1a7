#pragma once
// Helpers of the print and label tests: PDFs read back by programs that are
// not ours (pdftotext, pdftoppm, pdfinfo from poppler-utils; zbarimg).
// Without a checker a test is skipped on a developer's machine and fails in
// CI (the environment variable CI set).

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

#include "platform/Report.h"

namespace printtest {

inline QString tool(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

// Skips (or, in CI, fails) the test when a checker is missing.
#define REQUIRE_CHECKER(name)                                                                                \
    do {                                                                                                     \
        if (printtest::tool(name).isEmpty()) {                                                               \
            if (!qEnvironmentVariableIsEmpty("CI")) FAIL() << name << " is missing (poppler-utils, zbar-tools)"; \
            GTEST_SKIP() << name << " is not installed";                                                     \
        }                                                                                                    \
    } while (0)

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline Run run(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// The text layer of a PDF as it stands (no normalisation: the text layer is
// exactly the printed text). Pages are parted by '\f'.
inline QString pdfText(const QString& pdf, bool layout = true) {
    QStringList args;
    if (layout) args << QStringLiteral("-layout");
    args << QStringLiteral("-enc") << QStringLiteral("UTF-8") << pdf << QStringLiteral("-");
    return QString::fromUtf8(run(tool("pdftotext"), args).out);
}

// The text of one page (1-based).
inline QString pdfPageText(const QString& pdf, int page) {
    return QString::fromUtf8(run(tool("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                                                     QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")})
                                 .out);
}

// pdfinfo's "Pages:" and page size in millimetres.
struct PdfInfo {
    int pages = 0;
    double widthMm = 0, heightMm = 0;
};
inline PdfInfo pdfInfo(const QString& pdf) {
    const QString text = QString::fromUtf8(run(tool("pdfinfo"), {pdf}).out);
    PdfInfo info;
    const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(text);
    if (pages.hasMatch()) info.pages = pages.captured(1).toInt();
    const auto size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(text);
    if (size.hasMatch()) {
        info.widthMm = size.captured(1).toDouble() * 25.4 / 72;
        info.heightMm = size.captured(2).toDouble() * 25.4 / 72;
    }
    return info;
}

// Word boxes of pdftotext -bbox: text and left/top in millimetres, page by page.
struct Word {
    int page = 0;
    QString text;
    double xMm = 0, yMm = 0;
};
inline std::vector<Word> pdfWords(const QString& pdf) {
    const QString html = QString::fromUtf8(run(tool("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}).out);
    std::vector<Word> words;
    int page = 0;
    static const QRegularExpression re(
        QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"[\\d.]+\">([^<]*)</word>"));
    auto it = re.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            ++page;
            continue;
        }
        words.push_back({page, m.captured(3), m.captured(1).toDouble() * 25.4 / 72,
                         m.captured(2).toDouble() * 25.4 / 72});
    }
    return words;
}

// The pages of a PDF as pictures at dpi.
inline std::vector<QImage> pdfPages(const QString& pdf, int dpi) {
    QTemporaryDir dir;
    run(tool("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"), QStringLiteral("-png"), pdf,
                           dir.filePath(QStringLiteral("p"))});
    std::vector<QImage> pages;
    // An A4 page at 600 dpi is larger than Qt reads by default.
    QImageReader::setAllocationLimit(1024);
    QStringList files = QDir(dir.path()).entryList({QStringLiteral("p-*.png")}, QDir::Files, QDir::Name);
    for (const QString& f : files) pages.push_back(QImage(dir.filePath(f)));
    return pages;
}

// Every symbol zbarimg finds in a picture, as "CODE-39:A001" or "QR-Code:...".
inline QStringList zbarSymbols(const QImage& image) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("i.png"));
    image.save(file);
    const Run r = run(tool("zbarimg"), {QStringLiteral("--nodbus"), QStringLiteral("-q"), file});
    QStringList out = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return out;
}

// The data bytes of the one QR code in a picture, unconverted.
inline QByteArray zbarQrBytes(const QImage& image) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("i.png"));
    image.save(file);
    QByteArray out = run(tool("zbarimg"), {QStringLiteral("--nodbus"), QStringLiteral("-q"), QStringLiteral("--raw"),
                                           QStringLiteral("-Sdisable"), QStringLiteral("-Sqrcode.enable"),
                                           QStringLiteral("-Sbinary"), file})
                         .out;
    if (out.endsWith('\n')) out.chop(1);
    return out;
}

// The text of the one QR code in a picture as zbarimg reads it: the bytes
// converted to UTF-8 by the encoding the symbol's ECI header names (zbarimg
// honours ECI), or by zbarimg's guess when there is none.
inline QString zbarQrText(const QImage& image) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("i.png"));
    image.save(file);
    QByteArray out = run(tool("zbarimg"), {QStringLiteral("--nodbus"), QStringLiteral("-q"), QStringLiteral("--raw"),
                                           QStringLiteral("-Sdisable"), QStringLiteral("-Sqrcode.enable"), file})
                         .out;
    if (out.endsWith('\n')) out.chop(1);
    return QString::fromUtf8(out);
}

// The first page as Qt's print preview shows it on the screen (the pages
// recorded at the printer's resolution, replayed at the zoom), cut out of the
// preview's picture: the white of the paper on the grey around it.
inline QImage previewPage(const Reports::Report& report, double zoom) {
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewWidget w(&printer);
    QObject::connect(&w, &QPrintPreviewWidget::paintRequested, &w, [&report](QPrinter* p) { report.render(p); });
    const QSizeF paper = report.paperSize();
    w.resize(static_cast<int>(paper.width() * 3.78 * zoom) + 300, static_cast<int>(paper.height() * 3.78 * zoom) + 300);
    w.show();
    w.updatePreview();
    w.setZoomFactor(zoom);
    QCoreApplication::processEvents();
    const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int left = shot.width(), top = shot.height(), right = -1, bottom = -1;
    for (int y = 0; y < shot.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x)
            if ((line[x] & 0xFFFFFF) == 0xFFFFFF) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    if (right < left) return QImage();
    return shot.copy(left, top, right - left + 1, bottom - top + 1);
}

// The box of the dark pixels inside a rectangle of a page picture, in
// millimetres from the page's corner (the picture spans paper millimetres);
// an empty box when there is no ink.
inline QRectF inkBoxMm(const QImage& page, const QSizeF& paper, const QRectF& mm) {
    const double sx = page.width() / paper.width(), sy = page.height() / paper.height();
    const int x0 = std::max(0, static_cast<int>(mm.left() * sx)), x1 = std::min(page.width(), static_cast<int>(mm.right() * sx));
    const int y0 = std::max(0, static_cast<int>(mm.top() * sy)), y1 = std::min(page.height(), static_cast<int>(mm.bottom() * sy));
    int left = x1, top = y1, right = -1, bottom = -1;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (qGray(page.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < left) return QRectF();
    return QRectF(left / sx, top / sy, (right + 1 - left) / sx, (bottom + 1 - top) / sy);
}

} // namespace printtest
