// The entry windows driven as a user drives them, offscreen: type a code,
// Enter, a quantity, "保存"; the boxes the scripted Ui recorded and the rows
// in the database tell what happened.
#include "AppFixture.h"

#include "app/PrintHook.h"
#include "app/Session.h"
#include "app/windows/WindowRegistry.h"
#include "app/DocKinds.h"
#include "documents/DocumentSave.h"
#include "documents/windows/DocumentWindows.h"
#include "documents/windows/EntryGrid.h"
#include "documents/windows/EntryWindow.h"
#include "master/windows/ArticleTools.h"
#include "platform/Workbook.h"
#include "platform/windows/WheelGuard.h"
#include "app/windows/LookupBoxes.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <memory>

namespace {

// Fixture for driving entry windows. SetUp adds a second storage, a department, a person, a
// merchant and two articles with stock in storage 1. It also installs hooks that record prints and
// reject dialogs. Every window made by open() stays alive in `windows` until TearDown, so one test
// can keep several windows open at once.
class Entry : public AppFixture {
protected:
    void SetUp() override {
        // The base setup runs first because the inserts and the session below need its database
        // and session.
        AppFixture::SetUp();
        // The second storage is what index 1 of a storage box and the lookup key "2" reach in the
        // tests below; it gets no stock rows here.
        exec(QStringLiteral("insert into SStorage(SName, Remark, thePY) values('二号仓库', '', 'EHCK')"));
        exec(QStringLiteral("insert into SLW(UID, SName) values(1, '二号仓库')"));
        loginAsAdmin();
        // These defaults are what a fresh window shows. EachKindSavesTypedLineAndPrints checks
        // that the handler default comes back after a save.
        Session& s = session();
        s.DefStorageID = QStringLiteral("1");
        s.DefHandler = QStringLiteral("李四");
        s.DefBuyer = QStringLiteral("王五");
        s.DefApprover = QStringLiteral("赵六");
        // The loan test expects 30 in the loan line's return-days column, which comes from this
        // default.
        s.DefReturnDays = QStringLiteral("30");
        // With negative stock refused, an outbound quantity above the stock is rejected on save,
        // as OutboundWindowsShowTheLineStock expects for 11 against 10.
        s.AllowNegativeStock = false;
        exec(QStringLiteral("insert into SDepartment(DName, thePY, Remark) values('后勤部', 'HQB', '')"));
        exec(QStringLiteral("insert into SPerson(theNum, DName, PName, theJob, thePY) values('01', '后勤部', '张三', '', 'ZS')"));
        exec(QStringLiteral("insert into UMerchant(MName, MPhone, MProson, MAddress, Remark, thePY) "
                            "values('文具批发', '', '', '', '', 'WJPF')"));
        // The ids are kept as text because grid cells and query parameters in these tests compare
        // as strings.
        pen = QString::number(addArticle(QStringLiteral("0001"), QStringLiteral("签字笔")));
        ruler = QString::number(addArticle(QStringLiteral("0002"), QStringLiteral("直尺")));
        // Stock in storage 1 starts at 10 for the pen and 5 for the ruler; the stock line texts
        // and the stock checks below rest on these numbers.
        dm->SaveWare(pen, QStringLiteral("10"), QStringLiteral("1"));
        dm->SaveWare(ruler, QStringLiteral("5"), QStringLiteral("1"));
        // Each print adds one "table:number" entry, so one save that prints once leaves exactly
        // one entry.
        PrintHook::install([this](const QString& table, const QString& number) { printed << table + ":" + number; });
        // A dialog the test did not expect is closed at once and named.
        ArticleTools::setModalRunner([this](QDialog* d) {
            dialogs << d->objectName();
            // Returning Rejected lets the window go on as if the user cancelled. The quick-entry
            // test relies on this to move on to price and quantity.
            return int(QDialog::Rejected);
        });
    }
    // The windows go first, while the hooks still point at this fixture. The hooks are then reset
    // so later tests do not call lambdas that capture a destroyed `this`.
    void TearDown() override {
        windows.clear();
        PrintHook::install({});
        ArticleTools::setModalRunner(nullptr);
        AppFixture::TearDown();
    }

    // Creates the window of the given class with its options, hands ownership to `windows` and
    // shows it active. The returned reference stays valid until TearDown.
    EntryWindow& open(const char* windowClass, const QVariantMap& options = {}) {
        auto* w = new EntryWindow(QString::fromLatin1(windowClass), nullptr, options);
        windows.emplace_back(w);
        showActive(w);
        return *w;
    }

    // Key events from QTest go to the focused widget, so the window must be active first. EXPECT
    // rather than ASSERT lets the test report later failures too.
    static void showActive(QWidget* w) {
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    }
    static QWidget* focus(EntryWindow& w) {
        QWidget* f = w.focusWidget();
        // With no focus widget yet, keys go to the grid.
        return f ? f : w.StringGrid1;
    }
    static void type(EntryWindow& w, const QString& text) {
        // Characters are sent one by one to whatever holds focus at that moment. When the first
        // key opens a cell editor, the rest land in that editor.
        for (const QChar c : text) QTest::keyClicks(focus(w), QString(c));
    }
    static void enter(EntryWindow& w) { QTest::keyClick(focus(w), Qt::Key_Return); }
    // Types a code on a line and Enter (a single match fills the line and
    // moves to the next); then, when given, back up to the line, Enter to
    // its quantity (the purchase and return to supplier pass the price),
    // the quantity and Enter.
    static void typeLine(EntryWindow& w, int row, const QString& code, const QString& quantity = {}) {
        w.StringGrid1->setCurrentCell(row, 1);
        w.StringGrid1->setFocus();
        type(w, code);
        enter(w);
        if (quantity.isEmpty()) return;
        // A single match moves the cursor to row+1, so Up returns to the line. With no match the
        // cursor stays and no Up is sent.
        if (w.StringGrid1->currentRow() == row + 1) QTest::keyClick(focus(w), Qt::Key_Up);
        enter(w);
        // Column 5 is where the windows that pass the price stop; a second Enter carries on to the
        // quantity in column 6.
        if (w.StringGrid1->currentColumn() == 5) enter(w);
        // On failure, the code cell and the article id cell show whether the lookup ever filled
        // the line.
        EXPECT_EQ(w.StringGrid1->currentColumn(), 6) << w.lineCell(row, 1).toStdString() << " "
                                                     << w.lineCell(row, w.member().articleIdColumn).toStdString();
        type(w, quantity);  // replaces the proposed quantity
        enter(w);
    }
    static void save(EntryWindow& w) { QTest::mouseClick(w.BitBtn1, Qt::LeftButton); }

    // Reads the stock row of the article in the storage. When there is no row, the empty result
    // converts to 0.
    double stock(const QString& article, const QString& storage) {
        return scalar(QStringLiteral("select WCount from UWare where AID=? and SID=?"), {article, storage}).toDouble();
    }

    // Article ids of the two articles added in SetUp, as text.
    QString pen, ruler;
    QStringList printed;
    QStringList dialogs;
    // Owns the windows made by open(); cleared first in TearDown.
    std::vector<std::unique_ptr<QWidget>> windows;
};

// A widget with a requery slot that counts its calls. It is registered as the latest loan list, so
// the test can see whether the return window asks the list to requery.
class RequeryCounter : public QWidget {
    Q_OBJECT
public:
    int runs = 0;
public slots:
    void requery() { ++runs; }
};

// Sets the person edit. The department label is filled only when the window has one and the edit
// is its main person field.
void choosePerson(EntryWindow& w, const QString& edit, const QString& name, const QString& department = {}) {
    w.edit(edit)->setText(name);
    if (!w.member().departmentLabel.isEmpty() && edit == w.member().mainPerson)
        w.label(w.member().departmentLabel)->setText(department);
}

} // namespace

