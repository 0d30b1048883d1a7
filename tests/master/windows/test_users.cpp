// Users, their menu and storage grants, and the password change.
#include "AppFixture.h"

#include "app/windows/DataGrid.h"
#include "app/LoginService.h"
#include "app/Session.h"
#include "app/windows/WindowRegistry.h"
#include "master/windows/MasterWindows.h"
#include "master/RegisterLogic.h"
#include "master/windows/TfrmRegister.h"
#include "master/windows/UserGrants.h"
#include "master/windows/UserWindows.h"
#include "platform/PasswordHash.h"

#include <QApplication>
#include <QCheckBox>
#include <QScrollBar>
#include <QSet>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

class Users : public AppFixture {
protected:
    // The base SetUp runs first and loginAsAdmin second, so every test starts as the
    // administrator; the tests below treat user ID 1 as that logged-in administrator.
    void SetUp() override {
        AppFixture::SetUp();
        loginAsAdmin();
    }
    // Saves through RegisterLogic::saveNew with the user spec, so new users get the same defaults,
    // initials and checks as users made in the window. A failed save is only an EXPECT, so the
    // returned id is still handed back and the test carries on.
    qlonglong addUser(const QString& name) {
        RegisterLogic logic(UserGrants::userSpec(), *dm);
        const RegisterResult r = logic.saveNew({{QStringLiteral("UName"), name}, {QStringLiteral("Remark"), QString()}});
        EXPECT_TRUE(r.ok) << r.message.toStdString();
        return r.id;
    }
    // The columns text is spliced into the SQL and may be an expression, such as
    // "thePY||'|'||theM", while the id is bound as a parameter; the value comes back as a string.
    QString user(qlonglong id, const char* columns) {
        return scalar(QStringLiteral("select %1 from SUser where ID=?").arg(QString::fromLatin1(columns)), {id}).toString();
    }
    // Whether the user's stored password is a hash that the password matches.
    bool passwordIs(qlonglong id, const char* password) {
        return PasswordHash::matches(QString::fromUtf8(password), user(id, "UPass"));
    }
    // Writes the hash straight into SUser and bypasses RegisterLogic, because saveEdit would put
    // the default password back.
    void setPassword(qlonglong id, const char* password) {
        exec(QStringLiteral("update SUser set UPass=? where ID=?"), {PasswordHash::hash(QString::fromUtf8(password)), id});
    }
    // Collects the checked items in list order, so comparing the result with a QStringList also
    // checks their order.
    static QStringList tickedTexts(const QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked) out << list->item(i)->text();
        return out;
    }
};

} // namespace

// A new user gets initials from the name, all three rights flags set to 否, the default password
// 470913 and no SLevel rows. For 张三 the concatenation yields "ZS|否否否".
TEST_F(Users, NewUserHasDefaultPasswordAndNoRights) {
    const qlonglong id = addUser(QStringLiteral("张三"));
    EXPECT_EQ(user(id, "thePY||'|'||theM||theD||theE"), QStringLiteral("ZS|否否否"));
    EXPECT_TRUE(passwordIs(id, "470913"));
    EXPECT_EQ(count(QStringLiteral("select * from SLevel where UID=?"), {id}), 0);
    // Logging in as the new user: no grants, every right withheld.
    QStringList grants;
    // attempt fills grants and replaces the session, so mayModify below reflects the new user and
    // not the administrator.
    ASSERT_EQ(LoginService::attempt(QStringLiteral("张三"), QStringLiteral("470913"), &grants), LoginService::Result::Ok);
    EXPECT_TRUE(grants.isEmpty());
    EXPECT_FALSE(session().mayModify());
    // A second 张三 is refused on creation.
    RegisterLogic logic(UserGrants::userSpec(), *dm);
    EXPECT_EQ(logic.saveNew({{QStringLiteral("UName"), QStringLiteral("张三")}}).message, QStringLiteral("用户名 添加重复！"));
    // An empty UName is refused with its own message, separate from the duplicate check.
    EXPECT_EQ(logic.saveNew({{QStringLiteral("UName"), QString()}}).message, QStringLiteral("用户名 不能为空！请重新录入！"));
}

