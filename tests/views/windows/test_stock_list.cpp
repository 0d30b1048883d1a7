// The stock list (TfrmWare_Q) through the real window offscreen: each filter
// and stock-state option, the user's storages, the totals, the deletions and
// their rights, the start-up reminders that open it.
#include "ViewsFixture.h"

#include "app/windows/DataGrid.h"
#include "app/Session.h"
#include "app/windows/TfrmMain.h"
#include "app/windows/WindowRegistry.h"
#include "documents/windows/LineEditorDialogs.h"
#include "platform/Money.h"
#include "views/StockList.h"
#include "views/windows/TfrmWare_Q.h"
#include "views/windows/ViewWindows.h"

#include <QStyledItemDelegate>
#include "app/windows/LookupBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTest>

#include <functional>

namespace {

class StockListTest : public ViewsFixture {
protected:
    void SetUp() override {
        ViewsFixture::SetUp();
        s1 = storage("一号库");
        s2 = storage("二号库");
        s3 = storage("三号库");
        const qlonglong a1 = article("A-001", "扳手", "工具", "12mm", "常用", 9, 20, true);
        const qlonglong a2 = article("A-002", "钳子", "工具", "8寸", "", 5, 10, true);
        const qlonglong b1 = article("B-001", "订书机", "办公用品", "", "蓝色", 9, 99, false);
        stock(a1, s1, 9);    // at its minimum: not below it
        stock(a1, s2, 8);    // below the minimum in this storage only
        stock(a2, s1, 12);   // above the maximum
        stock(a2, s3, 0);    // below its minimum 5
        stock(b1, s1, -2);   // warnings off: never listed as below
        stock(b1, s2, 100);  // warnings off: never listed as above
    }

    // "code@storage" of every listed row, in the grid's order.
    static QStringList listed(const TfrmWare_Q& w) {
        // Rows are read straight from the grid, so the order is whatever the search returned; the
        // cases below therefore fix the order as well as the set.
        QStringList out;
        for (int r = 0; r < w.grid()->rowCount(); ++r)
            out << w.grid()->text(r, s("物品编码")) + QLatin1Char('@') + w.grid()->text(r, s("仓库名称"));
        return out;
    }

    // Storage ids, filled by SetUp and used by the tests to pick or check a storage.
    qlonglong s1 = 0, s2 = 0, s3 = 0;
};

} // namespace

