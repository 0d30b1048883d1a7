// The document prints: what each kind reads and shows, and the PDF read back
// by pdftotext.

#include "AppFixture.h"
#include "PrintTestSupport.h"
#include "app/PrintHook.h"
#include "platform/Db.h"
#include "printing/DocumentPrint.h"
#include "printing/windows/PrintingWindows.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Every literal in these tests goes through this UTF-8 decoding, so the Chinese text is compared
// as the same QString the code under test produces.
QString s(const char* t) { return QString::fromUtf8(t); }

// Every kind with the columns of its header and lines that the tests fill.
struct KindCase {
    // The header table's name, which is also the kind handed to DocumentPrint; the lines live in
    // the same name plus "_Bill" (see line()).
    const char* header;
    // The name of the price column in the kind's _Bill table. When it is null, line() inserts no
    // price, and the test expects d.priced to be false and each line's storage shown instead.
    const char* linePrice;     // nullptr: the lines have no price
    // When true, line() adds an SID column, set from its sid argument (default 1).
    bool lineStorage;          // the lines have SID
    // Extra header columns that header() inserts after the common ones. The value "@supplier" is
    // replaced by the merchant ID created in SetUp.
    std::vector<std::pair<const char*, const char*>> headerValues;  // column, value
    // The header fields as printed, row by row ("label" + value), "编号：" last.
    std::vector<std::vector<const char*>> rows;
    // The fields expected after the lines, each as label plus value, in order. It is empty for
    // kinds whose header rows already hold everything.
    std::vector<const char*> footer;
    // Only the labels; the test appends 21 underscores to each before comparing.
    std::vector<const char*> signatures;
};

// A function-local static is built once and returned by reference, so the references kindCase
// hands out stay valid for the whole run. It has nine entries, matching the count that kinds()
// must report. For UIn_CG and UOut_TH the header's SName is not what the rows or footer expect:
// the footer shows the name of storage SID 1 while that storage exists, and the orphan test shows
// the stored SName only once it is deleted.
const std::vector<KindCase>& kindCases() {
    static const std::vector<KindCase> c = {
        {"USQ", "APrice", false, {{"theSQPro", "申甲"}, {"DName", "办公室"}},
         {{"申请日期：2024-03-05", "申请人：申甲", "经办人：经乙", "编号：N1"}},
         {},
         {"申请人签字：", "审批人签字：", "经办人签字："}},
        {"UIn_CG", "APrice", true, {{"theCGPro", "采甲"}, {"MID", "@supplier"}, {"SID", "1"}, {"SName", "旧名"}},
         {{"商家名称：华联文具", "编号：N1"}},
         {"采购日期：2024-03-05", "采购人：采甲", "经办人：经乙", "入库仓库：物品仓库"},
         {"采购人签字：", "经办人签字："}},
        {"UOut_TH", "APrice", true, {{"theTHPro", "退甲"}, {"MID", "@supplier"}, {"SID", "1"}, {"SName", "物品仓库"}},
         {{"商家名称：华联文具", "编号：N1"}},
         {"退货日期：2024-03-05", "退货人：退甲", "经办人：经乙", "出库仓库：物品仓库"},
         {"退货人签字：", "经办人签字："}},
        {"UOut_LY", "thePrice", true, {{"theLYPro", "领甲"}, {"DName", "办公室"}, {"SName", "物品仓库"}},
         {{"领用日期：2024-03-05"}, {"出库仓库：物品仓库", "领用人：领甲", "经办人：经乙", "编号：N1"}},
         {},
         {"领用人签字：", "经办人签字：", "审批人签字："}},
        {"UOut_JC", "thePrice", true,
         {{"theLYPro", "借甲"}, {"thePZPro", "批丙"}, {"DName", "办公室"}, {"SName", "物品仓库"}},
         {{"借用日期：2024-03-05", "出库仓库：物品仓库"}, {"借用人：借甲", "审批人：批丙", "经办人：经乙", "编号：N1"}},
         {},
         {"借用人签字：", "审批人签字：", "经办人签字："}},
        {"UIn_GH", nullptr, true, {{"theGHPro", "还甲"}},
         {{"归还日期：2024-03-05", "归还人：还甲", "经办人：经乙", "编号：N1"}},
         {},
         {"归还人签字：", "经办人签字："}},
        {"UDB", "thePrice", false, {{"DBName", "物品仓库"}, {"RKName", "二号库"}},
         {{"调拨日期：2024-03-05"}, {"调拨仓库：物品仓库", "入库仓库：二号库", "经办人：经乙", "编号：N1"}},
         {},
         {"经办人签字："}},
        {"UOut_BS", "thePrice", true, {{"thePZPro", "批丙"}, {"SName", "物品仓库"}},
         {{"报损日期：2024-03-05"}, {"出库仓库：物品仓库", "审批人：批丙", "经办人：经乙", "编号：N1"}},
         {},
         {"审批人签字：", "经办人签字："}},
        {"UIn_BY", "thePrice", true, {{"thePZPro", "批丙"}, {"SName", "物品仓库"}},
         {{"报溢日期：2024-03-05"}, {"入库仓库：物品仓库", "审批人：批丙", "经办人：经乙", "编号：N1"}},
         {},
         {"审批人签字：", "经办人签字："}},
    };
    return c;
}

