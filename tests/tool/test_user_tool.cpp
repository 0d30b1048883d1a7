// kelvora-tool user on the run's engine: users added, their passwords
// changed and removed from the shell with the user window's checks and
// texts; every refusal says why and writes nothing.

#include "TempFolder.h"
#include "ToolProgram.h"
#include "ToolRun.h"

#include "app/ServerAccounts.h"
#include "platform/PasswordHash.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSqlQuery>

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

// Each test gets its own temporary folder with a program folder "程序" in it, built by data.init, so
// the users it lists start from what init writes: only the administrator, as the list test shows.
class UserTool : public ::testing::Test {
protected:
    void SetUp() override {
        // On a server run KELVORA_NEED_SERVER() comes before init. An ASSERT failing in SetUp
        // stops the test before its body runs.
        if (PgTest::serverRun()) KELVORA_NEED_SERVER();
        dir = folder.path() + s("/程序");
        ASSERT_TRUE(data.init(dir));
    }
    // A password file holding text as it is.
    QString passwordFile(const char* name, const QByteArray& text) {
        // The bytes go to the file exactly as given, with no newline added, so a test decides the
        // line ends itself ("\r\n", an empty first line, no text at all).
        const QString f = folder.path() + QLatin1Char('/') + s(name);
        QFile file(f);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return f;
    }
    // The folder goes after the subcommand, not after "user": {"add", "张三", ...} becomes {"user",
    // "add", dir, "张三", ...}, and {"list"} becomes {"user", "list", dir}.
    ToolRun user(QStringList args) {
        args.prepend(s("user"));
        args.insert(2, dir);
        return runTool(args);
    }
    // The users with their stored password hashes, storages and menu codes.
    QString users() {
        Db db;
        data.open(db);
        // One row per user: ID, name, stored hash, how many storages it is granted (SLW) and how
        // many menu rows it has (SLevel). It is ordered by ID so that two calls on an unchanged
        // database give the same string.
        QSqlQuery q = db.query(s("SELECT u.ID, u.UName, u.UPass, (SELECT count(*) FROM SLW WHERE UID = u.ID), "
                                 "(SELECT count(*) FROM SLevel WHERE UID = u.ID) FROM SUser u ORDER BY u.ID"));
        QStringList rows;
        while (q.next())
            rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                                q.value(4).toString()}.join(QLatin1Char(':'));
        // Fields are joined with ':' and users with ';'. Comparing this string before and after a
        // refused command shows that no user, hash, storage grant or menu row was written.
        return rows.join(QLatin1Char(';'));
    }
    // Returns UPass as stored. On a server database it stays empty (see the server test).
    QString storedPassword(const char* name) {
        Db db;
        data.open(db);
        return db.scalar(s("SELECT UPass FROM SUser WHERE UName = ?"), {s(name)}).toString();
    }
    TempFolder folder;
    QString dir;
    ToolProgram data;
};