TEST_F(StockListTest, EachFilterAndStockStateListsItsRows) {
    using State = StockList::State;
    struct Case {
        const char* what;
        std::function<void(TfrmWare_Q&)> set;
        QStringList expected;
    };
    // Typing (here through the input method, as Chinese text is typed) ticks the box.
    auto type = [](TfrmWare_Q&, QLineEdit* e, const char* text) {
        QInputMethodEvent ev;
        ev.setCommitString(s(text));
        QCoreApplication::sendEvent(e, &ev);
    };
    const QStringList all = {s("A-001@一号库"), s("A-001@二号库"), s("A-002@一号库"),
                             s("A-002@三号库"), s("B-001@一号库"), s("B-001@二号库")};
    const std::vector<Case> cases = {
        {"no filter", [](TfrmWare_Q&) {}, all},
        {"a value without its box ticked", [](TfrmWare_Q& w) { w.Edit1->setText(s("B-")); }, all},
        {"storage",
         [](TfrmWare_Q& w) {
             // Picking the storage alone does nothing until its box is ticked on the next line;
             // the "a value without its box ticked" case relies on this.
             w.DBLookupComboBox1->setCurrentIndex(w.DBLookupComboBox1->findText(s("一号库")));
             w.CheckBox[0]->setChecked(true);
         },
         {s("A-001@一号库"), s("A-002@一号库"), s("B-001@一号库")}},
        {"code", [&](TfrmWare_Q& w) { type(w, w.Edit1, "A-"); },
         {s("A-001@一号库"), s("A-001@二号库"), s("A-002@一号库"), s("A-002@三号库")}},
        {"type",
         [](TfrmWare_Q& w) {
             // The lookup is set by its shown text. If no entry carries that text, the assertion
             // ends only this lambda, and the case then fails on its row list.
             ASSERT_TRUE(setLookupKey(w.DBLookupComboBox2, s("办公用品")));
             w.CheckBox[2]->setChecked(true);
         },
         {s("B-001@一号库"), s("B-001@二号库")}},
        {"name by pinyin initials", [&](TfrmWare_Q& w) { type(w, w.Edit2, "bs"); }, {s("A-001@一号库"), s("A-001@二号库")}},
        {"name by text", [&](TfrmWare_Q& w) { type(w, w.Edit2, "钳"); }, {s("A-002@一号库"), s("A-002@三号库")}},
        {"specification", [&](TfrmWare_Q& w) { type(w, w.Edit3, "8寸"); }, {s("A-002@一号库"), s("A-002@三号库")}},
        {"remark", [&](TfrmWare_Q& w) { type(w, w.Edit4, "蓝"); }, {s("B-001@一号库"), s("B-001@二号库")}},
        {"a quote is an ordinary character", [&](TfrmWare_Q& w) { type(w, w.Edit4, "'"); }, {}},
        {"正库存", [](TfrmWare_Q& w) { w.chooseState(State::Positive); },
         {s("A-001@一号库"), s("A-001@二号库"), s("A-002@一号库"), s("B-001@二号库")}},
        {"零库存", [](TfrmWare_Q& w) { w.chooseState(State::Zero); }, {s("A-002@三号库")}},
        {"负库存", [](TfrmWare_Q& w) { w.chooseState(State::Negative); }, {s("B-001@一号库")}},
        {"全部", [](TfrmWare_Q& w) { w.chooseState(State::All); }, all},
        {"低于最低库存", [](TfrmWare_Q& w) { w.chooseState(State::BelowMinimum); },
         {s("A-001@二号库"), s("A-002@三号库")}},
        {"高于最高库存", [](TfrmWare_Q& w) { w.chooseState(State::AboveMaximum); }, {s("A-002@一号库")}},
        {"storage and state together",
         [](TfrmWare_Q& w) {
             w.DBLookupComboBox1->setCurrentIndex(w.DBLookupComboBox1->findText(s("一号库")));
             w.CheckBox[0]->setChecked(true);
             w.chooseState(State::Positive);
         },
         {s("A-001@一号库"), s("A-002@一号库")}},
    };
    // Each case gets a fresh window, so no filter, ticked box or state from an earlier case
    // carries over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TfrmWare_Q w;
        c.set(w);
        // Filters take effect only on this search. Setting a box or a text alone lists nothing
        // new, except chooseState, which searches itself in the totals test.
        w.BitBtn1Click();
        EXPECT_EQ(listed(w), c.expected);
        // The first status text is the row count, so an empty expectation such as the quote case
        // must show "记录数：0".
        EXPECT_EQ(w.statusTexts()[0], s("记录数：") + QString::number(c.expected.size()));
    }
}

TEST_F(StockListTest, TotalsCoverTheListedRowsOnly) {
    TfrmWare_Q w;
    // The only negative row is B-001 in 一号库, -2 at 2.5, giving an amount of -5.00.
    w.chooseState(StockList::State::Negative);
    EXPECT_EQ(w.statusTexts(), (QStringList{s("记录数：1"), s("库存数量：-2"), s("库存金额：-5.00")}));
    w.chooseState(StockList::State::Positive);  // 9 + 8 + 12 + 100 at 2.5 each
    EXPECT_EQ(w.statusTexts(), (QStringList{s("记录数：4"), s("库存数量：129"), s("库存金额：322.50")}));
    // Quantities that are not exact in binary add up without noise; an empty list sums to 0.
    exec(s("update UWare set WCount = 0.1 where WCount = 9"));
    exec(s("update UWare set WCount = 0.2 where WCount = 8"));
    // With every price at 1000.1, the two A-001 rows give 0.3 × 1000.1 = 300.03.
    exec(s("update UArticle set APrice = 1000.1"));
    // Ticking the code box together with "A-001" narrows the positive list to the two A-001 rows.
    w.CheckBox[1]->setChecked(true);
    w.Edit1->setText(s("A-001"));
    w.BitBtn1Click();
    EXPECT_EQ(w.statusTexts(), (QStringList{s("记录数：2"), s("库存数量：0.3"), s("库存金额：300.03")}));
    // No code matches, so the list is empty and every total must still show, as 0 and 0.00.
    w.Edit1->setText(s("nothing"));
    w.BitBtn1Click();
    EXPECT_EQ(w.statusTexts(), (QStringList{s("记录数：0"), s("库存数量：0"), s("库存金额：0.00")}));
    // All six rows now hold 1234567, and the state is still positive. With the code text empty, 6
    // × 1234567 × 1000.1 = 7,408,142,740.20, which checks the thousands separators on a large
    // amount.
    exec(s("update UWare set WCount = 1234567"));
    w.Edit1->setText(QString());
    w.BitBtn1Click();
    EXPECT_EQ(w.statusTexts()[2], s("库存金额：7,408,142,740.20"));
}

