// The settings windows save what they show and show what was saved.

#include "AppFixture.h"
#include "PgTest.h"

#include "app/MenuCatalogue.h"
#include "app/Session.h"
#include "app/windows/WindowRegistry.h"
#include "app/TfrmDM.h"
#include "app/windows/LookupBoxes.h"
#include "maintenance/Maintenance.h"
#include "maintenance/windows/MaintenanceWindows.h"
#include "maintenance/Settings.h"
#include "maintenance/windows/SettingsWindows.h"
#include "platform/AppPaths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Each test starts logged in as the administrator, with a fixed version text, two storages and
// three persons to choose from. The program-ending hook only counts, so a save that asks for a
// restart can be checked through `ended` while the test goes on.
class SettingsTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        loginAsAdmin();
        session().VersionText = QStringLiteral("5.9.0.5");
        Maintenance::setEndProgramHook([this] { ++ended; });
        exec(QStringLiteral("insert into SStorage(SName) values('一号库')"));
        exec(QStringLiteral("insert into SStorage(SName) values('二号库')"));
        // The second storage's ID is kept as text because lookup keys and `session().DefStorageID`
        // are compared as strings.
        storage2 = scalar(QStringLiteral("select ID from SStorage where SName='二号库'")).toString();
        for (const char* p : {"张三", "李四", "王五"})
            exec(QStringLiteral("insert into SPerson(PName, DName) values(?, '办公室')"), {QString::fromUtf8(p)});
        // The administrator works with every storage.
        exec(QStringLiteral("insert into SLW(UID, SName) select 1, SName from SStorage where SName not in (select SName from SLW where UID=1)"));
        // Logs in again after every storage has been granted to user 1, so the session is opened
        // once those rights exist.
        loginAsAdmin();
    }
    void TearDown() override {
        // The hook's lambda captures `this`, so it is cleared before the fixture goes away and no
        // later call can reach a destroyed test.
        Maintenance::setEndProgramHook({});
        AppFixture::TearDown();
    }
    // The column name is pasted into the statement text, so only the literal column names written
    // in these tests are passed here.
    QVariant smrx(const char* column) { return scalar(QStringLiteral("select %1 from SMRX where ID=1").arg(QLatin1String(column))); }
    QString storage2;
    int ended = 0;
};

// The first window sits in its own scope and is destroyed before anything is read back. The second
// window must then show the saved values from the table and the session, not from a window still
// alive.
TEST_F(SettingsTest, DefaultsSaveAndShowAgain) {
    {
        TfrmMRX w;
        // The storage box is keyed by the storage's ID; the three person boxes are keyed by the
        // person's name.
        setLookupKey(w.DBLookupComboBox1, storage2);
        setLookupKey(w.DBLookupComboBox2, QStringLiteral("张三"));
        setLookupKey(w.DBLookupComboBox3, QStringLiteral("李四"));
        setLookupKey(w.DBLookupComboBox4, QStringLiteral("王五"));
        for (QCheckBox* b : {w.CheckBox1, w.CheckBox2, w.CheckBox3, w.CheckBox4, w.CheckBox9, w.CheckBox10,
                             w.CheckBox11, w.CheckBox12})
            b->setChecked(true);
        // One box is left unchecked, so an unchecked state must survive the round trip as well as
        // the checked ones.
        w.CheckBox10->setChecked(false);
        w.Edit4->setText(QStringLiteral("15"));
        // Queues the folder that the file chooser answers with when Button1 asks for one.
        ui->files.enqueue(QStringLiteral("/srv/图片"));
        w.Button1->click();
        w.BitBtn1->click();
        EXPECT_EQ(ui->lastText(), QStringLiteral("默认项设置 保存成功！请重新打开软件！"));
        EXPECT_EQ(ended, 1);
    }
    EXPECT_EQ(smrx("theCK").toString(), storage2);
    EXPECT_EQ(smrx("theGH").toInt(), 15);
    EXPECT_EQ(smrx("ImgPath").toString(), QStringLiteral("/srv/图片"));
    EXPECT_EQ(session().DefStorageID, storage2);
    EXPECT_EQ(session().DefHandler, QStringLiteral("张三"));
    EXPECT_EQ(session().DefBuyer, QStringLiteral("李四"));

    TfrmMRX w;
    EXPECT_EQ(lookupKey(w.DBLookupComboBox1), storage2);
    // The box shows the storage's name although its key is the ID.
    EXPECT_EQ(w.DBLookupComboBox1->currentText(), QStringLiteral("二号库"));
    EXPECT_EQ(lookupKey(w.DBLookupComboBox2), QStringLiteral("张三"));
    EXPECT_EQ(lookupKey(w.DBLookupComboBox3), QStringLiteral("李四"));
    EXPECT_EQ(lookupKey(w.DBLookupComboBox4), QStringLiteral("王五"));
    EXPECT_TRUE(w.CheckBox1->isChecked() && w.CheckBox2->isChecked() && w.CheckBox3->isChecked() && w.CheckBox4->isChecked());
    EXPECT_TRUE(w.CheckBox9->isChecked() && w.CheckBox11->isChecked() && w.CheckBox12->isChecked());
    EXPECT_FALSE(w.CheckBox10->isChecked());
    EXPECT_EQ(w.Edit4->text(), QStringLiteral("15"));
    EXPECT_EQ(w.Edit1->text(), QStringLiteral("/srv/图片"));
}