// Every saveEdit resets UPass to the default, and editing skips the duplicate-name check that
// saveNew applies.
TEST_F(Users, ChangingAUserResetsThePasswordWithoutDuplicateCheck) {
    const qlonglong id = addUser(QStringLiteral("张三"));
    setPassword(id, "secret");
    RegisterLogic logic(UserGrants::userSpec(), *dm);
    // Only the remark changes, yet the password is the default again.
    ASSERT_TRUE(logic.saveEdit(id, {{QStringLiteral("UName"), QStringLiteral("张三")}, {QStringLiteral("Remark"), QStringLiteral("库管")}}).ok);
    EXPECT_EQ(user(id, "Remark"), QStringLiteral("库管"));
    EXPECT_TRUE(passwordIs(id, "470913"));
    EXPECT_FALSE(passwordIs(id, "secret"));
    // Renaming to another user's name is accepted; the initials follow the name.
    ASSERT_TRUE(logic.saveEdit(id, {{QStringLiteral("UName"), QStringLiteral("系统管理员")}}).ok);
    // The count reaches 2 only because a user named 系统管理员 already exists, so the edit was not
    // refused.
    EXPECT_EQ(count(QStringLiteral("select * from SUser where UName='系统管理员'")), 2);
    // The initials are recomputed on edit: 系统管理员 becomes XTGLY.
    EXPECT_EQ(user(id, "thePY"), QStringLiteral("XTGLY"));
}

// At the start only the administrator exists. The answer is queued so a confirmation would not
// block, but the expected texts show the refusal appears in its place.
TEST_F(Users, TheLastUserStays) {
    TfrmRegister w(UserGrants::userSpec());
    ASSERT_EQ(w.rowCount(), 1);
    ui->answers.enqueue(true);
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("ButDel")), Qt::LeftButton);
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("用户只有一个了，不能删除！")});
    EXPECT_EQ(count(QStringLiteral("select * from SUser")), 1);
    // With two users the current one may go; its grants stay behind.
    const qlonglong id = addUser(QStringLiteral("张三"));
    // A grant row is added so the test can show that deleting the user does not cascade to SLevel.
    exec(QStringLiteral("insert into SLevel(UID, MNum) values(?, '200')"), {id});
    // Ref reloads the grid so the new user can be located.
    w.Ref();
    ASSERT_TRUE(w.grid()->locate(QStringLiteral("ID"), id));
    // Clears the refusal from the first click, so texts holds only this delete's prompt.
    ui->clear();
    ui->answers.enqueue(true);
    w.ButDelClick();
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("确认要删除吗？该删除将不可恢复！")});
    EXPECT_EQ(count(QStringLiteral("select * from SUser")), 1);
    EXPECT_EQ(count(QStringLiteral("select * from SLevel where UID=?"), {id}), 1);
}

