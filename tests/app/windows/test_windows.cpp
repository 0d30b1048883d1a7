// Start-up, login and the main window, driven through the real windows offscreen.
#include "AppFixture.h"

#include "app/Reminders.h"
#include "app/Session.h"
#include "app/windows/TfrmLogin.h"
#include "app/windows/DataGrid.h"
#include "app/windows/TfrmMain.h"
#include "app/windows/WindowRegistry.h"
#include "platform/AppPaths.h"
#include "platform/PasswordHash.h"
#include "platform/ServerConfig.h"
#include "platform/SqlDialect.h"
#include "reports/windows/ReportWindows.h"
#include "views/windows/ViewWindows.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {
// A child window standing in for a list window of a later subsystem.
class FakeList : public QWidget {
public:
    // Keeps the option as text, so a test can check which option the main window passed when it
    // opened the list.
    explicit FakeList(const QVariant& option) : option(option.toString()) {}
    QString option;
};

// Registers each class name as a child window whose factory builds a FakeList from the option, and
// returns how many names it registered so a test can assert the count; the fixture clears the
// registry in SetUp, so these entries last one test.
int registerFakes(const QStringList& classes) {
    for (const QString& c : classes)
        WindowRegistry::add(c, WindowKind::Child, [](QWidget*, const QVariant& o) { return new FakeList(o); });
    return static_cast<int>(classes.size());
}
} // namespace

class Windows : public AppFixture {
protected:
    // The login window is reset before the main window it was built with, and both go before the
    // fixture drops the data module and the scripted Ui they use.
    void TearDown() override {
        login.reset();
        main.reset();
        AppFixture::TearDown();
    }
    // The main window is built first because the login window is handed a pointer to it; building
    // TfrmMain can already end the program, which some tests check through terminated().
    void start() {
        main = std::make_unique<TfrmMain>();
        login = std::make_unique<TfrmLogin>(main.get());
    }
    // Chooses a user with the keyboard, types the password and presses Enter.
    void logIn(const QString& user, const QString& password) {
        // A name missing from the list gives findText -1, and setCurrentIndex(-1) leaves no user
        // chosen.
        QComboBox* box = login->DBLookupComboBox1;
        box->setCurrentIndex(box->findText(user));
        login->Edit1->setText(password);
        // Return in the password field starts the login attempt; the tests judge its outcome by
        // which window is visible and by the messages recorded.
        QTest::keyClick(login->Edit1, Qt::Key_Return);
    }
    // Adds a user with the hashed password and fixed values for theM, theD and theE, then one
    // SLevel row per grant code and one SLW row per storage name.
    void addUser(const QString& name, const QString& pass, const QStringList& grants, const QStringList& storages = {}) {
        exec(QStringLiteral("insert into SUser(UName, UPass, theM, theD, theE) values(?, ?, '是', '是', '否')"),
             {name, PasswordHash::hash(pass)});
        // The new user's ID is read as max(ID), which holds only while the row just inserted has
        // the highest ID.
        const qlonglong id = scalar(QStringLiteral("select max(ID) from SUser")).toLongLong();
        for (const QString& g : grants) exec(QStringLiteral("insert into SLevel(UID, MNum) values(?, ?)"), {id, g});
        for (const QString& s : storages) exec(QStringLiteral("insert into SLW(UID, SName) values(?, ?)"), {id, s});
    }
    std::unique_ptr<TfrmMain> main;
    std::unique_ptr<TfrmLogin> login;
};