// This is a linear search by exact header name. An unknown name throws instead of returning a
// default, so a mistyped kind in a test fails at once rather than inserting into some other table.
const KindCase& kindCase(const QString& header) {
    for (const KindCase& k : kindCases())
        if (header == QLatin1String(k.header)) return k;
    throw std::logic_error("no such kind");
}

} // namespace

class DocumentPrintTest : public AppFixture {
protected:
    // The base SetUp has to run first, since every statement below uses its database. The unit
    // name set here becomes the prefix of every expected title. The merchant's ID is read back
    // with max(ID), which relies on it being the newest row. The second storage is the one that a
    // line inserted with sid 2 must show as "二号库".
    void SetUp() override {
        AppFixture::SetUp();
        exec(s("update SUnit set UName=?"), {s("示范单位")});
        exec(s("insert into UMerchant(MName, MPhone, MProson, MAddress, Remark, thePY) values('华联文具', '', '', '', '', 'HLWJ')"));
        supplier = scalar(s("select max(ID) from UMerchant")).toLongLong();
        exec(s("insert into SStorage(SName, Remark, thePY) values('二号库', '', 'EHK')"));
        // The pen's article price of 9.9 differs from every line price used, so a document that
        // printed the article's price instead of the line's would be caught.
        pen = article(s("A001"), s("签字笔"), s("0.5mm"), s("支"), 9.9);
        book = article(s("A002"), s("笔记本"), s("A5"), s("本"), 3);
        clip = article(s("A003"), s("回形针"), s("28mm"), s("盒"), 1);
    }

    // addArticle sets only code and name; the update fills in standard, unit, price and a fixed
    // type for the new row.
    qlonglong article(const QString& code, const QString& name, const QString& standard, const QString& unit, double price) {
        const qlonglong id = addArticle(code, name);
        exec(s("update UArticle set AStandard=?, AUnit=?, APrice=?, AType='办公用品' where ID=?"), {standard, unit, price, id});
        return id;
    }

    // A header of the kind with the test's values; theDel as given.
    void header(const QString& kind, const QString& number, int del = 0, const QString& remark = s("月度补货")) {
        // The column and value lists are parallel and must stay in the same order. theBGPro's
        // value surfaces in every kind as "经办人：经乙", and myDate's value as the printed date
        // 2024-03-05.
        const KindCase& k = kindCase(kind);
        QStringList cols = {s("theNum"), s("myDate"), s("theDate"), s("theUser"), s("theBGPro"), s("Remark"), s("theDel")};
        QVariantList vals = {number, s("2024-03-05"), s("2024-03-07"), s("系统管理员"), s("经乙"), remark, del};
        for (const auto& [col, val] : k.headerValues) {
            cols << QString::fromLatin1(col);
            // "@supplier" becomes the numeric merchant ID; every other value is inserted as text.
            vals << (QString::fromUtf8(val) == s("@supplier") ? QVariant(supplier) : QVariant(QString::fromUtf8(val)));
        }
        // One "?" per column. For UIn_CG that is the 7 common columns plus 4 kind columns, so 11
        // placeholders. The kind is pasted in as the table name, so it must be a real header
        // table.
        exec(s("insert into %1(%2) values(%3)").arg(kind, cols.join(','), QStringList(cols.size(), s("?")).join(',')), vals);
    }