// ---- Each kind's main path ------------------------------------------------------

struct MainPath {
    const char* window;
    std::function<void(EntryWindow&)> header;
    const char* quantity;
    const char* linesTable;
    // Each case starts from 10, so a purchase of 3 gives 13, a requisition of 4 gives 6, and the
    // request stays at 10 because it books no stock.
    double stockAfter;      // of the pen in storage 1
};

// For every kind: reset the pen's stock, build the window through the registry, fill the header,
// type one line and save. The test then checks the single success message, the one print, the
// stored line, the stock and that the window is cleared for the next document.
TEST_F(Entry, EachKindSavesTypedLineAndPrints) {
    const std::vector<MainPath> cases = {
        {"TfrmSQ_In", [](EntryWindow& w) { choosePerson(w, "Edit2", "张三", "后勤部"); }, "3", "USQ_Bill", 10},
        {"TfrmIN_CG", [](EntryWindow& w) { w.edit("Edit1")->setText("文具批发"); }, "3", "UIn_CG_Bill", 13},
        {"TfrmOut_TH",
         [](EntryWindow& w) {
             w.edit("Edit1")->setText("文具批发");
             w.label("LabJSSID")->setText("1");
         },
         "2", "UOut_TH_Bill", 8},
        {"TfrmOut_LY", [](EntryWindow& w) { choosePerson(w, "Edit2", "张三", "后勤部"); }, "4", "UOut_LY_Bill", 6},
        {"TfrmOut_JC", [](EntryWindow& w) { choosePerson(w, "Edit2", "张三", "后勤部"); }, "2", "UOut_JC_Bill", 8},
        {"TfrmDB_In", [](EntryWindow& w) { setLookupKey(w.combo("DBLookupComboBox1"), "1"), setLookupKey(w.combo("DBLookupComboBox2"), "2"); },
         "3", "UDB_Bill", 7},
        {"TfrmOut_BS", [](EntryWindow&) {}, "1", "UOut_BS_Bill", 9},
        {"TfrmIn_BY", [](EntryWindow&) {}, "2", "UIn_BY_Bill", 12},
    };
    registerDocumentWindows();
    for (const MainPath& c : cases) {
        SCOPED_TRACE(c.window);
        ui->clear();
        printed.clear();
        // Every case changes the pen's stock in storage 1, so it is reset to 10 each time. Storage
        // 2 is not reset, and only the transfer touches it.
        exec(QStringLiteral("update UWare set WCount=10 where AID=? and SID=1"), {pen});
        // The holder destroys this case's window at the end of the iteration.
        std::unique_ptr<QWidget> holder(WindowRegistry::create(QString::fromLatin1(c.window), nullptr));
        auto& w = *static_cast<EntryWindow*>(holder.get());
        showActive(&w);
        c.header(w);
        typeLine(w, 1, QStringLiteral("0001"), QString::fromLatin1(c.quantity));
        EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join(' ').toStdString() << ui->texts().join('|').toStdString();
        EXPECT_EQ(w.lineCell(1, w.member().articleIdColumn), pen);
        EXPECT_EQ(w.lineCell(1, 6), QString::fromLatin1(c.quantity));
        save(w);
        const DocKindInfo& k = *docKindByWindow(QString::fromLatin1(c.window));
        // The same expected number for every kind shows that each kind counts its own documents.
        // ASSERT stops the case here, because the checks below read the header table.
        ASSERT_EQ(ui->texts(), QStringList{k.successText + QStringLiteral("单号：2403070001")});
        // Reading theNum without a condition works because this kind's header table holds only
        // this case's document.
        const QString number = scalar(QStringLiteral("select theNum from %1").arg(k.headerTable)).toString();
        EXPECT_EQ(printed, QStringList{k.headerTable + ":" + number});
        // Exactly one line row must carry this number, the pen and the typed quantity.
        EXPECT_EQ(count(QStringLiteral("select * from %1 where theNum=? and AID=? and theCount=?").arg(c.linesTable),
                        {number, pen, QString::fromLatin1(c.quantity).toDouble()}),
                  1);
        EXPECT_DOUBLE_EQ(stock(pen, "1"), c.stockAfter);
        // The window is ready for the next document: no line, defaults back.
        EXPECT_EQ(w.lineCell(1, 1), QString());
        EXPECT_EQ(w.lineCell(1, w.member().articleIdColumn), QString());
        // Only kinds with a handler field are checked for the default coming back.
        if (!w.member().handler.isEmpty()) {
            EXPECT_EQ(w.controlText(w.member().handler), QStringLiteral("李四"));
        }
    }
    // The transfer's 3 moved from storage 1 (10 to 7) into storage 2, which had no row before; no
    // other case writes storage 2.
    EXPECT_DOUBLE_EQ(stock(pen, "2"), 3);  // the transfer's destination row was created
}

// Lends 10 pens, then returns 4 and 6 in two return documents found by typing the code. The loan
// is then settled: its returned count is 10 and the stock is back to 10 (10 − 10 + 4 + 6). A third
// return finds nothing to take.
TEST_F(Entry, LendTenReturnFourThenSix) {
    auto& loan = open("TfrmOut_JC");
    choosePerson(loan, "Edit2", "张三", "后勤部");
    typeLine(loan, 1, "0001", "10");
    save(loan);
    ASSERT_EQ(ui->lastText(), QStringLiteral("借用出库单 保存成功！单号：2403070001"));
    EXPECT_EQ(scalar("select theGH from UOut_JC_Bill").toInt(), 30);

    struct Back { const char* count; const char* saved; };
    // Each return is a new window. The second return's number ends in 0002 because it is the
    // second return document.
    for (const Back b : {Back{"4", "归还入库单 保存成功！单号：2403070001"}, Back{"6", "归还入库单 保存成功！单号：2403070002"}}) {
        auto& ret = open("TfrmIn_GH");
        ret.edit("Edit2")->setText("张三");
        typeLine(ret, 1, "0001", b.count);
        // The typed code filled the line from the open loan; column 12 holds the source table of
        // that link.
        EXPECT_EQ(ret.lineCell(1, 12), QStringLiteral("UOut_JC_Bill"));
        save(ret);
        EXPECT_EQ(ui->lastText(), QString::fromUtf8(b.saved));
    }
    EXPECT_DOUBLE_EQ(scalar("select GHCount from UOut_JC_Bill").toDouble(), 10);
    EXPECT_DOUBLE_EQ(stock(pen, "1"), 10);
    // Settled: the return lookup no longer offers the line.
    auto& again = open("TfrmIn_GH");
    again.edit("Edit2")->setText("张三");
    // Replaces the fixture's runner, so any dialog opened by the failed lookup is rejected without
    // being recorded.
    ArticleTools::setModalRunner([](QDialog*) { return int(QDialog::Rejected); });
    typeLine(again, 1, "0001");
    // No loan line is left open, so the code fills no article id.
    EXPECT_EQ(again.lineCell(1, 9), QString());
}

