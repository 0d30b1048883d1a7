#include "platform/Report.h"

#include "platform/Os.h"
#include "platform/ShippedFonts.h"
#include "platform/TempFiles.h"
#include "platform/Ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRawFont>
#include <QTextLayout>

#include <cmath>
#include <optional>

namespace Reports {

namespace {

// Bands that overshoot the page by less than this still fit: sizes given in
// report units (a label of 105.83 units = 28.0009 mm on the 28 mm left by the
// margins of 30 mm paper) must not lose a row to the last thousandth of a
// millimetre.
constexpr double kFitTolerance = 0.01;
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

// A cell's text as one paragraph for QTextLayout: its line breaks (CR LF,
// CR or LF) become line separators.
QString layoutText(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

// The font of each family of a font's list as the first family (the others
// behind it), and which of them draws a character: the first family that has
// it, as Qt's own fallback chooses. A run of characters of one family is
// painted in that family's font, so that a preview, which replays the text
// with the first family's ascent, puts it on the same baseline as a PDF.
class FamilyRuns {
public:
    explicit FamilyRuns(const QFont& font) {
        const QStringList families = font.families().isEmpty() ? QStringList{font.family()} : font.families();
        for (int i = 0; i < families.size(); ++i) {
            QFont only(font);
            only.setFamilies({families[i]});
            only.setStyleStrategy(QFont::NoFontMerging);
            metrics_.emplace_back(only);
            QStringList order = families;
            order.move(i, 0);
            QFont first(font);
            first.setFamilies(order);
            fonts_.push_back(first);
            emboldened_.push_back(font.bold() && !hasBold(families[i]));
        }
    }
    // Bold asked of a family without a bold face: Qt thickens such glyphs on
    // the screen but neither in a PDF nor at large sizes, so the painter
    // strokes their outlines itself.
    bool emboldened(int k) const { return emboldened_[static_cast<std::size_t>(k)]; }
    const QFont& font(int k) const { return fonts_[static_cast<std::size_t>(k)]; }
    // The family drawing the code point; the first when none of them has it
    // (Qt then falls back as it would for the whole font).
    int familyOf(char32_t ucs4) const {
        for (std::size_t k = 0; k < metrics_.size(); ++k)
            if (metrics_[k].inFontUcs4(ucs4)) return static_cast<int>(k);
        return 0;
    }

private:
    static bool hasBold(const QString& family) {
        for (const QString& style : QFontDatabase::styles(family))
            if (QFontDatabase::weight(family, style) >= QFont::DemiBold) return true;
        return false;
    }
    std::vector<QFontMetricsF> metrics_;
    std::vector<QFont> fonts_;
    std::vector<bool> emboldened_;
};

// Strokes the outline of a run of text painted at the baseline point, as
// thick as FreeType's own emboldening (a 24th of the em): the glyphs' paths
// at the device's resolution, where the painter put them.
void strokeOutline(QPainter& p, const QPointF& at, const QString& run, const QFont& font) {
    QTextLayout layout(run, font, p.device());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) return;
    line.setLineWidth(1e9);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    QPainterPath outline;
    double em = 0;
    for (const QGlyphRun& g : layout.glyphRuns()) {
        const QRawFont raw = g.rawFont();
        em = std::max(em, raw.pixelSize());
        const QList<quint32> glyphs = g.glyphIndexes();
        const QList<QPointF> positions = g.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
            outline.addPath(raw.pathForGlyph(glyphs[i]).translated(at.x() + positions[i].x(),
                                                                    at.y() + positions[i].y() - line.ascent()));
    }
    p.strokePath(outline, QPen(Qt::black, em / 24.0));
}

// Paints text laid out in lines inside rect: wrapped at the rectangle's
// width when wrap is set, each line aligned, the block aligned vertically.
// Every run of one family is drawn as text of its own at its place on the
// line's baseline, so the PDF's text layer keeps every character and a
// preview shows every run where the PDF has it.
void paintText(QPainter& p, const QRectF& rect, const QString& original, const QFont& font, const FamilyRuns& runs,
               Qt::Alignment align, bool wrap) {
    const QString text = layoutText(original);
    QTextLayout layout(text, font, p.device());
    QTextOption opt;
    opt.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    opt.setAlignment(Qt::AlignLeft);
    layout.setTextOption(opt);
    layout.beginLayout();
    double height = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(wrap ? rect.width() : 1e9);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    double top = rect.top();
    if (align & Qt::AlignVCenter) top += (rect.height() - height) / 2;
    else if (align & Qt::AlignBottom) top += rect.height() - height;

    std::vector<int> family(static_cast<std::size_t>(text.size()), 0);
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            family[static_cast<std::size_t>(i)] = family[static_cast<std::size_t>(i + 1)] = runs.familyOf(c);
            ++i;
            continue;
        }
        family[static_cast<std::size_t>(i)] = runs.familyOf(c);
    }
    for (int l = 0; l < layout.lineCount(); ++l) {
        const QTextLine line = layout.lineAt(l);
        const int start = line.textStart();
        int end = start + line.textLength();
        // Trailing spaces and the line separator take no room on the line.
        while (end > start && (text.at(end - 1).isSpace() || text.at(end - 1) == QChar::LineSeparator)) --end;
        if (end == start) continue;
        const double used = line.cursorToX(end) - line.cursorToX(start);
        double x = rect.left();
        if (align & Qt::AlignRight) x += rect.width() - used;
        else if (align & Qt::AlignHCenter) x += (rect.width() - used) / 2;
        const double baseline = top + line.y() + line.ascent();
        for (int a = start; a < end;) {
            int b = a + 1;
            while (b < end && family[static_cast<std::size_t>(b)] == family[static_cast<std::size_t>(a)]) ++b;
            const int k = family[static_cast<std::size_t>(a)];
            const QPointF at(x + line.cursorToX(a) - line.cursorToX(start), baseline);
            const QString run = text.mid(a, b - a);
            p.setFont(runs.font(k));
            p.drawText(at, run);
            if (runs.emboldened(k)) strokeOutline(p, at, run, runs.font(k));
            a = b;
        }
    }
}