TEST_F(Windows, MissingDatabaseGivesTwoErrorBoxesAnEmptyListAndNoFile) {
    // The fixture's data module is dropped first, so its open connection does not keep the
    // database alive and the new TfrmDM below opens afresh.
    dm.reset();
    if (onServer()) {
        // On a server: a database that does not exist is named and not made.
        ServerConfig c = ServerConfig::readFile(ServerConfig::fileOf(folder.path()));
        // The server connection is pointed at a database name that does not exist, written in the
        // same one-line URI form SetUp uses.
        c.database = QStringLiteral("kelvora_no_such_db");
        QFile conf(ServerConfig::fileOf(folder.path()));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
        conf.write(c.uri().toUtf8() + '\n');
        conf.close();
        dm = std::make_unique<TfrmDM>();
        start();
        EXPECT_FALSE(main->terminated());
        // Exactly two boxes are expected; only the first, the error naming the database, is
        // inspected.
        ASSERT_EQ(ui->messages.size(), 2);
        EXPECT_EQ(ui->messages[0].icon, MsgIcon::Error);
        EXPECT_TRUE(ui->messages[0].text.contains(QStringLiteral("kelvora_no_such_db"))) << ui->messages[0].text.toStdString();
        EXPECT_EQ(login->DBLookupComboBox1->count(), 0);
        EXPECT_FALSE(QFileInfo::exists(AppPaths::databaseFile()));
        EXPECT_TRUE(login->close());
        return;
    }
    // The file and its two journal companions are all removed, so nothing left over can bring the
    // old contents back.
    QFile::remove(AppPaths::databaseFile());
    QFile::remove(AppPaths::databaseFile() + QStringLiteral("-wal"));
    QFile::remove(AppPaths::databaseFile() + QStringLiteral("-shm"));
    dm = std::make_unique<TfrmDM>();
    start();
    EXPECT_FALSE(main->terminated());
    ASSERT_EQ(ui->messages.size(), 2);
    EXPECT_EQ(ui->messages[0].icon, MsgIcon::Error);
    EXPECT_TRUE(ui->messages[0].text.contains(QStringLiteral("db.edb")));
    EXPECT_EQ(login->DBLookupComboBox1->count(), 0);
    // The failed open must not create the file as a side effect.
    EXPECT_FALSE(QFileInfo::exists(AppPaths::databaseFile()));
    // The login window can still be closed normally.
    EXPECT_TRUE(login->close());
}

TEST_F(Windows, MissingRequiredTableEndsSilently) {
    // Each pass removes one of the two tables while the other exists, so every pass has exactly
    // one required table missing.
    for (const char* table : {"RUser", "SUnit"}) {
        SCOPED_TRACE(table);
        // These creates restore the table the previous pass dropped; "if not exists" leaves a
        // present table untouched.
        exec(QStringLiteral("create table if not exists RUser(ID integer)"));
        exec(QStringLiteral("create table if not exists SUnit(ID integer, UName text)"));
        exec(QStringLiteral("drop table %1").arg(QString::fromLatin1(table)));
        // Messages are cleared so each pass sees only what its own TfrmMain reported.
        ui->clear();
        TfrmMain m;
        EXPECT_TRUE(m.terminated());
        EXPECT_TRUE(ui->messages.isEmpty());
    }
}

// A database made by a newer program: the older program names it in one
// error box and ends before the login; nothing is sent to it afterwards,
// not even through a connection made again.
TEST_F(Windows, ADatabaseOfANewerProgramEndsTheProgramBeforeTheLogin) {
    // A known unit name is written first, so the end of the test can show that no later update
    // reached the database.
    exec(QStringLiteral("update SUnit set UName = '旧单位'"));
    {
        // The version is raised through a second connection inside its own scope, so that
        // connection is closed before the data module reopens.
        Db other;
        openAnother(other);
        dialectOf(other).setSchemaVersion(other, 99);
    }
    dm.reset();
    // A fresh data module is needed to read the raised schema version; the messages are cleared so
    // only the main window's box is counted.
    dm = std::make_unique<TfrmDM>();
    ui->clear();
    main = std::make_unique<TfrmMain>();
    EXPECT_TRUE(main->terminated());
    ASSERT_EQ(ui->messages.size(), 1);
    EXPECT_EQ(ui->messages[0].icon, MsgIcon::Error);
    EXPECT_TRUE(ui->messages[0].text.contains(QStringLiteral("由较新版本的程序创建（版本 99"))) << ui->messages[0].text.toStdString();
    // Whatever a window would still try is refused before it reaches the database.
    EXPECT_THROW(DM().db().exec(QStringLiteral("update SUnit set UName = '新单位'")), DbError);
    Db other;
    // A read-only connection checks the stored name without writing anything itself.
    openAnother(other, true);
    EXPECT_EQ(other.scalar(QStringLiteral("select UName from SUnit")).toString(), QStringLiteral("旧单位"));
}

