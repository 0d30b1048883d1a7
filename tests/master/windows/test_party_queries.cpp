// The person and supplier queries and the two viewers.
#include "AppFixture.h"

#include "app/windows/DataGrid.h"
#include "app/Session.h"
#include "app/windows/WindowRegistry.h"
#include "exchange/ExcelExport.h"
#include "master/windows/PartyQueries.h"
#include "platform/SheetReader.h"
#include "app/windows/LookupBoxes.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// Drives the person query window, the supplier query window and the two condition-driven viewers
// against a fixture that logs in as admin and seeds four persons, three departments and three
// merchants before each test. Each test builds a window, fills its edit or lookup boxes, and runs
// the query by button click, direct method call or Enter. It then reads the grid back through the
// column helper and checks the count label, column widths and sortability. Export tests write a
// workbook and reopen the file recorded in the fixture's opened list with SheetReader to check
// cells.
QString s(const char* utf8) { return QString::fromUtf8(utf8); }

class PartyQuery : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        loginAsAdmin();
        // Rows are inserted out of number order, so any order the grid shows comes from the query
        // itself; two persons have an empty phone.
        struct P { const char* num; const char* dept; const char* name; const char* py; const char* phone; } persons[] = {
            {"0003", "后勤部", "李四", "LS", "13900002222"},
            {"0001", "办公室", "张三", "ZS", "13800001111"},
            {"0002", "办公室", "王五", "WW", ""},
            {"0004", "财务部", "张小三", "ZXS", ""},
        };
        for (const P& p : persons)
            exec(s("insert into SPerson(theNum, DName, PName, thePY, thePhone) values(?, ?, ?, ?, ?)"),
                 {s(p.num), s(p.dept), s(p.name), s(p.py), s(p.phone)});
        for (const char* d : {"办公室", "后勤部", "财务部"}) exec(s("insert into SDepartment(DName) values(?)"), {s(d)});
        // Two contacts begin with 赵, which the supplier test filters on.
        struct M { const char* name; const char* py; const char* contact; } merchants[] = {
            {"华通五金", "HTWJ", "赵六"}, {"东方文具", "DFWJ", "赵小六"}, {"北方机电", "BFJD", "钱七"},
        };
        for (const M& m : merchants)
            exec(s("insert into UMerchant(MName, thePY, MProson) values(?, ?, ?)"), {s(m.name), s(m.py), s(m.contact)});
    }
    // Collects one field's display text in row order, so whole lists can be compared including
    // their order; an empty grid gives an empty list.
    static QStringList column(DataGrid* g, const QString& field) {
        QStringList out;
        for (int r = 0; r < g->rowCount(); ++r) out << g->text(r, field);
        return out;
    }
};
} // namespace

TEST_F(PartyQuery, PersonsByPinyinInitialsWithEnter) {
    TfrmP_Q w;
    auto* excel = w.findChild<QPushButton*>(QStringLiteral("BitBtn2"));
    // Export stays disabled until a query has filled the grid.
    EXPECT_FALSE(excel->isEnabled());
    auto* name = w.findChild<QLineEdit*>(QStringLiteral("Edit1"));
    QTest::keyClicks(name, QStringLiteral("zs"));
    QTest::keyClick(name, Qt::Key_Return);
    // ZS is in the initials of 张三 only; ZXS does not contain it.
    EXPECT_EQ(column(w.grid(), s("人员姓名")), QStringList{s("张三")});
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("Label2"))->text(), s("人员数量：1"));
    EXPECT_TRUE(excel->isEnabled());
    EXPECT_EQ(w.grid()->columnWidth(w.grid()->fieldIndex(s("联系方式"))), 160);
    EXPECT_TRUE(w.grid()->isSortable());
}

TEST_F(PartyQuery, PersonConditionsAreRebuiltOnEveryQuery) {
    TfrmP_Q w;
    auto* dept = w.findChild<QComboBox*>(QStringLiteral("DBLookupComboBox1"));
    auto* query = w.findChild<QPushButton*>(QStringLiteral("BitBtn1"));
    query->click();
    // Departments in pinyin order: 办公室 (ban), 财务部 (cai), 后勤部 (hou).
    EXPECT_EQ(column(w.grid(), s("部门名称")), (QStringList{s("办公室"), s("办公室"), s("财务部"), s("后勤部")}));
    // ASSERT stops the test if the department is missing from the lookup box, since later counts
    // depend on it.
    ASSERT_TRUE(setLookupKey(dept, s("办公室")));
    query->click();
    // Only 0001 and 0002 belong to 办公室.
    EXPECT_EQ(w.grid()->rowCount(), 2);
    ASSERT_TRUE(setLookupKey(dept, s("后勤部")));
    query->click();
    EXPECT_EQ(column(w.grid(), s("人员姓名")), QStringList{s("李四")});
    // Delete in the box chooses no department again.
    QTest::keyClick(dept, Qt::Key_Delete);
    EXPECT_EQ(dept->currentIndex(), -1);
    query->click();
    EXPECT_EQ(w.grid()->rowCount(), 4);
    // A quote is a character like any other.
    w.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(s("O'"));
    query->click();
    // The quoted text matches nobody, so the query returns zero rows instead of failing.
    EXPECT_EQ(w.grid()->rowCount(), 0);
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("Label2"))->text(), s("人员数量：0"));
}