    void line(const QString& kind, const QString& number, int myID, qlonglong aid, double count, double price,
              int del = 0, const QString& remark = QString(), qlonglong sid = 1) {
        const KindCase& k = kindCase(kind);
        QStringList cols = {s("theNum"), s("AID"), s("theCount"), s("Remark"), s("myID"), s("theDel")};
        QVariantList vals = {number, aid, count, remark, myID, del};
        // For a kind without a price column (UIn_GH), the price argument is dropped.
        if (k.linePrice) {
            cols << QString::fromLatin1(k.linePrice);
            vals << price;
        }
        if (k.lineStorage) {
            cols << s("SID");
            vals << sid;
        }
        // For UIn_CG this inserts into UIn_CG_Bill the columns theNum, AID, theCount, Remark,
        // myID, theDel, APrice and SID.
        exec(s("insert into %1_Bill(%2) values(%3)").arg(kind, cols.join(','), QStringList(cols.size(), s("?")).join(',')),
             vals);
    }

    // Three lines, the second cancelled.
    void threeLines(const QString& kind, const QString& number) {
        header(kind, number);
        line(kind, number, 1, pen, 2.5, 1234.5, 0, s("急用"));
        line(kind, number, 2, book, 4, 3, 1);
        line(kind, number, 3, clip, 10, 1.25, 0, QString(), 2);
    }

    // This uses EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used in a
    // function that returns a value. The name parameter lets one test keep two PDFs in the folder.
    QString pdfOf(const QString& kind, const QString& number, const QString& name = s("doc.pdf")) {
        const QString file = folder.file(name);
        EXPECT_TRUE(DocumentPrint::report(dm->db(), kind, number).writePdf(file));
        return file;
    }

    // Joins each row's fields, label plus value, with '|', the same shape the test builds from
    // KindCase::rows.
    static QStringList flat(const QList<QList<DocumentPrint::Field>>& rows) {
        QStringList out;
        for (const auto& row : rows) {
            QStringList r;
            for (const auto& f : row) r << f.label + f.value;
            out << r.join('|');
        }
        return out;
    }

    // The IDs of the merchant and the three articles, filled in by SetUp.
    qlonglong supplier = 0, pen = 0, book = 0, clip = 0;
};