// The row is first filled with a storage and three persons, so clearing them can be seen. Clicking
// CheckBox5 to CheckBox8 empties the lookups (index -1). The save then stores 0 for the storage
// and empty text for the persons, and the session's default storage becomes "0".
TEST_F(SettingsTest, EmptyBoxesStoreNoStorageAndNoPersons) {
    exec(QStringLiteral("update SMRX set theCK=?, theJBR='张三', theCGR='李四', thePZR='王五' where ID=1"), {storage2});
    TfrmMRX w;
    EXPECT_FALSE(w.CheckBox5->isChecked());
    for (QCheckBox* b : {w.CheckBox5, w.CheckBox6, w.CheckBox7, w.CheckBox8}) b->click();
    EXPECT_EQ(w.DBLookupComboBox1->currentIndex(), -1);
    EXPECT_EQ(w.DBLookupComboBox2->currentIndex(), -1);
    w.BitBtn1->click();
    EXPECT_EQ(smrx("theCK").toInt(), 0);
    EXPECT_EQ(smrx("theJBR").toString(), QString());
    EXPECT_EQ(smrx("theCGR").toString(), QString());
    EXPECT_EQ(smrx("thePZR").toString(), QString());
    EXPECT_EQ(session().DefStorageID, QStringLiteral("0"));
}

// An empty stored folder is shown as the program folder plus "Image".
TEST_F(SettingsTest, AnEmptyPictureFolderIsShownAndStoredAsTheProgramsImageFolder) {
    exec(QStringLiteral("update SMRX set ImgPath='' where ID=1"));
    TfrmMRX w;
    const QString expected = session().AppPath + QStringLiteral("Image");
    EXPECT_EQ(w.Edit1->text(), expected);
    w.BitBtn1->click();
    // A long program folder on the test machine would fail the width check that the refusal test
    // shows, so the stored value is compared only when it fits.
    if (expected.size() <= Settings::kPictureFolderWidth) {
        EXPECT_EQ(smrx("ImgPath").toString(), expected);
    }
}

