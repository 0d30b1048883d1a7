/*
 * Builds the two printed reports of a stocktake as Reports::Report objects: the count sheet, read
 * straight from UPD_Bill joined to UArticle, and the difference report, built from differences()
 * with only the differing lines. Both share one layout. The page header holds the title (the first
 * SUnit row's name before a fixed heading), a row of fields in four equal slots, and the column
 * headings placed by headings(). Each line gets its own detail band, made taller to fit its
 * tallest wrapped text. A summary band carries totals and signature lines, and a page footer
 * carries the page markers. Columns are laid left to right by adding up their widths in
 * millimetres.
 */
#include "stocktake/StocktakeSheet.h"

#include "platform/Clock.h"
#include "platform/Db.h"
#include "platform/Money.h"
#include "platform/SqlDialect.h"
#include "stocktake/Stocktake.h"
#include "stocktake/StocktakeSql.h"

#include <QSqlQuery>

namespace Stocktake {

namespace {

// One column of a sheet. Only a column with wrap set is measured for row height, so a long name or
// code makes its row taller instead of being cut.
struct Column {
    const char* heading;
    double width;   // millimetres
    Qt::Alignment align;
    bool wrap;
};

constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr double kTitleHeight = 11;
constexpr double kFieldRowHeight = 6.5;
constexpr double kHeadHeight = 7;
constexpr double kRowHeight = 7;      // room to write a figure by hand
// Added to the measured height of wrapped text, so a two-line name still gets a little room above
// and below inside its row.
constexpr double kRowPadding = 1.2;

// 190 mm across with or without the expected column.
std::vector<Column> columns(bool blind) {
    // The fixed columns come to 10+25+50+25+12+20 = 142 mm. Open: 142+20+28 = 190. Blind: the
    // expected column is dropped and the count column widens to 48, so 142+48 = 190 again.
    std::vector<Column> c = {{"序号", 10, Qt::AlignCenter, false}, {"物品编码", 25, Qt::AlignCenter, true},
                             {"物品名称", 50, kLeft, true},       {"规格型号", 25, kLeft, true},
                             {"单位", 12, Qt::AlignCenter, true}, {"货位", 20, kLeft, true}};
    if (!blind) c.push_back({"账面数量", 20, kRight, false});
    c.push_back({"实盘数量", blind ? 48.0 : 28.0, kRight, false});
    return c;
}

// The columns' headings in a row at y, closing the page header below them.
void headings(Reports::Band& head, const std::vector<Column>& cols, double y, const QFont& font) {
    // x runs along the summed widths. The band's height is set to the bottom of the headings, so
    // this must be the last thing placed in the page header.
    double x = 0;
    for (const Column& c : cols) {
        head.text(QRectF(x, y, c.width, kHeadHeight), QString::fromUtf8(c.heading), font, Qt::AlignCenter, true);
        x += c.width;
    }
    head.height = y + kHeadHeight;
}

} // namespace

Reports::Report countSheet(Db& db, const QString& number) {
    using Reports::Report;
    const Header h = header(db, number);
    // The heading's first word comes from the SUnit row with the lowest ID. It is fetched through
    // the dialect's firstRow, so it works on any engine.
    const QString unit = db.scalar(dialectOf(db).firstRow(QStringLiteral("SELECT UName FROM SUnit ORDER BY ID"))).toString();
    Report r;
    r.title = unit + QStringLiteral("库存盘点表");
    const double width = r.bodyWidth();
    const QFont text = Report::font(9);
    const QFont titleFont = Report::font(15.75, true);
    const std::vector<Column> cols = columns(h.blind);

    Reports::Band& head = r.pageHeader;
    head.text(QRectF(0, 0, width, kTitleHeight), r.title, titleFont, Qt::AlignCenter);
    double y = kTitleHeight;
    // The range field names the type and place the snapshot was limited to, joined by a full-width
    // comma, or "全部" when neither was chosen.
    const QString scope = [&] {
        QStringList parts;
        if (!h.type.isEmpty()) parts << QStringLiteral("分类 ") + h.type;
        if (!h.place.isEmpty()) parts << QStringLiteral("货位 ") + h.place;
        return parts.isEmpty() ? QStringLiteral("全部") : parts.join(QStringLiteral("，"));
    }();
    const double slot = width / 4;
    head.text(QRectF(0, y, slot, kFieldRowHeight), QStringLiteral("盘点仓库：") + h.storageName, text, kLeft);
    head.text(QRectF(slot, y, slot, kFieldRowHeight), QStringLiteral("盘点日期：") + h.date, text, kLeft);
    head.text(QRectF(2 * slot, y, slot, kFieldRowHeight), QStringLiteral("范围：") + scope, text, kLeft);
    head.text(QRectF(3 * slot, y, slot, kFieldRowHeight), QStringLiteral("编号：") + h.number, text, kRight);
    // The extra millimetre leaves a gap between the field row and the column headings.
    y += kFieldRowHeight + 1;
    headings(head, cols, y, text);

    // The snapshot's lines (and those added while counting), by place, then code.
    QSqlQuery q = db.query(QStringLiteral("SELECT a.theNum, a.AName, a.AStandard, a.AUnit, a.PName, b.theExpect "
                                          "FROM UPD_Bill b LEFT JOIN UArticle a ON a.ID = b.AID WHERE b.theNum = ? "
                                          "ORDER BY %1, a.theNum, b.AID")
                               .arg(StocktakeSql::gbkOrder(QStringLiteral("a.PName"))),
                           {h.number});
    // n numbers the rows and is also the article count printed in the summary.
    int n = 0;
    while (q.next()) {
        const QStringList values = {QString::number(++n), q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                    q.value(3).toString(), q.value(4).toString(), Money::text(q.value(5).toDouble()), QString()};
        Reports::Band b;
        double rowH = kRowHeight;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            // values has eight entries: index 6 is the expected quantity and index 7 is the empty
            // count cell. Open, the eight columns map one to one. Blind, there are seven columns
            // and the last one (i = 6) takes index 7, so the expected figure is never printed.
            const QString& v = values[h.blind && i + 1 == cols.size() ? 7 : static_cast<int>(i)];
            // Row height is the larger of the fixed 7 mm and the measured height plus padding of
            // each non-empty wrapping text.
            if (cols[i].wrap && !v.isEmpty()) rowH = std::max(rowH, Report::textHeight(v, text, cols[i].width, true) + kRowPadding);
        }
        b.height = rowH;
        double x = 0;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            // On a blind count the expected column is left out: the last column is the empty one.
            const QString& v = values[h.blind && i + 1 == cols.size() ? 7 : static_cast<int>(i)];
            // text() returns the placed item, so its wrap flag is set on the same line.
            b.text(QRectF(x, 0, cols[i].width, rowH), v, text, cols[i].align, true).wrap = cols[i].wrap;
            x += cols[i].width;
        }
        r.details.push_back(std::move(b));
    }

    Reports::Band& foot = r.summary;
    foot.text(QRectF(0, 1, width, kFieldRowHeight), QStringLiteral("共 %1 种物品    打印时间：%2").arg(n).arg(
                                                        Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))),
              text, kLeft);
    const QString line(21, QLatin1Char('_'));
    const QStringList signs = {QStringLiteral("盘点人：") + line, QStringLiteral("复核人：") + line,
                               QStringLiteral("经办人：") + h.handler};
    // The three signature fields share the body width equally; the first two are blank lines to
    // sign on.
    const double w = width / signs.size();
    for (int i = 0; i < signs.size(); ++i)
        foot.text(QRectF(i * w, 1 + kFieldRowHeight, w, 12), signs[i], text, Qt::AlignLeft | Qt::AlignBottom);
    // 1 mm gap + 6.5 mm totals row + 12 mm signature row = 19.5 mm.
    foot.height = 1 + kFieldRowHeight + 12;

    r.pageFooter.height = 6;
    r.pageFooter.text(QRectF(0, 0, width, 6), QStringLiteral("第 [Page#] 页，共 [TotalPages#] 页"), text, Qt::AlignCenter);
    return r;
}

