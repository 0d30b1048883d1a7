#include "stocktake/StocktakeSheet.h"

#include "platform/Clock.h"
#include "platform/Db.h"
#include "platform/Money.h"
#include "stocktake/Stocktake.h"
#include "stocktake/StocktakeSql.h"

#include <QSqlQuery>

namespace Stocktake {

namespace {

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
constexpr double kRowPadding = 1.2;

// 190 mm across with or without the expected column.
std::vector<Column> columns(bool blind) {
    std::vector<Column> c = {{"序号", 10, Qt::AlignCenter, false}, {"物品编码", 25, Qt::AlignCenter, true},
                             {"物品名称", 50, kLeft, true},       {"规格型号", 25, kLeft, true},
                             {"单位", 12, Qt::AlignCenter, true}, {"货位", 20, kLeft, true}};
    if (!blind) c.push_back({"账面数量", 20, kRight, false});
    c.push_back({"实盘数量", blind ? 48.0 : 28.0, kRight, false});
    return c;
}

} // namespace

Reports::Report countSheet(Db& db, const QString& number) {
    using Reports::Report;
    const Header h = header(db, number);
    const QString unit = db.scalar(QStringLiteral("SELECT UName FROM SUnit ORDER BY ID LIMIT 1")).toString();
    Report r;
    r.title = unit + QStringLiteral("库存盘点表");
    const double width = r.bodyWidth();
    const QFont text = Report::font(9);
    const QFont titleFont = Report::font(15.75, true);
    const std::vector<Column> cols = columns(h.blind);

    Reports::Band& head = r.pageHeader;
    head.text(QRectF(0, 0, width, kTitleHeight), r.title, titleFont, Qt::AlignCenter);
    double y = kTitleHeight;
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
    y += kFieldRowHeight + 1;
    double x = 0;
    for (const Column& c : cols) {
        head.text(QRectF(x, y, c.width, kHeadHeight), QString::fromUtf8(c.heading), text, Qt::AlignCenter, true);
        x += c.width;
    }
    head.height = y + kHeadHeight;

    // The snapshot's lines (and those added while counting), by place, then code.
    QSqlQuery q = db.query(QStringLiteral("SELECT a.theNum, a.AName, a.AStandard, a.AUnit, a.PName, b.theExpect "
                                          "FROM UPD_Bill b LEFT JOIN UArticle a ON a.ID = b.AID WHERE b.theNum = ? "
                                          "ORDER BY %1, a.theNum, b.AID")
                               .arg(StocktakeSql::gbkOrder(QStringLiteral("a.PName"))),
                           {h.number});
    int n = 0;
    while (q.next()) {
        const QStringList values = {QString::number(++n), q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                    q.value(3).toString(), q.value(4).toString(), Money::text(q.value(5).toDouble()), QString()};
        Reports::Band b;
        double rowH = kRowHeight;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            const QString& v = values[h.blind && i + 1 == cols.size() ? 7 : static_cast<int>(i)];
            if (cols[i].wrap && !v.isEmpty()) rowH = std::max(rowH, Report::textHeight(v, text, cols[i].width, true) + kRowPadding);
        }
        b.height = rowH;
        x = 0;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            // On a blind count the expected column is left out: the last column is the empty one.
            const QString& v = values[h.blind && i + 1 == cols.size() ? 7 : static_cast<int>(i)];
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
    const double w = width / signs.size();
    for (int i = 0; i < signs.size(); ++i)
        foot.text(QRectF(i * w, 1 + kFieldRowHeight, w, 12), signs[i], text, Qt::AlignLeft | Qt::AlignBottom);
    foot.height = 1 + kFieldRowHeight + 12;

    r.pageFooter.height = 6;
    r.pageFooter.text(QRectF(0, 0, width, 6), QStringLiteral("第 [Page#] 页，共 [TotalPages#] 页"), text, Qt::AlignCenter);
    return r;
}

} // namespace Stocktake
