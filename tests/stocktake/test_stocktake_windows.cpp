// The stocktake windows offscreen: the menu entries and grants, starting a
// count, scanning and typing into the entry grid, the pinyin finder, an
// article outside the snapshot, a blind count's hidden column, posting and
// the read-only posted stocktake, and the query window's list, filters and
// voiding.

#include "StocktakeFixture.h"

#include "app/DataGrid.h"
#include "app/MenuCatalogue.h"
#include "app/TfrmMain.h"
#include "app/WindowRegistry.h"
#include "stocktake/StocktakeQueryWindow.h"
#include "stocktake/StocktakeWindow.h"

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

// Every test here builds windows from the fixture's data and checks messages through ui, whose
// answers queue supplies Yes for questions; an empty queue answers No (see the first void click).
class StocktakeWindows : public StocktakeTest {
protected:
    void SetUp() override {
        StocktakeTest::SetUp();
        // The windows are registered after the fixture's own setup so that WindowRegistry lookups
        // and runEntry can find them by name.
        registerStocktakeWindows();
    }
    template <typename T>
    T* child(QWidget* w, const char* name) {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        // EXPECT rather than ASSERT: a missing child is reported with its name and the test goes
        // on, receiving null.
        EXPECT_TRUE(c) << name;
        return c;
    }
    // Acts like a scanner or a typist: focus the edit, replace its text with keystrokes, then
    // press Enter so the window's Enter handler runs.
    void type(QWidget* w, const char* edit, const QString& text) {
        auto* e = child<QLineEdit>(w, edit);
        e->setFocus();
        e->clear();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    // Joins only visible columns with '|' per row, so a blind count's hidden expected column is
    // absent from the strings.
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
    EXPECT_EQ(entry->kind, EntryKind::Modal);
    EXPECT_EQ(entryByCode(QStringLiteral("114"))->kind, EntryKind::Separator);
    const MenuEntry* query = entryByCode(QStringLiteral("221"));
    ASSERT_TRUE(query);
    EXPECT_EQ(query->caption, s("库存盘点查询 &K"));
    EXPECT_EQ(query->kind, EntryKind::Child);
    EXPECT_EQ(WindowRegistry::kind(QStringLiteral("TfrmPD")), WindowKind::Modal);

    TfrmMain main;
    // With only code 102 granted, both stocktake entries are hidden; granting every coded entry
    // then enables them.
    main.applyGrants({QStringLiteral("102")});
    EXPECT_FALSE(main.entryAction(QStringLiteral("115"))->isVisible());
    EXPECT_FALSE(main.entryAction(QStringLiteral("221"))->isVisible());
    QStringList codes;
    for (const MenuEntry* e : codedEntries()) codes << e->code;
    main.applyGrants(codes);
    main.show();
    EXPECT_TRUE(main.entryAction(QStringLiteral("115"))->isEnabled());
    // Running the Child entry must open exactly one child window, the query window.
    main.runEntry(QStringLiteral("221"));
    const QList<QWidget*> open = main.childWindows();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.first()->objectName(), QStringLiteral("frmPD_Q"));
}

TEST_F(StocktakeWindows, CountScanTypeFindPostInTheWindow) {
    TfrmPD w;
    w.show();
    // The tabs stay disabled until a count has started.
    EXPECT_FALSE(child<QTabWidget>(&w, "Tabs")->isEnabled());
    setLookupKey(child<QComboBox>(&w, "DBLookupComboBox1"), QStringLiteral("1"));
    child<QLineEdit>(&w, "EditHandler")->setText(s("王五"));
    child<QLineEdit>(&w, "EditApprover")->clear();
    // Starting with the approver empty is refused with a message and no number is made.
    child<QPushButton>(&w, "BtnStart")->click();
    EXPECT_EQ(ui->texts(), QStringList{s("审批人 不能为空！请选择 审批人！")});
    ui->clear();
    child<QLineEdit>(&w, "EditApprover")->setText(s("李四"));
    child<QPushButton>(&w, "BtnStart")->click();
    ASSERT_FALSE(w.number().isEmpty());
    EXPECT_EQ(ui->texts(), QStringList{s("库存盘点单 %1 已开始，共 3 种物品！").arg(w.number())});
    // Once started, the warehouse can no longer be changed.
    EXPECT_FALSE(child<QComboBox>(&w, "DBLookupComboBox1")->isEnabled());
    ui->clear();

    // A scanner: the code and Enter, twice; then pinyin initials and a typed quantity.
    type(&w, "EditCode", QStringLiteral("A001"));
    type(&w, "EditCode", QStringLiteral("A001"));
    EXPECT_EQ(child<QLabel>(&w, "LabLast")->text(), s("A001 签字笔：实盘 2"));
    // A quantity typed without a code is the count of the article entered last.
    type(&w, "EditQty", QStringLiteral("3"));
    EXPECT_EQ(child<QLabel>(&w, "LabLast")->text(), s("A001 签字笔：实盘 3"));
    // The pinyin initials match one article only, so the code is filled in as A003 and focus moves
    // to the quantity.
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
    // Row 1 of the list is A002, which Enter puts into the code edit.
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(child<QLineEdit>(&w, "EditCode")->text(), QStringLiteral("A002"));
    type(&w, "EditQty", QStringLiteral("5"));
    // Unknown code; an article outside the snapshot, declined then taken in.
    type(&w, "EditCode", QStringLiteral("ZZZZ"));
    EXPECT_EQ(ui->texts(), QStringList{s("没有找到物品：ZZZZ！")});
    ui->clear();
    // The first scan of A004 asks whether to take it in; with no queued answer it is declined.
    type(&w, "EditCode", QStringLiteral("A004"));
    ui->answers.enqueue(true);
    type(&w, "EditCode", QStringLiteral("A004"));
    EXPECT_EQ(ui->texts().size(), 2);   // the two questions
    ui->clear();
    // Rows keep the order articles were first entered; A004 came from outside the snapshot, so its
    // expected quantity is 0 and its count is 1.
    EXPECT_EQ(gridRows(w.countGrid()), (QStringList{s("A001|签字笔||个|A-01|10|3"), s("A003|复印纸||个|A-03|3|4"),
                                                    s("A002|笔记本||个|A-02|5|5"), s("A004|订书机||个|B-01|0|1")}));

    // Differences: only those that differ, with their totals.
    child<QTabWidget>(&w, "Tabs")->setCurrentIndex(1);
    child<QCheckBox>(&w, "CheckOnly")->setChecked(true);
    // A001 (10 expected, 3 counted), A003 (3, 4) and A004 (0, 1) differ; A002 (5, 5) does not,
    // giving 3 rows.
    EXPECT_EQ(w.differenceModel()->rowCount(), 3);
    EXPECT_TRUE(w.totalsText().contains(s("差异金额 12"))) << w.totalsText().toStdString();   // -7*2 + 1*25 + 1*1
    ui->answers.enqueue(true);
    // Posting asks once and then reports the numbers of the write-off and surplus documents, two
    // texts in all.
    child<QPushButton>(&w, "BtnPost")->click();
    const Stocktake::Header h = Stocktake::header(dm->db(), w.number());
    EXPECT_EQ(h.status, s("已过账"));
    ASSERT_EQ(ui->texts().size(), 2);
    EXPECT_EQ(ui->texts().at(1), s("盘点单 %1 过账成功！报损单：%2，报溢单：%3").arg(w.number(), h.writeOff, h.surplus));
    // A posted stocktake is read-only: entry and posting are disabled and the number label shows
    // the status.
    EXPECT_FALSE(child<QLineEdit>(&w, "EditCode")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(&w, "BtnPost")->isEnabled());
    EXPECT_TRUE(child<QLabel>(&w, "LabNum")->text().contains(s("状态：已过账")));
    expectConsistent();
}