// The window is built by its registry name, so registerMasterWindows must run before create;
// qobject_cast confirms the registered class.
TEST_F(Users, UserWindowEndToEnd) {
    registerMasterWindows();
    std::unique_ptr<QWidget> widget(WindowRegistry::create(QStringLiteral("TfrmUser"), nullptr));
    auto* w = qobject_cast<TfrmRegister*>(widget.get());
    ASSERT_TRUE(w);
    w->show();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("用户管理"));
    EXPECT_TRUE(w->findChild<QWidget*>(QStringLiteral("Label3")));
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("ButNew")), Qt::LeftButton);
    QLineEdit* name = w->lineEdit(QStringLiteral("DBEdit1"));
    // The name takes 12 characters; a longer text is refused whole, never cut.
    name->insert(QStringLiteral("abcdefghijklm"));
    EXPECT_EQ(name->text(), QString());
    // Exactly 12 characters fit, so the limit is inclusive.
    name->insert(QStringLiteral("abcdefghijkl"));
    EXPECT_EQ(name->text(), QStringLiteral("abcdefghijkl"));
    // The field is cleared so the typed name does not append to the 12 letters.
    name->clear();
    QTest::keyClicks(name, QStringLiteral("clerk"));
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("ButSave")), Qt::LeftButton);
    // An empty message list means the save raised no error and asked no question.
    EXPECT_TRUE(ui->messages.isEmpty());
    // A plain ASCII name gets its uppercased letters as initials: clerk becomes CLERK.
    EXPECT_EQ(scalar(QStringLiteral("select theM||thePY from SUser where UName='clerk'")).toString(), QStringLiteral("否CLERK"));
    EXPECT_TRUE(passwordIs(scalar(QStringLiteral("select ID from SUser where UName='clerk'")).toLongLong(), "470913"));
    // Shown as stored: the rights columns read 否.
    ASSERT_TRUE(w->grid()->locate(QStringLiteral("用户名"), QStringLiteral("clerk")));
    EXPECT_EQ(w->grid()->currentText(QStringLiteral("修改")), QStringLiteral("否"));
    EXPECT_TRUE(w->grid()->isFieldHidden(QStringLiteral("UPass")));
}

TEST_F(Users, MenuRightsSelectAllAndSave) {
    const qlonglong id = addUser(QStringLiteral("张三"));
    exec(QStringLiteral("insert into SLevel(UID, MNum) values(?, '102'), (?, '200')"), {id, id});
    TfrmLevel dlg(nullptr, id, QStringLiteral("张三"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("张三 的操作权限"));
    QListWidget* list = dlg.list();
    // The list holds one item per SMenu row, separators included.
    EXPECT_EQ(list->count(), count(QStringLiteral("select * from SMenu")));
    // Item text is the menu number, "&" and the caption; the two inserted grants, 102 and 200,
    // start ticked.
    EXPECT_EQ(tickedTexts(list), (QStringList{QStringLiteral("102&采购入库单"), QStringLiteral("200&库存物品一览表")}));
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("002&-"));  // separators are listed too
    auto* all = dlg.findChild<QCheckBox*>(QStringLiteral("CheckBox1"));
    auto* modify = dlg.findChild<QCheckBox*>(QStringLiteral("CheckBox2"));
    auto* remove = dlg.findChild<QCheckBox*>(QStringLiteral("CheckBox3"));
    auto* exportBox = dlg.findChild<QCheckBox*>(QStringLiteral("CheckBox4"));
    // The rights boxes start from the user's stored flags, all 否 for a new user.
    EXPECT_FALSE(modify->isChecked());

    // 全选 ticks every entry and the three rights; again unticks them all.
    QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(4, all->height() / 2));
    EXPECT_EQ(tickedTexts(list).size(), list->count());
    EXPECT_TRUE(modify->isChecked() && remove->isChecked() && exportBox->isChecked());
    QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(4, all->height() / 2));
    EXPECT_TRUE(tickedTexts(list).isEmpty());
    EXPECT_FALSE(modify->isChecked() || remove->isChecked() || exportBox->isChecked());

    // Saving nothing ticked removes every grant and withholds every right.
    dlg.BitBtn1Click();
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("张三 的操作权限 保存成功！重新登录软件后生效。")});
    EXPECT_EQ(count(QStringLiteral("select * from SLevel where UID=?"), {id}), 0);
    EXPECT_EQ(user(id, "theM||theD||theE"), QStringLiteral("否否否"));
    // The administrator's grants are not touched.
    EXPECT_EQ(count(QStringLiteral("select * from SLevel where UID=1")), count(QStringLiteral("select * from SMenu")));

    // Ticking two entries and one right stores exactly those.
    TfrmLevel again(nullptr, id, QStringLiteral("张三"));
    for (int i = 0; i < again.list()->count(); ++i) {
        const QString t = again.list()->item(i)->text();
        // Entries are picked by the menu-number prefix of their text.
        if (t.startsWith(QStringLiteral("401")) || t.startsWith(QStringLiteral("403"))) again.list()->item(i)->setCheckState(Qt::Checked);
    }
    // CheckBox3 maps to theD: ticking only it stores 否是否 in theM, theD, theE order.
    again.findChild<QCheckBox*>(QStringLiteral("CheckBox3"))->setChecked(true);
    again.BitBtn1Click();
    EXPECT_EQ(rowsText(QStringLiteral("select MNum from SLevel where UID=? order by MNum"), {id}),
              QStringLiteral("401,403"));
    EXPECT_EQ(user(id, "theM||theD||theE"), QStringLiteral("否是否"));
}

