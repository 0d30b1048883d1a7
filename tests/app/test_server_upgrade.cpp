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
                     "FROM information_schema.columns WHERE table_schema = 'kelvora'")) +
               s(" / ") + one(s("SELECT count(*) FROM pg_trigger WHERE NOT tgisinternal")) + s(" / ") +
               one(s("SELECT string_agg(row_to_json(v)::text, ',') FROM kelvora_version v"));
    }
    // What an earlier build left: a lines table without the copies of its
    // documents' dates, and no build recorded (the version before the
    // schema kept one).
    void makeEarlier() {
        run(s("ALTER TABLE UOut_BS_Bill DROP COLUMN theHeadDate CASCADE"));
        run(s("ALTER TABLE kelvora_version DROP COLUMN build"));
        run(s("UPDATE kelvora_version SET version = 10"));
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

namespace {

// A database as an earlier program kept it: every object in public, schema
// version 10, no build recorded. Made from this program's own by moving its
// objects back, over a connection of its own.
void keepInPublic(QSqlDatabase& db) {
    const auto all = [&db](const QString& sql) {
        QStringList out;
        QSqlQuery q = ServerConnection::run(db, sql);
        while (q.next()) out << q.value(0).toString();
        return out;
    };
    // Version 10 kept no record of changes: its table, functions and triggers go.
    ServerConnection::run(db, s("DROP TABLE kelvora.kelvora_audit"));
    ServerConnection::run(db, s("DROP FUNCTION kelvora.kelvora_audit_row() CASCADE"));
    ServerConnection::run(db, s("DROP FUNCTION kelvora.kelvora_audit_refuse() CASCADE"));
    ServerConnection::run(db, s("DROP FUNCTION kelvora.kelvora_audit_user()"));
    for (const QString& t : all(s("SELECT relname FROM pg_class WHERE relnamespace = 'kelvora'::regnamespace AND relkind = 'r'")))
        ServerConnection::run(db, s("ALTER TABLE kelvora.%1 SET SCHEMA public").arg(t));
    for (const QString& f : all(s("SELECT p.proname || '(' || pg_get_function_identity_arguments(p.oid) || ')' FROM pg_proc p "
                                  "WHERE p.pronamespace = 'kelvora'::regnamespace AND NOT EXISTS (SELECT 1 FROM pg_depend d "
                                  "WHERE d.objid = p.oid AND d.deptype = 'e')"))) {
        ServerConnection::run(db, s("ALTER FUNCTION kelvora.%1 SET SCHEMA public").arg(f));
        if (f.startsWith(s("kelvora_head_")) || f.startsWith(s("kelvora_gbk_key_stored")))
            ServerConnection::run(db, s("ALTER FUNCTION public.%1 SET search_path = public").arg(f));
    }
    ServerConnection::run(db, s("ALTER EXTENSION citext SET SCHEMA public"));
    ServerConnection::run(db, s("ALTER TABLE public.kelvora_version DROP COLUMN build"));
    ServerConnection::run(db, s("UPDATE public.kelvora_version SET version = 10"));
    ServerConnection::run(db, s("DROP SCHEMA kelvora"));
}

// Every row of every table of the schema, one digest per table.
QString rowsOf(QSqlDatabase& db, const QString& schema) {
    QStringList tables;
    {
        QSqlQuery q = ServerConnection::run(db, s("SELECT relname FROM pg_class WHERE relnamespace = to_regnamespace(?) "
                                                  "AND relkind = 'r' ORDER BY relname"), {schema});
        while (q.next()) tables << q.value(0).toString();
    }
    QStringList out;
    for (const QString& t : tables) {
        QSqlQuery q = ServerConnection::run(db, s("SELECT count(*) || ' ' || coalesce(md5(string_agg(r::text, '|' ORDER BY r::text)), '') "
                                                  "FROM %1.%2 r").arg(schema, t));
        out << t + s(" ") + (q.next() ? q.value(0).toString() : QString());
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace

// A database an earlier program kept in public: opening it changes nothing;
// the administrator's upgrade moves every object into the program's own
// schema in one transaction (a failure at its last step leaves it all in
// public), and afterwards texts still compare ignoring case, the order key
// still works and nothing is foreign.
TEST_F(ServerUpgradeTest, AnEarlierProgramsDatabaseInPublicMovesIntoTheProgramsSchemaWhole) {
    run(s("INSERT INTO SUser(UName, UPass) VALUES('Zhang', '')"));
    run(s("INSERT INTO UArticle(AName) VALUES('张'), ('阿')"));
    const QString rows = rowsOf(pg->connection(), s("kelvora"));
    ASSERT_TRUE(rows.contains(s("uarticle ")));
    {
        QSqlDatabase aging = ServerConnection::open(pg->config(), s("kelvora-test-aging"));
        keepInPublic(aging);
        aging = QSqlDatabase();
        ServerConnection::close(s("kelvora-test-aging"));
    }
    const auto where = [this]() { return one(s("SELECT coalesce(to_regnamespace('kelvora')::text, '-')")); };
    ASSERT_EQ(where(), s("-"));
    const QString admin = one(s("SELECT min(ID) FROM public.SUser"));
    // The last step fails (an outside hand made the version's build refuse every build).
    run(s("ALTER TABLE public.kelvora_version ADD COLUMN build integer CHECK (build < 0)"));
    const QString earlier = rowsOf(pg->connection(), s("public"));
    {
        TfrmDM dm;
        dm.openFolder(dir.path());
        EXPECT_EQ(dm.db().scalar(s("SELECT current_schema()")).toString(), s("public"));
        EXPECT_TRUE(ServerUpgrade::behind(dm.db()));
        EXPECT_THROW(ServerUpgrade::atLogin(dm.db(), admin), DbError);
        EXPECT_EQ(dm.db().scalar(s("SELECT current_schema()")).toString(), s("public"));
    }
    EXPECT_EQ(where(), s("-"));
    EXPECT_EQ(rowsOf(pg->connection(), s("public")), earlier);
    EXPECT_EQ(one(s("SELECT n.nspname FROM pg_extension e JOIN pg_namespace n ON n.oid = e.extnamespace WHERE e.extname = 'citext'")),
              s("public"));

    run(s("ALTER TABLE public.kelvora_version DROP COLUMN build"));
    {
        TfrmDM dm;
        dm.openFolder(dir.path());
        ServerUpgrade::atLogin(dm.db(), admin);
        EXPECT_EQ(dm.db().scalar(s("SELECT current_schema()")).toString(), s("kelvora"));
        EXPECT_FALSE(ServerUpgrade::behind(dm.db()));
    }
    EXPECT_EQ(where(), s("kelvora"));
    EXPECT_EQ(one(s("SELECT count(*) FROM pg_class WHERE relnamespace = 'public'::regnamespace")), s("0"));
    EXPECT_EQ(one(s("SELECT count(*) FROM pg_proc WHERE pronamespace = 'public'::regnamespace")), s("0"));
    EXPECT_EQ(one(s("SELECT n.nspname FROM pg_extension e JOIN pg_namespace n ON n.oid = e.extnamespace WHERE e.extname = 'citext'")),
              s("kelvora"));
    EXPECT_EQ(one(s("SELECT version || ' ' || build FROM kelvora.kelvora_version")), s("14 %1").arg(own));
    // The same rows, the version's row aside and the record of changes too
    // (version 10 kept none: it starts at the upgrade).
    QStringList moved = rowsOf(pg->connection(), s("kelvora")).split(QLatin1Char('\n'));
    QStringList before = rows.split(QLatin1Char('\n'));
    const auto aside = [](const QString& l) { return l.startsWith(s("kelvora_version ")) || l.startsWith(s("kelvora_audit ")); };
    moved.removeIf(aside);
    before.removeIf(aside);
    EXPECT_EQ(one(s("SELECT count(*) FROM kelvora.kelvora_audit WHERE action = 'LOAD' AND table_name = 'uarticle'")), s("1"));
    EXPECT_EQ(moved, before);

    // A workstation opening it now looks in the program's schema, and finds all as it should be.
    TfrmDM dm;
    dm.openFolder(dir.path());
    EXPECT_EQ(dm.db().scalar(s("SELECT current_setting('search_path') || ' ' || current_schema()")).toString(), s("kelvora kelvora"));
    EXPECT_EQ(dm.db().scalar(s("SELECT count(*) FROM SUser WHERE UName = 'ZHANG'")).toInt(), 1);
    EXPECT_EQ(dm.db().scalar(s("SELECT string_agg(AName, ',' ORDER BY AName_gbk) FROM UArticle WHERE AName IN ('张', '阿')")).toString(),
              s("阿,张"));
    EXPECT_EQ(Schema::foreignObjects(dm.db()), QStringList());
    EXPECT_EQ(Schema::missingObjects(dm.db()), QStringList());
}

// A function in the program's schema is the program's only when its whole
// definition is one the program makes (or, of our name and arguments, one an
// earlier program of the same owner made, which the upgrade replaces): a
// look-alike of another owner, with rights of its own, of other arguments or
// of another extension is named at open, and nothing is written. So is the
// program's schema when another role owns it.
TEST_F(ServerUpgradeTest, LookAlikesOfTheProgramsFunctionsAndSchemaAreRefusedAtOpen) {
    run(s("DROP ROLE IF EXISTS kelvora_test_other"));
    run(s("CREATE ROLE kelvora_test_other"));
    struct Case {
        const char* what;
        const char* make;
        const char* undo;
        const char* named;
    };
    const Case cases[] = {
        {"our name, other arguments",
         "CREATE FUNCTION kelvora_gbk_key(t integer) RETURNS bytea LANGUAGE sql AS $$SELECT '\\x00'::bytea$$",
         "DROP FUNCTION kelvora_gbk_key(integer)", "函数 kelvora_gbk_key(t integer)"},
        {"our name and arguments, another owner and body",
         "CREATE OR REPLACE FUNCTION kelvora_gbk_key_any(t text) RETURNS bytea LANGUAGE plpgsql IMMUTABLE STRICT AS "
         "$$BEGIN RETURN '\\x00'::bytea; END$$\nALTER FUNCTION kelvora_gbk_key_any(text) OWNER TO kelvora_test_other",
         "ALTER FUNCTION kelvora_gbk_key_any(text) OWNER TO CURRENT_USER", "函数 kelvora_gbk_key_any(t text)"},
        {"ours with the rights of its owner",
         "ALTER FUNCTION kelvora_gbk_key(text) SECURITY DEFINER", "ALTER FUNCTION kelvora_gbk_key(text) SECURITY INVOKER",
         "函数 kelvora_gbk_key(t text)"},
        {"another extension's", "CREATE EXTENSION tsm_system_rows SCHEMA kelvora", "DROP EXTENSION tsm_system_rows",
         "函数 system_rows(internal)（扩展 tsm_system_rows）"},
        {"the schema of another role", "ALTER SCHEMA kelvora OWNER TO kelvora_test_other", "ALTER SCHEMA kelvora OWNER TO CURRENT_USER",
         "模式 kelvora（属于另一个角色 kelvora_test_other）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& st : s(c.make).split(QLatin1Char('\n'))) run(st);
        const QString before = shape() + rowsOf(pg->connection(), s("kelvora"));
        TfrmDM dm;
        try {
            dm.openFolder(dir.path());
            ADD_FAILURE() << "opened";
        } catch (const DbError& e) {
            EXPECT_EQ(e.text(), s("%1 中有本程序不会建立的对象：%2。程序不打开这个数据库，数据库未做任何改动。").arg(where(), s(c.named)));
        }
        EXPECT_FALSE(dm.db().isOpen());
        EXPECT_EQ(shape() + rowsOf(pg->connection(), s("kelvora")), before);
        run(s(c.undo));
    }
    // Each put back (the function of another body now the owner's, as an
    // earlier program's would be): the database opens again.
    {
        TfrmDM dm;
        EXPECT_NO_THROW(dm.openFolder(dir.path()));
    }
    run(s("DROP ROLE kelvora_test_other"));
}