QString substitute(QString text, int page, int pages) {
    text.replace(QStringLiteral("[Page#]"), QString::number(page));
    text.replace(QStringLiteral("[TotalPages#]"), QString::number(pages));
    return text;
}

} // namespace

QString amountText(double v) {
    // Cents as an integer, rounded half away from zero after the four-place rounding of stored values.
    // The digits of the cents are printed from the double itself (no integer
    // cast, which is undefined beyond the range of its type); a value that is
    // no number shows as such.
    if (!std::isfinite(v)) return QStringLiteral("#NUM!");
    const double cents = std::round(std::round(v * 10000.0) / 100.0);
    const bool negative = cents < 0;
    QString digits = QString::number(std::fabs(cents), 'f', 0);
    while (digits.size() < 3) digits.prepend(QLatin1Char('0'));
    QString whole = digits.left(digits.size() - 2);
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, QLatin1Char(','));
    return (negative ? QStringLiteral("-") : QString()) + whole + QLatin1Char('.') + digits.right(2);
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

int moduleDots(double moduleMm, double dotsPerInch) {
    const double exact = moduleMm * dotsPerInch / 25.4;
    // The tolerance keeps 0.254 mm at 300 dpi at 3 dots whatever the rounding of the product.
    const int whole = static_cast<int>(std::floor(exact + 1e-6));
    // A module that would lose more than a fifth of its width keeps its width
    // instead (1.8 dots at 180 dpi are not made 1).
    return whole >= 1 && whole >= 0.8 * exact - 1e-6 ? whole : 0;
}

Item& Band::bars(const QRectF& rectMm, double moduleMm, std::vector<std::pair<int, int>> b) {
    Item it;
    it.kind = Item::Bars;
    it.rect = rectMm;
    it.moduleMm = moduleMm;
    it.bars = std::move(b);
    items.push_back(std::move(it));
    return items.back();
}

QFont Report::font(double pointSize, bool bold, const QString& family) {
    // Latin letters and digits from the named family or Liberation Sans (Arial's
    // metrics), Chinese from WenQuanYi Micro Hei behind it
    // (fonts-wqy-microhei). A PDF's text layer maps each glyph back to the
    // lowest character the font draws with it; Noto Sans CJK draws 人 and the
    // radical ⼈ (and some 300 more pairs) with one glyph, so its PDFs read
    // "采购⼈". WenQuanYi Micro Hei gives every ideograph a glyph of its own;
    // Noto only draws what it lacks. A CJK font alone would do for both, but
    // Noto's digits after a letter ("A001") come back from the text layer as
    // nothing.
    // Liberation Sans before Arial: where both are (Windows), the shipped one
    // is embedded, the same font on every PC.
    static const QStringList fallbacks = {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                          QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                                          QStringLiteral("Noto Serif CJK SC")};
    // Where the system has none of them (Windows), the program's own fonts.
    ShippedFonts::registerBesideProgram();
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

double Report::textHeight(const QString& text, const QFont& font, double widthMm, bool wrap, bool frame) {
    // Laid out as painted: the line height is that of the fonts the text really uses.
    const double unitsPerMm = kMeasureDpi / 25.4;
    QTextLayout layout(text.isEmpty() ? QStringLiteral(" ") : layoutText(text), font, &measureDevice());
    const double inset = frame ? kFramedTextInset : kTextInset;
    const double width = wrap ? std::max(0.0, widthMm - 2 * inset) * unitsPerMm : 1e9;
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
    std::optional<FamilyRuns> runs;
    QFont runsFont;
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
        case Item::Bars: {
            // On a printer every module is the same whole number of dots, starting on a whole dot.
            const int dots = moduleDots(it.moduleMm, unitsPerMm * 25.4);
            const double module = dots > 0 ? dots : it.moduleMm * unitsPerMm;
            const double left = dots > 0 ? std::round(r.left()) : r.left();
            for (const auto& [first, count] : it.bars)
                p.fillRect(QRectF(left + first * module, r.top(), count * module, r.height()), Qt::black);
            break;
        }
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
            p.setPen(Qt::black);
            const double inset = (it.frame ? kFramedTextInset : kTextInset) * unitsPerMm;
            // The cells of a band mostly share one font: its runs are looked up once.
            if (!runs || runsFont != it.font) {
                runs.emplace(it.font);
                runsFont = it.font;
            }
            paintText(p, r.adjusted(inset, 0, -inset, 0), text, it.font, *runs, it.align, it.wrap);
            if (it.clip) p.restore();
            break;
        }
        }
    }
}