// Every refused save must show its message, leave theGH at 7 and theFKC at 0 (although CheckBox1
// is checked before each save) and not end the program.
TEST_F(SettingsTest, RefusedDefaultsChangeNothingAndKeepTheProgram) {
    // 5 + 60 = 65 characters, well past the 50 bytes the message allows.
    const QString longFolder = QStringLiteral("/srv/") + QString(60, QLatin1Char('p'));
    struct Case { QString days; QString folder; QString message; const char* focus; };
    // The 20-digit case is beyond both 9999 and any integer type, yet it must give the same range
    // message as 10000.
    const Case cases[] = {
        {QString(), QString(), QStringLiteral("归还天数 不能为空！"), "Edit4"},
        {QStringLiteral("10000"), QString(), QStringLiteral("归还天数 必须是 0 到 9999 之间的整数！"), "Edit4"},
        {QStringLiteral("99999999999999999999"), QString(), QStringLiteral("归还天数 必须是 0 到 9999 之间的整数！"), "Edit4"},
        {QStringLiteral("7"), longFolder, QStringLiteral("图片路径 不能超过 25 个汉字（50 个字节）！请选择较短的路径。"), "Edit1"},
    };
    for (const Case& c : cases) {
        TfrmMRX w;
        w.CheckBox1->setChecked(true);
        w.Edit4->setText(c.days);
        if (!c.folder.isEmpty()) {
            // A folder the program fills in is shown whole, never cut by the field.
            ui->files.enqueue(c.folder);
            w.Button1->click();
            EXPECT_EQ(w.Edit1->text(), c.folder);
        }
        w.BitBtn1->click();
        EXPECT_EQ(ui->lastText(), c.message);
        EXPECT_EQ(smrx("theGH").toInt(), 7);
        EXPECT_EQ(smrx("theFKC").toInt(), 0);
        EXPECT_EQ(ended, 0);
    }
    // Typing cannot lengthen the folder beyond the column, nor put letters into the days.
    TfrmMRX w;
    // Edit1 holds 50 characters at most: an insert at its end is dropped and the length stays 50.
    w.Edit1->setText(QString(50, QLatin1Char('a')));
    w.Edit1->setFocus();
    w.Edit1->end(false);
    w.Edit1->insert(QStringLiteral("b"));
    EXPECT_EQ(w.Edit1->text().size(), 50);
    w.Edit4->clear();
    // "1x" is refused as a whole, so the field stays empty rather than keeping the "1".
    w.Edit4->insert(QStringLiteral("1x"));
    EXPECT_EQ(w.Edit4->text(), QString());
}

// The cases run in order against one database. `before` is read again for each case, so a refusal
// must leave the name as that window found it. `ended` counts across cases, so it is 0 until the
// one successful save makes it 1.
TEST_F(SettingsTest, OrganisationNameSavesAndShowsAgain) {
    struct Case { QString typed; QString message; bool saved; };
    const Case cases[] = {
        {QString(), QStringLiteral("单位名称 不能为空！"), false},
        {QString(21, QChar(0x5355)), QStringLiteral("单位名称 不能超过 20 个汉字（40 个字节）！"), false},
        {QStringLiteral("第一测试单位"), QStringLiteral("单位名称 保存成功，请重新登录！"), true},
    };
    for (const Case& c : cases) {
        // QChar 0x5355 repeated 21 times is 42 GBK bytes, past the 40 the message allows.
        const QString before = scalar(QStringLiteral("select UName from SUnit")).toString();
        TfrmDept w;
        EXPECT_EQ(w.Edit1->text(), before);
        w.Edit1->setText(c.typed);
        w.BitBtn1->click();
        EXPECT_EQ(ui->lastText(), c.message);
        EXPECT_EQ(scalar(QStringLiteral("select UName from SUnit")).toString(), c.saved ? c.typed : before);
        EXPECT_EQ(ended, c.saved ? 1 : 0);
    }
    TfrmDept again;
    EXPECT_EQ(again.Edit1->text(), QStringLiteral("第一测试单位"));
}

