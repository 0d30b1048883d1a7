// Each user of a server database logs in as a server account of his own:
// the administrator's first login with a password makes the accounts, the
// server checks every password from then on (the throwaway cluster demands
// it of the members of kelvora_scram), the login list's account reads user
// names and nothing else, and the user register's saves create, re-password
// and remove the accounts in their own transactions.

#include "PgTest.h"
#include "TempFolder.h"

#include "app/LoginService.h"
#include "app/ServerAccounts.h"
#include "app/ServerSchema.h"
#include "app/ServerUpgrade.h"
#include "app/Session.h"
#include "app/TfrmDM.h"
#include "master/RegisterLogic.h"
#include "master/UserRegister.h"
#include "platform/AppPaths.h"
#include "platform/Db.h"
#include "platform/PasswordHash.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

class ServerAccountsTest : public ::testing::Test {
protected:
    void SetUp() override {
        KELVORA_NEED_SERVER();
        if (PgTest::serverRun()) GTEST_SKIP() << "runs in the file run, against the same server";
        pg = std::make_unique<PgTestDatabase>();
        ServerSchema::create(pg->connection(), pg->config());
        db = pg->config().database;
        QDir().mkpath(dir.file(s("Data")));
        AppPaths::setAppPath(dir.path());
        QFile conf(ServerConfig::fileOf(dir.path()));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write(pg->uri().toUtf8() + '\n');
        conf.close();
        resetSession();
        // The administrator's password as an older database keeps it.
        run(s("UPDATE SUser SET UPass = ? WHERE ID = 1"), {PasswordHash::hash(s("Geheim7"))});
        run(s("INSERT INTO SUser(UName, UPass, theM, theD, theE) VALUES('仓管员', ?, '是', '是', '否')"), {PasswordHash::hash(s("abc"))});
        storekeeper = one(s("SELECT ID FROM SUser WHERE UName = '仓管员'")).toLongLong();
        dm = std::make_unique<TfrmDM>();
        dm->openFolder(dir.path());
    }
    void TearDown() override {
        dm.reset();
        resetSession();
        AppPaths::setAppPath(QString());
    }
    void run(const QString& sql, const QVariantList& params = {}) { ServerConnection::run(pg->connection(), sql, params); }
    QString one(const QString& sql, const QVariantList& params = {}) {
        QSqlQuery q = ServerConnection::run(pg->connection(), sql, params);
        return q.next() ? q.value(0).toString() : QString();
    }
    QString role(qlonglong id) const { return ServerAccounts::userRole(db, id); }
    // The administrator's first login with his password: the accounts are
    // made, and from then on the cluster asks every account of the database
    // for its password.
    void makeAccounts() {
        QString notice;
        ASSERT_EQ(LoginService::attempt(s("系统管理员"), s("Geheim7"), nullptr, &notice), LoginService::Result::Ok);
        EXPECT_FALSE(notice.isEmpty());
        run(QStringLiteral("GRANT kelvora_scram TO %1").arg(ServerAccounts::staffRole(db)));
        run(QStringLiteral("GRANT kelvora_scram TO %1").arg(ServerAccounts::namesRole(db)));
    }
    // Whether the server lets the user of that ID in with the password.
    bool admits(qlonglong id, const QString& password) {
        const QString name = s("kelvora-accounts-probe");
        try {
            {
                QSqlDatabase c = ServerConnection::open(ServerAccounts::forUser(pg->config(), id, password), name);
            }
            ServerConnection::close(name);
            return true;
        } catch (const DbError& e) {
            EXPECT_EQ(e.engineCode(), QString::fromLatin1(ServerConnection::kPasswordRefused)) << e.text().toStdString();
            return false;
        }
    }
    // What a statement sent as that account gives: "" when it passes,
    // "denied" when the server refuses it for rights, else the refusal.
    QString asAccount(const ServerConfig& account, const QString& sql) {
        const QString name = s("kelvora-accounts-client");
        QString result;
        {
            QSqlDatabase c = ServerConnection::open(account, name);
            try {
                ServerConnection::run(c, sql);
            } catch (const DbError& e) {
                const QString t = e.text();
                result = t.contains(s("permission denied")) || t.contains(s("must have admin option")) || t.contains(s("must be superuser")) ? s("denied") : t;
            }
        }
        ServerConnection::close(name);
        return result;
    }
    QString currentRole() {
        QSqlQuery q = dm->db().query(s("SELECT current_user"));
        return q.next() ? q.value(0).toString() : QString();
    }