void Report::paintPage(QPainter& p, const std::vector<Row>& rowList, const std::vector<PagePlan>& pages, int page,
                       double unitsPerMm) const {
    const int total = static_cast<int>(pages.size());
    const PagePlan& plan = pages[static_cast<std::size_t>(page)];
    double y = margins.top();
    paintBand(p, pageHeader, margins.left(), y, unitsPerMm, page + 1, total);
    y += pageHeader.height;
    if (plan.title) {
        paintBand(p, reportTitle, margins.left(), y, unitsPerMm, page + 1, total);
        y += reportTitle.height;
    }
    paintBand(p, columnHeader, margins.left(), y, unitsPerMm, page + 1, total);
    y += columnHeader.height;
    for (int r = plan.firstRow; r < plan.firstRow + plan.rowCount; ++r) {
        const Row& row = rowList[static_cast<std::size_t>(r)];
        for (int k = 0; k < row.count; ++k) {
            const double x = margins.left() + (detailColumns.empty() ? 0.0 : detailColumns[static_cast<std::size_t>(k)]);
            paintBand(p, details[static_cast<std::size_t>(row.firstDetail + k)], x, y, unitsPerMm, page + 1, total);
        }
        y += row.height;
    }
    if (plan.summary) paintBand(p, summary, margins.left(), y, unitsPerMm, page + 1, total);
    paintBand(p, pageFooter, margins.left(), paperSize().height() - margins.bottom() - pageFooter.height, unitsPerMm,
              page + 1, total);
}

void Report::render(QPagedPaintDevice* device) const {
    // The report's margins are the only ones: the device gets the whole sheet
    // (a preview's printer is also set to full page where it is made).
    QPageLayout layout(pageSize, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    layout.setMode(QPageLayout::FullPageMode);
    device->setPageLayout(layout);
    QPainter p(device);
    // Millimetres to device units, kept in floating point: nothing is rounded per band.
    const double unitsPerMm = device->logicalDpiX() / 25.4;
    const std::vector<Row> rowList = rows();
    const std::vector<PagePlan> pages = paginate(rowList);
    for (int i = 0; i < static_cast<int>(pages.size()); ++i) {
        if (i > 0) device->newPage();
        paintPage(p, rowList, pages, i, unitsPerMm);
    }
    p.end();
}

QImage Report::pageImage(int page, double dotsPerInch, bool antialiased) const {
    const std::vector<Row> rowList = rows();
    const std::vector<PagePlan> pages = paginate(rowList);
    if (page < 0 || page >= static_cast<int>(pages.size())) return QImage();
    const QSizeF s = paperSize();
    QImage img(static_cast<int>(std::lround(s.width() / 25.4 * dotsPerInch)),
               static_cast<int>(std::lround(s.height() / 25.4 * dotsPerInch)), QImage::Format_RGB32);
    const int dpm = static_cast<int>(std::lround(dotsPerInch / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, antialiased);
    p.setRenderHint(QPainter::TextAntialiasing, antialiased);
    paintPage(p, rowList, pages, page, dotsPerInch / 25.4);
    p.end();
    return img;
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
    // A link that someone else put into a folder others may write (as /tmp)
    // is not followed: it may lead to any file of the user running this.
    if (Os::foreignLinkInSharedFolder(fi.absoluteFilePath()))
        return fail(QStringLiteral("这是别人放在公共文件夹中的链接，不能写入它指向的文件：%1").arg(shown));
    const QString target = TempFiles::linkTarget(fi.absoluteFilePath());
    // Only a regular file is replaced: a device (as /dev/null), a pipe or a
    // socket of that name stays what it is.
    const Os::FileKind kind = Os::kindOf(target);
    const bool exists = kind != Os::FileKind::Missing;
    if (exists && kind != Os::FileKind::Regular)
        return fail(QStringLiteral("这不是普通文件（是设备、管道或套接字），不能写入 PDF：%1").arg(shown));
    TempFiles::removeStale(target);
    const QString tmp = TempFiles::beside(target, QStringLiteral("pdf"));
    QFile::remove(tmp);
    QFile out(tmp);
    // A new file only (never through a link of that name).
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(QStringLiteral("无法在文件夹中写入文件（%1）：%2").arg(out.errorString(), shown));
    // The file replaced keeps its permissions (a private file stays private).
    if (exists) Os::copyAccess(target, out);
    {
        QPdfWriter writer(&out);
        writer.setTitle(title);
        writer.setCreator(appTitle());
        writer.setResolution(300);
        render(&writer);
    }
    const bool written = out.flush() && out.error() == QFileDevice::NoError && out.size() > 0 && Os::syncFile(out);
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
    Ui::get().printPreview(title, [this](QPagedPaintDevice* device) { render(device); });
}

} // namespace Reports