// A return opened from the loan list with a person and a line in its options. The test expects the
// header and grid filled, focus on the quantity, and after the save the window closed and the list
// requeried once.
TEST_F(Entry, ReturnOpenedFromTheLoanListIsPrefilledAndRequeriesTheList) {
    auto& loan = open("TfrmOut_JC");
    choosePerson(loan, "Edit2", "张三", "后勤部");
    typeLine(loan, 1, "0001", "5");
    save(loan);
    const QString lineId = scalar("select ID from UOut_JC_Bill").toString();

    // A list window with a requery slot, as the item lists have.
    RequeryCounter list;
    // The return window looks up the latest loan list after saving, so the counter is registered
    // under that class name.
    WindowRegistry::setLatest("TfrmYLB_JC", &list);

    // One entry per grid column, index 0 unused: 1 code, 2 name, 6 quantity, 9 article id, 12
    // source table, 13 source line id; the rest as the grid expects them.
    QStringList cells(14);
    cells[1] = "0001", cells[2] = "签字笔", cells[5] = "1", cells[6] = "5", cells[7] = "5";
    cells[9] = pen, cells[10] = "5", cells[11] = "1", cells[12] = "UOut_JC_Bill", cells[13] = lineId;
    auto& ret = open("TfrmIn_GH", QVariantMap{{"OpenedFrom", "YLB_JC"}, {"Person", "张三"}, {"Line", cells}});
    EXPECT_EQ(ret.controlText("Edit2"), QStringLiteral("张三"));
    EXPECT_EQ(ret.lineCell(1, 13), lineId);
    // The prefilled line leaves the cursor on the quantity, column 6.
    EXPECT_EQ(ret.StringGrid1->currentColumn(), 6);
    save(ret);
    EXPECT_EQ(ui->lastText(), QStringLiteral("归还入库单 保存成功！单号：2403070001"));
    // The save credits the whole 5 to the loan line.
    EXPECT_DOUBLE_EQ(scalar("select GHCount from UOut_JC_Bill").toDouble(), 5);
    EXPECT_FALSE(ret.isVisible());  // closed after the save
    // Exactly one requery, so the list is refreshed once per save.
    EXPECT_EQ(list.runs, 1);
}

// ---- The lookup ------------------------------------------------------------------

TEST_F(Entry, TypingTheSameCodeAgainRaisesTheFirstLine) {
    auto& w = open("TfrmOut_LY");
    typeLine(w, 1, "0001");
    typeLine(w, 2, "0001");
    EXPECT_EQ(w.lineCell(1, 6), QStringLiteral("2"));
    EXPECT_EQ(w.lineCell(1, 7), QStringLiteral("2"));
    EXPECT_EQ(w.lineCell(2, 1), QString());
    EXPECT_EQ(w.lineCell(2, 9), QString());
    EXPECT_TRUE(ui->texts().isEmpty());
}

// An article with a zero stock row in storage 1 is refused by the requisition's lookup. The
// surplus lookup takes it, and so does the write-off when negative stock is allowed.
TEST_F(Entry, ArticlesWithoutStockAreNotOfferedOutOfAStorage) {
    const QString empty = QString::number(addArticle("0003", "橡皮"));
    // A stock row with count 0, not a missing row: the surplus accepts it only because the row
    // exists.
    dm->SaveWare(empty, "0", "1");
    {
        auto& w = open("TfrmOut_LY");
        typeLine(w, 1, "0003");
        EXPECT_EQ(ui->lastText(), QStringLiteral("物品不存在或已选择！请重新录入！"));
        EXPECT_EQ(w.lineCell(1, 9), QString());
    }
    {
        // The surplus takes any stock row of its storage.
        auto& w = open("TfrmIn_BY");
        typeLine(w, 1, "0003");
        EXPECT_EQ(w.lineCell(1, 9), empty);
    }
    {
        session().AllowNegativeStock = true;
        auto& w = open("TfrmOut_BS");
        typeLine(w, 1, "0003");
        EXPECT_EQ(w.lineCell(1, 9), empty);
    }
}

// Each case leaves one header condition unmet and then types a code. The window must show just
// that condition's message and fill no article id. The cases are: a cleared storage, a transfer
// without a source, without a destination or with both the same, and a return without a person.
TEST_F(Entry, LookupGuards) {
    struct Case {
        const char* window;
        std::function<void(EntryWindow&)> header;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"TfrmOut_LY", [](EntryWindow& w) { w.combo("DBLookupComboBox1")->setCurrentIndex(-1); },
         "出库仓库 不能为空！请选择 出库仓库！"},
        {"TfrmIn_BY", [](EntryWindow& w) { w.combo("DBLookupComboBox1")->setCurrentIndex(-1); },
         "入库仓库 不能为空！请选择 入库仓库！"},
        {"TfrmDB_In", [](EntryWindow&) {}, "调拨仓库 不能为空！请选择 调拨仓库！"},
        {"TfrmDB_In", [](EntryWindow& w) { setLookupKey(w.combo("DBLookupComboBox1"), "1"); },
         "入库仓库 不能为空！请选择 入库仓库！"},
        {"TfrmDB_In",
         [](EntryWindow& w) {
             setLookupKey(w.combo("DBLookupComboBox1"), "1");
             setLookupKey(w.combo("DBLookupComboBox2"), "1");
         },
         "调拨仓库 不能和 入库仓库 相同！"},
        {"TfrmIn_GH", [](EntryWindow&) {}, "归还人 不能为空！请选择 归还人！"},
    };
    registerDocumentWindows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ui->clear();
        // A fresh window per case, so no header value carries over from the last case.
        std::unique_ptr<QWidget> holder(WindowRegistry::create(QString::fromLatin1(c.window), nullptr));
        auto& w = *static_cast<EntryWindow*>(holder.get());
        showActive(&w);
        c.header(w);
        typeLine(w, 1, "0001");
        EXPECT_EQ(ui->texts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(w.lineCell(1, w.member().articleIdColumn), QString());
    }
}

// Types text into one column of a line that has a code, with or without an article id, and checks
// whether the cell kept it. For example, the purchase price takes "2.5" but its quantity refuses
// "a". The requisition's code cell refuses "7" once an article is set but takes it when none is.
// Loan days take "15" but not ".".
TEST_F(Entry, KeysEachColumnTakes) {
    struct Case {
        const char* window;
        int column;
        bool article;
        const char* text;
        bool taken;
    };
    const Case cases[] = {
        {"TfrmIN_CG", 2, false, "x", true},    {"TfrmIN_CG", 5, false, "2.5", true}, {"TfrmIN_CG", 6, false, "a", false},
        {"TfrmOut_TH", 5, true, "3", true},    {"TfrmOut_TH", 2, true, "x", false},  {"TfrmOut_LY", 5, true, "3", false},
        {"TfrmOut_LY", 1, true, "7", false},   {"TfrmOut_LY", 1, false, "7", true},  {"TfrmSQ_In", 1, true, "7", true},
        {"TfrmOut_JC", 9, true, "15", true},   {"TfrmOut_JC", 9, true, ".", false},  {"TfrmOut_BS", 7, true, "1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 column %2 '%3'").arg(c.window).arg(c.column).arg(c.text).toStdString());
        // A window on the stack, not kept in `windows`, destroyed at the end of each case.
        EntryWindow w(QString::fromLatin1(c.window));
        showActive(&w);
        // A line with a code (a row without one is emptied on every key release).
        w.setLineCell(3, 1, "0001");
        if (c.article) w.setLineCell(3, w.member().articleIdColumn, pen);
        w.StringGrid1->setCurrentCell(3, c.column);
        w.StringGrid1->setFocus();
        type(w, QString::fromLatin1(c.text));
        w.StringGrid1->setFocus();  // commits an open editor
        // A refused key may leave other text in the cell, so only the absence of the typed text is
        // checked.
        if (c.taken) EXPECT_EQ(w.lineCell(3, c.column), QString::fromLatin1(c.text));
        else EXPECT_FALSE(w.lineCell(3, c.column).contains(QString::fromLatin1(c.text))) << w.lineCell(3, c.column).toStdString();
    }
}