    std::unique_ptr<PgTestDatabase> pg;
    TempFolder dir;
    QString db;
    qlonglong storekeeper = 0;
    std::unique_ptr<TfrmDM> dm;
};

} // namespace

// An older database's users log in by their stored hashes until the
// administrator logs in with his password: that login makes a role for every
// user, connects the program as his own, empties every stored password, and
// the server checks passwords from then on (ASCII case folded as before).
TEST_F(ServerAccountsTest, TheAdministratorsLoginMakesTheAccountsAndTheServerChecksPasswordsFromThen) {
    ASSERT_EQ(LoginService::attempt(s("仓管员"), s("ABC"), nullptr), LoginService::Result::Ok);
    EXPECT_FALSE(ServerAccounts::present(pg->connection()));
    EXPECT_EQ(currentRole(), s("postgres"));

    QString notice;
    ASSERT_EQ(LoginService::attempt(s("系统管理员"), s("Geheim7"), nullptr, &notice), LoginService::Result::Ok);
    EXPECT_EQ(notice, s("已为每个用户建立了自己的数据库服务器账户，密码由服务器检查。其他用户还没有密码，暂时不能登录："
                        "请在“用户管理”中修改他们（修改后密码为 470913），或用 kelvora-tool user passwd 为他们设置密码。"));
    EXPECT_TRUE(ServerAccounts::present(pg->connection()));
    EXPECT_EQ(currentRole(), QStringLiteral("kvu_%1_1").arg(db));
    EXPECT_EQ(session().UserID, s("1"));
    EXPECT_EQ(one(s("SELECT count(*) FROM SUser WHERE UPass IS NOT NULL")), s("0"));
    EXPECT_EQ(one(s("SELECT string_agg(rolname || ':' || rolcanlogin::text || ':' || rolcreaterole::text, ',' ORDER BY rolname) FROM pg_roles "
                    "WHERE shobj_description(oid, 'pg_authid') = ?"),
                  {QStringLiteral("kelvora %1").arg(db)}),
              QStringLiteral("kvn_%1:true:false,kvs_%1:false:false,kvu_%1_1:true:true,kvu_%1_%2:true:false").arg(db).arg(storekeeper));
    run(QStringLiteral("GRANT kelvora_scram TO kvs_%1").arg(db));

    struct Case {
        qlonglong id;
        const char* password;
        bool admitted;
    };
    const Case cases[] = {
        {1, "Geheim7", true},  {1, "GEHEIM7", true}, {1, "geheim7", true}, {1, "Geheim", false},
        {1, " Geheim7", false}, {1, "", false},      {storekeeper, "abc", false},  // no password until one is set
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " / " + c.password);
        EXPECT_EQ(admits(c.id, s(c.password)), c.admitted);
    }

    // The program's login: the server's verdict, with the login window's result.
    dm->openFolder(dir.path());
    EXPECT_EQ(LoginService::attempt(s("系统管理员"), s("geheim"), nullptr), LoginService::Result::WrongPassword);
    EXPECT_EQ(LoginService::attempt(s("仓管员"), s("abc"), nullptr), LoginService::Result::WrongPassword);
    ASSERT_EQ(LoginService::attempt(s("系统管理员"), s("GEHEIM7"), nullptr), LoginService::Result::Ok);
    EXPECT_EQ(currentRole(), QStringLiteral("kvu_%1_1").arg(db));
}

// The user register's saves carry the account along in their transaction:
// a new user's account has the default password, an edit (a rename too)
// sets it again and keeps the account, a password change is the user's
// own, the user's removal removes it.
TEST_F(ServerAccountsTest, TheAccountFollowsTheUserThroughTheRegister) {
    makeAccounts();
    session().CanDelete = s("是");
    const RegisterSpec users = UserRegister::spec();
    RegisterLogic logic(users, *dm);
    const RegisterResult added = logic.saveNew({{s("UName"), s("张三")}, {s("Remark"), QString()}});
    ASSERT_TRUE(added.ok) << added.message.toStdString();
    EXPECT_EQ(one(s("SELECT UPass IS NULL FROM SUser WHERE ID = ?"), {added.id}), s("true"));
    EXPECT_TRUE(admits(added.id, s("470913")));
    {
        Db& d = dm->db();
        Transaction tx(d);
        UserRegister::storePassword(d, added.id, s("Neu-Pass1"));
        tx.commit();
    }
    EXPECT_FALSE(admits(added.id, s("470913")));
    EXPECT_TRUE(admits(added.id, s("neu-pass1")));

    const RegisterResult renamed = logic.saveEdit(added.id, {{s("UName"), s("张三丰")}, {s("Remark"), QString()}});
    ASSERT_TRUE(renamed.ok) << renamed.message.toStdString();
    EXPECT_TRUE(admits(added.id, s("470913")));
    dm->openFolder(dir.path());
    ASSERT_EQ(LoginService::attempt(s("张三丰"), s("470913"), nullptr), LoginService::Result::Ok);
    EXPECT_EQ(currentRole(), role(added.id));

    dm->openFolder(dir.path());
    ASSERT_EQ(LoginService::attempt(s("系统管理员"), s("Geheim7"), nullptr), LoginService::Result::Ok);
    session().CanDelete = s("是");
    RegisterRow row;
    row.insert(s("ID"), added.id);
    RegisterLogic again(users, *dm);
    ASSERT_TRUE(again.remove(row, [] { return true; }).ok);
    EXPECT_EQ(one(s("SELECT count(*) FROM pg_roles WHERE rolname = ?"), {role(added.id)}), s("0"));
}