Reports::Report differenceReport(Db& db, const QString& number, bool zeroUncounted) {
    using Reports::Report;
    const Header h = header(db, number);
    // Only lines with a difference are printed. The totals in d still cover every line (allLines,
    // countedLines, uncountedLines).
    DiffOptions o;
    o.onlyDifferences = true;
    o.zeroUncounted = zeroUncounted;
    const Differences d = differences(db, number, o);
    const QString unit = db.scalar(dialectOf(db).firstRow(QStringLiteral("SELECT UName FROM SUnit ORDER BY ID"))).toString();
    Report r;
    r.title = unit + QStringLiteral("盘点差异表");
    const double width = r.bodyWidth();
    const QFont text = Report::font(9);
    const QFont titleFont = Report::font(15.75, true);
    // 8+22+38+20+10 = 98 mm, plus four 17 mm figure columns (68) and 24 mm for the amount, gives
    // 190 mm.
    const std::vector<Column> cols = {{"序号", 8, Qt::AlignCenter, false},   {"物品编码", 22, Qt::AlignCenter, true},
                                      {"物品名称", 38, kLeft, true},          {"规格型号", 20, kLeft, true},
                                      {"单位", 10, Qt::AlignCenter, true},    {"账面数量", 17, kRight, false},
                                      {"实盘数量", 17, kRight, false},        {"差异数量", 17, kRight, false},
                                      {"单价", 17, kRight, false},            {"差异金额", 24, kRight, false}};

    Reports::Band& head = r.pageHeader;
    head.text(QRectF(0, 0, width, kTitleHeight), r.title, titleFont, Qt::AlignCenter);
    double y = kTitleHeight;
    const double slot = width / 4;
    const bool posted = h.status == statusPosted();
    const QString none = QStringLiteral("无");
    head.text(QRectF(0, y, slot, kFieldRowHeight), QStringLiteral("盘点仓库：") + h.storageName, text, kLeft);
    head.text(QRectF(slot, y, slot, kFieldRowHeight), QStringLiteral("盘点日期：") + h.date, text, kLeft);
    head.text(QRectF(2 * slot, y, slot, kFieldRowHeight), QStringLiteral("状态：") + h.status, text, kLeft);
    head.text(QRectF(3 * slot, y, slot, kFieldRowHeight), QStringLiteral("编号：") + h.number, text, kRight);
    y += kFieldRowHeight;
    // Before posting both numbers read "（未过账）". Once posted, a side that booked no document reads
    // "无".
    head.text(QRectF(0, y, 2 * slot, kFieldRowHeight),
              QStringLiteral("报损单号：") + (posted ? (h.writeOff.isEmpty() ? none : h.writeOff) : QStringLiteral("（未过账）")), text, kLeft);
    head.text(QRectF(2 * slot, y, 2 * slot, kFieldRowHeight),
              QStringLiteral("报溢单号：") + (posted ? (h.surplus.isEmpty() ? none : h.surplus) : QStringLiteral("（未过账）")), text, kLeft);
    y += kFieldRowHeight + 1;
    headings(head, cols, y, text);

    int n = 0;
    for (const Line& l : d.lines) {
        // An uncounted line prints "未盘" in place of a count; its difference still comes from
        // differences(), so it reflects zeroUncounted.
        const QStringList values = {QString::number(++n), l.code, l.name, l.standard, l.unit, Money::text(l.expected),
                                    l.wasCounted ? Money::text(l.counted) : QStringLiteral("未盘"), Money::text(l.difference),
                                    Money::text(l.price), Reports::amountText(l.amount)};
        Reports::Band b;
        // Starts 1 mm lower than the count sheet's rows, because nothing is written here by hand.
        double rowH = kRowHeight - 1;
        for (std::size_t i = 0; i < cols.size(); ++i)
            if (cols[i].wrap && !values[int(i)].isEmpty())
                rowH = std::max(rowH, Report::textHeight(values[int(i)], text, cols[i].width, true) + kRowPadding);
        b.height = rowH;
        double x = 0;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            b.text(QRectF(x, 0, cols[i].width, rowH), values[int(i)], text, cols[i].align, true).wrap = cols[i].wrap;
            x += cols[i].width;
        }
        r.details.push_back(std::move(b));
    }

    Reports::Band& foot = r.summary;
    // Matches the label to what differences() used: the stored option once posted, the caller's
    // choice before.
    const bool zero = posted ? h.zeroUncounted : zeroUncounted;
    QStringList totals;
    totals << QStringLiteral("共 %1 种物品，已盘 %2 种，未盘 %3 种（%4）")
                  .arg(d.allLines)
                  .arg(d.countedLines)
                  .arg(d.uncountedLines)
                  .arg(zero ? QStringLiteral("按零处理") : QStringLiteral("不作调整"));
    // shortAmount is printed with its sign flipped, while the window's totals line shows it as
    // stored.
    totals << QStringLiteral("盘亏 %1 种，报损金额 %2；盘盈 %3 种，报溢金额 %4；差异金额合计 %5")
                  .arg(d.shortLines)
                  .arg(Reports::amountText(-d.shortAmount))
                  .arg(d.overLines)
                  .arg(Reports::amountText(d.overAmount), Reports::amountText(d.amount));
    // The third totals row appears only when some line had ledger movements during the count.
    if (d.movedLines > 0)
        totals << QStringLiteral("盘点期间有出入库的物品 %1 种，账面数量为各物品盘点时的库存").arg(d.movedLines);
    // Each totals row takes 6.5 mm below a 1 mm gap. With two rows the signatures start at fy = 14
    // and the band is 14+12+6.5 = 32.5 mm; with three rows it is 39 mm.
    double fy = 1;
    for (const QString& t : totals) {
        foot.text(QRectF(0, fy, width, kFieldRowHeight), t, text, kLeft);
        fy += kFieldRowHeight;
    }
    const QString line(16, QLatin1Char('_'));
    const QStringList signs = {QStringLiteral("经办人：%1  签字：%2").arg(h.handler, line),
                               QStringLiteral("审批人：%1  签字：%2").arg(h.approver, line)};
    const double w = width / signs.size();
    for (int i = 0; i < signs.size(); ++i)
        foot.text(QRectF(i * w, fy, w, 12), signs[i], text, Qt::AlignLeft | Qt::AlignBottom);
    foot.text(QRectF(0, fy + 12, width, kFieldRowHeight),
              QStringLiteral("打印时间：%1").arg(Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))), text, kRight);
    foot.height = fy + 12 + kFieldRowHeight;

    r.pageFooter.height = 6;
    r.pageFooter.text(QRectF(0, 0, width, 6), QStringLiteral("第 [Page#] 页，共 [TotalPages#] 页"), text, Qt::AlignCenter);
    return r;
}

} // namespace Stocktake