TEST_F(Entry, AChosenLinesCodeCannotBeChangedAnyWay) {
    // F2 then typing, Ctrl+V, F2 then Ctrl+V or Delete: the code stays that of the line's article.
    QApplication::clipboard()->setText(QStringLiteral("0002"));
    // Four routes into a chosen line's code: edit and type, paste on the cell, edit and paste, and
    // edit then delete the first character.
    const std::function<void(QWidget*)> ways[] = {
        [](QWidget* g) { QTest::keyClick(g, Qt::Key_F2); QTest::keyClicks(QApplication::focusWidget(), "9"); },
        [](QWidget* g) { QTest::keyClick(g, Qt::Key_V, Qt::ControlModifier); },
        [](QWidget* g) { QTest::keyClick(g, Qt::Key_F2); QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier); },
        [](QWidget* g) { QTest::keyClick(g, Qt::Key_F2); QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
                         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
                         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete); },
    };
    // Only labels each route in the trace.
    int n = 0;
    for (const auto& way : ways) {
        SCOPED_TRACE(n++);
        auto& w = open("TfrmOut_LY");
        w.setLineCell(1, 1, "0001");
        w.setLineCell(1, 2, "签字笔");
        w.setLineCell(1, w.member().articleIdColumn, pen);
        w.StringGrid1->setCurrentCell(1, 1);
        w.StringGrid1->setFocus();
        way(w.StringGrid1);
        w.StringGrid1->setFocus();  // commits an open editor
        EXPECT_EQ(w.lineCell(1, 1), QStringLiteral("0001"));
    }
    // A line without an article still takes its code from F2 and a paste.
    auto& w = open("TfrmOut_LY");
    w.StringGrid1->setCurrentCell(2, 1);
    w.StringGrid1->setFocus();
    QTest::keyClick(w.StringGrid1, Qt::Key_F2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    // With no article id on row 2, the pasted code is kept; cellText reads the grid directly.
    EXPECT_EQ(w.StringGrid1->cellText(2, 1), QStringLiteral("0002"));
}

// The amount in column 7 is price times quantity, recomputed on a key release. For example 2.5 × 4
// shows 10 and 0.1 × 3 shows 0.3. A quantity that is no number, or an empty price, gives 0.
TEST_F(Entry, AmountFollowsPriceAndQuantity) {
    auto& w = open("TfrmIN_CG");
    const struct {
        const char* price;
        const char* quantity;
        const char* amount;
    } cases[] = {{"2.5", "4", "10"}, {"2.5", "abc", "0"}, {"0.1", "3", "0.3"}, {"", "2", "0"}};
    for (const auto& c : cases) {
        w.setLineCell(1, 1, "X1");
        w.setLineCell(1, 5, c.price);
        w.setLineCell(1, 6, c.quantity);
        w.StringGrid1->setCurrentCell(1, 6);
        // A release of Shift changes no cell, but it makes the window recompute the current line.
        QTest::keyRelease(w.StringGrid1, Qt::Key_Shift);
        EXPECT_EQ(w.lineCell(1, 7), QString::fromLatin1(c.amount)) << c.price << " x " << c.quantity;
    }
    // Erasing the code removes the line, hidden cells included.
    w.setLineCell(1, 10, "77");
    w.StringGrid1->setCurrentCell(1, 1);
    w.StringGrid1->setFocus();
    // Backspace on the code cell empties all ten columns of the line.
    QTest::keyClick(w.StringGrid1, Qt::Key_Backspace);
    for (int c = 1; c <= 10; ++c) EXPECT_EQ(w.lineCell(1, c), QString()) << c;
}

// Choosing another storage clears the write-off's lines but keeps the requisition's.
TEST_F(Entry, ChoosingAnotherStorageEmptiesTheWriteOffButNotTheRequisition) {
    for (const char* cls : {"TfrmOut_BS", "TfrmOut_LY"}) {
        EntryWindow w(QString::fromLatin1(cls));
        showActive(&w);
        typeLine(w, 1, "0001");
        ASSERT_FALSE(w.lineCell(1, 9).isEmpty());
        QComboBox* box = w.combo("DBLookupComboBox1");
        // A Yes is queued in case a question comes. Only the write-off is expected to drop its
        // line.
        ui->answers.enqueue(true);
        box->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, so the signal a user's choice would send is
        // emitted by hand.
        emit box->activated(1);
        EXPECT_EQ(w.lineCell(1, 9).isEmpty(), QString::fromLatin1(cls) == "TfrmOut_BS") << cls;
    }
}

// The lines of a write-off, surplus or transfer belong to the storage they
// were taken from: another storage empties them, but lines that hold
// something go only after the user said Yes; No keeps the storage and the lines.
TEST_F(Entry, ChoosingAnotherStorageAsksBeforeItThrowsTheLinesAway) {
    struct Case {
        const char* cls;
        bool lines;        // a line typed before the storage is changed
        int chosen;        // the index the user picks (0 is 物品仓库, the lines' storage)
        int answer;        // -1: no question expected; else the answer 0/1
        bool linesAfter;   // the line is still there
        int indexAfter;    // the storage shown afterwards
    };
    const Case cases[] = {
        {"TfrmOut_BS", true, 1, 0, true, 0},
        {"TfrmOut_BS", true, 1, 1, false, 1},
        {"TfrmOut_BS", true, 0, -1, true, 0},   // the same storage again: nothing to ask
        {"TfrmOut_BS", false, 1, -1, false, 1},  // nothing typed: nothing to ask
        {"TfrmIn_BY", true, 1, 0, true, 0},
        {"TfrmIn_BY", true, 1, 1, false, 1},
        {"TfrmDB_In", true, 1, 0, true, 0},
        {"TfrmDB_In", true, 1, 1, false, 1},
    };
    // Each case sets the storage, types a line if asked, picks another index with a queued answer,
    // and checks the question, the line and the index shown afterwards.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cls << " lines " << c.lines << " index " << c.chosen << " answer " << c.answer);
        EntryWindow w(QString::fromLatin1(c.cls));
        showActive(&w);
        QComboBox* box = w.combo("DBLookupComboBox1");
        // The transfer opens with no storage, so index 0 is chosen first as the lines' storage,
        // with storage "2" as the destination so the lookup accepts the line.
        if (box->currentIndex() != 0) {  // the transfer has no default storage: the user picks 物品仓库 first
            box->setCurrentIndex(0);
            emit box->activated(0);
            setLookupKey(w.combo("DBLookupComboBox2"), "2");
        }
        if (c.lines) typeLine(w, 1, "0001");
        ui->clear();
        // The answer is queued only when a question is expected; without one, no message may
        // appear.
        if (c.answer >= 0) ui->answers.enqueue(c.answer == 1);
        box->setCurrentIndex(c.chosen);
        emit box->activated(c.chosen);
        if (c.answer >= 0) {
            ASSERT_EQ(ui->messages.size(), 1);
            EXPECT_TRUE(ui->messages[0].question);
            EXPECT_EQ(ui->messages[0].text, QStringLiteral("明细尚未保存，确定放弃吗？"));
        } else {
            EXPECT_TRUE(ui->messages.isEmpty()) << ui->texts().join(QLatin1Char('|')).toStdString();
        }
        EXPECT_EQ(w.lineCell(1, 1) == QStringLiteral("0001"), c.linesAfter);
        // Column 9, the article id, goes with the code: both stay or both go.
        EXPECT_EQ(!w.lineCell(1, 9).isEmpty(), c.linesAfter);
        // After No the box shows index 0 again, the lines' storage.
        EXPECT_EQ(box->currentIndex(), c.indexAfter);
        // Saying No once does not make the box forget the lines' storage.
        if (c.answer == 0) {
            ui->clear();
            ui->answers.enqueue(true);
            // Index 1 differs from the restored index 0, so the question is due again, and Yes
            // empties the line.
            box->setCurrentIndex(1);
            emit box->activated(1);
            EXPECT_EQ(ui->messages.size(), 1);
            EXPECT_TRUE(w.lineCell(1, 1).isEmpty());
        }
    }
}