TEST_F(StocktakeWindows, ABlindCountHidesTheExpectedColumnUntilPosted) {
    // Starts a blind stocktake in the fixture, then opens it by number.
    const QString number = start(true);
    TfrmPD w(nullptr, number);
    w.show();
    type(&w, "EditCode", QStringLiteral("A002"));
    // One scan of A002 counts 1; the expected column is hidden, so only six cells show.
    EXPECT_EQ(gridRows(w.countGrid()), QStringList{s("A002|笔记本||个|A-02|1")});
    child<QTabWidget>(&w, "Tabs")->setCurrentIndex(1);
    EXPECT_TRUE(w.totalsText().contains(s("盲盘：过账前不显示账面数量")));
    EXPECT_FALSE(w.totalsText().contains(s("账面合计")));
    ui->answers.enqueue(true);
    child<QPushButton>(&w, "BtnPost")->click();
    // After posting the book total appears: 18, the expected quantities 10, 5 and 3 of the
    // snapshot.
    EXPECT_TRUE(w.totalsText().contains(s("账面合计 18")));
}

TEST_F(StocktakeWindows, QueryWindowListsFiltersAndVoids) {
    // One stocktake is posted with A001 set to 9, and a second one is started afterwards and left
    // counting.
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
    // Only A001 was counted in the posted stocktake.
    EXPECT_EQ(g->text(1, s("已盘数")), QStringLiteral("1"));
    EXPECT_EQ(g->text(1, s("报损单号")), Stocktake::header(dm->db(), posted).writeOff);
    // Ticking CheckBox3 filters by the chosen status, and BitBtn1Click reruns the query.
    child<QCheckBox>(&q, "CheckBox3")->setChecked(true);
    child<QComboBox>(&q, "ComboStatus")->setCurrentText(s("盘点中"));
    q.BitBtn1Click();
    ASSERT_EQ(g->rowCount(), 1);
    EXPECT_EQ(g->text(0, s("编号")), counting);
    // Voiding asks first; No keeps it.
    g->setCurrentRow(0);
    q.BtnVoidClick();
    EXPECT_EQ(Stocktake::header(dm->db(), counting).status, s("盘点中"));
    ui->answers.enqueue(true);
    q.BtnVoidClick();
    EXPECT_EQ(Stocktake::header(dm->db(), counting).status, s("已作废"));
    EXPECT_EQ(ui->texts().last(), s("盘点单 %1 已作废！").arg(counting));
    // The voided stocktake leaves the list because the filter still asks for 盘点中.
    EXPECT_EQ(g->rowCount(), 0);
    // Opening continues in the stocktake window.
    child<QCheckBox>(&q, "CheckBox3")->setChecked(false);
    q.BitBtn1Click();
    g->setCurrentRow(1);
    QString opened;
    // The runner replaces running the modal window, capturing its number instead; it is reset
    // afterwards so later code gets the default behaviour back.
    TfrmPD_Q::setDialogRunner([&opened](QDialog& d) { opened = static_cast<TfrmPD&>(d).number(); });
    q.BtnOpenClick();
    TfrmPD_Q::setDialogRunner({});
    EXPECT_EQ(opened, g->text(1, s("编号")));
}

} // namespace