TEST_F(PartyQuery, PersonExcelUsesItsLayoutInTheShownOrder) {
    // The unit name becomes the prefix of the sheet's title cell.
    session().UnitName = s("测试单位");
    TfrmP_Q w;
    w.BitBtn1Click();
    // Sorting descending after the query checks that export follows the grid's shown order: the
    // data rows 2 to 5 read 0004, 0003, 0002, 0001.
    w.grid()->sortBy(s("工号"), Qt::DescendingOrder);
    w.BitBtn2Click();
    ASSERT_EQ(ui->opened.size(), 1);
    const Worksheet ws = SheetReader::readWorksheet(ui->opened[0].toLocalFile());
    EXPECT_EQ(ws.text(0, 0), s("测试单位人员信息"));
    EXPECT_EQ(ws.text(2, 1), s("0004"));
    // Numbers are written as text, so leading zeros survive.
    EXPECT_FALSE(ws.at(2, 1)->number);
    EXPECT_EQ(ws.text(5, 1), s("0001"));
    EXPECT_EQ(ws.text(5, 5), s("13800001111"));
    EXPECT_FALSE(ws.at(5, 5)->number);
}

TEST_F(PartyQuery, SuppliersByContactOrderedByName) {
    TfrmM_Q w;
    EXPECT_EQ(w.windowTitle(), s("供应商查询"));
    // Unlike the person grid, this one cannot be re-sorted by the user.
    EXPECT_FALSE(w.grid()->isSortable());
    w.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(s("赵"));
    w.BitBtn1Click();
    // 赵 matches both 赵六 and 赵小六, and the results come ordered by name, dong before hua.
    EXPECT_EQ(column(w.grid(), s("商家名称")), (QStringList{s("东方文具"), s("华通五金")}));
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("Label2"))->text(), s("供应商数量：2"));
    EXPECT_EQ(w.grid()->columnWidth(w.grid()->fieldIndex(s("备注"))), 260);
    // Name text matches initials too, and both fields combine.
    w.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(s("htwj"));
    w.BitBtn1Click();
    EXPECT_EQ(column(w.grid(), s("商家名称")), QStringList{s("华通五金")});
}

TEST_F(PartyQuery, ViewersShowWhatTheConditionKeeps) {
    // The extra condition is appended to the query with its bound values, and a name that does not
    // exist yields an empty grid.
    TfrmW_P none(nullptr, s("未领用人员"), s(" AND (PName=?)"), {s("没有这个人")});
    none.FormShow();
    EXPECT_EQ(none.windowTitle(), s("未领用人员"));
    EXPECT_EQ(none.grid()->rowCount(), 0);
    EXPECT_EQ(none.findChild<QLabel*>(QStringLiteral("Label1"))->text(), s("数量：0"));

    addArticle(s("0012"), s("扳手"));
    addArticle(s("0013"), s("螺丝刀"));
    session().CanExport = s("否");  // the viewers do not check the right
    // theNum<>0013 leaves only 0012, which gives the count of 1.
    TfrmW_A w(nullptr, s("未领用物品"), s(" AND (theNum<>?)"), {s("0013")});
    w.FormShow();
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("Label1"))->text(), s("数量：1"));
    EXPECT_EQ(w.grid()->columnWidth(w.grid()->fieldIndex(s("单价"))), 80);
    // The window registers itself under its class name, so the lookup returns this instance.
    EXPECT_EQ(latestWindow<TfrmW_A>(QStringLiteral("TfrmW_A")), &w);
    w.BitBtn2Click();
    ASSERT_EQ(ui->opened.size(), 1);
    const Worksheet ws = SheetReader::readWorksheet(ui->opened[0].toLocalFile());
    // The viewer sheet has no title row: headers sit in row 0 and data starts in row 1.
    EXPECT_EQ(ws.text(0, 1), s("物品编码"));
    EXPECT_EQ(ws.text(1, 1), s("0012"));
}