// The transfer keeps its captions "调拨仓库" and "入库名称"; their tooltips
// (over the box and over its caption) say which way the goods go.
TEST_F(Entry, TheTransferSaysItsDirectionInTooltips) {
    // The window is never shown; only tooltips and captions are read.
    EntryWindow w(QStringLiteral("TfrmDB_In"));
    struct Case { const char* box; const char* caption; const char* tip; };
    const Case cases[] = {
        {"DBLookupComboBox1", "调拨仓库：", "调出仓库：物品从这个仓库调出（减少这个仓库的库存）"},
        {"DBLookupComboBox2", "入库名称：", "调入仓库：物品调入这个仓库（增加这个仓库的库存）"},
    };
    for (const Case& c : cases) {
        QComboBox* box = w.combo(QString::fromLatin1(c.box));
        ASSERT_TRUE(box);
        EXPECT_EQ(box->toolTip(), QString::fromUtf8(c.tip));
        QLabel* caption = nullptr;
        // The caption is the label whose buddy is the box.
        for (QLabel* l : w.findChildren<QLabel*>())
            if (l->buddy() == box) caption = l;
        ASSERT_TRUE(caption);
        EXPECT_EQ(caption->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(caption->toolTip(), QString::fromUtf8(c.tip));
    }
}

// The wheel over a drop-down list or a date box that has not the focus
// changes nothing (it would empty the lines through the storage box, or move
// the date unseen); with the focus it works as usual.
TEST_F(Entry, TheWheelChangesOnlyTheBoxThatHasTheFocus) {
    // The guard is installed on the whole application, so it sees wheel events for every widget.
    WheelGuard::install(qApp);
    EntryWindow w(QStringLiteral("TfrmOut_BS"));
    showActive(&w);
    typeLine(w, 1, "0001");
    QComboBox* box = w.combo("DBLookupComboBox1");
    ASSERT_EQ(box->currentIndex(), 0);
    const QDate day = w.DateTimePicker1->date();
    // Sends one wheel event with the given vertical delta at the widget's centre, straight to the
    // widget.
    auto wheel = [](QWidget* target, int delta) {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &e);
    };
    // The grid holds focus, so neither the storage box nor the date has it.
    w.StringGrid1->setFocus();
    for (QWidget* target : {static_cast<QWidget*>(box), static_cast<QWidget*>(w.DateTimePicker1)}) {
        // Down, up, down: if the guard let them through, the box and the date would end one step
        // away from where they started.
        wheel(target, -120);
        wheel(target, 120);
        wheel(target, -120);
        EXPECT_FALSE(target->hasFocus()) << target->objectName().toStdString();
    }
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_EQ(w.DateTimePicker1->date(), day);
    EXPECT_EQ(w.lineCell(1, 1), QStringLiteral("0001"));
    EXPECT_TRUE(ui->messages.isEmpty());
    // The wheel never gives a box the focus.
    EXPECT_EQ(box->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(w.DateTimePicker1->focusPolicy(), Qt::StrongFocus);
    // The box the user is working in takes the wheel, and asks for the lines.
    box->setFocus();
    ASSERT_TRUE(box->hasFocus());
    ui->answers.enqueue(true);
    // Now the box has focus, so the wheel moves it to index 1. That change asks about the typed
    // line, and the queued Yes empties it.
    wheel(box, -120);
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(ui->lastText(), QStringLiteral("明细尚未保存，确定放弃吗？"));
    EXPECT_TRUE(w.lineCell(1, 1).isEmpty());
}

// ---- Lines from a request, a pack, a sheet ---------------------------------------------

TEST_F(Entry, RequisitionFromARequestCreditsTheRequestAndLeavesNoLinkBehind) {
    // Saves a request for 10 pens and 2 rulers, then opens a requisition from it. The requisition
    // copies the header and lines and stock; it is saved with 4 pens. The request lines are
    // credited 4 and 2, and a later document in the same window adds no credit.
    auto& sq = open("TfrmSQ_In");
    choosePerson(sq, "Edit2", "张三", "后勤部");
    sq.edit("Edit1")->setText("急用");
    typeLine(sq, 1, "0001", "10");
    typeLine(sq, 2, "0002", "2");
    save(sq);
    ASSERT_EQ(ui->lastText(), QStringLiteral("物品申请单 保存成功！单号：2403070001"));
    const QString request = scalar("select theNum from USQ").toString();

    // The RequestNum option fills the header and lines from that request.
    auto& ly = open("TfrmOut_LY", QVariantMap{{"RequestNum", request}});
    EXPECT_EQ(ly.controlText("Edit2"), QStringLiteral("张三"));
    EXPECT_EQ(ly.controlText("Label3"), QStringLiteral("后勤部"));
    EXPECT_EQ(ly.controlText("Edit1"), QStringLiteral("急用"));
    EXPECT_EQ(ly.lineCell(1, 6), QStringLiteral("10"));
    // Column 10 shows the pen's stock in storage 1, which is 10.
    EXPECT_EQ(ly.lineCell(1, 10), QStringLiteral("10"));  // the stock of storage 1
    // Column 11 holds the link back to the request line.
    EXPECT_FALSE(ly.lineCell(1, 11).isEmpty());
    ly.setLineCell(1, 6, "4");
    save(ly);
    ASSERT_EQ(ui->lastText(), QStringLiteral("领用出库单 保存成功！单号：2403070001"));
    // The pen line is credited with the edited 4, not the requested 10.
    EXPECT_DOUBLE_EQ(scalar("select theLY from USQ_Bill where myID=1").toDouble(), 4);
    EXPECT_DOUBLE_EQ(scalar("select theLY from USQ_Bill where myID=2").toDouble(), 2);
    // The next document of the same window carries no request link.
    typeLine(ly, 1, "0001", "1");
    EXPECT_EQ(ly.lineCell(1, 11), QString());
    save(ly);
    // The sum stays 4 + 2 = 6, so the second requisition carried no link.
    EXPECT_EQ(scalar("select sum(theLY) from USQ_Bill").toDouble(), 6);
}

// A pack of pen, ruler and pen, each with count 2, is loaded from row 98. The pen lands on row 98
// and the ruler on row 99. The third item has no row left and is reported as one left out.
TEST_F(Entry, NeverPastRow99) {
    exec("insert into UAPack(theName, Remark) values('文具包', '')");
    for (const QString& id : {pen, ruler, pen})
        exec("insert into UAPList(theName, AID, APrice, theCount, Remark, myID) values('文具包', ?, 1, 2, '', 1)", {id});
    auto& w = open("TfrmOut_LY");
    // Row 99 holds a request link of an earlier article: a new line there drops it.
    w.StringGrid1->setCurrentCell(98, 1);
    // Row 99 starts with a request link. The ruler loaded there must clear it rather than take it
    // over.
    w.StringGrid1->setCellText(99, 11, "55");
    QComboBox* pack = w.combo("DBLookupComboBox2");
    ASSERT_TRUE(setLookupKey(pack, "文具包"));
    // The click handler is called directly after the pack key is set.
    w.DBLookupComboBox2Click();
    EXPECT_EQ(ui->texts(), QStringList{leftOutText(1)});
    EXPECT_EQ(w.lineCell(98, 9), pen);
    EXPECT_EQ(w.lineCell(99, 9), ruler);
    EXPECT_EQ(w.lineCell(99, 11), QString());
    EXPECT_EQ(w.lineCell(99, 6), QStringLiteral("2"));
}

// A pack whose first article was deleted loads only the ruler and reports one line left out.
TEST_F(Entry, APackWithADeletedArticleSaysWhatWasLeftOut) {
    const QString gone = QString::number(addArticle(QStringLiteral("0009"), QStringLiteral("旧物品")));
    exec("insert into UAPack(theName, Remark) values('文具包', '')");
    exec("insert into UAPList(theName, AID, APrice, theCount, Remark, myID) values('文具包', ?, 1, 2, '', 1)", {gone});
    exec("insert into UAPList(theName, AID, APrice, theCount, Remark, myID) values('文具包', ?, 1, 3, '', 2)", {ruler});
    // The article row is removed after the pack line refers to it, so the pack holds an article
    // that no longer exists.
    exec("delete from UArticle where ID=?", {gone});
    auto& w = open("TfrmOut_LY");
    ASSERT_TRUE(setLookupKey(w.combo("DBLookupComboBox2"), "文具包"));
    w.DBLookupComboBox2Click();
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("有 1 条明细的物品已被删除，未载入！")});
    EXPECT_EQ(w.lineCell(1, 9), ruler);
    // Only one line is loaded; the deleted article leaves no empty gap row.
    EXPECT_EQ(w.lineCell(2, 9), QString());
}