TEST_F(Users, StorageRightsReplaceTheGrants) {
    // The doubled apostrophe stores O'Neil, checking that a name with a quote survives saving and
    // reading back.
    exec(QStringLiteral("insert into SStorage(SName, Remark, thePY) values('二号库', '', 'EHK'), ('O''Neil', '', 'ONEIL')"));
    const qlonglong id = addUser(QStringLiteral("张三"));
    // The same storage is granted twice, so the dialog must merge the duplicates.
    exec(QStringLiteral("insert into SLW(UID, SName) values(?, '物品仓库'), (?, '物品仓库')"), {id, id});
    TfrmLW dlg(nullptr, id, QStringLiteral("张三"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("张三 的仓库权限"));
    // A storage granted twice is shown ticked (it is granted at login).
    EXPECT_EQ(tickedTexts(dlg.list()), QStringList{QStringLiteral("物品仓库")});
    // Item 0 is the ticked 物品仓库. Unticking it and ticking the other two must replace both
    // duplicate rows with exactly those two.
    dlg.list()->item(0)->setCheckState(Qt::Unchecked);
    dlg.list()->item(1)->setCheckState(Qt::Checked);
    dlg.list()->item(2)->setCheckState(Qt::Checked);
    dlg.BitBtn1Click();
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("张三 的仓库权限 保存成功！重新登录软件后生效。")});
    // "|" is used as the separator, and ordering by ID shows the rows are written in list order.
    EXPECT_EQ(rowsText(QStringLiteral("select SName from SLW where UID=? order by ID"), {id}, QStringLiteral("|"), QStringLiteral("|")),
              QStringLiteral("二号库|O'Neil"));
    // Nothing ticked: no rows (the user then sees every storage).
    TfrmLW none(nullptr, id, QStringLiteral("张三"));
    for (int i = 0; i < none.list()->count(); ++i) none.list()->item(i)->setCheckState(Qt::Unchecked);
    none.BitBtn1Click();
    EXPECT_EQ(count(QStringLiteral("select * from SLW where UID=?"), {id}), 0);
    // The administrator's single storage row is left in place.
    EXPECT_EQ(count(QStringLiteral("select * from SLW where UID=1")), 1);
}

