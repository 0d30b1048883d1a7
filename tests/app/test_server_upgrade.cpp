// A fleet of workstations on one server database, as builds come and go: a
// database an earlier program left is brought up only by the administrator's
// login, in one transaction, and records the build that did it; anyone else
// is told to let the administrator open it first, and a workstation of an
// earlier build is refused before its login from then on. Builds are
// simulated by the build number the database records and the one a check
// is given.

#include "PgTest.h"
#include "TempFolder.h"

#include "app/Schema.h"
#include "app/ServerSchema.h"
#include "app/ServerUpgrade.h"
#include "app/TfrmDM.h"
#include "platform/Db.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

class ServerUpgradeTest : public ::testing::Test {
protected:
    void SetUp() override {
        KELVORA_NEED_SERVER();
        if (PgTest::serverRun()) GTEST_SKIP() << "runs in the file run, against the same server";
        pg = std::make_unique<PgTestDatabase>();
        ServerSchema::create(pg->connection(), pg->config());
        QDir().mkpath(dir.file(s("Data")));
        QFile conf(ServerConfig::fileOf(dir.path()));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write(pg->uri().toUtf8() + '\n');
    }
    void run(const QString& sql) { ServerConnection::run(pg->connection(), sql); }
    QString one(const QString& sql) {
        QSqlQuery q = ServerConnection::run(pg->connection(), sql);
        return q.next() ? q.value(0).toString() : QString();
    }
    // The database's columns, triggers and version rows as one text.
    QString shape() {
        return one(s("SELECT string_agg(table_name || '.' || column_name || ' ' || udt_name, ',' ORDER BY table_name, column_name) "
                     "FROM information_schema.columns WHERE table_schema = 'public'")) +
               s(" / ") + one(s("SELECT count(*) FROM pg_trigger WHERE NOT tgisinternal")) + s(" / ") +
               one(s("SELECT string_agg(row_to_json(v)::text, ',') FROM kelvora_version v"));
    }
    // What an earlier build of this version left: a lines table without the
    // copies of its documents' dates, and no build recorded.
    void makeEarlier() {
        run(s("ALTER TABLE UOut_BS_Bill DROP COLUMN theHeadDate CASCADE"));
        run(s("ALTER TABLE kelvora_version DROP COLUMN build"));
    }
    QString where() const { return pg->config().where(); }

    std::unique_ptr<PgTestDatabase> pg;
    TempFolder dir;
    const int own = ServerUpgrade::ownBuild();
};

} // namespace

// The build that made or last upgraded the database is recorded; a program
// of an earlier build is refused before anything is read for the login, and
// nothing is written; the same build or a later one opens it.
TEST_F(ServerUpgradeTest, AWorkstationOfAnEarlierBuildIsRefusedBeforeTheLogin) {
    EXPECT_EQ(ServerUpgrade::recordedBuild(pg->connection()), own);
    struct Case { int recorded; bool opens; };
    for (const Case& k : {Case{own - 1, true}, Case{own, true}, Case{own + 1, false}, Case{own + 40, false}}) {
        SCOPED_TRACE(k.recorded);
        run(QStringLiteral("UPDATE kelvora_version SET build = %1").arg(k.recorded));
        const QString before = shape();
        TfrmDM dm;
        try {
            dm.openFolder(dir.path());
            EXPECT_TRUE(k.opens);
        } catch (const DbError& e) {
            EXPECT_FALSE(k.opens) << e.text().toStdString();
            EXPECT_EQ(e.engineCode(), QString::fromLatin1(Schema::kNewerDatabaseCode));
            EXPECT_EQ(e.text(), QStringLiteral("%1 已由较新的程序（构建 %2）升级，本工作站的程序（构建 %3）较旧，不能再使用它；"
                                               "程序没有打开它，也未做任何改动。请在本工作站安装构建 %2 或更新的程序，然后再打开。")
                                    .arg(where())
                                    .arg(k.recorded)
                                    .arg(own));
            EXPECT_FALSE(dm.db().isOpen());
        }
        EXPECT_EQ(shape(), before);
    }
}