// Loads purchase lines from a sheet. A broken file gives one message and changes nothing. A good
// file replaces the lines, clears the request link, and on save books 4 more pens and creates the
// new article once.
TEST_F(Entry, PurchaseLinesFromASheet) {
    Workbook book;
    const char* heads[] = {"物品编码", "物品名称", "规格型号", "单位", "单价", "数量", "金额", "备注"};
    for (int c = 0; c < 8; ++c) book.setText(0, c, QString::fromUtf8(heads[c]));
    book.setText(1, 0, "0001"), book.setNumber(1, 4, 2.5), book.setNumber(1, 5, 4), book.setNumber(1, 6, 10);
    book.setText(2, 0, "N-77"), book.setText(2, 1, "订书机"), book.setText(2, 3, "台"), book.setNumber(2, 4, 30),
        book.setNumber(2, 5, 1), book.setNumber(2, 6, 30);
    const QString good = folder.path() + "/lines.xlsx";
    book.save(good);
    const QString broken = folder.path() + "/broken.xlsx";
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A file whose content is no workbook, so reading it must fail.
        f.write("PK\x03\x04 this is not a workbook");
    }

    auto& w = open("TfrmIN_CG");
    w.setLineCell(1, 1, "KEEP");
    ui->files.enqueue(broken);
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    ASSERT_EQ(ui->messages.size(), 1);
    EXPECT_FALSE(ui->lastText().isEmpty());
    // The failed load leaves the typed code in place.
    EXPECT_EQ(w.lineCell(1, 1), QStringLiteral("KEEP"));  // nothing changed

    ui->clear();
    w.setLineCell(1, 10, "9");  // a request link that the imported line must not keep
    ui->files.enqueue(good);
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    EXPECT_TRUE(ui->texts().isEmpty());
    EXPECT_EQ(w.lineCell(1, 1), QStringLiteral("0001"));
    EXPECT_EQ(w.lineCell(1, 5), QStringLiteral("2.5"));
    // The imported line does not keep the request link set before the load.
    EXPECT_EQ(w.lineCell(1, 10), QString());
    EXPECT_EQ(w.lineCell(2, 2), QStringLiteral("订书机"));
    w.edit("Edit1")->setText("文具批发");
    save(w);
    ASSERT_EQ(ui->lastText(), QStringLiteral("采购入库单 保存成功！单号：2403070001"));
    // Stock goes from 10 to 14 with the imported 4.
    EXPECT_DOUBLE_EQ(stock(pen, "1"), 14);
    // The new code becomes exactly one article on save.
    EXPECT_EQ(count("select * from UArticle where theNum='N-77'"), 1);
}

// ---- After the commit -------------------------------------------------------------

TEST_F(Entry, APrintThatFailsLeavesNothingForASecondSave) {
    // The print hook throws after the commit. The save has already succeeded and is reported
    // first, with the print error after it. The grid is empty, so a second save has nothing to
    // book.
    PrintHook::install([](const QString&, const QString&) { throw DbError(QStringLiteral("打印机不可用")); });
    auto& w = open("TfrmOut_LY");
    choosePerson(w, "Edit2", "张三", "后勤部");
    typeLine(w, 1, "0001", "3");
    save(w);
    EXPECT_EQ(ui->texts().first(), QStringLiteral("领用出库单 保存成功！单号：2403070001"));
    EXPECT_TRUE(ui->texts().last().contains(QStringLiteral("打印机不可用")));
    // All eleven columns are cleared even though printing failed.
    for (int c = 1; c <= 11; ++c) EXPECT_EQ(w.lineCell(1, c), QString()) << c;
    ui->clear();
    choosePerson(w, "Edit2", "张三", "后勤部");
    save(w);
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("领用出库明细 不能为空！")});
    // One line row and stock 10 − 3 = 7: the second save booked nothing.
    EXPECT_EQ(count("select * from UOut_LY_Bill"), 1);
    EXPECT_DOUBLE_EQ(stock(pen, "1"), 7);
}

TEST_F(Entry, ARolledBackPurchaseLeavesNoNewArticleIdInTheGrid) {
    auto& w = open("TfrmIN_CG");
    w.edit("Edit1")->setText("文具批发");
    w.setLineCell(1, 1, "N-88");
    w.setLineCell(1, 2, "订书钉");
    w.setLineCell(1, 5, "3");
    w.setLineCell(1, 6, "2");
    // Makes the database fail partway through the save, so the whole save rolls back.
    dm->db().failAt(6);
    save(w);
    ASSERT_FALSE(ui->messages.isEmpty());
    // The rolled-back save leaves no article id in column 9, so the second save creates the
    // article again instead of pointing at a row that was never committed.
    EXPECT_EQ(w.lineCell(1, 9), QString());
    EXPECT_EQ(w.lineCell(1, 1), QStringLiteral("N-88"));
    // No header row survived the failure.
    EXPECT_EQ(count("select * from UIn_CG"), 0);
    ui->clear();
    save(w);
    EXPECT_EQ(ui->lastText(), QStringLiteral("采购入库单 保存成功！单号：2403070001"));
    EXPECT_EQ(count("select * from UIn_CG_Bill"), 1);
}