// The amount column is shown in the status bar's format: two decimals, ","
// between thousands (the quantities keep theirs).
TEST_F(StockListTest, TheAmountColumnIsShownAsTheStatusBarShowsTheTotal) {
    TfrmWare_Q w;
    // Only B-001 in 二号库 held 100. At 2.5 it becomes 3,086,417.50, with separators in the amount
    // but not in its quantity 1234567.
    exec(s("update UWare set WCount = 1234567 where WCount = 100"));
    // A-001 in 一号库 becomes 0.1, so its amount 0.25 shows that two decimals are kept and not
    // rounded to 0.30.
    exec(s("update UWare set WCount = 0.1 where WCount = 9"));
    w.chooseState(StockList::State::Positive);
    DataGrid* g = w.grid();
    const int amount = g->fieldIndex(s("库存金额"));
    const int count = g->fieldIndex(s("库存数量"));
    ASSERT_GE(amount, 0);
    QStringList shown;
    for (int r = 0; r < g->rowCount(); ++r) {
        const QModelIndex a = g->model()->index(r, amount), c = g->model()->index(r, count);
        // The text comes from each column's own delegate, so this checks what the grid paints, not
        // the raw model value.
        auto* countDelegate = qobject_cast<QStyledItemDelegate*>(g->itemDelegateForIndex(c));
        auto* amountDelegate = qobject_cast<QStyledItemDelegate*>(g->itemDelegateForIndex(a));
        ASSERT_TRUE(countDelegate && amountDelegate);
        shown << countDelegate->displayText(c.data(), QLocale()) + QLatin1Char('|') +
                     amountDelegate->displayText(a.data(), QLocale());
    }
    // Sorting makes the check independent of grid order. As text, "1234567|" sorts before "12|"
    // because '3' comes before '|'.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{s("0.1|0.25"), s("1234567|3,086,417.50"), s("12|30.00"), s("8|20.00")}));
}

TEST_F(StockListTest, AUserSeesOnlyTheirStoragesWhateverTheFilters) {
    session().UserStorageNames = {s("一号库"), s("二号库")};
    // The user's storages are given in two forms: the names, and one string joined by "','". Both
    // are set so that either form the search uses sees the same two storages.
    session().UserStorages = s("一号库','二号库");
    TfrmWare_Q w;
    w.BitBtn1Click();
    EXPECT_FALSE(listed(w).contains(s("A-002@三号库")));
    // Five of the six rows remain. Only A-002 in 三号库 lies outside the user's storages.
    EXPECT_EQ(w.grid()->rowCount(), 5);
    w.chooseState(StockList::State::Zero);
    // The only zero row is in 三号库, so the user's limit empties the zero-stock list.
    EXPECT_EQ(w.grid()->rowCount(), 0);
    EXPECT_EQ(w.statusTexts()[1], s("库存数量：0"));
}

TEST_F(StockListTest, DeleteAllRemovesTheListedRowsOnlyInOneStepAndLeavesTheLedger) {
    // One ledger row for 一号库 is written first, so the test can show that deleting stock rows
    // leaves UWList alone.
    dm->mySaveUWList(s("采购入库"), s("2403070001"), QString::number(s1), scalar(s("select AID from UWare limit 1")).toString(),
                     s("9"), s("0"));
    TfrmWare_Q w;
    w.DBLookupComboBox1->setCurrentIndex(w.DBLookupComboBox1->findText(s("一号库")));
    w.CheckBox[0]->setChecked(true);
    w.BitBtn1Click();
    ASSERT_EQ(w.grid()->rowCount(), 3);

    // No: nothing. The question is the one of this entry.
    w.Q1Click();
    ASSERT_EQ(ui->messages.size(), 1);
    EXPECT_EQ(ui->messages[0].text, s("确认要全部删除吗？该删除将不可恢复！"));
    EXPECT_EQ(ui->messages[0].caption, s("全部删除"));
    EXPECT_EQ(count(s("select * from UWare")), 6);

    // A failure on the third deletion keeps all three rows.
    ui->answers.enqueue(true);
    // The third delete statement fails. All three rows survive, so the deletions must run as one
    // step that is rolled back as a whole.
    dm->db().failAt(3);
    EXPECT_FALSE(guarded([&] { w.Q1Click(); }));
    // Failure injection is switched off again before the real deletion.
    dm->db().failAt(0);
    EXPECT_EQ(count(s("select * from UWare")), 6);

    ui->answers.enqueue(true);
    w.Q1Click();
    EXPECT_EQ(count(s("select * from UWare")), 3);
    EXPECT_EQ(count(s("select * from UWare where SID = ?"), {s1}), 0);
    EXPECT_EQ(count(s("select * from UWList")), 1);
    EXPECT_EQ(w.grid()->rowCount(), 0) << "searched again";

    // One row: the current one, after the usual question.
    w.CheckBox[0]->setChecked(false);
    w.BitBtn1Click();
    ASSERT_EQ(w.grid()->rowCount(), 3);
    w.grid()->setCurrentRow(1);
    // The id is read before deleting, because the grid is searched again afterwards and row 1 then
    // holds another row.
    const qlonglong id = w.grid()->value(1, s("ID")).toLongLong();
    ui->answers.enqueue(true);
    w.D1Click();
    EXPECT_EQ(ui->messages.last().caption, s("删除"));
    EXPECT_EQ(count(s("select * from UWare where ID = ?"), {id}), 0);
    EXPECT_EQ(w.grid()->rowCount(), 2);
}