TEST_F(Users, PasswordChangeChecksInOrder) {
    // The user is created under a distinct name to pass the duplicate check, then renamed by SQL
    // to share the administrator's name. The change at the end must therefore pick the row by ID,
    // not by name.
    const qlonglong other = addUser(QStringLiteral("系统管理员2"));
    exec(QStringLiteral("update SUser set UName='系统管理员' where ID=?"), {other});
    setPassword(other, "x");
    // The session and the stored hash are both set to Old1, so the first check sees matching
    // values from either source.
    session().UserPass = QStringLiteral("Old1");
    setPassword(1, "Old1");

    TfrmChangePass dlg;
    dlg.show();
    auto* oldEdit = dlg.findChild<QLineEdit*>(QStringLiteral("Edit1"));
    auto* newEdit = dlg.findChild<QLineEdit*>(QStringLiteral("Edit2"));
    auto* confirmEdit = dlg.findChild<QLineEdit*>(QStringLiteral("Edit3"));
    EXPECT_EQ(oldEdit->echoMode(), QLineEdit::Password);
    // 12 characters at most: a longer password is refused whole, never cut.
    oldEdit->insert(QStringLiteral("1234567890123"));
    EXPECT_EQ(oldEdit->text(), QString());
    // Each case passes every check before its own and fails only that one. The third case, for
    // example, has the right old password and a new one that differs, but its confirmation differs
    // in case. The focus is expected on the field that failed.
    struct Case { const char* oldp; const char* newp; const char* confirm; const char* message; QLineEdit* focus; } cases[] = {
        {"old1", "New", "New", "原密码 错误，请重新录入！", oldEdit},  // exact: case counts
        {"Old1", "Old1", "Old1", "新密码 与 原密码 一样，请重新录入！", newEdit},
        {"Old1", "New", "new", "新密码 与 确认密码 不一致，请重新录入！", confirmEdit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        oldEdit->setText(QString::fromUtf8(c.oldp));
        newEdit->setText(QString::fromUtf8(c.newp));
        confirmEdit->setText(QString::fromUtf8(c.confirm));
        ui->clear();
        QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("BitBtn1")), Qt::LeftButton);
        EXPECT_EQ(ui->texts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(dlg.focusWidget(), c.focus);
        // A refused attempt leaves both the stored hash and the session password unchanged.
        EXPECT_TRUE(passwordIs(1, "Old1"));
        EXPECT_EQ(session().UserPass, QStringLiteral("Old1"));
    }
    oldEdit->setText(QStringLiteral("Old1"));
    newEdit->setText(QStringLiteral("New"));
    confirmEdit->setText(QStringLiteral("New"));
    ui->clear();
    // All three checks pass, so the new hash is stored and the session password follows it.
    dlg.BitBtn1Click();
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("密码修改 保存成功！请重新登录软件！")});
    EXPECT_TRUE(passwordIs(1, "New"));
    EXPECT_FALSE(passwordIs(1, "Old1"));
    EXPECT_EQ(session().UserPass, QStringLiteral("New"));
    // Another user of the same name keeps their password.
    EXPECT_TRUE(passwordIs(other, "x"));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(Users, MenuRightsShowEveryEntryInFourColumnsWithoutScrolling) {
    const qlonglong id = addUser(QStringLiteral("张三"));
    // An invalid QSize leaves the dialog at its own default size; the two explicit sizes test
    // resizing.
    for (const QSize size : {QSize(), QSize(900, 700), QSize(1280, 900)}) {
        TfrmLevel dlg(nullptr, id, QStringLiteral("张三"));
        if (size.isValid()) dlg.resize(size);
        dlg.show();
        // Pending events are processed so the list has laid out its items before their rectangles
        // are read.
        QApplication::processEvents();
        QListWidget* list = dlg.list();
        const QRect view = list->viewport()->rect();
        QSet<int> columns;
        for (int i = 0; i < list->count(); ++i) {
            const QRect r = list->visualItemRect(list->item(i));
            EXPECT_TRUE(view.contains(r)) << list->item(i)->text().toStdString() << " lies outside the list at " << size.width();
            // Each distinct x position of an item rectangle counts as one column, so exactly 4
            // positions means four columns.
            columns.insert(r.x());
        }
        EXPECT_EQ(columns.size(), 4) << size.width();
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    }
}

// The current user's row is deleted before changePassword is called directly on UserGrants. The
// change must fail with a message and leave the session password as it was.
TEST_F(Users, PasswordChangeOfADeletedUserReportsFailure) {
    setPassword(1, "Old1");
    session().UserPass = QStringLiteral("Old1");
    exec(QStringLiteral("delete from SUser where ID=1"));
    const UserGrants::PasswordResult r = UserGrants::changePassword(*dm, QStringLiteral("Old1"), QStringLiteral("New2"), QStringLiteral("New2"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("密码修改 失败：当前用户已不存在，密码没有保存！"));
    EXPECT_EQ(session().UserPass, QStringLiteral("Old1"));
}