TEST_F(DocumentPrintTest, EveryKindReadsItsHeaderLiveLinesAndSignatures) {
    // Each kind writes its own table, so the same number N1 can be reused without clashing.
    for (const KindCase& k : kindCases()) {
        SCOPED_TRACE(k.header);
        const QString kind = QString::fromLatin1(k.header);
        threeLines(kind, s("N1"));
        const DocumentPrint::Document d = DocumentPrint::read(dm->db(), kind, s("N1"));
        // The title is the unit name followed by whatever PrintDJ returns for the kind.
        EXPECT_EQ(d.title, s("示范单位") + DocumentPrint::PrintDJ(dm->db(), kind));
        EXPECT_TRUE(d.title.endsWith(s("单")));
        QStringList rows;
        for (const auto& r : k.rows) {
            QStringList fields;
            for (const char* f : r) fields << QString::fromUtf8(f);
            rows << fields.join('|');
        }
        EXPECT_EQ(flat(d.headerRows), rows);
        QStringList footer;
        for (const auto& f : d.footerFields) footer << f.label + f.value;
        QStringList expectedFooter;
        for (const char* f : k.footer) expectedFooter << QString::fromUtf8(f);
        EXPECT_EQ(footer, expectedFooter);
        QStringList signatures;
        for (const char* sig : k.signatures) signatures << QString::fromUtf8(sig) + QString(21, QLatin1Char('_'));
        EXPECT_EQ(d.signatures, signatures);
        EXPECT_EQ(d.remark, s("月度补货"));
        EXPECT_EQ(d.printTime, s("2024-03-07 10:00:00"));

        // The cancelled middle line is left out; the stored numbers stay.
        ASSERT_EQ(d.lines.size(), 2);
        // The printed numbers are the stored myIDs 1 and 3, not a renumbering to 1 and 2.
        EXPECT_EQ(d.lines[0].myID, s("1"));
        EXPECT_EQ(d.lines[1].myID, s("3"));
        EXPECT_EQ(d.lines[0].code, s("A001"));
        EXPECT_EQ(d.lines[0].name, s("签字笔"));
        EXPECT_EQ(d.lines[0].standard, s("0.5mm"));
        EXPECT_EQ(d.lines[0].unit, s("支"));
        EXPECT_EQ(d.lines[0].remark, s("急用"));
        EXPECT_EQ(d.lines[0].count, s("2.5"));
        // 2.5 + 10 = 12.5; the cancelled line's 4 is not counted.
        EXPECT_EQ(d.totalCount, s("12.5"));
        EXPECT_EQ(d.priced, k.linePrice != nullptr);
        if (k.linePrice) {
            EXPECT_EQ(d.lines[0].price, s("1,234.50"));
            // 2.5 × 1234.5 = 3,086.25 and 10 × 1.25 = 12.50, which sum to 3,098.75.
            EXPECT_EQ(d.lines[0].amount, s("3,086.25"));
            EXPECT_EQ(d.lines[1].amount, s("12.50"));
            EXPECT_EQ(d.totalAmount, s("3,098.75"));
        } else {
            // The return of loans shows the line's storage instead of price and amount.
            EXPECT_EQ(d.lines[0].storage, s("物品仓库"));
            // The third line was inserted with sid 2, the storage added in SetUp.
            EXPECT_EQ(d.lines[1].storage, s("二号库"));
        }
    }
}

