// The text layer of every PDF the program writes is exactly the printed text:
// every character of the program's own texts (the string literals of its
// sources, read when the test runs) and a sample of names, printed through a
// document, a barcode label and a report, comes back from pdftotext as
// itself, without any normalisation. A CJK font that draws an ideograph and
// its radical (人 and ⼈) with one glyph gives the radical back.

#include "AppFixture.h"
#include "PrintTestSupport.h"
#include "platform/Report.h"
#include "printing/DocumentPrint.h"
#include "printing/Labels.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <set>

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

// Every character beyond ASCII in the string literals of src/ (comment lines left out).
QString programCharacters() {
    std::set<char32_t> seen;
    static const QRegularExpression literal(QStringLiteral("\"(?:[^\"\\\\]|\\\\.)*\""));
    QDirIterator it(QStringLiteral(KELVORA_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            const QString t = line.trimmed();
            if (t.startsWith(QStringLiteral("//")) || t.startsWith(QLatin1Char('*'))) continue;
            auto m = literal.globalMatch(line);
            while (m.hasNext())
                for (char32_t c : m.next().captured(0).toUcs4())
                    if (c > 0x7F && QChar::isPrint(c) && !QChar::isSpace(c)) seen.insert(c);
        }
    }
    QString out;
    for (char32_t c : seen) out += QString::fromUcs4(&c, 1);
    return out;
}

// Names as storekeepers type them: the characters that came back as radicals, and common
// family and given names.
const char* const kNames =
    "青页一人入山支文日用色金首黑"
    "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜"
    "崔钟谭陆汪范石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤"
    "伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超兰霞平刚桂华建国志红玉海燕云飞鹏辉鑫淼森晶磊犇骉";

// The characters in chunks of n.
QStringList chunks(const QString& all, int n) {
    QStringList out;
    const QList<uint> ucs = all.toUcs4();
    for (qsizetype i = 0; i < ucs.size(); i += n) {
        QString c;
        for (qsizetype j = i; j < std::min(ucs.size(), i + n); ++j) c += QString::fromUcs4(reinterpret_cast<const char32_t*>(&ucs[j]), 1);
        out << c;
    }
    return out;
}

QString withoutSpace(QString text) {
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

class PrintTextLayerTest : public AppFixture {};

} // namespace

TEST_F(PrintTextLayerTest, EveryCharacterOfTheProgramAndOfNamesComesBackAsItself) {
    REQUIRE_CHECKER("pdftotext");
    const QString program = programCharacters();
    // The sources hold the program's messages, captions and titles: some five hundred characters.
    ASSERT_GT(program.size(), 400);
    ASSERT_TRUE(program.contains(s("采购人")[2]));
    const QStringList parts = chunks(program + s(kNames), 10);

    // A document: every chunk a line's article name, the first also its remark.
    DocumentPrint::Document doc;
    doc.headerTable = s("UIn_CG");
    doc.title = s("示范单位物品采购入库单");
    doc.found = true;
    doc.headerRows = {{{s("商家名称："), s("青山文具")}, {s("编号："), s("2403070001")}}};
    for (int i = 0; i < parts.size(); ++i) {
        DocumentPrint::Line line;
        line.myID = QString::number(i + 1);
        line.code = QStringLiteral("A%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        line.name = parts[i];
        line.unit = s("支");
        line.price = s("1,234.50");
        line.count = s("1");
        line.amount = s("1,234.50");
        doc.lines << line;
    }
    doc.totalCount = QString::number(parts.size());
    doc.totalAmount = s("0.00");
    doc.remark = parts.first();
    doc.printTime = s("2024-03-07 10:00:00");
    doc.signatures = {s("采购人签字：_____________________")};

    // Labels: every chunk an article's name.
    QList<Labels::Article> articles;
    for (int i = 0; i < parts.size(); ++i) {
        Labels::Article a;
        a.code = QStringLiteral("A%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        a.name = parts[i];
        a.type = s("办公用品");
        a.unit = s("支");
        articles << a;
    }

    // A report: every chunk a cell, in plain and in bold type.
    Reports::Report report;
    report.title = s("报表");
    for (int i = 0; i < parts.size(); ++i) {
        Reports::Band b;
        b.height = 7;
        b.text(QRectF(0, 0, 120, 7), parts[i], Reports::Report::font(i % 2 ? 12 : 9, i % 3 == 0));
        report.details.push_back(b);
    }

    struct Case { const char* what; Reports::Report report; };
    const Case cases[] = {
        {"document", DocumentPrint::layout(doc)},
        {"barcode label", Labels::barcodeLabels(articles)},
        {"report", report},
    };
    for (const Case& c : cases) {
        const QString file = folder.file(QString::fromUtf8(c.what) + s(".pdf"));
        ASSERT_TRUE(c.report.writePdf(file)) << c.what;
        const QString text = withoutSpace(printtest::pdfText(file, false));
        for (const QString& part : parts) EXPECT_TRUE(text.contains(part)) << c.what << ": " << part.toStdString();
        // No radical stands in for an ideograph.
        for (char32_t ch : text.toUcs4())
            EXPECT_FALSE(ch >= 0x2E80 && ch <= 0x2FDF) << c.what << ": U+" << std::hex << static_cast<unsigned>(ch);
    }
}