// Every document kind is registered as a modal window. Each creates an EntryWindow with the kind's
// object name, caption, header table and stock bound, and a grid of 100 rows.
TEST_F(Entry, MenuEntriesOpenTheRegisteredWindows) {
    registerDocumentWindows();
    for (const DocKindInfo& k : docKinds()) {
        SCOPED_TRACE(k.windowClass.toStdString());
        ASSERT_TRUE(WindowRegistry::has(k.windowClass));
        EXPECT_EQ(WindowRegistry::kind(k.windowClass), WindowKind::Modal);
        std::unique_ptr<QWidget> w(WindowRegistry::create(k.windowClass, nullptr));
        auto* e = qobject_cast<EntryWindow*>(w.get());
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(w->objectName(), k.objectName);
        EXPECT_EQ(w->windowTitle(), k.caption);
        EXPECT_EQ(e->member().headerTable, k.headerTable);
        EXPECT_EQ(e->member().stockBound, k.stockBound);
        EXPECT_EQ(e->StringGrid1->rowCount(), 100);
    }
}

// ---- Work that is not thrown away ------------------------------------------------

TEST_F(Entry, EscOrTheCloseBoxAsksBeforeThrowingAwayLines) {
    // Three ways to leave: the Esc key, closing the window, and the exit button.
    const std::vector<std::pair<const char*, std::function<void(EntryWindow&)>>> ways = {
        {"Esc", [](EntryWindow& w) { QTest::keyClick(focus(w), Qt::Key_Escape); }},
        {"close box", [](EntryWindow& w) { w.close(); }},
        {"退出", [](EntryWindow& w) { QTest::mouseClick(w.BitBtn2, Qt::LeftButton); }},
    };
    const QString question = QStringLiteral("明细尚未保存，确定放弃吗？");
    // For each way: an empty window closes without a question. A window with a line asks first; No
    // keeps it open and keeps the line, and Yes closes it as rejected.
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        {
            // Nothing typed: the window closes without a question.
            ui->clear();
            auto& w = open("TfrmOut_LY");
            leave(w);
            EXPECT_FALSE(w.isVisible());
            EXPECT_TRUE(ui->texts().isEmpty());
        }
        ui->clear();
        auto& w = open("TfrmOut_LY");
        typeLine(w, 1, "0001", "3");
        // No answer is queued, so the question gets its default, No.
        leave(w);  // unanswered: No, which is preselected
        ASSERT_EQ(ui->messages.size(), 1);
        EXPECT_EQ(ui->messages[0].text, question);
        EXPECT_TRUE(ui->messages[0].question);
        EXPECT_FALSE(ui->messages[0].yesDefault);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.lineCell(1, 6), QStringLiteral("3"));
        // The second try answers Yes, which closes the window and throws the line away.
        ui->answers.enqueue(true);
        leave(w);
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.result(), QDialog::Rejected);
    }
}

TEST_F(Entry, TypedTextThatDoesNotFitIsRefusedWithAMessageNeverCut) {
    auto& w = open("TfrmOut_JC");
    choosePerson(w, "Edit2", "张三", "后勤部");
    typeLine(w, 1, "0001", "1");
    // Pastes through the clipboard with Ctrl+V, then processes events so the refusal's message box
    // is recorded before the check.
    auto pasteInto = [](QWidget* target, const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::processEvents();  // the refusal's box comes after the key
    };
    auto cellEditor = [&w](int column, const QString& first) {
        w.StringGrid1->setCurrentCell(1, column);
        w.StringGrid1->setFocus();
        QTest::keyClicks(w.StringGrid1, first);  // opens the editor with the first character
        return qobject_cast<QLineEdit*>(QApplication::focusWidget());
    };

    // A line remark of 58 characters pasted after one typed: refused whole.
    QLineEdit* remark = cellEditor(8, QStringLiteral("a"));
    ASSERT_NE(remark, nullptr);
    ui->clear();
    // "a" plus 58 characters is over the 50-byte limit, so the paste is refused whole and the
    // editor keeps "a".
    pasteInto(remark, QString(58, QLatin1Char('r')));
    EXPECT_EQ(remark->text(), QStringLiteral("a"));
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("备注 不能超过 25 个汉字（50 个字节）！")});
    // 49 more fit exactly; one more typed is refused the same way.
    ui->clear();
    // 1 + 49 = 50 characters fits exactly; the next typed character is refused and the text stays
    // at 50.
    pasteInto(remark, QString(49, QLatin1Char('r')));
    EXPECT_EQ(remark->text().size(), 50);
    QTest::keyClicks(remark, QStringLiteral("z"));
    QCoreApplication::processEvents();
    EXPECT_EQ(remark->text().size(), 50);
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("备注 不能超过 25 个汉字（50 个字节）！")});
    w.StringGrid1->setFocus();
    // Moving focus back to the grid commits the editor's 50 characters to the cell.
    EXPECT_EQ(w.lineCell(1, 8), QStringLiteral("a") + QString(49, QLatin1Char('r')));

    // The loan days: at most 9999, a fifth digit is refused, never taken in place of another.
    QLineEdit* days = cellEditor(9, QStringLiteral("1"));
    ASSERT_NE(days, nullptr);
    ui->clear();
    QTest::keyClicks(days, QStringLiteral("2345"));
    QCoreApplication::processEvents();
    // "1" then "2345": the first three digits are taken, giving 1234. The fifth digit is refused
    // with a message and does not replace another digit.
    EXPECT_EQ(days->text(), QStringLiteral("1234"));
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("归还天数 必须是 0 到 9999 之间的整数！")});
    w.StringGrid1->setFocus();

    // A header field: the borrower's name is 20 GBK bytes at most, ten
    // Chinese characters, as its message says.
    QLineEdit* person = w.edit("Edit2");
    person->setFocus();
    // Selecting all makes the paste replace the current name.
    person->selectAll();
    ui->clear();
    // Eleven Chinese characters at two GBK bytes each make 22 bytes, over 20, so the name stays
    // unchanged.
    pasteInto(person, QString(11, QChar(0x5F20)));
    EXPECT_EQ(person->text(), QStringLiteral("张三"));
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("借用人 不能超过 10 个汉字（20 个字节）！")});
    person->selectAll();
    ui->clear();
    // Ten characters make exactly 20 bytes and are taken without a message.
    pasteInto(person, QString(10, QChar(0x5F20)));
    EXPECT_EQ(person->text(), QString(10, QChar(0x5F20)));
    EXPECT_TRUE(ui->texts().isEmpty());
}