TEST_F(UserTool, AddListChangeThePasswordAndRemove) {
    // Only the file's first line is the password; its line break is not part of it.
    const QString secret = passwordFile("pw1", "Secret7\n");
    const ToolRun added = user({s("add"), s("张三"), s("--password-file"), secret, s("--storage"), s("物品仓库"), s("--menu"), s("102"),
                                s("--menu"), s("200"), s("--storage"), s("物品仓库")});
    ASSERT_EQ(added.code, 0) << added.text().toStdString();
    EXPECT_EQ(added.out, s("已添加用户：张三\n"));
    // The password as a hash, matched as the login matches it.
    EXPECT_TRUE(PasswordHash::matches(s("sECRET7"), storedPassword("张三")));
    EXPECT_FALSE(PasswordHash::matches(s("Secret"), storedPassword("张三")));

    const ToolRun listed = user({s("list")});
    ASSERT_EQ(listed.code, 0) << listed.text().toStdString();
    const QStringList lines = listed.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << listed.out.toStdString();
    // Columns: name, an empty second column (a role on a server), storages, then comma-separated
    // menu codes; the administrator's begin with 000,001.
    EXPECT_TRUE(lines.at(0).startsWith(s("系统管理员\t\t物品仓库\t000,001,"))) << lines.at(0).toStdString();
    EXPECT_EQ(lines.at(1), s("张三\t\t物品仓库\t102,200"));

    const ToolRun changed = user({s("passwd"), s("张三"), s("--password-file"), passwordFile("pw2", "新密码 x\r\n第二行")});
    ASSERT_EQ(changed.code, 0) << changed.text().toStdString();
    EXPECT_EQ(changed.out, s("已修改用户 张三 的密码\n"));
    EXPECT_TRUE(PasswordHash::matches(s("新密码 X"), storedPassword("张三")));
    EXPECT_FALSE(PasswordHash::matches(s("Secret7"), storedPassword("张三")));

    const ToolRun removed = user({s("remove"), s("张三")});
    ASSERT_EQ(removed.code, 0) << removed.text().toStdString();
    EXPECT_EQ(removed.out, s("已删除用户：张三\n"));
    // Removing the one remaining user is refused with exit code 1 and both lines of text on
    // stderr.
    const ToolRun last = user({s("remove"), s("系统管理员")});
    EXPECT_EQ(last.code, 1);
    EXPECT_EQ(last.err, s("用户只有一个了，不能删除！\n未做任何改动。\n"));
    const ToolRun after = user({s("list")});
    // Only the administrator is left: one line.
    EXPECT_EQ(after.out.count(QLatin1Char('\n')), 1) << after.out.toStdString();
}

