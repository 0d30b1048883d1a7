// The query window: filters that tick themselves, the list with count and
// totals, lines of the clicked document, menus attached once there is
// something to act on, rights, editors, printing and request conversions.
#include "test_queries_fixture.h"

#include "app/windows/DataGrid.h"
#include "app/PrintHook.h"
#include "app/windows/TfrmMain.h"
#include "app/windows/WindowRegistry.h"
#include "documents/windows/LineEditorDialogs.h"
#include "documents/windows/QueryWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

class QueryWindowTest : public DocFixture {
protected:
    void SetUp() override {
        DocFixture::SetUp();
        registerQueryWindows();
        // The runner takes the place of modal execution. Each dialog increments dialogs, stores
        // its objectName in lastDialog and is passed to onDialog if one is set. An editor
        // therefore has to be accepted from inside onDialog, for example by calling its
        // BitBtn1Click.
        TfrmDocQuery::setDialogRunner([this](QDialog& d) {
            ++dialogs;
            lastDialog = d.objectName();
            if (onDialog) onDialog(d);
        });
    }
    void TearDown() override {
        // The static dialog runner and the print hook are cleared before the fixture goes away, so
        // no later test calls a lambda that captured this fixture.
        TfrmDocQuery::setDialogRunner({});
        PrintHook::install({});
        // Both windows are released before DocFixture::TearDown runs.
        w.reset();
        main.reset();
        DocFixture::TearDown();
    }
    TfrmDocQuery* open(const QString& cls) {
        // WindowRegistry::create returns a plain widget, and the static_cast relies on each class
        // name passed here being registered as a TfrmDocQuery. reset destroys the window opened
        // before, which lets one test loop over several classes.
        w.reset(static_cast<TfrmDocQuery*>(WindowRegistry::create(cls, nullptr)));
        return w.get();
    }
    // Finds an action by objectName among the menu's children. It returns null when the menu lacks
    // that action, and tests use that to check absence.
    QAction* action(QMenu* menu, const char* name) { return menu->findChild<QAction*>(QString::fromLatin1(name)); }

    std::unique_ptr<TfrmDocQuery> w;
    std::unique_ptr<TfrmMain> main;
    // Tests compare this count before and after an action to show whether an editor opened at all.
    int dialogs = 0;
    QString lastDialog;
    // When empty, dialogs are only counted and recorded and are never answered.
    std::function<void(QDialog&)> onDialog;
};

} // namespace