// The background file is replaced by red and then by blue, each time with a byte-exact copy of the
// source. A text file named .jpg is then refused and leaves blue. Clearing asks first and deletes
// only after a yes. A folder in the file's place makes the write fail.
TEST_F(SettingsTest, BackgroundIsReplacedTwiceClearedAndFailuresAreReported) {
    const QString bj = session().AppPath + QStringLiteral("bj.jpg");
    // Writes a solid 40×30 JPG into the fixture's temporary folder and returns its path.
    auto picture = [this](const char* name, Qt::GlobalColor colour) {
        const QString f = folder.path() + QLatin1Char('/') + QLatin1String(name);
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(colour);
        EXPECT_TRUE(img.save(f, "JPG"));
        return f;
    };
    const QString red = picture("red.jpg", Qt::red);
    const QString blue = picture("blue.jpg", Qt::blue);
    // An unopenable file reads as empty bytes, so a missing background compares equal only to
    // another missing file.
    auto readBytes = [](const QString& f) {
        QFile file(f);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    for (const QString& source : {red, blue}) {
        TfrmBImage w;
        ui->files.enqueue(source);
        w.Button1->click();
        w.BitBtn1->click();
        EXPECT_EQ(ui->lastText(), QStringLiteral("背景图保存成功！请退出软件后重新登录！"));
        EXPECT_EQ(readBytes(bj), readBytes(source));
    }
    {
        // Not a picture: refused, the old background stays.
        const QString text = folder.path() + QStringLiteral("/notes.jpg");
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no picture");
        f.close();
        TfrmBImage w;
        // The path is typed into Edit1 directly, past the file chooser, so the save itself must
        // find that the file is no picture.
        w.Edit1->setText(text);
        w.BitBtn1->click();
        EXPECT_TRUE(ui->lastText().startsWith(QStringLiteral("背景图保存失败！"))) << ui->lastText().toStdString();
        EXPECT_EQ(readBytes(bj), readBytes(blue));
        // A result of 0 means the refused dialog was not accepted.
        EXPECT_EQ(w.result(), 0);
    }
    {
        TfrmBImage w;
        w.Button3->click();  // No
        EXPECT_EQ(ui->messages.last().caption, QStringLiteral("清除"));
        EXPECT_TRUE(QFile::exists(bj));
        // Only with a yes queued does the second click remove the file.
        ui->answers.enqueue(true);
        w.Button3->click();
        EXPECT_EQ(ui->lastText(), QStringLiteral("背景图清除成功！请退出软件后重新登录！"));
        EXPECT_FALSE(QFile::exists(bj));
    }
    {
        // The background cannot be written (a folder holds its name): reported, nothing claimed.
        QDir().mkpath(bj);
        TfrmBImage w;
        w.Edit1->setText(red);
        w.BitBtn1->click();
        EXPECT_TRUE(ui->lastText().startsWith(QStringLiteral("背景图保存失败！"))) << ui->lastText().toStdString();
        QDir(bj).removeRecursively();
    }
    // Nothing of the replacing is left beside the program.
    const QStringList left = QDir(session().AppPath).entryList({QStringLiteral(".bj*")}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(',').toStdString();
}

TEST_F(SettingsTest, AboutShowsNameOrganisationVersionAndOpensTheSite) {
    TfrmAbout w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("关于"));
    EXPECT_EQ(w.Label2->text(), QStringLiteral("Kelvora物品管理软件"));
    EXPECT_EQ(w.Label4->text(), QStringLiteral("Kelvora示范单位"));
    // A workstation of the network edition says so and names the server and database.
    if (PgTest::serverRun())
        EXPECT_EQ(w.Label6->text(), QStringLiteral("5.9.0.5 网络版\n") + DM().where());
    else
        EXPECT_EQ(w.Label6->text(), QStringLiteral("5.9.0.5 单机版"));
    // The data folder: where this program's database, pictures and files lie.
    EXPECT_EQ(w.Label13->text(), QDir::toNativeSeparators(AppPaths::appPath()));
    // The click must open exactly one address, `Settings::webAddress()`, recorded by the test UI
    // in `ui->opened`.
    w.Label11Click();
    ASSERT_EQ(ui->opened.size(), 1);
    EXPECT_EQ(ui->opened.first(), QUrl(Settings::webAddress()));
}

// Registers the maintenance windows before the registry is asked about them. Every case must be
// registered as modal and create a window with its caption. For cases that have a menu code, that
// entry must target the class. About has no code, so only the registry part applies to it.
TEST_F(SettingsTest, EveryMenuEntryOpensItsModalWindow) {
    registerMaintenanceWindows();
    struct Case { const char* code; const char* cls; const char* caption; };
    const Case cases[] = {
        {"003", "TfrmBackup", "数据备份"}, {"004", "TfrmRecover", "数据恢复"}, {"005", "TfrmClean", "数据清空"},
        {"007", "TfrmBImage", "更换背景"}, {"400", "TfrmDept", "单位设置"},   {"421", "TfrmMRX", "默认项设置"},
        {"", "TfrmAbout", "关于"},
    };
    for (const Case& c : cases) {
        const QString cls = QString::fromLatin1(c.cls);
        if (*c.code) {
            ASSERT_NE(entryByCode(QString::fromLatin1(c.code)), nullptr);
            EXPECT_EQ(entryByCode(QString::fromLatin1(c.code))->target, cls);
        }
        ASSERT_TRUE(WindowRegistry::has(cls)) << c.cls;
        EXPECT_EQ(WindowRegistry::kind(cls), WindowKind::Modal);
        // The created window is owned here and deleted at the end of each iteration.
        std::unique_ptr<QWidget> w(WindowRegistry::create(cls, nullptr));
        ASSERT_TRUE(w);
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.caption));
    }
}

} // namespace