TEST_F(UserTool, RefusalsSayWhyAndWriteNothing) {
    // 张三 must exist already for the duplicate case below.
    ASSERT_EQ(user({s("add"), s("张三"), s("--password-file"), passwordFile("pw", "abc\n")}).code, 0);
    const QString good = passwordFile("good", "abc\n");
    const QString before = users();
    struct Case {
        QStringList args;
        const char* message;
    };
    // A null message means only the common closing line is checked: a first line that is empty
    // (file "\nabc\n") and a file that does not exist. The limits seen are 12 characters for both
    // the name and the password; 13 is refused.
    const Case cases[] = {
        {{s("add"), s("张三"), s("--password-file"), good}, "用户名 添加重复！"},
        {{s("add"), s("  "), s("--password-file"), good}, "用户名 不能为空！请重新录入！"},
        {{s("add"), s("abcdefghijklm"), s("--password-file"), good}, "用户名 太长，最多 12 个字符！请重新录入！"},
        {{s("add"), s("李四"), s("--password-file"), good, s("--storage"), s("无此库")}, "没有名为 无此库 的仓库。"},
        {{s("add"), s("李四"), s("--password-file"), good, s("--menu"), s("999")}, "没有编号为 999 的菜单。"},
        {{s("add"), s("李四"), s("--password-file"), passwordFile("long", "1234567890123\n")},
         "密码最多 12 个字符，密码文件中的密码有 13 个字符。"},
        {{s("add"), s("李四"), s("--password-file"), passwordFile("empty", "\nabc\n")}, nullptr},
        {{s("add"), s("李四"), s("--password-file"), folder.path() + s("/无此文件")}, nullptr},
        {{s("passwd"), s("王五"), s("--password-file"), good}, "没有名为 王五 的用户。"},
        {{s("remove"), s("王五")}, "没有名为 王五 的用户。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        // Every refusal exits 1, prints nothing on stdout, prints the reason followed by "未做任何改动。"
        // on stderr, and leaves users() as it was.
        const ToolRun r = user(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, QString());
        if (c.message) EXPECT_EQ(r.err, s(c.message) + s("\n未做任何改动。\n"));
        else EXPECT_TRUE(r.err.endsWith(s("\n未做任何改动。\n"))) << r.err.toStdString();
        EXPECT_EQ(users(), before);
    }
    // A file holding only "\n" is refused with its own message; the final users() comparison
    // covers that nothing was written.
    EXPECT_TRUE(user({s("add"), s("李四"), s("--password-file"), passwordFile("empty2", "\n")}).err.startsWith(s("密码文件的第一行是空的")));
    // A command line the tool cannot read: the usage, nothing written.
    for (const QStringList& args : {QStringList{s("add"), s("李四")}, QStringList{s("passwd"), s("张三")},
                                    QStringList{s("remove"), s("张三"), s("--menu"), s("102")}, QStringList{s("rename"), s("张三")}}) {
        // A command line that cannot be parsed gives exit code 2 and the usage text: add or passwd
        // without --password-file, remove with --menu, an unknown subcommand.
        const ToolRun r = user(args);
        EXPECT_EQ(r.code, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.err.startsWith(s("用法：kelvora-tool user list"))) << r.err.toStdString();
    }
    EXPECT_EQ(users(), before);
}

// On a server database whose users have their own accounts the commands carry
// the accounts along: the list names each user's role, a new user's account
// takes the password of the file (the server checks it, ASCII case folded),
// passwd gives the account the new one, remove drops it; UPass stays empty.
TEST_F(UserTool, OnAServerTheCommandsCarryTheAccounts) {
    // Only the server run has accounts to carry.
    if (!data.onServer()) GTEST_SKIP() << "the server run's test";
    Db db;
    data.open(db);
    // The database name is part of the role names checked below: kvu_<database>_<user ID>.
    const QString database = db.serverConfig().database;
    {
        // User 1, the administrator, is given an account with password "Geheim7", committed before
        // the tool runs.
        Transaction tx(db);
        ServerAccounts::create(db.raw(), 1, s("Geheim7"));
        tx.commit();
    }
    db.exec(QStringLiteral("GRANT kelvora_scram TO kvs_%1").arg(database));
    // Whether the server lets the user of that ID in with the password.
    const auto admits = [&](qlonglong id, const QString& password) {
        // Each probe opens a connection under one fixed name. The QSqlDatabase copy lives only in
        // the inner block and is gone before close() is called. A DbError means the server refused
        // the login.
        const QString name = s("kelvora-user-tool-probe");
        try {
            { QSqlDatabase c = ServerConnection::open(ServerAccounts::forUser(db.serverConfig(), id, password), name); }
            ServerConnection::close(name);
            return true;
        } catch (const DbError&) {
            return false;
        }
    };

    const ToolRun added = user({s("add"), s("张三"), s("--password-file"), passwordFile("pw1", "Secret7\n"), s("--menu"), s("102")});
    ASSERT_EQ(added.code, 0) << added.text().toStdString();
    const qlonglong id = db.scalar(s("SELECT ID FROM SUser WHERE UName = '张三'")).toLongLong();
    // On a server the password lives only in the account; UPass stays empty.
    EXPECT_EQ(storedPassword("张三"), QString());
    EXPECT_TRUE(admits(id, s("sECRET7")));
    EXPECT_FALSE(admits(id, s("Secret")));

    const ToolRun listed = user({s("list")});
    ASSERT_EQ(listed.code, 0) << listed.text().toStdString();
    const QStringList lines = listed.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << listed.out.toStdString();
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("系统管理员\tkvu_%1_1\t").arg(database))) << lines.at(0).toStdString();
    // The new user has no storage, so the third column is empty and menu 102 follows it.
    EXPECT_EQ(lines.at(1), QStringLiteral("张三\tkvu_%1_%2\t\t102").arg(database).arg(id));

    const ToolRun changed = user({s("passwd"), s("张三"), s("--password-file"), passwordFile("pw2", "Neu-8\n")});
    ASSERT_EQ(changed.code, 0) << changed.text().toStdString();
    // passwd gave the account "Neu-8"; "neu-8" is let in because ASCII case is folded, and the old
    // password no longer is.
    EXPECT_TRUE(admits(id, s("neu-8")));
    EXPECT_FALSE(admits(id, s("Secret7")));

    const ToolRun removed = user({s("remove"), s("张三")});
    ASSERT_EQ(removed.code, 0) << removed.text().toStdString();
    // After remove no role kvu_<database>_<id> is left on the server.
    EXPECT_EQ(db.scalar(s("SELECT count(*) FROM pg_roles WHERE rolname = ?"), {QStringLiteral("kvu_%1_%2").arg(database).arg(id)}).toInt(), 0);
    // The administrator's account, with its "Geheim7" matched as "GEHEIM7", is untouched by the
    // other user's commands.
    EXPECT_TRUE(admits(1, s("GEHEIM7")));
}

} // namespace
