// The A4 layout shared by the nine document prints: the title, the header
// fields and the column heads on every page, one row per line, and the footer
// (totals, footer fields, remark and print time, signatures) once after the
// last line, kept together on one page.

#include "printing/DocumentPrint.h"

#include <vector>

namespace DocumentPrint {

namespace {

struct Column {
    const char* heading;
    double width;                 // millimetres
    Qt::Alignment align;
    QString Line::*value;
    bool wrap;                    // long text wraps and makes the row taller
};

constexpr Qt::Alignment kCentre = Qt::AlignCenter;
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

// Eight kinds: 10 + 25 + 50 + 20 + 10 + 20 + 15 + 20 + 20 = 190 mm.
const std::vector<Column>& pricedColumns() {
    static const std::vector<Column> c = {
        {"序号", 10, kCentre, &Line::myID, false},      {"物品编码", 25, kCentre, &Line::code, true},
        {"物品名称", 50, kLeft, &Line::name, true},     {"规格型号", 20, kLeft, &Line::standard, true},
        {"单位", 10, kCentre, &Line::unit, true},       {"单价", 20, kRight, &Line::price, false},
        {"数量", 15, kRight, &Line::count, false},      {"金额", 20, kRight, &Line::amount, false},
        {"备注", 20, kLeft, &Line::remark, true},
    };
    return c;
}

// The loan: the date each line is due back before the remark,
// 10 + 25 + 40 + 20 + 10 + 18 + 15 + 18 + 20 + 14 = 190 mm.
const std::vector<Column>& loanColumns() {
    static const std::vector<Column> c = {
        {"序号", 10, kCentre, &Line::myID, false},      {"物品编码", 25, kCentre, &Line::code, true},
        {"物品名称", 40, kLeft, &Line::name, true},     {"规格型号", 20, kLeft, &Line::standard, true},
        {"单位", 10, kCentre, &Line::unit, true},       {"单价", 18, kRight, &Line::price, false},
        {"数量", 15, kRight, &Line::count, false},      {"金额", 18, kRight, &Line::amount, false},
        {"应还日期", 20, kCentre, &Line::due, false},   {"备注", 14, kLeft, &Line::remark, true},
    };
    return c;
}

// The return of loans: no price or amount, the line's storage instead.
const std::vector<Column>& returnColumns() {
    static const std::vector<Column> c = {
        {"序号", 10, kCentre, &Line::myID, false},      {"物品编码", 25, kCentre, &Line::code, true},
        {"物品名称", 50, kLeft, &Line::name, true},     {"规格型号", 20, kLeft, &Line::standard, true},
        {"单位", 10, kCentre, &Line::unit, true},       {"数量", 15, kRight, &Line::count, false},
        {"入库仓库", 25, kLeft, &Line::storage, true},  {"备注", 35, kLeft, &Line::remark, true},
    };
    return c;
}

constexpr double kTitleHeight = 11;
constexpr double kFieldRowHeight = 6.5;
constexpr double kHeadHeight = 7;
constexpr double kRowHeight = 6;
constexpr double kRowPadding = 1.2;
constexpr double kNumberWidth = 50;      // "编号：" at the right edge
constexpr double kRemarkWidth = 135;     // "备注：" across the left 135 mm
constexpr double kSignatureHeight = 12;

} // namespace

Reports::Report layout(const Document& doc) {
    using Reports::Report;
    Report r;
    r.title = doc.title.isEmpty() ? doc.headerTable : doc.title;
    const double width = r.bodyWidth();  // 190 mm on A4 with 10 mm margins
    const QFont text = Report::font(9);
    const QFont title = Report::font(15.75, true);
    const std::vector<Column>& columns = doc.dueDates ? loanColumns() : doc.priced ? pricedColumns() : returnColumns();

    // ---- page header: title, header fields, column heads
    Reports::Band& head = r.pageHeader;
    head.text(QRectF(0, 0, width, kTitleHeight), doc.title, title, Qt::AlignCenter);
    double y = kTitleHeight;
    // Fields sit in equal slots left of the number, so that rows line up; the
    // last field of a row takes what is left of the row up to the number.
    const int rowCount = static_cast<int>(doc.headerRows.size());
    auto fieldsIn = [&](int row) { return static_cast<int>(doc.headerRows[row].size()) - (row == rowCount - 1 ? 1 : 0); };
    int slotCount = 1;
    for (int i = 0; i < rowCount; ++i) slotCount = std::max(slotCount, fieldsIn(i));
    const double slot = (width - kNumberWidth) / slotCount;
    for (int i = 0; i < rowCount; ++i) {
        const QList<Field>& row = doc.headerRows[i];
        const int fields = fieldsIn(i);
        for (int f = 0; f < fields; ++f) {
            const double w = (f == fields - 1) ? width - kNumberWidth - f * slot : slot;
            head.text(QRectF(f * slot, y, w, kFieldRowHeight), row[f].label + row[f].value, text, kLeft);
        }
        if (i == rowCount - 1)
            head.text(QRectF(width - kNumberWidth, y, kNumberWidth, kFieldRowHeight), row.last().label + row.last().value,
                      text, kRight);
        y += kFieldRowHeight;
    }
    y += 1;
    double x = 0;
    for (const Column& c : columns) {
        head.text(QRectF(x, y, c.width, kHeadHeight), QString::fromUtf8(c.heading), text, Qt::AlignCenter, true);
        x += c.width;
    }
    head.height = y + kHeadHeight;

    // ---- one row per line; a long text wraps and the row grows
    r.details.reserve(static_cast<std::size_t>(doc.lines.size()));
    for (const Line& line : doc.lines) {
        Reports::Band b;
        double h = kRowHeight;
        for (const Column& c : columns)
            if (c.wrap && !(line.*c.value).isEmpty())
                h = std::max(h, Report::textHeight(line.*c.value, text, c.width, true, true) + kRowPadding);
        b.height = h;
        x = 0;
        for (const Column& c : columns) {
            Reports::Item& it = b.text(QRectF(x, 0, c.width, h), line.*c.value, text, c.align, true);
            it.wrap = c.wrap;
            x += c.width;
        }
        r.details.push_back(std::move(b));
    }

    // ---- footer, once after the last line
    Reports::Band& foot = r.summary;
    x = 0;
    y = 0;
    for (const Column& c : columns) {
        const QString heading = QString::fromUtf8(c.heading);
        QString value;
        Qt::Alignment align = kRight;
        if (&c == &columns.front()) {
            value = QStringLiteral("合计");
            align = Qt::AlignCenter;
        } else if (heading == QStringLiteral("数量")) {
            value = doc.totalCount;
        } else if (heading == QStringLiteral("金额")) {
            value = doc.totalAmount;
        }
        foot.text(QRectF(x, y, c.width, kRowHeight), value, text, align, true);
        x += c.width;
    }
    y += kRowHeight + 1;
    if (!doc.footerFields.isEmpty()) {
        const double w = width / doc.footerFields.size();
        for (int i = 0; i < doc.footerFields.size(); ++i)
            foot.text(QRectF(i * w, y, w, kFieldRowHeight), doc.footerFields[i].label + doc.footerFields[i].value, text,
                      kLeft);
        y += kFieldRowHeight;
    }
    const QString remark = QStringLiteral("备注：") + doc.remark;
    const double remarkHeight = std::max(kFieldRowHeight, Report::textHeight(remark, text, kRemarkWidth, true) + kRowPadding);
    foot.text(QRectF(0, y, kRemarkWidth, remarkHeight), remark, text, kLeft).wrap = true;
    foot.text(QRectF(kRemarkWidth, y, width - kRemarkWidth, kFieldRowHeight), QStringLiteral("打印时间：") + doc.printTime,
              text, kRight);
    y += remarkHeight;
    if (!doc.signatures.isEmpty()) {
        const double w = width / doc.signatures.size();
        for (int i = 0; i < doc.signatures.size(); ++i)
            foot.text(QRectF(i * w, y, w, kSignatureHeight), doc.signatures[i], text, Qt::AlignLeft | Qt::AlignBottom);
        y += kSignatureHeight;
    }
    foot.height = y;

    // ---- page numbers
    r.pageFooter.height = 6;
    r.pageFooter.text(QRectF(0, 0, width, 6), QStringLiteral("第 [Page#] 页，共 [TotalPages#] 页"), text,
                      Qt::AlignCenter);
    return r;
}

} // namespace DocumentPrint