TEST_F(StockListTest, WithheldRightsAndAnEmptyListDoNothing) {
    TfrmWare_Q w;
    // Before a search and on an empty list every entry is a no-op.
    ArticleTools::setModalRunner([](QDialog*) -> int {
        ADD_FAILURE() << "no dialog expected";
        return 0;
    });
    // The window has never searched here, so the grid has no current row and every entry must
    // return without a question or a dialog.
    for (auto entry : {&TfrmWare_Q::V1Click, &TfrmWare_Q::B1Click, &TfrmWare_Q::K1Click, &TfrmWare_Q::J1Click,
                       &TfrmWare_Q::A1Click, &TfrmWare_Q::Y1Click, &TfrmWare_Q::M1Click, &TfrmWare_Q::P1Click,
                       &TfrmWare_Q::I1Click, &TfrmWare_Q::L1Click, &TfrmWare_Q::F1Click, &TfrmWare_Q::D1Click,
                       &TfrmWare_Q::Q1Click})
        (w.*entry)();
    EXPECT_TRUE(ui->messages.isEmpty());

    // "否" withholds the right. The entries below must then ask nothing and delete nothing, even
    // though rows are listed.
    session().CanDelete = s("否");
    session().CanModify = s("否");
    w.BitBtn1Click();
    ASSERT_GT(w.grid()->rowCount(), 0);
    for (auto entry : {&TfrmWare_Q::D1Click, &TfrmWare_Q::Q1Click, &TfrmWare_Q::K1Click, &TfrmWare_Q::M1Click,
                       &TfrmWare_Q::P1Click})
        (w.*entry)();
    EXPECT_TRUE(ui->messages.isEmpty());
    // All six stock rows are still there after the withheld entries.
    EXPECT_EQ(count(s("select * from UWare")), 6);
}