TEST_F(DocumentPrintTest, NumbersHaveTwoDecimalsWithSeparatorsAndQuantitiesTheirShortestForm) {
    struct Case { double count, price; const char* countText; const char* priceText; const char* amountText; };
    // The amount comes from the stored price, not the rounded one shown. For example, 3 × 0.3333 =
    // 0.9999 gives 1.00, whereas 3 × 0.33 would give 0.99. In the same way, 0.0001 × 0.5 = 0.00005
    // gives 0.00. Counts never get group separators (1000000), while prices and amounts do.
    const Case cases[] = {
        {2.5, 1234.5, "2.5", "1,234.50", "3,086.25"},
        {1000000, 0.1, "1000000", "0.10", "100,000.00"},
        {0.3, 3, "0.3", "3.00", "0.90"},
        {3, 0.3333, "3", "0.33", "1.00"},          // 0.9999 rounds to 1.00
        {1, 1234567.891, "1", "1,234,567.89", "1,234,567.89"},
        {0.0001, 0.5, "0.0001", "0.50", "0.00"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Numbers C1 to C6 keep each case in its own document, so every read sees exactly one
        // line.
        const QString number = QStringLiteral("C%1").arg(++n);
        header(s("UIn_CG"), number);
        line(s("UIn_CG"), number, 1, pen, c.count, c.price);
        const DocumentPrint::Document d = DocumentPrint::read(dm->db(), s("UIn_CG"), number);
        ASSERT_EQ(d.lines.size(), 1) << number.toStdString();
        EXPECT_EQ(d.lines[0].count, QString::fromUtf8(c.countText)) << c.count;
        EXPECT_EQ(d.lines[0].price, QString::fromUtf8(c.priceText)) << c.price;
        EXPECT_EQ(d.lines[0].amount, QString::fromUtf8(c.amountText)) << c.count << " x " << c.price;
    }
}

TEST_F(DocumentPrintTest, TheRequestPrintsItsOwnPriceNotTheArticles) {
    header(s("USQ"), s("Q1"));
    // 2 × 5 gives the expected 10.00; with the article's price it would be 19.80.
    line(s("USQ"), s("Q1"), 1, pen, 2, 5);  // the article's price is 9.9
    const DocumentPrint::Document d = DocumentPrint::read(dm->db(), s("USQ"), s("Q1"));
    ASSERT_EQ(d.lines.size(), 1);
    EXPECT_EQ(d.lines[0].price, s("5.00"));
    EXPECT_EQ(d.totalAmount, s("10.00"));
}

TEST_F(DocumentPrintTest, MissingCancelledAndOrphanedDocuments) {
    // A number that matches nothing: title, empty fields, no lines, zero totals, no message.
    DocumentPrint::Document none = DocumentPrint::read(dm->db(), s("UIn_CG"), s("NOPE"));
    // The title and field labels are still built for an unknown number; only the values are empty.
    EXPECT_FALSE(none.found);
    EXPECT_EQ(none.title, s("示范单位物品采购入库单"));
    EXPECT_EQ(flat(none.headerRows), QStringList{s("商家名称：|编号：")});
    EXPECT_TRUE(none.lines.isEmpty());
    EXPECT_EQ(none.totalCount, s("0"));
    EXPECT_EQ(none.totalAmount, s("0.00"));
    EXPECT_TRUE(ui->messages.isEmpty());

    // Lines of a number without a header print nothing either.
    line(s("UOut_LY"), s("L9"), 1, pen, 1, 1);
    // Lines are reached only through a header, so lines under a number that has none produce an
    // empty list.
    EXPECT_TRUE(DocumentPrint::read(dm->db(), s("UOut_LY"), s("L9")).lines.isEmpty());

    // A cancelled document prints its header and no lines, whatever the lines say.
    header(s("UOut_JC"), s("J1"), 1);
    line(s("UOut_JC"), s("J1"), 1, pen, 1, 1);
    const DocumentPrint::Document cancelled = DocumentPrint::read(dm->db(), s("UOut_JC"), s("J1"));
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(flat(cancelled.headerRows).last(), s("借用人：借甲|审批人：批丙|经办人：经乙|编号：J1"));
    EXPECT_TRUE(cancelled.lines.isEmpty());

    // A deleted supplier, storage or article leaves its name empty; the document still prints in full.
    threeLines(s("UIn_CG"), s("G1"));
    // The merchant, the pen's article and storage 1 are all removed after the document was
    // written.
    exec(s("delete from UMerchant"));
    exec(s("delete from UArticle where ID=?"), {pen});
    exec(s("delete from SStorage where ID=1"));
    const DocumentPrint::Document orphan = DocumentPrint::read(dm->db(), s("UIn_CG"), s("G1"));
    EXPECT_EQ(flat(orphan.headerRows), QStringList{s("商家名称：|编号：G1")});
    // With storage 1 gone, the footer falls back to the SName stored in the header row, which is
    // "旧名" for this kind.
    EXPECT_EQ(orphan.footerFields.last().value, s("旧名"));  // the name the header kept
    ASSERT_EQ(orphan.lines.size(), 2);
    EXPECT_EQ(orphan.lines[0].name, QString());
    // The article is gone, but the amount is still 2.5 × 1234.5, taken from the line's own count
    // and price.
    EXPECT_EQ(orphan.lines[0].amount, s("3,086.25"));
}

TEST_F(DocumentPrintTest, UnknownKindIsRefused) {
    // A real table that is not a document kind is refused, and so is the _Bill table of a real
    // kind.
    EXPECT_THROW(DocumentPrint::read(dm->db(), s("UArticle"), s("1")), DbError);
    EXPECT_THROW(DocumentPrint::read(dm->db(), s("UIn_CG_Bill"), s("1")), DbError);
    EXPECT_EQ(DocumentPrint::kinds().size(), 9);
    // The service name is "Print" followed by the kind without its leading "U".
    EXPECT_EQ(DocumentPrint::serviceName(s("UIn_CG")), s("PrintIn_CG"));
    EXPECT_EQ(DocumentPrint::serviceName(s("USQ")), s("PrintSQ"));
}

TEST_F(DocumentPrintTest, PurchasePdfReadsBackAsDesigned) {
    REQUIRE_CHECKER("pdftotext");
    threeLines(s("UIn_CG"), s("2403070001"));
    const QString text = printtest::pdfText(pdfOf(s("UIn_CG"), s("2403070001")));
    for (const char* t : {"示范单位物品采购入库单", "商家名称：华联文具", "编号：2403070001", "序号", "物品编码", "物品名称",
                          "规格型号", "单位", "单价", "数量", "金额", "备注", "签字笔", "回形针", "0.5mm", "1,234.50",
                          "3,086.25", "3,098.75", "12.5", "合计", "采购日期：2024-03-05", "采购人：采甲", "经办人：经乙",
                          "入库仓库：物品仓库", "备注：月度补货", "打印时间：2024-03-07 10:00:00",
                          "采购人签字：_____________________", "经办人签字：_____________________"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(s("笔记本")));  // the cancelled line
    // Checks that no signature line has more than the 21 underscores.
    EXPECT_FALSE(text.contains(s("_____________________" "_")));
    // The rows keep their stored numbers 1 and 3.
    EXPECT_TRUE(text.contains(QRegularExpression(s("\\b1\\s+A001\\s+签字笔"))));
    EXPECT_TRUE(text.contains(QRegularExpression(s("\\b3\\s+A003\\s+回形针"))));
}

TEST_F(DocumentPrintTest, ReturnOfLoansPdfHasNoPriceButTheStorage) {
    REQUIRE_CHECKER("pdftotext");
    // UIn_GH's lines have no price column, so neither a price header nor the 1234.5 given to
    // threeLines may appear.
    threeLines(s("UIn_GH"), s("H1"));
    const QString text = printtest::pdfText(pdfOf(s("UIn_GH"), s("H1")));
    EXPECT_TRUE(text.contains(s("示范单位物品归还入库单")));
    EXPECT_TRUE(text.contains(s("入库仓库")));
    EXPECT_TRUE(text.contains(s("二号库")));
    EXPECT_FALSE(text.contains(s("单价")));
    EXPECT_FALSE(text.contains(s("金额")));
    EXPECT_FALSE(text.contains(s("1,234.50")));
}

// A loan slip tells the borrower when each line is due back: the loan's date
// plus the line's loan days.
TEST_F(DocumentPrintTest, TheLoanSlipPrintsEachLinesDueDate) {
    REQUIRE_CHECKER("pdftotext");
    threeLines(s("UOut_JC"), s("J2"));   // lent on 2024-03-05
    // 30 days after 2024-03-05 runs through March's 31 days to 2024-04-04.
    exec(s("update UOut_JC_Bill set theGH = 30 where myID = 1"));
    // With zero loan days, the due date is the loan date itself.
    exec(s("update UOut_JC_Bill set theGH = 0 where myID = 3"));
    const DocumentPrint::Document d = DocumentPrint::read(dm->db(), s("UOut_JC"), s("J2"));
    // The cancelled myID 2 is skipped, so lines[1] is myID 3.
    ASSERT_EQ(d.lines.size(), 2);
    EXPECT_EQ(d.lines[0].due, s("2024-04-04"));
    EXPECT_EQ(d.lines[1].due, s("2024-03-05"));
    const QString text = printtest::pdfText(pdfOf(s("UOut_JC"), s("J2")));
    EXPECT_TRUE(text.contains(s("应还日期")));
    EXPECT_TRUE(text.contains(QRegularExpression(s("签字笔.*2024-04-04"))));
    EXPECT_TRUE(text.contains(QRegularExpression(s("回形针.*2024-03-05"))));
    // Other kinds have no such column.
    threeLines(s("UOut_LY"), s("L2"));
    EXPECT_FALSE(printtest::pdfText(pdfOf(s("UOut_LY"), s("L2"), s("ly.pdf"))).contains(s("应还日期")));
}

TEST_F(DocumentPrintTest, LongDocumentsRepeatTheHeaderAndKeepRowsAndFooterWhole) {
    REQUIRE_CHECKER("pdftotext");
    header(s("UOut_LY"), s("L1"));
    // Long names wrap and make their rows taller; no row may be cut by a page break.
    for (int i = 1; i <= 99; ++i) {
        const qlonglong a = article(QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("物品%1号").arg(i),
                                    QString(), s("个"), i);
        if (i % 7 == 0) exec(s("update UArticle set AName=? where ID=?"), {QStringLiteral("签字笔物品名称第%1号需要折成两行才能放下").arg(i), a});
        line(s("UOut_LY"), s("L1"), i, a, 1, i);
    }
    const Reports::Report r = DocumentPrint::report(dm->db(), s("UOut_LY"), s("L1"));
    const int pages = r.pageCount();
    EXPECT_GE(pages, 3);
    const QString file = folder.file(s("long.pdf"));
    ASSERT_TRUE(r.writePdf(file));
    const QString text = printtest::pdfText(file);
    // pdftotext ends every page with a form feed, so their number equals the page count.
    EXPECT_EQ(text.count(QLatin1Char('\f')), pages);
    EXPECT_EQ(text.count(s("示范单位物品领用出库单")), pages);  // title, fields and heads on every page
    EXPECT_EQ(text.count(s("领用日期：2024-03-05")), pages);
    EXPECT_EQ(text.count(s("物品编码")), pages);
    EXPECT_EQ(text.count(s("合计")), 1);
    // Every row once, whole: the wrapped names on one page each.
    for (int i = 1; i <= 99; ++i) {
        const QString code = QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0'));
        // Each code appearing exactly once shows that no row is lost or repeated across page
        // breaks.
        EXPECT_EQ(text.count(code), 1) << code.toStdString();
    }
    const QString last = printtest::pdfPageText(file, pages);
    for (const char* t : {"合计", "4,950.00", "打印时间", "领用人签字", "审批人签字"})
        EXPECT_TRUE(last.contains(QString::fromUtf8(t))) << t;
    // A wrapped name's two lines are on the page of its row.
    int longRows = 0;
    for (int p = 1; p <= pages; ++p) {
        const QString page = printtest::pdfPageText(file, p);
        int codes = 0;
        // Counts the long-named rows whose codes are on this page. Both halves of a wrapped name
        // must appear just as often, or a row was split across pages.
        for (int i = 7; i <= 99; i += 7) codes += page.count(QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0')));
        EXPECT_EQ(page.count(s("签字笔物品名称第")), codes) << "page " << p;
        EXPECT_EQ(page.count(s("才能放下")), codes) << "page " << p;
        longRows += codes;
    }
    EXPECT_EQ(longRows, 14);
}

TEST_F(DocumentPrintTest, TheHookShowsThePreviewOfTheDocument) {
    REQUIRE_CHECKER("pdftotext");
    // The hook is installed with an empty argument here and again at the end, so the hook used
    // comes only from registerPrintingWindows and does not outlive this test.
    PrintHook::install({});
    registerPrintingWindows();
    ASSERT_TRUE(PrintHook::installed());
    threeLines(s("UOut_BS"), s("B1"));
    ui->previewPdf = folder.file(s("preview.pdf"));
    PrintHook::print(s("UOut_BS"), s("B1"));
    EXPECT_EQ(ui->previews, QStringList{s("示范单位物品报损出库单")});
    const QString text = printtest::pdfText(ui->previewPdf);
    EXPECT_TRUE(text.contains(s("报损日期：2024-03-05")));
    EXPECT_TRUE(text.contains(s("3,086.25")));
    // An unknown kind is an error for the caller's guard, not an empty preview.
    EXPECT_THROW(PrintHook::print(s("UWare"), s("B1")), DbError);
    // The failed call added no preview; only the first title is listed.
    EXPECT_EQ(ui->previews.size(), 1);
    PrintHook::install({});
}

TEST_F(DocumentPrintTest, TheNineServicesPreviewTheirKinds) {
    using Fn = void (*)(const QString&);
    // Each service is called with number "X", which matches nothing, and still previews its kind's
    // title. The expected list keeps this order.
    const std::pair<Fn, const char*> services[] = {
        {&DocumentPrint::PrintIn_CG, "物品采购入库单"}, {&DocumentPrint::PrintOut_TH, "物品退货出库单"},
        {&DocumentPrint::PrintOut_LY, "物品领用出库单"}, {&DocumentPrint::PrintOut_JC, "物品借用出库单"},
        {&DocumentPrint::PrintIn_GH, "物品归还入库单"}, {&DocumentPrint::PrintDB, "物品调拨单"},
        {&DocumentPrint::PrintOut_BS, "物品报损出库单"}, {&DocumentPrint::PrintIn_BY, "物品报溢入库单"},
        {&DocumentPrint::PrintSQ, "物品申请单"}};
    QStringList expected;
    for (const auto& [fn, title] : services) {
        fn(s("X"));
        expected << s("示范单位") + QString::fromUtf8(title);
    }
    EXPECT_EQ(ui->previews, expected);
}

TEST_F(DocumentPrintTest, CommandLinePrintsToPdfAndRefusesUnknownKinds) {
    REQUIRE_CHECKER("pdftotext");
    threeLines(s("UIn_CG"), s("2403070001"));
    dm.reset();  // the tool opens the database itself
    // The path of the built tool comes from a build-time macro.
    const QString tool = QStringLiteral(KELVORA_TOOL);
    const QString pdf = folder.file(s("out/cg.pdf"));
    // The PDF goes into a subfolder, which has to exist first.
    QDir().mkpath(folder.file(s("out")));

    printtest::Run r = printtest::run(tool, {s("print"), folder.path(), s("UIn_CG"), s("2403070001"), s("--pdf"), pdf});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(printtest::pdfText(pdf).contains(s("3,086.25")));

    struct Case { QStringList args; int exitCode; const char* message; };
    // Exit code 1 means the arguments were well formed but refused: an unknown kind (the check is
    // case-sensitive, so "uin_cg" fails) or no database in the folder. Exit code 2 means bad
    // usage: --pdf missing, the folder missing, or an extra argument.
    const Case cases[] = {
        {{s("print"), folder.path(), s("UArticle"), s("1"), s("--pdf"), folder.file(s("x.pdf"))}, 1, "没有这种单据"},
        {{s("print"), folder.path(), s("uin_cg"), s("1"), s("--pdf"), folder.file(s("x.pdf"))}, 1, "没有这种单据"},
        {{s("print"), folder.file(s("nowhere")), s("UIn_CG"), s("1"), s("--pdf"), folder.file(s("x.pdf"))}, 1, "找不到数据库"},
        {{s("print"), folder.path(), s("UIn_CG"), s("1")}, 2, "用法"},
        {{s("print"), s("UIn_CG"), s("--pdf"), folder.file(s("x.pdf"))}, 2, "用法"},
        {{s("print"), folder.path(), s("UIn_CG"), s("1"), s("2"), s("--pdf"), folder.file(s("x.pdf"))}, 2, "用法"},
    };
    for (const Case& c : cases) {
        r = printtest::run(tool, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        // None of the refused runs may leave an x.pdf behind.
        EXPECT_FALSE(QFileInfo::exists(folder.file(s("x.pdf"))));
    }

    // A number that matches no document: the empty document, with a warning.
    r = printtest::run(tool, {s("print"), folder.path(), s("USQ"), s("0000"), s("--pdf"), folder.file(s("empty.pdf"))});
    // An unknown number is not an error for the tool. It prints the empty document, with its
    // title, and only warns on stderr.
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(s("空白单据")));
    EXPECT_TRUE(printtest::pdfText(folder.file(s("empty.pdf"))).contains(s("示范单位物品申请单")));
}