// A role of an account's name that this program did not make is never used:
// the save that would need it is refused with what to do, and writes nothing.
TEST_F(ServerAccountsTest, ARoleOfTheNameThatIsNotOursIsRefused) {
    makeAccounts();
    const qlonglong next = one(s("SELECT max(ID) FROM SUser")).toLongLong() + 1;
    const QString taken = role(next);
    run(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(taken));
    const RegisterSpec users = UserRegister::spec();
    RegisterLogic logic(users, *dm);
    try {
        logic.saveNew({{s("UName"), s("李四")}, {s("Remark"), QString()}});
        ADD_FAILURE() << "a foreign role was taken over";
    } catch (const DbError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("数据库服务器上已有名为 %1 的角色，它不是本程序建立的，程序不使用也不改动它。"
                                           "请数据库服务器的管理员为它改名或删除它，然后再试。数据库未做任何改动。")
                                .arg(taken));
    }
    EXPECT_EQ(one(s("SELECT count(*) FROM SUser WHERE UName = '李四'")), s("0"));
    EXPECT_EQ(one(s("SELECT count(*) FROM pg_auth_members WHERE member = to_regrole(?)"), {taken}), s("0"));
    run(QStringLiteral("DROP ROLE %1").arg(taken));
}

// Statements sent past the program: the login list's account reads the user
// names and nothing else; a storekeeper's account reads no password material
// and cannot touch anybody's account.
TEST_F(ServerAccountsTest, TheAccountsMayDoOnlyTheirShareOnTheServer) {
    makeAccounts();
    {
        Db& d = dm->db();
        Transaction tx(d);
        UserRegister::storePassword(d, storekeeper, s("Lager9"));
        tx.commit();
    }
    const ServerConfig names = ServerAccounts::beforeLogin([&] {
        ServerConfig c = pg->config();
        c.user = ServerAccounts::namesRole(db);
        return c;
    }());
    const ServerConfig keeper = ServerAccounts::forUser(pg->config(), storekeeper, s("Lager9"));
    struct Case {
        const char* what;
        const ServerConfig* account;
        QString sql;
        const char* result;  // "" passes, "denied" refused for rights
    };
    const Case cases[] = {
        {"names: the login list", &names, s("SELECT ID, UName FROM SUser"), ""},
        {"names: the stored passwords", &names, s("SELECT UPass FROM SUser"), "denied"},
        {"names: the rights", &names, s("SELECT theM FROM SUser"), "denied"},
        {"names: an article", &names, s("SELECT * FROM UArticle"), "denied"},
        {"names: a user added", &names, s("INSERT INTO SUser(UName) VALUES('x')"), "denied"},
        {"names: the stock", &names, s("SELECT * FROM UWare"), "denied"},
        {"keeper: the server's verifiers", &keeper, s("SELECT rolpassword FROM pg_authid"), "denied"},
        {"keeper: another's password", &keeper, QStringLiteral("ALTER ROLE kvu_%1_1 PASSWORD NULL").arg(db), "denied"},
        {"keeper: a role made", &keeper, s("CREATE ROLE kelvora_intruder"), "denied"},
        {"keeper: a right on his account", &keeper, QStringLiteral("ALTER ROLE kvu_%1_%2 CREATEROLE").arg(db).arg(storekeeper), "denied"},
        {"keeper: the owner's rights", &keeper, QStringLiteral("GRANT postgres TO kvu_%1_%2").arg(db).arg(storekeeper), "denied"},
        {"keeper: a made-up row in the record of changes", &keeper,
         s("INSERT INTO kelvora_audit(n, program_user, client_addr, application, table_name, row_key, action) "
           "VALUES(1, 'x', '', '', 'UWare', 1, 'UPDATE')"), "denied"},
        {"keeper: reading the record of changes", &keeper, s("SELECT * FROM kelvora_audit"), "denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(asAccount(*c.account, c.sql), s(c.result));
    }
    EXPECT_FALSE(admits(1, QString()));
    EXPECT_TRUE(admits(1, s("Geheim7")));
}

// A connection whose role may not create roles cannot make the accounts: the
// administrator's login says what to do and changes nothing.
TEST_F(ServerAccountsTest, WithoutCreateroleTheAdministratorIsToldWhatToDo) {
    // A role that may read and write the tables but not create roles (marked
    // as the database's, so it goes with the database's accounts).
    const QString plain = QStringLiteral("kvx_%1").arg(db);
    run(QStringLiteral("CREATE ROLE %1 LOGIN").arg(plain));
    run(QStringLiteral("COMMENT ON ROLE %1 IS 'kelvora %2'").arg(plain, db));
    run(QStringLiteral("GRANT USAGE ON SCHEMA kelvora TO %1").arg(plain));
    run(QStringLiteral("GRANT SELECT, UPDATE ON SUser, SLevel, SLW, kelvora_version TO %1").arg(plain));
    ServerConfig c = pg->config();
    c.user = plain;
    QFile conf(ServerConfig::fileOf(dir.path()));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
    conf.write(c.uri().toUtf8() + '\n');
    conf.close();
    dm->openFolder(dir.path());
    try {
        LoginService::attempt(s("系统管理员"), s("Geheim7"), nullptr);
        ADD_FAILURE() << "the accounts were made without CREATEROLE";
    } catch (const DbError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("数据库服务器上的 %1 还没有每个用户自己的服务器账户，要由系统管理员登录时建立，而连接所用的角色 %2 没有建立角色的权限（CREATEROLE）。"
                                           "请数据库服务器的管理员执行 ALTER ROLE %2 CREATEROLE，然后系统管理员再登录一次。数据库未做任何改动。")
                                .arg(db, plain));
    }
    EXPECT_FALSE(ServerAccounts::present(pg->connection()));
    EXPECT_EQ(one(s("SELECT count(*) FROM SUser WHERE UPass IS NULL")), s("0"));
}