TEST_F(Windows, ForeignFileGivesTheEngineErrorAndIsNotWritten) {
    // Only the local database file can be filled with foreign bytes, so a server run skips this
    // test.
    if (onServer()) GTEST_SKIP() << "the embedded file's bytes";
    dm.reset();
    // A file of bytes that form no database, repeated 100 times so it has some size.
    const QByteArray junk = QByteArray("PK\x03\x04 not a database at all").repeated(100);
    {
        QFile f(AppPaths::databaseFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(junk);
    }
    QFile::remove(AppPaths::databaseFile() + QStringLiteral("-wal"));
    QFile::remove(AppPaths::databaseFile() + QStringLiteral("-shm"));
    dm = std::make_unique<TfrmDM>();
    start();
    // The first box must carry the database engine's own error text.
    ASSERT_GE(ui->messages.size(), 1);
    EXPECT_TRUE(ui->messages[0].text.contains(QStringLiteral("not a database"))) << ui->messages[0].text.toStdString();
    QFile f(AppPaths::databaseFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is compared byte for byte, so any write by the failed open shows up here.
    EXPECT_EQ(f.readAll(), junk);
}

TEST_F(Windows, LoginMessagesAndSessionValues) {
    addUser(QStringLiteral("张三"), QStringLiteral("Secret"), {QStringLiteral("200")},
            {QStringLiteral("物品仓库"), QStringLiteral("O'Brien库")});
    start();
    login->show();

    // Return with no user chosen gives the empty-user message under the program's caption.
    QTest::keyClick(login->Edit1, Qt::Key_Return);
    EXPECT_EQ(ui->lastText(), QStringLiteral("用户名 不能为空！请选择 用户名！"));
    EXPECT_EQ(ui->messages.last().caption, QStringLiteral("Kelvora物品管理软件"));

    logIn(QStringLiteral("张三"), QStringLiteral("wrong"));
    EXPECT_EQ(ui->lastText(), QStringLiteral("密码错误，请重新录入密码！"));
    // A wrong password keeps the login window open.
    EXPECT_TRUE(login->isVisible());

    logIn(QStringLiteral("张三"), QStringLiteral("sECRET"));  // the comparison ignores letter case
    EXPECT_FALSE(login->isVisible());
    EXPECT_TRUE(main->isVisible());
    const Session& s = session();
    EXPECT_EQ(s.UserName, QStringLiteral("张三"));
    // The session keeps the password as typed, not as stored or hashed.
    EXPECT_EQ(s.UserPass, QStringLiteral("sECRET"));
    // The login date is the date of the clock the fixture fixed.
    EXPECT_EQ(s.LoginDate, QStringLiteral("2024-03-07"));
    EXPECT_EQ(s.CanModify, QStringLiteral("是"));
    EXPECT_EQ(s.CanExport, QStringLiteral("否"));
    // The user's two storage names come back joined by quote-comma-quote, with the apostrophe
    // inside one name kept as it is.
    EXPECT_EQ(s.UserStorages, QStringLiteral("物品仓库','O'Brien库"));
    EXPECT_EQ(s.DefReturnDays, QStringLiteral("7"));
    EXPECT_TRUE(s.RemindOverdue);
    EXPECT_EQ(s.PictureFolder, AppPaths::appPath() + QStringLiteral("Image"));
    EXPECT_EQ(s.UnitName, QStringLiteral("Kelvora示范单位"));
    // Status fields 2 and 4 show the user name and the login date.
    EXPECT_EQ(main->statusText(2), QStringLiteral("张三"));
    EXPECT_EQ(main->statusText(4), QStringLiteral("2024-03-07"));
    EXPECT_EQ(login->Edit1->maxLength(), 12);
    EXPECT_EQ(login->Edit1->echoMode(), QLineEdit::Password);
}

TEST_F(Windows, ChoosingAUserWithTheKeyboardMovesToThePassword) {
    start();
    login->show();
    login->activateWindow();
    login->DBLookupComboBox1->setFocus();
    // Down on the empty choice picks the first user in the list, the administrator.
    QTest::keyClick(login->DBLookupComboBox1, Qt::Key_Down);
    EXPECT_EQ(login->DBLookupComboBox1->currentText(), QStringLiteral("系统管理员"));
    // The choice moves the focus on to the password.
    EXPECT_EQ(login->focusWidget(), login->Edit1);
    // The administrator's password is empty, so Return in the empty field logs in.
    QTest::keyClick(login->Edit1, Qt::Key_Return);
    EXPECT_TRUE(main->isVisible());
}

TEST_F(Windows, UserWithoutGrantsSeesOnlyFileExitAndHelp) {
    addUser(QStringLiteral("新用户"), QString(), {});
    // The fakes give both entries a window, so the button below does nothing only because the
    // entry is hidden, not because no window exists.
    const int fakes = registerFakes({QStringLiteral("TfrmWare_Q"), QStringLiteral("TfrmYLB_JC")});
    ASSERT_EQ(fakes, 2);
    start();
    login->show();
    logIn(QStringLiteral("新用户"), QString());
    ASSERT_TRUE(main->isVisible());
    // Of the six top menus only the first and the last are shown.
    for (int p = 0; p < 6; ++p) {
        const bool expected = (p == 0 || p == 5);
        EXPECT_EQ(main->topMenu(p)->menuAction()->isVisible(), expected) << p;
    }
    // In the first menu only the action named N8 stays visible.
    for (QAction* a : main->topMenu(0)->actions())
        EXPECT_EQ(a->isVisible(), a->objectName() == QStringLiteral("N8")) << a->text().toStdString();
    // The stock list button does nothing while its entry is hidden.
    main->toolButton(QStringLiteral("SpeedButton10"))->click();
    EXPECT_TRUE(main->childWindows().isEmpty());
}

TEST_F(Windows, GrantOf200ShowsOnlyTheStockListAndItsButton) {
    addUser(QStringLiteral("库管"), QString(), {QStringLiteral("200")});
    registerFakes({QStringLiteral("TfrmWare_Q")});
    start();
    login->show();
    logIn(QStringLiteral("库管"), QString());
    QMenu* query = main->topMenu(2);
    EXPECT_TRUE(query->menuAction()->isVisible());
    int visible = 0;
    // Only one action of the query menu is visible for this grant.
    for (QAction* a : query->actions()) visible += a->isVisible();
    EXPECT_EQ(visible, 1);
    EXPECT_TRUE(main->entryAction(QStringLiteral("200"))->isVisible());
    main->toolButton(QStringLiteral("SpeedButton6"))->click();  // 采购单: hidden entry, nothing happens
    EXPECT_TRUE(main->childWindows().isEmpty());
    main->toolButton(QStringLiteral("SpeedButton10"))->click();
    // The stock list button opens exactly one child window, the registered TfrmWare_Q.
    ASSERT_EQ(main->childWindows().size(), 1);
    EXPECT_TRUE(WindowRegistry::latest(QStringLiteral("TfrmWare_Q")));
}

TEST_F(Windows, PackEntryIsVisibleButItsMenuOnlyWithACodeOfFour) {
    addUser(QStringLiteral("甲"), QString(), {QStringLiteral("200")});
    addUser(QStringLiteral("乙"), QString(), {QStringLiteral("401")});
    start();
    // No grants have been applied yet: entry 415 is already visible while the fourth top menu
    // stays hidden.
    EXPECT_TRUE(main->entryAction(QStringLiteral("415"))->isVisible());
    EXPECT_FALSE(main->topMenu(4)->menuAction()->isVisible());
    // A single grant of 401 shows that menu and entry 401, but not entry 403.
    main->applyGrants({QStringLiteral("401")});
    EXPECT_TRUE(main->topMenu(4)->menuAction()->isVisible());
    EXPECT_TRUE(main->entryAction(QStringLiteral("401"))->isVisible());
    EXPECT_FALSE(main->entryAction(QStringLiteral("403"))->isVisible());
}

TEST_F(Windows, InvalidGrantStopsTheLogin) {
    addUser(QStringLiteral("坏"), QString(), {QStringLiteral("199")});
    start();
    login->show();
    // A grant code of 199 makes the login fail: the main window is not shown and the last box is
    // an error.
    logIn(QStringLiteral("坏"), QString());
    EXPECT_FALSE(main->isVisible());
    ASSERT_FALSE(ui->messages.isEmpty());
    EXPECT_EQ(ui->messages.last().icon, MsgIcon::Error);
}

TEST_F(Windows, OneChildWindowAtATime) {
    registerFakes({QStringLiteral("TfrmWare_Q"), QStringLiteral("TfrmYLB_CG")});
    // The entry window reached through grant 102 is a modal dialog; its check is queued, so it
    // runs only once events are processed after the factory has returned the dialog.
    WindowRegistry::add(QStringLiteral("TfrmIN_CG"), WindowKind::Modal, [this](QWidget* parent, const QVariant&) {
        auto* d = new QDialog(parent);
        // While the entry window runs, no child window is open.
        QMetaObject::invokeMethod(d, [this, d] {
            EXPECT_TRUE(main->childWindows().isEmpty());
            d->reject();
        }, Qt::QueuedConnection);
        return d;
    });
    start();
    loginAsAdmin();
    main->show();
    main->applyGrants({QStringLiteral("102"), QStringLiteral("200"), QStringLiteral("202")});
    // Grant 200 opens one list; grant 202 then takes its place instead of adding a second.
    main->runEntry(QStringLiteral("200"));
    ASSERT_EQ(main->childWindows().size(), 1);
    main->runEntry(QStringLiteral("202"));
    // Events are processed so any deferred closing of the previous child finishes before the
    // count.
    QCoreApplication::processEvents();
    ASSERT_EQ(main->childWindows().size(), 1);
    EXPECT_TRUE(WindowRegistry::latest(QStringLiteral("TfrmYLB_CG")));
    // Opening the modal entry window first closes the open child, which the queued check confirms
    // while the dialog runs.
    main->runEntry(QStringLiteral("102"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->childWindows().isEmpty());
}

TEST_F(Windows, EntriesWithoutTheirWindowAreDisabled) {
    registerFakes({QStringLiteral("TfrmWare_Q")});
    start();
    main->applyGrants({QStringLiteral("200"), QStringLiteral("201")});
    EXPECT_TRUE(main->entryAction(QStringLiteral("200"))->isEnabled());
    // Entry 201 is granted, but with no window registered for it, it is disabled.
    EXPECT_FALSE(main->entryAction(QStringLiteral("201"))->isEnabled());
}

TEST_F(Windows, ExitAsksAndNoKeepsTheProgramRunning) {
    start();
    loginAsAdmin();
    main->show();
    // Each close takes the next queued answer: No refuses the close, and Yes below accepts it.
    ui->answers.enqueue(false);
    EXPECT_FALSE(main->close());
    EXPECT_TRUE(main->isVisible());
    ASSERT_EQ(ui->messages.size(), 1);
    EXPECT_EQ(ui->messages[0].text, QStringLiteral("确认要退出 Kelvora物品管理软件 吗？ ^_^ "));
    EXPECT_EQ(ui->messages[0].caption, QStringLiteral("确认退出"));
    EXPECT_TRUE(ui->messages[0].question);
    // The streamed text is reported only if the check fails.
    EXPECT_TRUE(ui->messages[0].yesDefault) << "the exit question starts on Yes; only deleting starts on No";
    ui->answers.enqueue(true);
    EXPECT_TRUE(main->close());
}

TEST_F(Windows, WithoutABrowserTheUserIsToldWhereHelpAndTheWebSiteAre) {
    start();
    // With opening made to fail, both the help button and N4 still try to open, and each failure
    // names where to go.
    ui->openSucceeds = false;
    main->toolButton(QStringLiteral("SpeedButton11"))->click();
    main->N4Click();
    ASSERT_EQ(ui->opened.size(), 2);
    ASSERT_EQ(ui->messages.size(), 2);
    EXPECT_EQ(ui->messages[0].text, QStringLiteral("没有可以打开帮助的程序。帮助文件在：\n") +
                                        QDir::toNativeSeparators(AppPaths::appPath() + QStringLiteral("help/index.html")));
    EXPECT_EQ(ui->messages[1].text, QStringLiteral("没有可以打开网址的程序。网址：\nhttps://www.kelvora.example/"));
}

TEST_F(Windows, LoginWindowHasOnlyACloseBox) {
    start();
    const Qt::WindowFlags f = login->windowFlags();
    EXPECT_TRUE(f.testFlag(Qt::WindowCloseButtonHint));
    // CustomizeWindowHint makes Qt show only the title-bar buttons that are asked for, so minimise
    // and maximise are dropped.
    EXPECT_TRUE(f.testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(f.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(f.testFlag(Qt::WindowMaximizeButtonHint));
}

TEST_F(Windows, HelpAndWebSiteOpenThroughTheUi) {
    start();
    main->toolButton(QStringLiteral("SpeedButton11"))->click();
    ASSERT_EQ(ui->opened.size(), 1);
    // Help is the local file help/index.html under the program folder.
    EXPECT_EQ(ui->opened[0].toLocalFile(), AppPaths::appPath() + QStringLiteral("help/index.html"));
    main->N4Click();
    EXPECT_EQ(ui->opened.size(), 2);
}

TEST_F(Windows, BackgroundFromBjJpgAndBuiltInOtherwise) {
    start();
    session().AppPath = AppPaths::appPath();
    QFile bad(AppPaths::appPath() + QStringLiteral("bj.jpg"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    // The unreadable file is ignored quietly and the built-in picture, 1280 x 640, stays.
    main->loadBackground();  // an unreadable picture leaves the built-in one, without a message
    EXPECT_TRUE(ui->messages.isEmpty());
    EXPECT_EQ(main->backgroundPicture().size(), QSize(1280, 640));  // the built-in picture
    // A 64 x 32 picture filled with red replaces it once it can be read.
    QImage img(64, 32, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(AppPaths::appPath() + QStringLiteral("bj.jpg"), "JPG"));
    main->loadBackground();
    EXPECT_TRUE(ui->messages.isEmpty());
    const QImage shown = main->backgroundPicture().toImage();
    ASSERT_EQ(shown.size(), QSize(64, 32));
    const QColor centre = shown.pixelColor(32, 16);
    // The colour thresholds are loose because JPEG compression does not keep pure red exactly.
    EXPECT_GT(centre.red(), 200);
    EXPECT_LT(centre.green(), 60);
    EXPECT_LT(centre.blue(), 60);
}

class Reminder : public Windows {
protected:
    // Adds one loan bill with one line: the loan date myDate, theCount lent, GHCount returned and
    // theGH the days allowed.
    void lend(const QString& myDate, int days, double count, double returned, const QString& storage = QStringLiteral("物品仓库")) {
        const qlonglong a = addArticle(QStringLiteral("J%1").arg(++n));
        // The bill number is the prefix plus n padded to two digits, so the third loan gets
        // 2403070003.
        const QString num = QStringLiteral("24030700%1").arg(n, 2, 10, QLatin1Char('0'));
        exec(QStringLiteral("insert into UOut_JC(theNum, myDate, theDate, SName, theDel) values(?, ?, '2024-03-07', ?, 0)"),
             {num, myDate, storage});
        exec(QStringLiteral("insert into UOut_JC_Bill(theNum, AID, theCount, GHCount, theGH, SID, myID, theDel) "
                            "values(?, ?, ?, ?, ?, 1, 1, 0)"),
             {num, a, count, returned, days});
    }
    // Counts the loans of one test, giving each its own article and bill number.
    int n = 0;
};

TEST_F(Reminder, OverdueLoanCountFollowsTheDaysAndTheReturns) {
    loginAsAdmin();
    lend(QStringLiteral("2024-02-26"), 7, 1, 0);   // 10 days ago, 7 allowed: overdue
    lend(QStringLiteral("2024-02-29"), 7, 1, 0);   // 7 days ago: not yet
    lend(QStringLiteral("2024-02-20"), 7, 1, 1);   // returned
    lend(QStringLiteral("2024-02-20"), 30, 1, 0.5);  // 16 days, 30 allowed
    // Only the first loan counts, so a loan is overdue only when strictly more days than allowed
    // have passed and some of it has not been returned.
    EXPECT_EQ(Reminders::overdueLoans(), 1);
    // Limiting the user's storages to one that holds no loans brings the count to zero.
    session().UserStorageNames = {QStringLiteral("备件仓库")};
    EXPECT_EQ(Reminders::overdueLoans(), 0);
}

TEST_F(Reminder, LoginOpensTheOverdueListOnceWithItsOption) {
    // Both lists are registered, but without the SMRX change of the next tests only the overdue
    // loan list opens.
    registerFakes({QStringLiteral("TfrmYLB_JC"), QStringLiteral("TfrmWare_Q")});
    lend(QStringLiteral("2024-02-26"), 7, 1, 0);
    start();
    login->show();
    logIn(QStringLiteral("系统管理员"), QString());
    ASSERT_EQ(main->childWindows().size(), 1);
    auto* list = dynamic_cast<FakeList*>(WindowRegistry::latest(QStringLiteral("TfrmYLB_JC")));
    ASSERT_TRUE(list);
    // The list is opened with the option text for loans past their return days.
    EXPECT_EQ(list->option, QStringLiteral("超出归还天数"));
}

TEST_F(Reminder, AllThreeRemindersOpenThreeWindows) {
    registerFakes({QStringLiteral("TfrmYLB_JC"), QStringLiteral("TfrmWare_Q")});
    // SMRX is set to 1 in every test here that expects the stock reminders to open.
    exec(QStringLiteral("update SMRX set YJMin=1, YJMax=1"));
    lend(QStringLiteral("2024-02-26"), 7, 1, 0);
    const qlonglong low = addArticle(QStringLiteral("L1"));
    const qlonglong high = addArticle(QStringLiteral("H1"));
    // Both articles get a minimum of 9 and a maximum of 99: a stock of 3 falls below the first,
    // and 120 rises above the second.
    exec(QStringLiteral("update UArticle set theYJ='是', YJMin=9, YJMax=99 where ID in (?, ?)"), {low, high});
    exec(QStringLiteral("insert into UWare(AID, SID, WCount) values(?, 1, 3)"), {low});
    exec(QStringLiteral("insert into UWare(AID, SID, WCount) values(?, 1, 120)"), {high});
    start();
    login->show();
    logIn(QStringLiteral("系统管理员"), QString());
    // One overdue loan and the two stock reminders give three child windows.
    EXPECT_EQ(main->childWindows().size(), 3);
    // The counts are then checked directly through Reminders after the session's defaults are
    // loaded again.
    loginAsAdmin();
    EXPECT_EQ(Reminders::belowMinimum(), 1);
    EXPECT_EQ(Reminders::aboveMaximum(), 1);
}

// Both stock reminders: the two lists share the frame side by side, neither
// hides the other, and they stay so when the main window changes size.
TEST_F(Reminder, BothStockListsOpenSideBySide) {
    registerFakes({QStringLiteral("TfrmYLB_JC"), QStringLiteral("TfrmWare_Q")});
    exec(QStringLiteral("update SMRX set YJMin=1, YJMax=1"));
    const qlonglong low = addArticle(QStringLiteral("L1"));
    const qlonglong high = addArticle(QStringLiteral("H1"));
    exec(QStringLiteral("update UArticle set theYJ='是', YJMin=9, YJMax=99 where ID in (?, ?)"), {low, high});
    exec(QStringLiteral("insert into UWare(AID, SID, WCount) values(?, 1, 3)"), {low});
    exec(QStringLiteral("insert into UWare(AID, SID, WCount) values(?, 1, 120)"), {high});
    start();
    login->show();
    logIn(QStringLiteral("系统管理员"), QString());
    const QList<QMdiSubWindow*> subs = main->mdiArea()->subWindowList();
    ASSERT_EQ(subs.size(), 2);
    QStringList options;
    for (QMdiSubWindow* sub : subs) options << static_cast<FakeList*>(sub->widget())->option;
    // The lower-limit list comes first and the upper-limit list second.
    EXPECT_EQ(options, (QStringList{QStringLiteral("低于最低库存"), QStringLiteral("高于最高库存")}));
    auto sideBySide = [&] {
        const QRect area = main->mdiArea()->viewport()->rect();
        for (QMdiSubWindow* sub : subs) {
            EXPECT_FALSE(sub->isMaximized());
            EXPECT_TRUE(area.contains(sub->geometry())) << sub->geometry().width() << "x" << sub->geometry().height();
            // More than a third of the width rules out a narrow strip beside a wide window.
            EXPECT_GT(sub->width() * 3, area.width());  // each takes a fair share, not a sliver
        }
        EXPECT_FALSE(subs[0]->geometry().intersects(subs[1]->geometry()));
    };
    sideBySide();
    // The windows must be retiled after the main window changes size, which processEvents lets
    // happen.
    main->resize(main->width() + 200, main->height() + 100);
    QCoreApplication::processEvents();
    sideBySide();
    // Lists too wide to stand in two columns are put one above the other.
    const QRect area = main->mdiArea()->viewport()->rect();
    // A minimum of two thirds of the width keeps two columns from fitting: with an area 900 wide
    // each list needs 600, and two need 1200, so they are stacked, each 900 wide.
    for (QMdiSubWindow* sub : subs) sub->widget()->setMinimumWidth(area.width() * 2 / 3);
    main->tileChildWindows();
    EXPECT_FALSE(subs[0]->geometry().intersects(subs[1]->geometry()));
    for (QMdiSubWindow* sub : subs) {
        EXPECT_EQ(sub->width(), area.width());
        EXPECT_TRUE(area.contains(sub->geometry()));
    }
}

// The three reminders of a working store, in the real lists, in a main window
// of 1280 x 720: all of them inside the frame (no scroll bar hides one), none
// covering another, each at the full width with its result readable (the
// header and at least three rows of its grid), and each named by its reminder.
TEST_F(Reminder, AllThreeRealListsFitAMainWindowOf1280x720) {
    // The fakes are replaced with the real view and report windows.
    WindowRegistry::clear();
    registerViewWindows();
    registerReportWindows();
    exec(QStringLiteral("update SMRX set YJMin=1, YJMax=1"));
    // Six overdue loans give the loan list rows to show.
    for (int i = 0; i < 6; ++i) lend(QStringLiteral("2024-02-26"), 7, 1, 0);
    const qlonglong low = addArticle(QStringLiteral("L1"));
    const qlonglong high = addArticle(QStringLiteral("H1"));
    exec(QStringLiteral("update UArticle set theYJ='是', YJMin=9, YJMax=99 where ID in (?, ?)"), {low, high});
    exec(QStringLiteral("insert into UWare(AID, SID, WCount) values(?, 1, 3)"), {low});
    exec(QStringLiteral("insert into UWare(AID, SID, WCount) values(?, 1, 120)"), {high});
    start();
    login->show();
    logIn(QStringLiteral("系统管理员"), QString());
    // The window is restored from maximised before it is resized, then tiled after events have
    // applied the new size.
    main->showNormal();
    main->resize(1280, 720);
    QCoreApplication::processEvents();
    main->tileChildWindows();
    QCoreApplication::processEvents();

    QMdiArea* area = main->mdiArea();
    const QList<QMdiSubWindow*> subs = area->subWindowList();
    ASSERT_EQ(subs.size(), 3);
    QStringList titles;
    for (QMdiSubWindow* sub : subs) titles << sub->windowTitle();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("借用物品一览表（超出归还天数）"), QStringLiteral("库存物品一览表（低于最低库存）"),
                                   QStringLiteral("库存物品一览表（高于最高库存）")}));
    // Neither scroll bar may appear, since one would mean a list lies partly outside the frame.
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    const QRect frame = area->viewport()->rect();
    for (int i = 0; i < subs.size(); ++i) {
        QMdiSubWindow* sub = subs[i];
        SCOPED_TRACE(titles[i].toStdString());
        EXPECT_FALSE(sub->isMaximized());
        EXPECT_TRUE(frame.contains(sub->geometry())) << sub->geometry().y() << "+" << sub->geometry().height();
        EXPECT_EQ(sub->width(), frame.width());
        for (int j = i + 1; j < subs.size(); ++j) EXPECT_FALSE(sub->geometry().intersects(subs[j]->geometry()));
        auto* grid = sub->widget()->findChild<DataGrid*>(QStringLiteral("DBGrid1"));
        ASSERT_TRUE(grid);
        EXPECT_TRUE(grid->isVisible());
        EXPECT_GE(grid->rowCount(), 1);
        const int rowHeight = grid->verticalHeader()->defaultSectionSize();
        // The grid must have room for at least three rows of its default height, whatever number
        // of rows it holds.
        EXPECT_GE(grid->viewport()->height(), 3 * rowHeight) << grid->viewport()->height();
        // The query conditions are put away, and come back when the list is maximised.
        QWidget* conditions = sub->widget()->findChild<QWidget*>(QStringLiteral("GroupBox1"));
        ASSERT_TRUE(conditions);
        EXPECT_TRUE(conditions->isHidden());
    }
    // Maximising one list shows its condition group again.
    subs[1]->showMaximized();
    QCoreApplication::processEvents();
    EXPECT_FALSE(subs[1]->widget()->findChild<QWidget*>(QStringLiteral("GroupBox1"))->isHidden());
}