TEST_F(QueryWindowTest, EveryMemberOpensWithItsCaptionAndMenus) {
    struct Case { const char* cls; const char* caption; QStringList lineItems; };
    const Case cases[] = {
        {"TfrmSQ_Q", "物品申请查询", {"修改数量 &M", "修改备注 &R", "删除明细 &D"}},
        {"TfrmIn_CG_Q", "采购入库查询", {"修改单价 &P", "修改数量 &M", "修改备注 &R", "删除明细 &D"}},
        {"TfrmOut_TH_Q", "退货出库查询", {"修改单价 &P", "修改数量 &M", "修改备注 &R", "删除明细 &D"}},
        {"TfrmOut_LY_Q", "领用出库查询", {"修改数量 &M", "修改备注 &R", "删除明细 &D"}},
        {"TfrmOut_JC_Q", "借用出库查询", {"增加借用天数 &A", "修改数量 &M", "修改备注 &R", "删除明细 &D"}},
        {"TfrmIn_GH_Q", "归还入库单查询", {"删除明细 &D"}},
        {"TfrmDB_Q", "物品调拨查询", {"删除明细 &D"}},
        {"TfrmOut_BS_Q", "报损出库查询", {"删除明细 &D"}},
        {"TfrmIn_BY_Q", "报溢入库查询", {"删除明细 &D"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        TfrmDocQuery* q = open(c.cls);
        ASSERT_TRUE(q);
        EXPECT_EQ(q->windowTitle(), QString::fromUtf8(c.caption));
        QStringList items;
        // Only non-separator items are collected, so the expected lists compare the line menu's
        // entries in order.
        for (QAction* a : q->PopupMenu2->actions())
            if (!a->isSeparator()) items << a->text();
        EXPECT_EQ(items, c.lineItems);
        // The conversion action C1 in the list menu exists only for the requisition query.
        EXPECT_EQ(action(q->PopupMenu1, "C1") != nullptr, QString(c.cls) == "TfrmSQ_Q");
        // The two pickers open one month apart, whichever class is opened.
        EXPECT_EQ(q->DateTimePicker1->date(), QDate(2024, 2, 7));
        EXPECT_EQ(q->DateTimePicker2->date(), QDate(2024, 3, 7));
        // Label1, the record count, exists only for the purchase-in and return-out queries.
        EXPECT_EQ(q->Label1 != nullptr, QString(c.cls) == "TfrmIn_CG_Q" || QString(c.cls) == "TfrmOut_TH_Q");
    }
}

TEST_F(QueryWindowTest, PurchaseListCountTotalsAndLines) {
    // The pair's quantity is 2 + 1 = 3 and its amount is 2×5 + 1×0.5 = 10.5. The old document
    // falls outside the default date range.
    const QString inPair = book("UIn_CG", {{.aid = a1, .count = 2, .price = 5}, {.aid = a2, .count = 1, .price = 0.5}}, "2024-03-01");
    const QString old = book("UIn_CG", {{.aid = a1, .count = 7, .price = 1}}, "2023-12-01");
    TfrmDocQuery* q = open("TfrmIn_CG_Q");
    // Before the first query the labels read zero, printing (BitBtn2) is disabled and the list has
    // no custom menu.
    EXPECT_EQ(q->Label1->text(), "记录：0");
    EXPECT_EQ(q->Label3->text(), "金额：0");
    EXPECT_FALSE(q->BitBtn2->isEnabled());
    EXPECT_NE(q->DBGrid1->contextMenuPolicy(), Qt::CustomContextMenu);
    // With the date box ticked by default, the query finds only the pair: 1 record, quantity 3,
    // amount 10.5.
    q->BitBtn1->click();
    EXPECT_TRUE(q->BitBtn2->isEnabled());
    EXPECT_EQ(q->DBGrid1->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_NE(q->DBGrid2->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(q->Label1->text(), "记录：1");
    EXPECT_EQ(q->Label2->text(), "数量：3");
    EXPECT_EQ(q->Label3->text(), "金额：10.5");

    // Without the date box: every date listed, the totals still over the pair.
    q->CheckBox2->setChecked(false);
    q->BitBtn1->click();
    EXPECT_EQ(q->Label1->text(), "记录：2");
    // The comparison is by string, so the first row holds the larger of the two document numbers.
    EXPECT_EQ(q->DBGrid1->text(0, "编号"), old > inPair ? old : inPair);
    EXPECT_EQ(q->Label3->text(), "金额：10.5");

    // Changing a control ticks its box.
    q->DateTimePicker1->setDate(QDate(2024, 1, 1));
    EXPECT_TRUE(q->CheckBox2->isChecked());
    // Typing the last four characters of the old number into Edit1 ticks CheckBox1.
    QTest::keyClicks(q->Edit1, old.right(4));
    EXPECT_TRUE(q->CheckBox1->isChecked());
    q->CheckBox1->setChecked(false);
    // filterControls and filterBoxes are parallel: index 2 is the storage combo and its box.
    auto* storage = qobject_cast<QComboBox*>(q->filterControls[2]);
    ASSERT_TRUE(storage);
    EXPECT_FALSE(q->filterBoxes[2]->isChecked());
    storage->setCurrentIndex(storage->findText("二号仓库"));
    // setCurrentIndex does not emit activated, so the test emits it to act like a user pick. The
    // pick is what ticks the box.
    emit storage->activated(storage->currentIndex());
    EXPECT_TRUE(q->filterBoxes[2]->isChecked());
    q->BitBtn1->click();
    // No document was booked into the second storage, so the list comes back empty.
    EXPECT_EQ(q->Label1->text(), "记录：0");
    q->filterBoxes[2]->setChecked(false);
    q->CheckBox2->setChecked(false);
    q->BitBtn1->click();

    // A click loads the lines; then their menu is attached.
    const int row = q->DBGrid1->locate("编号", inPair) ? q->DBGrid1->currentRow() : -1;
    ASSERT_GE(row, 0);
    // The click loads the lines of the document in that row into DBGrid2 and sets currentNum.
    q->DBGrid1CellClick(row);
    EXPECT_EQ(q->currentNum(), inPair);
    EXPECT_EQ(q->DBGrid2->rowCount(), 2);
    // The first line's amount is 2 × 5 = 10.
    EXPECT_EQ(q->DBGrid2->text(0, "金额"), "10");
    // The ID column is loaded but hidden.
    EXPECT_TRUE(q->DBGrid2->isFieldHidden("ID"));
    EXPECT_EQ(q->DBGrid2->contextMenuPolicy(), Qt::CustomContextMenu);

    // Cancelling a line reloads lines and totals.
    ui->answers.enqueue(true);
    q->DBGrid2->setCurrentRow(0);
    q->D2Click();
    EXPECT_EQ(ui->texts(), QStringList{"当前选中物品名称为 签字笔\n确认要删除吗？该删除将不可恢复！"});
    // With the first line gone, only the 1 × 0.5 line is left.
    EXPECT_EQ(q->DBGrid2->rowCount(), 1);
    EXPECT_EQ(q->Label3->text(), "金额：0.5");
}

TEST_F(QueryWindowTest, EditorsOpenOnTheSelectedLineAndReload) {
    // Booking 10 on top of 20 brings the stock to 30. Editing the line's quantity to 7 takes back
    // 10 and books 7, which gives 27.
    setStock(a1, 20);
    const QString num = book("UIn_CG", {{.aid = a1, .count = 10, .price = 5}});
    TfrmDocQuery* q = open("TfrmIn_CG_Q");
    q->BitBtn1Click();
    q->DBGrid1CellClick(0);
    // onDialog branches on the editor's type. Each branch checks the value prefilled from the
    // selected line and then submits a new one.
    onDialog = [](QDialog& d) {
        if (auto* c = qobject_cast<TfrmMCount*>(&d)) {
            EXPECT_EQ(c->windowTitle(), "签字笔 修改数量");
            EXPECT_EQ(c->Edit1->text(), "10");
            c->Edit1->setText("7");
            c->BitBtn1Click();
        } else if (auto* p = qobject_cast<TfrmMPrice*>(&d)) {
            EXPECT_EQ(p->windowTitle(), "采购明细单价");
            EXPECT_EQ(p->Edit1->text(), "5");
            p->Edit1->setText("6");
            p->BitBtn1Click();
        } else if (auto* r = qobject_cast<TfrmMRemark*>(&d)) {
            EXPECT_EQ(r->windowTitle(), "采购明细备注");
            r->Edit1->setText("改");
            r->BitBtn1Click();
        }
    };
    q->N3Click();
    EXPECT_EQ(q->DBGrid2->text(0, "数量"), "7");
    EXPECT_DOUBLE_EQ(stock(a1), 27);
    // The quantity edit appears in the ledger as two adjustment rows: one reverses the 10 (stock
    // 20) and one books the 7 (stock 27).
    EXPECT_EQ(ledger(1), QStringList({"采购调整 0 10 20 " + num + " 1", "采购调整 7 0 27 " + num + " 1"}));
    q->P2Click();
    // The new price times the edited quantity: 6 × 7 = 42.
    EXPECT_EQ(q->DBGrid2->text(0, "金额"), "42");
    q->R1Click();
    EXPECT_EQ(q->DBGrid2->text(0, "备注"), "改");
    EXPECT_EQ(dialogs, 3);

    // Without the modify right the editors do not open; without the delete right nothing is cancelled.
    session().CanModify = "否";
    session().CanDelete = "否";
    ui->clear();
    // The snapshot taken here is compared afterwards to prove that no write happened at all.
    const QString before = snapshot();
    q->N3Click();
    q->P2Click();
    q->R1Click();
    q->D2Click();
    q->D1Click();
    // The count is still 3, so none of the editors ran.
    EXPECT_EQ(dialogs, 3);
    EXPECT_TRUE(ui->messages.isEmpty());
    EXPECT_EQ(snapshot(), before);
}

TEST_F(QueryWindowTest, LoanDaysFromTheLineMenu) {
    // Accepting the add-days dialog unchanged adds 10 to the line's 30, which gives 40.
    session().DefReturnDays = "10";
    setStock(a1, 10);  // the real save refuses to take out more than the stock
    const QString num = book("UOut_JC", {{.aid = a1, .count = 1, .days = 30}});
    TfrmDocQuery* q = open("TfrmOut_JC_Q");
    q->BitBtn1Click();
    q->DBGrid1CellClick(0);
    EXPECT_EQ(q->DBGrid2->text(0, "归还天数"), "30");
    // Accepts whatever dialog opens by clicking its BitBtn1.
    onDialog = [](QDialog& d) { d.findChild<QPushButton*>("BitBtn1")->click(); };
    q->A1Click();
    EXPECT_EQ(lastDialog, "frmAddJYTS");
    EXPECT_EQ(q->DBGrid2->text(0, "归还天数"), "40");
    (void)num;
}

TEST_F(QueryWindowTest, DepartmentRefillsThePersonFilter) {
    TfrmDocQuery* q = open("TfrmOut_LY_Q");
    auto* dept = qobject_cast<QComboBox*>(q->filterControls[0]);
    auto* person = qobject_cast<QComboBox*>(q->filterControls[1]);
    ASSERT_TRUE(dept && person);
    EXPECT_EQ(person->count(), 2);  // every person before a department is chosen
    // Only activated refills the person combo, so the test emits it after the programmatic
    // selection.
    dept->setCurrentIndex(dept->findText("车间"));
    emit dept->activated(dept->currentIndex());
    ASSERT_EQ(person->count(), 1);
    EXPECT_EQ(person->itemText(0), "李四");
    EXPECT_TRUE(q->filterBoxes[0]->isChecked());
    EXPECT_FALSE(q->filterBoxes[1]->isChecked());
}

TEST_F(QueryWindowTest, PrintsTheSelectedDocument) {
    QStringList printed;
    // The hook records the table name and document number in place of printing.
    PrintHook::install([&](const QString& t, const QString& n) { printed << t + ' ' + n; });
    TfrmDocQuery* q = open("TfrmDB_Q");
    q->BitBtn1Click();
    q->P1Click();  // an empty list prints nothing
    EXPECT_TRUE(printed.isEmpty());
    setStock(a1, 10);  // the real save refuses to take out more than the stock
    const QString num = book("UDB", {{.aid = a1, .count = 1}});
    q->BitBtn1Click();
    // P1Click prints the document selected in the list.
    q->P1Click();
    EXPECT_EQ(printed, QStringList{"UDB " + num});
}

TEST_F(QueryWindowTest, RequestConversionWarnsWhenAlreadyConverted) {
    QVariantList options;
    // Registers the three entry windows as modal factories. Each one records the option it
    // receives and returns a dialog named "entry", which the fixture's runner then counts.
    for (const char* target : {"TfrmIN_CG", "TfrmOut_LY", "TfrmOut_JC"})
        WindowRegistry::add(target, WindowKind::Modal, [&options](QWidget* parent, const QVariant& o) {
            options << o;
            auto* d = new QDialog(parent);
            d->setObjectName("entry");
            return d;
        });
    const QString num = book("USQ", {{.aid = a1, .count = 5}});
    TfrmDocQuery* q = open("TfrmSQ_Q");
    q->BitBtn1Click();

    // Without the main window's entry for purchases nothing happens.
    q->C1Click();
    // Conversion goes through a TfrmMain, and the C1Click above ran before one existed.
    main = std::make_unique<TfrmMain>();
    main->applyGrants({"102", "106"});
    q->L1Click();  // requisitions not granted
    EXPECT_EQ(dialogs, 0);

    q->C1Click();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(lastDialog, "entry");
    ASSERT_EQ(options.size(), 1);
    // The entry window receives the request number as RequestNum in a map option.
    EXPECT_EQ(options[0].toMap().value("RequestNum").toString(), num);
    EXPECT_TRUE(ui->messages.isEmpty());

    // As if the purchase had been saved: converting again warns and opens all the same.
    exec("update USQ_Bill set theCG = 5");
    q->C1Click();
    EXPECT_EQ(dialogs, 2);
    ASSERT_EQ(ui->messages.size(), 1);
    EXPECT_EQ(ui->messages[0].text, "申请单 " + num + " 已转采购单！");
    EXPECT_EQ(ui->messages[0].icon, MsgIcon::Warning);
    q->J1Click();  // no loan made yet: no warning
    EXPECT_EQ(dialogs, 3);
    EXPECT_EQ(ui->messages.size(), 1);
    // The line's purchased quantity shows the theCG value written above.
    EXPECT_EQ(q->DBGrid2->text(0, "已购数量"), "5");
}

// The date pair is two stops of the tab order, not six; a number filter
// longer than its field is refused with a message, not cut.
TEST_F(QueryWindowTest, DatesAreOneTabStopAndOverlongFiltersAreRefused) {
    // Keyboard focus and tab order are tested on a shown, active window.
    TfrmDocQuery* q = open(QStringLiteral("TfrmIn_CG_Q"));
    q->show();
    q->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(q));
    q->findChild<QDateEdit*>(QStringLiteral("DateTimePicker1"))->setFocus();
    QStringList seen;
    // Two Tab presses from the first picker record where focus lands.
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("DateTimePicker2"), QStringLiteral("CheckBox3")}));

    QLineEdit* number = q->findChild<QLineEdit*>(QStringLiteral("Edit1"));
    number->setFocus();
    // The 13-character number is longer than the 12-byte limit given in the expected message.
    QGuiApplication::clipboard()->setText(QStringLiteral("2403070000001"));
    QTest::keyClick(number, Qt::Key_V, Qt::ControlModifier);
    // Lets the paste and the refusal message go through before the field is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(number->text(), QString());
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("编号 不能超过 6 个汉字（12 个字节）！")});
}