// The administrator's own account upgrades a database an earlier build left:
// it acts as the tables' owner, so what the upgrade makes is the owner's.
TEST_F(ServerAccountsTest, TheAdministratorsAccountUpgradesAsTheOwner) {
    makeAccounts();
    run(s("ALTER TABLE UOut_BS_Bill DROP COLUMN theHeadDate CASCADE"));
    run(s("DROP FUNCTION kelvora_head_of_uout_bs_bill() CASCADE"));
    // A database of version 11 kept no build beside its version.
    run(s("ALTER TABLE kelvora_version DROP COLUMN build"));
    run(s("UPDATE kelvora_version SET version = 11"));
    dm->openFolder(dir.path());
    ASSERT_EQ(LoginService::attempt(s("系统管理员"), s("Geheim7"), nullptr), LoginService::Result::Ok);
    ASSERT_EQ(currentRole(), QStringLiteral("kvu_%1_1").arg(db));
    ASSERT_TRUE(ServerUpgrade::behind(dm->db()));
    ServerUpgrade::atLogin(dm->db(), s("1"));
    EXPECT_FALSE(ServerUpgrade::behind(dm->db()));
    EXPECT_EQ(one(s("SELECT count(*) FROM information_schema.columns WHERE table_name = 'uout_bs_bill' AND column_name = 'theheaddate'")),
              s("1"));
    EXPECT_EQ(one(s("SELECT pg_get_userbyid(proowner) FROM pg_proc WHERE proname = 'kelvora_head_of_uout_bs_bill'")), s("postgres"));
    EXPECT_EQ(one(s("SELECT count(*) FROM pg_proc WHERE pronamespace = current_schema()::regnamespace "
                    "AND pg_get_userbyid(proowner) <> 'postgres'")),
              s("0"));
    EXPECT_EQ(one(s("SELECT count(*) FROM pg_class WHERE relnamespace = current_schema()::regnamespace "
                    "AND pg_get_userbyid(relowner) <> 'postgres'")),
              s("0"));
}
