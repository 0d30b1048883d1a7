/*
 * Builds the barcode label reports from article rows. The queries of UArticle become Article
 * values, and labelBand lays out each one as a single band from a fixed design: the small label,
 * or one cell of the A4 sheet. A band holds the text cells, then either the Code 39 bars or the
 * code with a note. barcodeLabels and barcodeSheet differ only in page, margins, columns and
 * design. barcodeNote and longestBarcode both measure the bar room of the same design, so the
 * check that refuses a code and the width the bars may take agree. PrintWPTM and PrintWPTMA4 read
 * the data module's database and open the preview.
 */
#include "printing/Labels.h"

#include "app/TfrmDM.h"
#include "platform/Db.h"
#include "printing/Code39.h"

#include <QSqlQuery>

namespace Labels {

namespace {

using Reports::unitsToMm;

// One label design: the text cells and the barcode box in report units, the
// band's size, and the right edge the barcode may run to.
struct Cell {
    double left, top, width, height;
    const char* label;
    // A pointer to the Article string the cell prints after its label; the price is a QVariant and
    // is formatted by priceText instead.
    QString Article::*value;   // nullptr: the price
};

struct LabelGeometry {
    double bandWidth, bandHeight;
    std::vector<Cell> cells;
    double barLeft, barTop, barWidth, barHeight;
    // Worked: on the small label the bars may run from 0 to 219.21 units, the whole band; on the
    // sheet from 18.90 to 253.23, where the cells end (18.90 + 234.33).
    double barRightLimit;      // the label's printable right edge for the bars
};

const LabelGeometry& smallLabel() {
    // 60 x 30 mm, left and top margins 2 mm: the band is the printable 58 x 28 mm.
    static const LabelGeometry g = {219.21, 105.83,
                                    {{0, 0, 211.65, 18.90, "名称：", &Article::name},
                                     {0, 18.90, 105.83, 18.90, "分类：", &Article::type},
                                     {105.83, 18.90, 105.83, 18.90, "单位：", &Article::unit},
                                     {0, 37.80, 105.83, 18.90, "规格：", &Article::standard},
                                     {105.83, 37.80, 105.83, 18.90, "单价：", nullptr}},
                                    0, 56.69, 129, 45.35, 219.21};
    return g;
}

const LabelGeometry& sheetLabel() {
    // One of three columns of 69.33 mm; the cells end at 253.23 units, and so may the bars.
    static const LabelGeometry g = {262.05, 112.25,
                                    {{18.90, 15.12, 234.33, 18.90, "名称：", &Article::name},
                                     {18.90, 34.02, 132.28, 18.90, "分类：", &Article::type},
                                     {151.18, 34.02, 102.05, 18.90, "单位：", &Article::unit},
                                     {18.90, 52.91, 132.28, 18.90, "规格：", &Article::standard},
                                     {151.18, 52.91, 102.05, 18.90, "单价：", nullptr}},
                                    18.90, 71.81, 129, 49.13, 253.23};
    return g;
}

QRectF mm(double left, double top, double width, double height) {
    return QRectF(unitsToMm(left), unitsToMm(top), unitsToMm(width), unitsToMm(height));
}

// The room runs to barRightLimit, not to barWidth: 219.21 units on the small label and 234.33 on
// the sheet, against a 129-unit design box.
double barRoomMm(const LabelGeometry& g) { return unitsToMm(g.barRightLimit - g.barLeft); }

// A null price prints nothing after "单价：", not "0.00".
QString priceText(const QVariant& price) { return price.isNull() ? QString() : Reports::amountText(price.toDouble()); }

Reports::Band labelBand(const Article& a, const LabelGeometry& g, bool a4) {
    Reports::Band b;
    b.height = unitsToMm(g.bandHeight);
    const QFont font = Reports::Report::font(9);
    for (const Cell& c : g.cells) {
        // The printed text is the label followed by its value, e.g. "单位：" then the unit.
        const QString value = c.value ? a.*c.value : priceText(a.price);
        Reports::Item& it = b.text(mm(c.left, c.top, c.width, c.height), QString::fromUtf8(c.label) + value, font,
                                   Qt::AlignLeft | Qt::AlignVCenter);
        // Clipped so that a long name or value never runs over the neighbouring cell.
        it.clip = true;
    }
    const QRectF box = mm(g.barLeft, g.barTop, g.barWidth, g.barHeight);
    const QString note = barcodeNote(a.code, a4);
    // A 4.2 mm strip at the bottom of the box carries the code under the bars; the bars get the
    // box height less this strip.
    const double textHeight = 4.2;
    if (!note.isEmpty()) {
        // The code as text and why there are no bars, across the room the bars would have had.
        const QRectF room(box.left(), box.top(), barRoomMm(g), box.height());
        // Upper half: the code as stored; lower half: the reason from barcodeNote.
        b.text(QRectF(room.left(), room.top(), room.width(), room.height() / 2), a.code, font,
               Qt::AlignLeft | Qt::AlignVCenter)
            .clip = true;
        b.text(QRectF(room.left(), room.top() + room.height() / 2, room.width(), room.height() / 2), note, font,
               Qt::AlignLeft | Qt::AlignVCenter)
            .clip = true;
        return b;
    }
    const QString code = Code39::normalised(a.code);
    std::vector<std::pair<int, int>> bars;
    // Code39::bars gives (left, width) pairs in modules; each left is shifted by QuietModules so
    // the first bar starts after the quiet zone.
    for (const auto& [left, width] : Code39::bars(code)) bars.emplace_back(Code39::QuietModules + left, width);
    // The box grows to the right when the symbol is wider than the design's box.
    const double width = std::max(box.width(), Code39::widthMm(code.size()));
    b.bars(QRectF(box.left(), box.top(), width, box.height() - textHeight), Code39::ModuleMm, std::move(bars));
    b.text(QRectF(box.left(), box.bottom() - textHeight, width, textHeight), code, font, Qt::AlignHCenter | Qt::AlignBottom)
        .clip = true;
    return b;
}

Article articleOf(const QSqlQuery& q) {
    Article a;
    // UArticle's theNum is the article code that the barcode carries.
    a.code = q.value(QStringLiteral("theNum")).toString();
    a.type = q.value(QStringLiteral("AType")).toString();
    a.name = q.value(QStringLiteral("AName")).toString();
    a.standard = q.value(QStringLiteral("AStandard")).toString();
    a.unit = q.value(QStringLiteral("AUnit")).toString();
    // Kept as QVariant so that a null price stays distinguishable from zero.
    a.price = q.value(QStringLiteral("APrice"));
    return a;
}

} // namespace

QList<Article> articles(Db& db, const QString& condition, const QVariantList& params) {
    // The condition is the query window's own clause text with '?' for every value.
    QSqlQuery q = db.query(QStringLiteral("select * from  UArticle Where (ID>0) ") + condition + QStringLiteral(" order by ID"),
                           params);
    QList<Article> out;
    while (q.next()) out.append(articleOf(q));
    return out;
}

QList<Article> articlesByCode(Db& db, const QStringList& codes, QStringList* missing) {
    QList<Article> out;
    // One query per code keeps the given order. A repeated code yields its labels again, and a
    // code shared by several rows yields all of them in ID order.
    for (const QString& code : codes) {
        QSqlQuery q = db.query(QStringLiteral("select * from UArticle Where (ID>0) AND theNum = ? order by ID"), {code});
        bool any = false;
        while (q.next()) {
            out.append(articleOf(q));
            any = true;
        }
        // missing may be null when the caller does not want the list.
        if (!any && missing) missing->append(code);
    }
    return out;
}

int longestBarcode(bool a4) { return Code39::longestFitting(barRoomMm(a4 ? sheetLabel() : smallLabel())); }

QString barcodeNote(const QString& code, bool a4) {
    // Checked in this order, so a code that is both too long and holds an unsupported character
    // reports the character.
    if (code.isEmpty()) return QStringLiteral("没有物品编码，未印条码");
    if (!Code39::canEncode(code)) return QStringLiteral("编码含条码不支持的字符，未印条码");
    const int longest = longestBarcode(a4);
    if (code.size() > longest) return QStringLiteral("编码超过%1位，条码印不下").arg(longest);
    return QString();
}

Reports::Report barcodeLabels(const QList<Article>& list) {
    Reports::Report r;
    r.title = QStringLiteral("物品条码");
    // Exactly 60 x 30 mm, with left and top margins of 2 mm and none right or bottom, matching the
    // small design's 58 x 28 mm band.
    r.pageSize = Reports::Report::customPage(60, 30);
    r.margins = QMarginsF(2, 2, 0, 0);
    r.details.reserve(static_cast<std::size_t>(list.size()));
    for (const Article& a : list) r.details.push_back(labelBand(a, smallLabel(), false));
    return r;
}

Reports::Report barcodeSheet(const QList<Article>& list) {
    Reports::Report r;
    r.title = QStringLiteral("物品条码（A4）");
    r.pageSize = QPageSize(QPageSize::A4);
    r.margins = QMarginsF(0, 0, 0, 0);
    // Three detail columns in millimetres; bands fill a row across before the next row starts.
    r.detailColumns = {0, 69.33, 138.67};
    r.details.reserve(static_cast<std::size_t>(list.size()));
    for (const Article& a : list) r.details.push_back(labelBand(a, sheetLabel(), true));
    return r;
}

void PrintWPTM(const QString& condition, const QVariantList& params) {
    barcodeLabels(articles(DM().db(), condition, params)).preview();
}

void PrintWPTMA4(const QString& condition, const QVariantList& params) {
    barcodeSheet(articles(DM().db(), condition, params)).preview();
}

} // namespace Labels