// An earlier build's database: opening it changes nothing; a user's login is
// refused with what to do, the administrator's upgrades it in one go and
// records this build, after which the earlier build is refused.
TEST_F(ServerUpgradeTest, OnlyTheAdministratorsLoginUpgradesAndTheEarlierBuildIsThenRefused) {
    run(s("INSERT INTO SUser(UName, UPass) VALUES('张三', '')"));
    const QString admin = one(s("SELECT min(ID) FROM SUser"));
    const QString user = one(s("SELECT ID FROM SUser WHERE UName = '张三'"));
    ASSERT_NE(admin, user);
    makeEarlier();
    const QString earlier = shape();
    TfrmDM dm;
    dm.openFolder(dir.path());
    EXPECT_TRUE(ServerUpgrade::behind(dm.db()));
    EXPECT_EQ(shape(), earlier);
    try {
        ServerUpgrade::atLogin(dm.db(), user);
        ADD_FAILURE() << "a user's login upgraded the database";
    } catch (const DbError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("%1 由较早的程序建立，须先由系统管理员用本程序登录一次，完成升级（升级在一次事务中完成），"
                                           "或在命令行执行 kelvora-tool upgrade。请让系统管理员先打开它，然后再登录。数据库未做任何改动。")
                                .arg(where()));
    }
    EXPECT_EQ(shape(), earlier);

    ServerUpgrade::atLogin(dm.db(), admin);
    EXPECT_FALSE(ServerUpgrade::behind(dm.db()));
    EXPECT_EQ(ServerUpgrade::recordedBuild(pg->connection()), own);
    EXPECT_EQ(one(s("SELECT count(*) FROM information_schema.columns WHERE table_name = 'uout_bs_bill' AND column_name = 'theheaddate'")),
              s("1"));
    // Later logins, the user's too, find nothing to do.
    const QString upgraded = shape();
    ServerUpgrade::atLogin(dm.db(), user);
    ServerUpgrade::atLogin(dm.db(), admin);
    EXPECT_EQ(shape(), upgraded);
    // The earlier build is refused from now on; this one goes on.
    EXPECT_THROW(ServerUpgrade::checkBuild(pg->connection(), own - 1, pg->config()), DbError);
    EXPECT_NO_THROW(ServerUpgrade::checkBuild(pg->connection(), own, pg->config()));
}

// The upgrade is one transaction: a step that fails at its end (here the
// record of the build, on a version table whose build column an outside
// hand made refuse every build) leaves every earlier step undone as well.
TEST_F(ServerUpgradeTest, AnUpgradeThatFailsAtItsLastStepLeavesTheDatabaseAsItWas) {
    makeEarlier();
    run(s("ALTER TABLE kelvora_version ADD COLUMN build integer CHECK (build < 0)"));
    const QString before = shape();
    TfrmDM dm;
    dm.openFolder(dir.path());
    EXPECT_THROW(ServerUpgrade::run(dm.db(), own), DbError);
    EXPECT_EQ(dm.db().transactionDepth(), 0);
    EXPECT_EQ(shape(), before);
    EXPECT_TRUE(ServerUpgrade::behind(dm.db()));
}

// A function someone else made in the program's schema could be reached by
// its statements: such a database is refused at open, naming it, and left
// as it was; the program's own functions and the extension's pass.
TEST_F(ServerUpgradeTest, AFunctionOfAnotherHandInTheSchemaIsRefusedAtOpen) {
    {
        TfrmDM dm;
        EXPECT_NO_THROW(dm.openFolder(dir.path()));
    }
    run(s("CREATE FUNCTION grab_rows(n integer) RETURNS integer LANGUAGE sql AS $$SELECT n$$"));
    const QString before = shape();
    TfrmDM dm;
    try {
        dm.openFolder(dir.path());
        ADD_FAILURE() << "opened";
    } catch (const DbError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("%1 中有本程序不会建立的对象：函数 grab_rows(n integer)。程序不打开这个数据库，数据库未做任何改动。")
                                .arg(where()));
    }
    EXPECT_FALSE(dm.db().isOpen());
    EXPECT_EQ(shape(), before);
}
