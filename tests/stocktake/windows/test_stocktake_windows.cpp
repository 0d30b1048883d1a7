// The stocktake windows offscreen: the menu entries and grants, starting a
// count, scanning and typing into the entry grid, the pinyin finder, unknown
// and outside articles waiting in "待处理" while twenty scans are all
// counted, a blind count's hidden column and its posting question, posting
// and the read-only posted stocktake, a reopened count's counts and a stale
// window, and the query window's list, filters and voiding.

#include "StocktakeFixture.h"

#include "app/windows/DataGrid.h"
#include "app/MenuCatalogue.h"
#include "app/windows/TfrmMain.h"
#include "app/windows/WindowRegistry.h"
#include "stocktake/windows/StocktakeQueryWindow.h"
#include "stocktake/windows/StocktakeWindow.h"
#include "app/windows/LookupBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace {

class StocktakeWindows : public StocktakeTest {
protected:
    void SetUp() override {
        StocktakeTest::SetUp();
        registerStocktakeWindows();
    }
    template <typename T>
    T* child(QWidget* w, const char* name) {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(c) << name;
        return c;
    }
    void type(QWidget* w, const char* edit, const QString& text) {
        auto* e = child<QLineEdit>(w, edit);
        e->setFocus();
        e->clear();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    QStringList gridRows(QTableWidget* g) {
        QStringList out;
        for (int r = 0; r < g->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < g->columnCount(); ++c)
                if (!g->isColumnHidden(c)) cells << g->item(r, c)->text();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
};

TEST_F(StocktakeWindows, MenuEntriesAreGrantedAndOpenTheirWindows) {
    const MenuEntry* entry = entryByCode(QStringLiteral("115"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->caption, s("库存盘点单 &K"));
    EXPECT_EQ(entry->kind, MenuEntryKind::Modal);
    EXPECT_EQ(entryByCode(QStringLiteral("114"))->kind, MenuEntryKind::Separator);
    const MenuEntry* query = entryByCode(QStringLiteral("221"));
    ASSERT_TRUE(query);
    EXPECT_EQ(query->caption, s("库存盘点查询 &K"));
    EXPECT_EQ(query->kind, MenuEntryKind::Child);
    EXPECT_EQ(WindowRegistry::kind(QStringLiteral("TfrmPD")), WindowKind::Modal);

    TfrmMain main;
    main.applyGrants({QStringLiteral("102")});
    EXPECT_FALSE(main.entryAction(QStringLiteral("115"))->isVisible());
    EXPECT_FALSE(main.entryAction(QStringLiteral("221"))->isVisible());
    QStringList codes;
    for (const MenuEntry* e : codedEntries()) codes << e->code;
    main.applyGrants(codes);
    main.show();
    EXPECT_TRUE(main.entryAction(QStringLiteral("115"))->isEnabled());
    main.runEntry(QStringLiteral("221"));
    const QList<QWidget*> open = main.childWindows();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.first()->objectName(), QStringLiteral("frmPD_Q"));
}

TEST_F(StocktakeWindows, CountScanTypeFindPostInTheWindow) {
    TfrmPD w;
    w.show();
    EXPECT_FALSE(child<QTabWidget>(&w, "Tabs")->isEnabled());
    setLookupKey(child<QComboBox>(&w, "DBLookupComboBox1"), QStringLiteral("1"));
    child<QComboBox>(&w, "ComboHandler")->setEditText(s("王五"));
    child<QComboBox>(&w, "ComboApprover")->setEditText(QString());
    child<QPushButton>(&w, "BtnStart")->click();
    EXPECT_EQ(ui->texts(), QStringList{s("审批人 不能为空！请选择 审批人！")});
    ui->clear();
    child<QComboBox>(&w, "ComboApprover")->setEditText(s("李四"));
    child<QPushButton>(&w, "BtnStart")->click();
    ASSERT_FALSE(w.number().isEmpty());
    EXPECT_EQ(ui->texts(), QStringList{s("库存盘点单 %1 已开始，共 3 种物品！").arg(w.number())});
    EXPECT_FALSE(child<QComboBox>(&w, "DBLookupComboBox1")->isEnabled());
    ui->clear();

    // A scanner: the code and Enter, twice; then pinyin initials and a typed quantity.
    type(&w, "EditCode", QStringLiteral("A001"));
    type(&w, "EditCode", QStringLiteral("A001"));
    EXPECT_EQ(child<QLabel>(&w, "LabLast")->text(), s("A001 签字笔：实盘 2"));
    // A quantity typed without a code is the count of the article entered last.
    type(&w, "EditQty", QStringLiteral("3"));
    EXPECT_EQ(child<QLabel>(&w, "LabLast")->text(), s("A001 签字笔：实盘 3"));
    type(&w, "EditCode", QStringLiteral("fyz"));
    EXPECT_EQ(child<QLineEdit>(&w, "EditCode")->text(), QStringLiteral("A003"));
    EXPECT_EQ(w.focusWidget(), child<QLineEdit>(&w, "EditQty"));
    type(&w, "EditQty", QStringLiteral("4"));
    // Initials several articles share list them to pick from.
    type(&w, "EditCode", QStringLiteral("A00"));
    auto* list = child<QListWidget>(&w, "ListFind");
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->count(), 4);
    // Escape closes the list, not the window.
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(w.isVisible());
    type(&w, "EditCode", QStringLiteral("A00"));
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(child<QLineEdit>(&w, "EditCode")->text(), QStringLiteral("A002"));
    type(&w, "EditQty", QStringLiteral("5"));
    // An unknown code and an article outside the snapshot wait in "待处理"
    // without a box; the outside one is taken in by Enter on it (declined first).
    type(&w, "EditCode", QStringLiteral("ZZZZ"));
    type(&w, "EditCode", QStringLiteral("A004"));
    EXPECT_EQ(ui->texts(), QStringList());
    QListWidget* pending = w.pendingList();
    ASSERT_EQ(pending->count(), 2);
    EXPECT_TRUE(pending->isVisible());
    EXPECT_EQ(pending->item(0)->text(), s("ZZZZ    物品编码不存在    扫描 1 次"));
    EXPECT_EQ(pending->item(1)->text(), s("A004 订书机    不在盘点范围内（回车或双击加入盘点）    扫描 1 次"));
    pending->setFocus();
    pending->setCurrentRow(1);
    QTest::keyClick(pending, Qt::Key_Return);
    EXPECT_EQ(pending->count(), 2);
    ui->answers.enqueue(true);
    QTest::keyClick(pending, Qt::Key_Return);
    EXPECT_EQ(ui->texts().size(), 2);   // the two questions
    EXPECT_EQ(pending->count(), 1);
    ui->clear();
    EXPECT_EQ(gridRows(w.countGrid()), (QStringList{s("A001|签字笔||个|A-01|10|3"), s("A003|复印纸||个|A-03|3|4"),
                                                    s("A002|笔记本||个|A-02|5|5"), s("A004|订书机||个|B-01|0|1")}));

    // Differences: only those that differ, with their totals.
    child<QTabWidget>(&w, "Tabs")->setCurrentIndex(1);
    child<QCheckBox>(&w, "CheckOnly")->setChecked(true);
    EXPECT_EQ(w.differenceModel()->rowCount(), 3);
    EXPECT_TRUE(w.totalsText().contains(s("差异金额 12"))) << w.totalsText().toStdString();   // -7*2 + 1*25 + 1*1
    ui->answers.enqueue(true);
    child<QPushButton>(&w, "BtnPost")->click();
    const Stocktake::Header h = Stocktake::header(dm->db(), w.number());
    EXPECT_EQ(h.status, s("已过账"));
    ASSERT_EQ(ui->texts().size(), 2);
    // The question names the totals: 4 articles; A001 -7 at 2; A003 +1 at 25, A004 +1 at 1.
    EXPECT_EQ(ui->texts().at(0), s("确认要过账盘点单 %1 吗？\n\n"
                                   "共 4 种物品，已盘 4 种，未盘 0 种（不作调整）。\n"
                                   "盘亏 1 种，报损金额 14.00；盘盈 2 种，报溢金额 26.00。\n"
                                   "\n过账后不能再修改！").arg(w.number()));
    EXPECT_EQ(ui->texts().at(1), s("盘点单 %1 过账成功！报损单：%2，报溢单：%3").arg(w.number(), h.writeOff, h.surplus));
    EXPECT_FALSE(child<QLineEdit>(&w, "EditCode")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(&w, "BtnPost")->isEnabled());
    EXPECT_TRUE(child<QLabel>(&w, "LabNum")->text().contains(s("状态：已过账")));
    expectConsistent();
}

TEST_F(StocktakeWindows, ABlindCountHidesTheExpectedColumnUntilPosted) {
    const QString number = start(true);
    TfrmPD w(nullptr, number);
    w.show();
    type(&w, "EditCode", QStringLiteral("A002"));
    EXPECT_EQ(gridRows(w.countGrid()), QStringList{s("A002|笔记本||个|A-02|1")});
    child<QTabWidget>(&w, "Tabs")->setCurrentIndex(1);
    EXPECT_TRUE(w.totalsText().contains(s("盲盘：过账前不显示账面数量")));
    EXPECT_TRUE(w.totalsText().startsWith(s("共 3 种    已盘 1 种    未盘 2 种"))) << w.totalsText().toStdString();
    EXPECT_FALSE(w.totalsText().contains(s("账面合计")));
    ui->answers.enqueue(true);
    child<QPushButton>(&w, "BtnPost")->click();
    // Blind on the counting side only: the posting question names the totals (A002: 1 of 5 at 5).
    ASSERT_FALSE(ui->texts().isEmpty());
    EXPECT_EQ(ui->texts().at(0), s("确认要过账盘点单 %1 吗？\n\n"
                                   "共 3 种物品，已盘 1 种，未盘 2 种（不作调整）。\n"
                                   "盘亏 1 种，报损金额 20.00；盘盈 0 种，报溢金额 0.00。\n"
                                   "\n过账后不能再修改！").arg(number));
    EXPECT_TRUE(w.totalsText().contains(s("账面合计 18")));
}

// Twenty scans as a scanner types them (code, Enter), an unknown code and
// an article outside the count in the middle: no box takes the keyboard,
// every scan after them is counted, and the two wait in "待处理".
TEST_F(StocktakeWindows, TwentyScansWithAnUnknownCodeInTheMiddleAreAllCounted) {
    const QString number = start();
    TfrmPD w(nullptr, number);
    w.show();
    const char* scans[] = {"A001", "A001", "A002", "A001", "A003", "A002", "A001", "A003", "A001", "Z999",
                           "A004", "A002", "A003", "A001", "A002", "A003", "A001", "A002", "A001", "A003"};
    auto* edit = child<QLineEdit>(&w, "EditCode");
    edit->setFocus();
    // Each key goes where the window's focus is at that moment, as a scanner's keys do.
    auto press = [&](const QString& keys) {
        for (QChar c : keys) QTest::keyClick(w.focusWidget(), c.toLatin1());
        QTest::keyClick(w.focusWidget(), Qt::Key_Return);
    };
    for (const char* code : scans) press(QString::fromLatin1(code));
    EXPECT_EQ(ui->texts(), QStringList());
    EXPECT_EQ(w.focusWidget(), edit);
    EXPECT_EQ(linesText(number, false), s("A001:10:8:-2 A002:5:5:0 A003:3:5:2"));
    ASSERT_EQ(w.pendingList()->count(), 2);
    EXPECT_TRUE(w.pendingList()->item(0)->text().startsWith(s("Z999    物品编码不存在")));
    EXPECT_TRUE(w.pendingList()->item(1)->text().startsWith(s("A004 订书机    不在盘点范围内")));
    EXPECT_EQ(gridRows(w.countGrid()), (QStringList{s("A001|签字笔||个|A-01|10|8"), s("A002|笔记本||个|A-02|5|5"),
                                                    s("A003|复印纸||个|A-03|3|5")}));
    // A scan typed while the finder's list is open goes to the code, not to the list.
    child<QLineEdit>(&w, "EditCode")->setText(QStringLiteral("A00"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(child<QListWidget>(&w, "ListFind")->isVisible());
    press(QStringLiteral("A002"));
    EXPECT_EQ(linesText(number, false), s("A001:10:8:-2 A002:5:6:1 A003:3:5:2"));
}

// Reopened, the window shows the counts entered before; a count posted
// elsewhere meanwhile turns the window read-only at the refusal.
TEST_F(StocktakeWindows, AReopenedCountShowsItsCountsAndAStaleWindowRefreshes) {
    const QString number = start();
    Stocktake::count(*dm, number, QStringLiteral("A003"), QStringLiteral("2"), Mode::Set);
    Stocktake::count(*dm, number, QStringLiteral("A001"), QString(), Mode::Add);
    TfrmPD w(nullptr, number);
    w.show();
    EXPECT_EQ(gridRows(w.countGrid()), (QStringList{s("A001|签字笔||个|A-01|10|1"), s("A003|复印纸||个|A-03|3|2")}));
    ASSERT_TRUE(Stocktake::post(*dm, number, false).posted);   // another workstation
    type(&w, "EditCode", QStringLiteral("A002"));
    EXPECT_EQ(ui->texts(), QStringList{s("盘点单 %1 已过账，不能再修改！").arg(number)});
    EXPECT_FALSE(child<QLineEdit>(&w, "EditCode")->isEnabled());
    EXPECT_TRUE(child<QLabel>(&w, "LabNum")->text().contains(s("状态：已过账"))) << child<QLabel>(&w, "LabNum")->text().toStdString();
}

TEST_F(StocktakeWindows, QueryWindowListsFiltersAndVoids) {
    const QString posted = start();
    Stocktake::count(*dm, posted, QStringLiteral("A001"), QStringLiteral("9"), Mode::Set);
    ASSERT_TRUE(Stocktake::post(*dm, posted, false).posted);
    const QString counting = start();
    TfrmPD_Q q;
    q.show();
    DataGrid* g = q.grid();
    ASSERT_EQ(g->rowCount(), 2);
    EXPECT_EQ(g->text(0, s("编号")), counting);   // newest first
    EXPECT_EQ(g->text(1, s("编号")), posted);
    EXPECT_EQ(g->text(1, s("状态")), s("已过账"));
    EXPECT_EQ(g->text(1, s("已盘数")), QStringLiteral("1"));
    EXPECT_EQ(g->text(1, s("报损单号")), Stocktake::header(dm->db(), posted).writeOff);
    child<QCheckBox>(&q, "CheckBox3")->setChecked(true);
    child<QComboBox>(&q, "ComboStatus")->setCurrentText(s("盘点中"));
    q.BitBtn1Click();
    ASSERT_EQ(g->rowCount(), 1);
    EXPECT_EQ(g->text(0, s("编号")), counting);
    // A posted count is refused at once, without the question.
    child<QCheckBox>(&q, "CheckBox3")->setChecked(false);
    q.BitBtn1Click();
    g->setCurrentRow(1);
    ui->clear();
    q.BtnVoidClick();
    EXPECT_EQ(ui->texts(), QStringList{s("盘点单 %1 已过账，不能作废！").arg(posted)});
    child<QCheckBox>(&q, "CheckBox3")->setChecked(true);
    q.BitBtn1Click();
    // Voiding asks first; No keeps it.
    g->setCurrentRow(0);
    q.BtnVoidClick();
    EXPECT_EQ(Stocktake::header(dm->db(), counting).status, s("盘点中"));
    ui->answers.enqueue(true);
    q.BtnVoidClick();
    EXPECT_EQ(Stocktake::header(dm->db(), counting).status, s("已作废"));
    EXPECT_EQ(ui->texts().last(), s("盘点单 %1 已作废！").arg(counting));
    EXPECT_EQ(g->rowCount(), 0);
    // Opening continues in the stocktake window.
    child<QCheckBox>(&q, "CheckBox3")->setChecked(false);
    q.BitBtn1Click();
    g->setCurrentRow(1);
    QString opened;
    TfrmPD_Q::setDialogRunner([&opened](QDialog& d) { opened = static_cast<TfrmPD&>(d).number(); });
    q.BtnOpenClick();
    TfrmPD_Q::setDialogRunner({});
    EXPECT_EQ(opened, g->text(1, s("编号")));
}

} // namespace
