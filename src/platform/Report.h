#pragma once
// The report seam: a small banded report model (page header, title, column
// heads, detail rows, summary, page footer) laid out in millimetres and
// rendered with QPainter into a printer (the print preview) or a PDF file.
//
// Bands are stacked from the top margin: on every page the page header and
// the column heads, on the first page the title after the page header; then
// detail rows until a page is full; the summary once after the last detail
// row (moved to a new page when it does not fit); the page footer at the
// bottom of every page. A row is never split across pages. A text may
// contain [Page#] and [TotalPages#].
//
// Detail bands may be laid out in several columns (labels three across an A4
// sheet): they fill a row of columns left to right, then the next row.
//
// Geometry stays in floating-point millimetres from the model to the device;
// only the painter converts, so label pitches add up exactly on every
// resolution. Fonts are in points. A printer gets the full page (no margins
// of its own): the report's margins are the only ones. A PDF page has whole
// points (Qt's PDF writer), so 35 mm becomes 99 pt = 34.93 mm there.

#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>

#include <functional>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QPrintPreviewDialog;

namespace Reports {

// Millimetres of a length in report units (pixels at 96 per inch).
constexpr double unitsToMm(double units) { return units * 25.4 / 96.0; }

// Two decimals with a ',' every three digits and a '.' before the cents,
// whatever the locale: 1234.5 -> "1,234.50", -0.004 -> "0.00".
QString amountText(double v);

struct Item {
    enum Kind { Text, Picture, Bars };
    Kind kind = Text;
    QRectF rect;                 // millimetres, relative to the band's top-left corner
    QString text;
    QFont font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool frame = false;          // a thin border around the cell
    bool wrap = false;           // wrap inside the rectangle (at words, or anywhere in a long word)
    bool clip = false;           // nothing of the text outside the rectangle (labels side by side)
    QImage picture;              // Picture: scaled into rect, every pixel a sharp square
    // Bars: dark bars as (left, width) in modules from the rectangle's left
    // edge, each the rectangle's full height. A module is moduleMm wide, drawn
    // as whole dots of the device (moduleDots) from a whole dot on.
    double moduleMm = 0;
    std::vector<std::pair<int, int>> bars;
};

// Space between a text cell's edges and its text, in millimetres: a framed
// cell (a table) keeps its text clear of the lines, a plain cell only a little.
constexpr double kTextInset = 0.6;
constexpr double kFramedTextInset = 1.2;

// The whole dots one module of a bar code takes on a device of this
// resolution: the most dots not wider than the module (0.254 mm: 2 at 203
// dpi, 3 at 300, 6 at 600), so that every bar and space is a whole number of
// the printer's dots and a wide bar is exactly its modules. 0 when one dot is
// already wider than a module (a screen) or whole dots would lose more than a
// fifth of it (180 dpi): the module then keeps its width.
int moduleDots(double moduleMm, double dotsPerInch);

struct Band {
    double height = 0;           // millimetres
    std::vector<Item> items;
    // Adds a text cell and returns it for further settings.
    Item& text(const QRectF& rectMm, const QString& text, const QFont& font,
               Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, bool frame = false);
    // Adds a picture scaled into the rectangle.
    Item& picture(const QRectF& rectMm, const QImage& image);
    // Adds dark bars across the rectangle's height, (left, width) in modules of moduleMm.
    Item& bars(const QRectF& rectMm, double moduleMm, std::vector<std::pair<int, int>> bars);
};

class Report {
public:
    QString title;               // the document's name (preview caption, PDF title)
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins = QMarginsF(10, 10, 10, 10);  // millimetres

    Band pageHeader;
    Band reportTitle;
    Band columnHeader;
    std::vector<Band> details;
    Band summary;
    Band pageFooter;
    // Left edges (millimetres from the left margin) of the columns the detail
    // bands fill across before going down; empty means one column at 0.
    std::vector<double> detailColumns;

    // A page of exactly this size in millimetres (label stock).
    static QPageSize customPage(double widthMm, double heightMm);

    // The paper's size and the printable width in millimetres.
    QSizeF paperSize() const;
    double bodyWidth() const;
    // Number of pages the report takes.
    int pageCount() const;
    // Where each detail band lands: page (0-based) and top-left corner in
    // millimetres from the paper's corner.
    struct Placement {
        int page = 0;
        QPointF topLeft;
    };
    std::vector<Placement> detailPlacements() const;

    // Paints every page on the device (a QPrinter or a QPdfWriter).
    void render(QPagedPaintDevice* device) const;
    // One page (0-based) painted as a printer of this resolution paints it:
    // white paper of the page's size; a null image for a page that is not there.
    QImage pageImage(int page, double dotsPerInch, bool antialiased = true) const;
    // Writes a PDF file through a temporary file beside it, renamed over it
    // when complete: a file that cannot be written (a folder of that name, a
    // missing or read-only folder, a full disk) leaves whatever stood under
    // the name untouched and no file of its own. False, with the reason in
    // *error, when it cannot be written.
    bool writePdf(const QString& file, QString* error = nullptr) const;
    // Shows the print preview through the Ui seam.
    void preview() const;

    // A font at a point size: Latin text in the family (default Arial, or
    // Liberation Sans with its metrics), Chinese in WenQuanYi Micro Hei
    // behind it (one glyph for one character, so a PDF's text layer is the
    // printed text), Noto Sans CJK for what that lacks.
    static QFont font(double pointSize, bool bold = false, const QString& family = QString());
    // The height in millimetres a text takes in a cell of the given width,
    // painted as render paints an item (wrapped when wrap is set, inside the
    // wider inset of a framed cell when frame is set).
    static double textHeight(const QString& text, const QFont& font, double widthMm, bool wrap, bool frame = false);
    // The width in millimetres of a one-line text.
    static double textWidth(const QString& text, const QFont& font);

private:
    struct Row {
        int firstDetail = 0;
        int count = 0;
        double height = 0;
    };
    struct PagePlan {
        int firstRow = 0;
        int rowCount = 0;
        bool title = false;
        bool summary = false;
    };
    std::vector<Row> rows() const;
    std::vector<PagePlan> paginate(const std::vector<Row>& rows) const;
    void paintPage(QPainter& p, const std::vector<Row>& rowList, const std::vector<PagePlan>& pages, int page,
                   double unitsPerMm) const;
    void paintBand(QPainter& p, const Band& band, double leftMm, double topMm, double unitsPerMm, int page,
                   int pages) const;
};

// Adds an "导出PDF" button to a print preview: it asks for a file through the
// Ui seam and paints the pages into it with the same callback.
void addPdfExport(QPrintPreviewDialog* dialog, const QString& title, const std::function<void(QPrinter*)>& paint);

} // namespace Reports