// An unknown code on a purchase line opens the quick article dialog once. After the dialog is
// dismissed, Enter moves on through price and quantity without reopening it. A new code on the
// same line, or the same code on another line, opens it again.
TEST_F(Entry, TheQuickArticleEntryOpensOncePerTypedCode) {
    auto& w = open("TfrmIN_CG");
    w.edit("Edit1")->setText("文具批发");
    w.StringGrid1->setCurrentCell(1, 1);
    w.StringGrid1->setFocus();
    type(w, "NEW-1");
    enter(w);
    EXPECT_EQ(dialogs, QStringList{"frmA_In"});
    // Dismissed: Enter moves through the line (price, quantity) without it.
    EXPECT_EQ(w.StringGrid1->currentColumn(), 5);
    type(w, "2");
    enter(w);
    EXPECT_EQ(w.StringGrid1->currentColumn(), 6);
    type(w, "4");
    enter(w);
    EXPECT_EQ(dialogs, QStringList{"frmA_In"});
    // The amount is 2 × 4 = 8.
    EXPECT_EQ(w.lineCell(1, 7), QStringLiteral("8"));
    // Another code on the line opens it again; another line has its own.
    w.StringGrid1->setCurrentCell(1, 1);
    w.StringGrid1->setFocus();
    // Backspace empties the code, so NEW-2 is typed on a fresh code cell.
    QTest::keyClick(w.StringGrid1, Qt::Key_Backspace);
    type(w, "NEW-2");
    enter(w);
    EXPECT_EQ(dialogs, (QStringList{"frmA_In", "frmA_In"}));
    w.StringGrid1->setCurrentCell(2, 1);
    type(w, "NEW-2");
    enter(w);
    EXPECT_EQ(dialogs.size(), 3);
}

// An outbound window has a stock line that shows the current line's article, storage and stock,
// and follows the current cell. A save above the stock is refused with the stock in the message.
// Inbound windows have no stock line.
TEST_F(Entry, OutboundWindowsShowTheLineStockAndTheShortageSaysWhatIsThere) {
    auto& w = open("TfrmOut_LY");
    choosePerson(w, "Edit2", "张三", "后勤部");
    ASSERT_NE(w.LabStock, nullptr);
    typeLine(w, 1, "0001", "11");
    // The line asks for 11, but the label shows the storage's 10 for the line the cursor is on.
    EXPECT_EQ(w.LabStock->text(), QStringLiteral("0001 签字笔 在 物品仓库 的库存：10"));
    typeLine(w, 2, "0002");
    EXPECT_EQ(w.LabStock->text(), QStringLiteral("0002 直尺 在 物品仓库 的库存：5"));
    w.StringGrid1->setCurrentCell(1, 6);
    EXPECT_EQ(w.LabStock->text(), QStringLiteral("0001 签字笔 在 物品仓库 的库存：10"));
    // The grid keeps its designed columns.
    EXPECT_EQ(w.StringGrid1->horizontalHeaderItem(8)->text(), QStringLiteral("备注"));
    // Column 9 holds the article id and stays hidden.
    EXPECT_TRUE(w.StringGrid1->isColumnHidden(9));
    save(w);
    // 11 against 10 in storage with negative stock refused: only the shortage message, nothing
    // saved.
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("0001 签字笔 的库存不足，不能领用！可用库存：10")});
    // Windows that bring goods in show no stock line.
    EXPECT_EQ(open("TfrmIN_CG").LabStock, nullptr);
    EXPECT_EQ(open("TfrmIn_BY").LabStock, nullptr);
}

// A surplus into storage 2, which has no stock rows. A code of an existing article names the
// article in its refusal. A code with no stock row there is quoted as typed. An unknown code gets
// the general lookup message. No case fills an article id.
TEST_F(Entry, ASurplusOfAnArticleWithoutAStockRowInTheStorageSaysSo) {
    auto& w = open("TfrmIn_BY");
    setLookupKey(w.combo("DBLookupComboBox1"), "2");  // 二号仓库 holds no stock rows
    const struct {
        const char* typed;
        const char* message;
    } cases[] = {
        {"0001", "二号仓库 没有 0001 签字笔 的库存记录，不能报溢！报溢只能录入该仓库已有库存记录的物品。"},
        {"000", "二号仓库 没有 “000” 的库存记录，不能报溢！报溢只能录入该仓库已有库存记录的物品。"},
        {"ZZZ", "物品不存在或已选择！请重新录入！"},
    };
    for (const auto& c : cases) {
        ui->clear();
        typeLine(w, 1, QString::fromUtf8(c.typed));
        EXPECT_EQ(ui->texts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(w.lineCell(1, 9), QString());
        // Backspace on the code cell clears the line before the next case types into it.
        w.StringGrid1->setCurrentCell(1, 1);
        QTest::keyClick(w.StringGrid1, Qt::Key_Backspace);
    }
}

// Tab runs through the header fields in reading order (a date is one stop),
// then into the lines; Ctrl+Tab leaves the lines for what lies below them.
TEST_F(Entry, TabRunsHeaderInReadingOrderThenLinesThenButtons) {
    // For each window, starts at the first header field and presses Tab (Ctrl+Tab while on the
    // grid). The focus names must match the listed order. Where the list ends on its first field,
    // focus wraps back around.
    const struct {
        const char* window;
        QStringList order;  // from the first header field on
    } cases[] = {
        {"TfrmIN_CG",
         {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "DateTimePicker1", "Edit7", "Edit8", "DBLookupComboBox1", "Edit6",
          "Button1", "StringGrid1", "BitBtn1", "BitBtn2", "Edit1"}},
        {"TfrmOut_LY",
         {"Edit2", "DateTimePicker1", "DBLookupComboBox1", "Edit3", "DBLookupComboBox2", "StringGrid1", "Edit1", "BitBtn1",
          "BitBtn2", "Edit2"}},
        {"TfrmDB_In", {"DBLookupComboBox1", "DateTimePicker1", "DBLookupComboBox2", "Edit1", "StringGrid1", "Edit2", "BitBtn1"}},
    };
    registerDocumentWindows();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        std::unique_ptr<QWidget> holder(WindowRegistry::create(QString::fromLatin1(c.window), nullptr));
        auto& w = *static_cast<EntryWindow*>(holder.get());
        showActive(&w);
        // Focus starts on the first field of the list; each later entry is where the next key
        // leaves focus.
        w.findChild<QWidget*>(c.order.first())->setFocus();
        QStringList seen{QApplication::focusWidget()->objectName()};
        for (int i = 1; i < c.order.size(); ++i) {
            QWidget* f = QApplication::focusWidget();
            // In the lines Tab moves from cell to cell; Ctrl+Tab leaves them.
            QTest::keyClick(f, Qt::Key_Tab, f == w.StringGrid1 ? Qt::ControlModifier : Qt::NoModifier);
            seen << QApplication::focusWidget()->objectName();
        }
        EXPECT_EQ(seen, c.order);
        // Shift+Tab goes back the same way, and Enter on the date moves on as Tab does.
        w.DateTimePicker1->setFocus();
        QTest::keyClick(w.DateTimePicker1, Qt::Key_Backtab, Qt::ShiftModifier);
        // Shift+Tab from the date reaches the field listed just before it.
        EXPECT_EQ(QApplication::focusWidget()->objectName(), c.order.at(c.order.indexOf("DateTimePicker1") - 1));
        w.DateTimePicker1->setFocus();
        QTest::keyClick(w.DateTimePicker1, Qt::Key_Return);
        // Enter on the date moves to the field listed just after it, as Tab does.
        EXPECT_EQ(QApplication::focusWidget()->objectName(), c.order.at(c.order.indexOf("DateTimePicker1") + 1));
    }
}

#include "test_entry.moc"