TEST_F(StockListTest, StartUpRemindersOpenTheListOnTheirOption) {
    registerViewWindows();
    // The loan list is another window; whatever registers under its name is opened with its option.
    QString loanOption;
    // The loan window is replaced by a plain widget that records the option it was opened with.
    WindowRegistry::add(s("TfrmYLB_JC"), WindowKind::Child, [&loanOption](QWidget* parent, const QVariant& option) {
        loanOption = option.toString();
        auto* w = new QWidget(parent);
        w->setObjectName(s("frmYLB_JC"));
        return w;
    });
    // An overdue loan line: dated 30 days ago, 7 days allowed, nothing returned.
    exec(s("insert into UOut_JC(theNum, myDate, theDel, SName) values('JC1', '2024-02-06', 0, '一号库')"));
    exec(s("insert into UOut_JC_Bill(theNum, AID, theCount, theDel, SID, GHCount, theGH) "
           "values('JC1', (select min(ID) from UArticle), 1, 0, ?, 0, 7)"),
         {s1});

    struct Case {
        const char* what;
        int remind, below, above;
        QStringList windows;  // object names, then the stock lists' chosen options
        QStringList states;
    };
    const std::vector<Case> cases = {
        {"nothing switched on", 0, 0, 0, {}, {}},
        {"below the minimum", 0, 1, 0, {s("frmWare_Q")}, {s("低于最低库存")}},
        {"above the maximum", 0, 0, 1, {s("frmWare_Q")}, {s("高于最高库存")}},
        {"all three", 1, 1, 1, {s("frmYLB_JC"), s("frmWare_Q"), s("frmWare_Q")}, {s("低于最低库存"), s("高于最高库存")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loanOption.clear();
        // Settings row 1 switches the loan reminder (theTX) and the below-minimum (YJMin) and
        // above-maximum (YJMax) lists on or off for this case.
        exec(s("update SMRX set theTX = ?, YJMin = ?, YJMax = ? where ID = 1"), {c.remind, c.below, c.above});
        TfrmMain main;
        main.show();
        // FormShow opens the reminder windows. The expected names give their order: the loan list
        // first, then below-minimum, then above-maximum.
        main.FormShow();
        QStringList names, states;
        for (QWidget* w : main.childWindows()) {
            names << w->objectName();
            if (auto* list = qobject_cast<TfrmWare_Q*>(w)) {
                states << StockList::stateCaption(list->state());
                // Listed at once: exactly the rows outside their limits.
                EXPECT_EQ(list->grid()->rowCount(), list->state() == StockList::State::BelowMinimum ? 2 : 1);
            }
        }
        EXPECT_EQ(names, c.windows);
        EXPECT_EQ(states, c.states);
        EXPECT_EQ(loanOption, c.remind ? s("超出归还天数") : QString());
        // The child windows are closed so that the next case counts only its own.
        main.myfrmClose();
    }
}

TEST_F(StockListTest, CorrectionWritesOneAdjustmentRowOfTheDifference) {
    // A fresh article with 12 in 一号库 keeps this test apart from the rows made in SetUp. The id of
    // the new stock row is kept for the checks.
    const qlonglong row = stock(article("C-001", "卷尺"), s1, 12);
    TfrmWare_Q w;
    w.CheckBox[1]->setChecked(true);
    w.Edit1->setText(s("C-001"));
    w.BitBtn1Click();
    ASSERT_EQ(w.grid()->rowCount(), 1);
    // The ledger count before the corrections, so only the rows they write are counted.
    const int ledgerBefore = count(s("select * from UWList"));

    struct Case {
        const char* typed;
        double stock;
        int newLedgerRows;
    };
    // 12 to 12 changes nothing in the ledger; 12 to 9 writes one row of 3 out.
    for (const Case& c : {Case{"12", 12, 0}, Case{"9", 9, 1}}) {
        SCOPED_TRACE(c.typed);
        QString caption, preset;
        // The runner fills the quantity dialog and confirms it. Returning 1 reports the dialog as
        // accepted, and the caption and preset are captured for the checks.
        ArticleTools::setModalRunner([&](QDialog* d) {
            auto* m = qobject_cast<TfrmMCount*>(d);
            EXPECT_NE(m, nullptr);
            if (!m) return 0;
            caption = m->windowTitle();
            preset = m->Edit1->text();
            m->Edit1->setText(s(c.typed));
            m->BitBtn1Click();
            return 1;
        });
        w.K1Click();
        EXPECT_EQ(caption, s("卷尺 修改数量"));
        EXPECT_EQ(preset, s("12")) << "preset with the listed stock";
        EXPECT_EQ(scalar(s("select WCount from UWare where ID = ?"), {row}).toDouble(), c.stock);
        EXPECT_EQ(count(s("select * from UWList")), ledgerBefore + c.newLedgerRows);
        // The shown quantity must use Money::text's format for the new stock, which proves the
        // list was searched again.
        EXPECT_EQ(w.grid()->text(0, s("库存数量")), Money::text(c.stock)) << "the list searched again";
    }
    // The newest ledger row is the adjustment from the 12 to 9 case. No adjustment row was written
    // for 12 to 12.
    QSqlQuery q = dm->db().query(s("select theType, theNum, theIn, theOut, KCCount, SID from UWList order by ID desc limit 1"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), s("库存调整"));
    EXPECT_EQ(q.value(1).toString(), QString());
    EXPECT_EQ(q.value(2).toDouble(), 0);
    // The out quantity is the difference, 12 - 9 = 3, and KCCount holds the stock after it, 9.
    EXPECT_EQ(q.value(3).toDouble(), 3);
    EXPECT_EQ(q.value(4).toDouble(), 9);
    EXPECT_EQ(q.value(5).toLongLong(), s1);
}
