#include "platform/Report.h"

#include "platform/TempFiles.h"
#include "platform/Ui.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextLayout>
#include <QToolBar>

#include <cmath>
#include <unistd.h>

namespace Reports {

namespace {

// Bands that overshoot the page by less than this still fit: sizes given in
// report units (a label of 105.83 units = 28.0009 mm on the 28 mm left by the
// margins of 30 mm paper) must not lose a row to the last thousandth of a
// millimetre.
constexpr double kFitTolerance = 0.01;
// Space between a cell's border and its text.
constexpr double kInset = 0.6;
// The resolution text is measured at, high enough for hinting not to matter.
constexpr int kMeasureDpi = 1200;

const QImage& measureDevice() {
    static const QImage img = [] {
        QImage i(1, 1, QImage::Format_Mono);
        const int dpm = static_cast<int>(std::lround(kMeasureDpi / 0.0254));
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return img;
}

// Lays text out in lines of the given width (device units) and returns the height they take.
double layoutLines(QTextLayout& layout, double width, Qt::Alignment align) {
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    opt.setAlignment(align & Qt::AlignHorizontal_Mask);
    layout.setTextOption(opt);
    layout.beginLayout();
    double y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

QString substitute(QString text, int page, int pages) {
    text.replace(QStringLiteral("[Page#]"), QString::number(page));
    text.replace(QStringLiteral("[TotalPages#]"), QString::number(pages));
    return text;
}

} // namespace

QString amountText(double v) {
    // Cents as an integer, rounded half away from zero after the four-place rounding of stored values.
    const double cents = std::round(std::round(v * 10000.0) / 100.0);
    long long c = static_cast<long long>(cents);
    const bool negative = c < 0;
    if (negative) c = -c;
    QString whole = QString::number(c / 100);
    for (int i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, QLatin1Char(','));
    const QString frac = QStringLiteral("%1").arg(c % 100, 2, 10, QLatin1Char('0'));
    return (negative ? QStringLiteral("-") : QString()) + whole + QLatin1Char('.') + frac;
}

Item& Band::text(const QRectF& rectMm, const QString& t, const QFont& font, Qt::Alignment align, bool frame) {
    Item it;
    it.rect = rectMm;
    it.text = t;
    it.font = font;
    it.align = align;
    it.frame = frame;
    items.push_back(it);
    return items.back();
}

Item& Band::picture(const QRectF& rectMm, const QImage& image) {
    Item it;
    it.kind = Item::Picture;
    it.rect = rectMm;
    it.picture = image;
    items.push_back(it);
    return items.back();
}

Item& Band::bars(const QRectF& rectMm, std::vector<std::pair<double, double>> b) {
    Item it;
    it.kind = Item::Bars;
    it.rect = rectMm;
    it.bars = std::move(b);
    items.push_back(std::move(it));
    return items.back();
}

QFont Report::font(double pointSize, bool bold, const QString& family) {
    // Latin letters and digits from the named family or Arial (Liberation Sans
    // has its metrics), Chinese from the CJK font behind it. A CJK font alone
    // would do for both, but its digits after a letter ("A001") come back
    // from a PDF's text layer as nothing.
    static const QStringList fallbacks = {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                                          QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC")};
    const QStringList available = QFontDatabase::families();
    QStringList chosen;
    for (const QString& f : (family.isEmpty() ? QStringList() : QStringList{family}) + fallbacks)
        if (available.contains(f) && !chosen.contains(f)) chosen << f;
    QFont f;
    if (!chosen.isEmpty()) f.setFamilies(chosen);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    return f;
}

double Report::textHeight(const QString& text, const QFont& font, double widthMm, bool wrap) {
    // Laid out as painted: the line height is that of the fonts the text really uses.
    const double unitsPerMm = kMeasureDpi / 25.4;
    QTextLayout layout(text.isEmpty() ? QStringLiteral(" ") : text, font, &measureDevice());
    const double width = wrap ? std::max(0.0, widthMm - 2 * kInset) * unitsPerMm : 1e9;
    return layoutLines(layout, width, Qt::AlignLeft) / unitsPerMm;
}

double Report::textWidth(const QString& text, const QFont& font) {
    return QFontMetricsF(font, &measureDevice()).horizontalAdvance(text) / (kMeasureDpi / 25.4);
}

QPageSize Report::customPage(double widthMm, double heightMm) {
    return QPageSize(QSizeF(widthMm, heightMm), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

QSizeF Report::paperSize() const {
    QSizeF s = pageSize.size(QPageSize::Millimeter);
    if (orientation == QPageLayout::Landscape) s.transpose();
    return s;
}

double Report::bodyWidth() const { return paperSize().width() - margins.left() - margins.right(); }

std::vector<Report::Row> Report::rows() const {
    const int perRow = detailColumns.empty() ? 1 : static_cast<int>(detailColumns.size());
    const int n = static_cast<int>(details.size());
    std::vector<Row> out;
    for (int first = 0; first < n; first += perRow) {
        Row r;
        r.firstDetail = first;
        r.count = std::min(perRow, n - first);
        for (int d = first; d < first + r.count; ++d) r.height = std::max(r.height, details[d].height);
        out.push_back(r);
    }
    return out;
}

std::vector<Report::PagePlan> Report::paginate(const std::vector<Row>& rowList) const {
    const double usable = paperSize().height() - margins.top() - margins.bottom() - pageFooter.height + kFitTolerance;
    const int n = static_cast<int>(rowList.size());
    std::vector<PagePlan> pages;
    int next = 0;
    while (true) {
        PagePlan plan;
        plan.firstRow = next;
        plan.title = pages.empty();
        double y = pageHeader.height + (plan.title ? reportTitle.height : 0) + columnHeader.height;
        // Rows while they fit; a row taller than a whole page gets a page of its own.
        while (next < n && (y + rowList[next].height <= usable || plan.rowCount == 0)) {
            y += rowList[next].height;
            ++next;
            ++plan.rowCount;
        }
        if (next >= n && (y + summary.height <= usable || plan.rowCount == 0)) {
            plan.summary = true;
            pages.push_back(plan);
            break;
        }
        pages.push_back(plan);
    }
    return pages;
}

int Report::pageCount() const { return static_cast<int>(paginate(rows()).size()); }

std::vector<Report::Placement> Report::detailPlacements() const {
    const std::vector<Row> rowList = rows();
    const std::vector<PagePlan> pages = paginate(rowList);
    std::vector<Placement> out(details.size());
    for (int pg = 0; pg < static_cast<int>(pages.size()); ++pg) {
        const PagePlan& plan = pages[pg];
        double y = margins.top() + pageHeader.height + (plan.title ? reportTitle.height : 0) + columnHeader.height;
        for (int r = plan.firstRow; r < plan.firstRow + plan.rowCount; ++r) {
            const Row& row = rowList[r];
            for (int k = 0; k < row.count; ++k) {
                const double x = margins.left() + (detailColumns.empty() ? 0.0 : detailColumns[k]);
                out[row.firstDetail + k] = {pg, QPointF(x, y)};
            }
            y += row.height;
        }
    }
    return out;
}

void Report::paintBand(QPainter& p, const Band& band, double leftMm, double topMm, double unitsPerMm, int page,
                       int pages) const {
    for (const Item& it : band.items) {
        const QRectF r((leftMm + it.rect.left()) * unitsPerMm, (topMm + it.rect.top()) * unitsPerMm,
                       it.rect.width() * unitsPerMm, it.rect.height() * unitsPerMm);
        switch (it.kind) {
        case Item::Picture:
            if (!it.picture.isNull()) {
                // Sharp squares, stored without loss (a QR code must not get JPEG's blur).
                p.setRenderHint(QPainter::SmoothPixmapTransform, false);
                p.setRenderHint(QPainter::LosslessImageRendering, true);
                p.drawImage(r, it.picture);
            }
            break;
        case Item::Bars:
            for (const auto& [left, width] : it.bars)
                p.fillRect(QRectF(r.left() + left * unitsPerMm, r.top(), width * unitsPerMm, r.height()), Qt::black);
            break;
        case Item::Text: {
            if (it.frame) {
                p.setPen(QPen(Qt::black, 0.2 * unitsPerMm));
                p.setBrush(Qt::NoBrush);
                p.drawRect(r);
            }
            const QString text = substitute(it.text, page, pages);
            if (text.isEmpty()) break;
            if (it.clip) {
                p.save();
                p.setClipRect(r);
            }
            p.setFont(it.font);
            p.setPen(Qt::black);
            const QRectF inner = r.adjusted(kInset * unitsPerMm, 0, -kInset * unitsPerMm, 0);
            if (!it.wrap) {
                p.drawText(inner, static_cast<int>(it.align), text);
            } else {
                // The layout only breaks the lines; each is painted as text of
                // its own, so that the PDF's text layer keeps every character.
                QTextLayout layout(text, it.font, p.device());
                const double h = layoutLines(layout, inner.width(), it.align);
                double y = inner.top();
                if (it.align & Qt::AlignVCenter) y += (inner.height() - h) / 2;
                else if (it.align & Qt::AlignBottom) y += inner.height() - h;
                const int horizontal = static_cast<int>(it.align & Qt::AlignHorizontal_Mask);
                for (int i = 0; i < layout.lineCount(); ++i) {
                    const QTextLine line = layout.lineAt(i);
                    const QRectF lineRect(inner.left(), y + line.y(), inner.width(), line.height());
                    p.drawText(lineRect, horizontal | Qt::AlignTop, text.mid(line.textStart(), line.textLength()));
                }
            }
            if (it.clip) p.restore();
            break;
        }
        }
    }
}

void Report::render(QPagedPaintDevice* device) const {
    // The report's margins are the only ones: a printer gets the whole sheet.
    if (auto* printer = dynamic_cast<QPrinter*>(device)) printer->setFullPage(true);
    QPageLayout layout(pageSize, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    layout.setMode(QPageLayout::FullPageMode);
    device->setPageLayout(layout);
    QPainter p(device);
    // Millimetres to device units, kept in floating point: nothing is rounded per band.
    const double unitsPerMm = device->logicalDpiX() / 25.4;
    const std::vector<Row> rowList = rows();
    const std::vector<PagePlan> pages = paginate(rowList);
    const int total = static_cast<int>(pages.size());
    const QSizeF s = paperSize();
    for (int i = 0; i < total; ++i) {
        if (i > 0) device->newPage();
        const PagePlan& plan = pages[i];
        double y = margins.top();
        paintBand(p, pageHeader, margins.left(), y, unitsPerMm, i + 1, total);
        y += pageHeader.height;
        if (plan.title) {
            paintBand(p, reportTitle, margins.left(), y, unitsPerMm, i + 1, total);
            y += reportTitle.height;
        }
        paintBand(p, columnHeader, margins.left(), y, unitsPerMm, i + 1, total);
        y += columnHeader.height;
        for (int r = plan.firstRow; r < plan.firstRow + plan.rowCount; ++r) {
            const Row& row = rowList[r];
            for (int k = 0; k < row.count; ++k) {
                const double x = margins.left() + (detailColumns.empty() ? 0.0 : detailColumns[k]);
                paintBand(p, details[row.firstDetail + k], x, y, unitsPerMm, i + 1, total);
            }
            y += row.height;
        }
        if (plan.summary) paintBand(p, summary, margins.left(), y, unitsPerMm, i + 1, total);
        paintBand(p, pageFooter, margins.left(), s.height() - margins.bottom() - pageFooter.height, unitsPerMm, i + 1,
                  total);
    }
    p.end();
}

bool Report::writePdf(const QString& file, QString* error) const {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    const QFileInfo fi(file);
    const QString shown = QDir::toNativeSeparators(fi.absoluteFilePath());
    if (fi.isDir()) return fail(QStringLiteral("这是一个文件夹，不是文件：%1").arg(shown));
    if (!QFileInfo(fi.absolutePath()).isDir()) return fail(QStringLiteral("文件夹不存在：%1").arg(QDir::toNativeSeparators(fi.absolutePath())));
    const QString target = TempFiles::linkTarget(fi.absoluteFilePath());
    TempFiles::removeStale(target);
    const QString tmp = TempFiles::beside(target, QStringLiteral("pdf"));
    QFile out(tmp);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(QStringLiteral("无法在文件夹中写入文件（%1）：%2").arg(out.errorString(), shown));
    {
        QPdfWriter writer(&out);
        writer.setTitle(title);
        writer.setCreator(appTitle());
        writer.setResolution(300);
        render(&writer);
    }
    const bool written = out.flush() && out.error() == QFileDevice::NoError && out.size() > 0 && ::fsync(out.handle()) == 0;
    const QString why = out.errorString();
    out.close();
    if (!written) {
        QFile::remove(tmp);
        return fail(QStringLiteral("写入文件失败（磁盘已满或无法写入：%1）：%2").arg(why, shown));
    }
    QString renameError;
    if (!TempFiles::replace(tmp, target, &renameError)) {
        QFile::remove(tmp);
        return fail(QStringLiteral("无法替换文件（%1）：%2").arg(renameError, shown));
    }
    return true;
}

void Report::preview() const {
    Ui::get().printPreview(title, [this](QPrinter* printer) { render(printer); });
}

void addPdfExport(QPrintPreviewDialog* dialog, const QString& title, const std::function<void(QPrinter*)>& paint) {
    auto* bar = dialog->findChild<QToolBar*>();
    auto* action = new QAction(QStringLiteral("导出PDF"), dialog);
    action->setObjectName(QStringLiteral("ExportPdf"));
    action->setToolTip(QStringLiteral("导出为 PDF 文件"));
    QObject::connect(action, &QAction::triggered, dialog, [title, paint] {
        QString file = Ui::get().saveFileName(QStringLiteral("导出PDF"), QStringLiteral("PDF 文件 (*.pdf)"),
                                              title + QStringLiteral(".pdf"));
        if (file.isEmpty()) return;
        if (!file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) file += QStringLiteral(".pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setDocName(title);
        paint(&printer);
        if (!QFile::exists(file)) showError(QStringLiteral("无法写入文件：") + file);
    });
    if (bar) {
        bar->addSeparator();
        bar->addAction(action);
    } else {
        dialog->addAction(action);
    }
}

} // namespace Reports
