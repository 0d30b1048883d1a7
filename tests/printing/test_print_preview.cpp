// The print preview shows what the PDF and the printer print: every text of a
// page sits where the page painted at a printer's resolution has it, Chinese
// and Latin on one baseline, nothing of a label cut off.

#include "AppFixture.h"
#include "PrintTestSupport.h"
#include "platform/Report.h"
#include "printing/Labels.h"

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

// Latin, Chinese and mixed cells side by side, in sizes from a label's to a title's.
Reports::Report mixedTexts() {
    Reports::Report r;
    r.title = s("预览");
    r.pageSize = Reports::Report::customPage(120, 60);
    r.margins = QMarginsF(5, 5, 5, 5);
    Reports::Band b;
    b.height = 50;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    b.text(QRectF(0, 0, 30, 8), s("AB12"), Reports::Report::font(9), left);
    b.text(QRectF(30, 0, 30, 8), s("入库仓库"), Reports::Report::font(9), left);
    b.text(QRectF(60, 0, 50, 8), s("采购人：A001"), Reports::Report::font(9), left);
    b.text(QRectF(0, 12, 40, 12), s("Kelvora"), Reports::Report::font(20, true), Qt::AlignCenter);
    b.text(QRectF(40, 12, 70, 12), s("物品采购入库单"), Reports::Report::font(20, true), Qt::AlignCenter);
    b.text(QRectF(0, 28, 55, 8), s("日期 2024-03-07"), Reports::Report::font(12), Qt::AlignRight | Qt::AlignVCenter);
    b.text(QRectF(55, 28, 55, 8), s("青山页首黑色金"), Reports::Report::font(12), Qt::AlignRight | Qt::AlignVCenter);
    b.text(QRectF(0, 38, 110, 10), s("备注：很长的物品名称 Long name 第二行"), Reports::Report::font(9), left).wrap = true;
    r.details.push_back(b);
    return r;
}

class PrintPreviewTest : public AppFixture {};

} // namespace

TEST_F(PrintPreviewTest, EveryTextSitsWhereThePrinterPutsIt) {
    Labels::Article a;
    a.code = s("1612130050");
    a.type = s("五金工具");
    a.name = s("扳手");
    a.standard = s("型号3");
    a.unit = s("把");
    a.price = 21.55;
    // margin: how far above and below a cell a text is looked for (not into the bars of a barcode label).
    struct Case { const char* name; Reports::Report report; double margin; };
    const Case cases[] = {
        {"mixed texts", mixedTexts(), 0.6},
        {"barcode label", Labels::barcodeLabels({a}), 0},
        {"QR label", Labels::qrLabels({{a.code, Labels::qrText(a)}}), 0.6},
    };
    for (const Case& c : cases) {
        const QImage shown = printtest::previewPage(c.report, 3);
        ASSERT_FALSE(shown.isNull()) << c.name;
        const QSizeF paper = c.report.paperSize();
        // The same page painted as a printer of the preview's resolution paints it.
        const QImage printed = c.report.pageImage(0, shown.width() / (paper.width() / 25.4));
        EXPECT_NEAR(shown.height(), printed.height(), 2) << c.name;
        const QPointF at = c.report.detailPlacements().at(0).topLeft;
        for (const Reports::Item& it : c.report.details.at(0).items) {
            if (it.kind != Reports::Item::Text || it.text.isEmpty()) continue;
            // The cell and a little above and below it, where a shifted text would still be seen.
            const QRectF cell = it.rect.translated(at).adjusted(0, -c.margin, 0, c.margin);
            const QRectF want = printtest::inkBoxMm(printed, paper, cell);
            const QRectF got = printtest::inkBoxMm(shown, paper, cell);
            ASSERT_FALSE(want.isEmpty()) << c.name << ": " << it.text.toStdString();
            EXPECT_NEAR(got.top(), want.top(), 0.2) << c.name << ": " << it.text.toStdString();
            EXPECT_NEAR(got.bottom(), want.bottom(), 0.2) << c.name << ": " << it.text.toStdString();
            EXPECT_NEAR(got.left(), want.left(), 0.2) << c.name << ": " << it.text.toStdString();
            EXPECT_NEAR(got.right(), want.right(), 0.3) << c.name << ": " << it.text.toStdString();
        }
    }
}
