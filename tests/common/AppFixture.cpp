/*
 * Gives every test a new program folder and a new database, the local file or a PostgreSQL
 * database copied from a template built once per process, with the clock fixed, the session reset,
 * a scripted Ui installed and the data module opened on the folder. TearDown undoes these steps,
 * the data module first, so its connection is gone before the server database is dropped. The
 * helper methods run their SQL through the data module's connection, so they see what the windows
 * see.
 */
#include "AppFixture.h"

#include "PgTest.h"
#include "app/ServerSchema.h"
#include "platform/ServerConfig.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "app/LoginService.h"
#include "app/Schema.h"
#include "app/Session.h"
#ifdef KELVORA_TEST_WINDOWS
#include "app/windows/WindowRegistry.h"
#endif
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Money.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Pid plus this counter gives each test's database a name unique within the run, such as
// kelvora_t4321_0 and then kelvora_t4321_1.
QAtomicInt serverSerial;

// Statements on the test server's maintenance database.
void onServerAdmin(const QString& sql) {
    const ServerConfig base = ServerConfig::parse(qEnvironmentVariable("KELVORA_TEST_PG"));
    const QString name = QStringLiteral("kelvora-fixture-admin");
    {
        QSqlDatabase db = ServerConnection::open(base, name);
        ServerConnection::run(db, sql);
    }
    ServerConnection::close(name);
}

// The template of this test program: the schema and the initial rows, made
// once per process and dropped when it ends.
struct ServerTemplate {
    QString name;
    ServerTemplate() {
        name = QStringLiteral("kelvora_tpl_%1").arg(QCoreApplication::applicationPid());
        // An existing database of that name is dropped first, so a leftover one with the same pid
        // cannot block the create.
        onServerAdmin(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
        onServerAdmin(QStringLiteral("CREATE DATABASE %1").arg(name));
        ServerConfig c = ServerConfig::parse(qEnvironmentVariable("KELVORA_TEST_PG"));
        c.database = name;
        const QString conn = QStringLiteral("kelvora-fixture-template");
        {
            QSqlDatabase db = ServerConnection::open(c, conn);
            ServerSchema::create(db, c);
        }
        // Closing this connection matters: PostgreSQL copies a template only while no other
        // session is connected to it.
        ServerConnection::close(conn);
    }
    ~ServerTemplate() {
        // Errors are swallowed, since this runs at process exit, where a destructor must not
        // throw.
        try {
            onServerAdmin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        } catch (const DbError&) {
        }
    }
};

// A function-local static, so the template is built on the first server test only and runs on the
// local file never reach the server.
const QString& serverTemplate() {
    static ServerTemplate t;
    return t.name;
}

} // namespace

bool AppFixture::onServer() { return PgTest::serverRun(); }

void AppFixture::SetUp() {
    ASSERT_TRUE(folder.path().size() > 0);
    // The app path is set first, because the database file and the server.conf path derive from
    // the folder.
    AppPaths::setAppPath(folder.path());
    if (onServer()) {
        // Without a server the test is skipped, but it fails when a server is required.
        if (!PgTest::available()) {
            if (PgTest::required()) FAIL() << "CI=true but KELVORA_TEST_PG is not set";
            GTEST_SKIP() << "KELVORA_TEST_PG is not set: no PostgreSQL server for this test";
        }
        const QString tpl = serverTemplate();
        serverDatabase = QStringLiteral("kelvora_t%1_%2").arg(QCoreApplication::applicationPid()).arg(serverSerial.fetchAndAddRelaxed(1));
        onServerAdmin(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(serverDatabase));
        onServerAdmin(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY").arg(serverDatabase, tpl));
        ServerConfig c = ServerConfig::parse(qEnvironmentVariable("KELVORA_TEST_PG"));
        c.database = serverDatabase;
        // The Data folder is made so the configuration file can be written inside it; the data
        // module reads the database name from there.
        ASSERT_TRUE(QDir().mkpath(folder.path() + QStringLiteral("/Data")));
        QFile conf(ServerConfig::fileOf(folder.path()));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write(c.uri().toUtf8() + '\n');
        conf.close();
    } else {
        Schema::createFile(AppPaths::databaseFile());
    }
    now = QDateTime(QDate(2024, 3, 7), QTime(10, 0));
    Clock::setFixed(now);
    resetSession();
    session().AppPath = AppPaths::appPath();
#ifdef KELVORA_TEST_WINDOWS
    // Windows that one test registers must not stay registered for the next.
    WindowRegistry::clear();
#endif
    // The Ui is in place before the data module opens, so any message raised while opening is
    // recorded.
    ui = std::make_unique<ScriptedUi>();
    dm = std::make_unique<TfrmDM>();
    dm->openFolder(AppPaths::appPath());
}

void AppFixture::TearDown() {
    dm.reset();
    if (!serverDatabase.isEmpty()) {
        // Failures while dropping are swallowed, so the rest of the teardown still runs.
        try {
            onServerAdmin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(serverDatabase));
            PgTest::dropAccountsOf(serverDatabase);
        } catch (const DbError&) {
        }
        serverDatabase.clear();
    }
    ui.reset();
    Clock::setFixed(QDateTime());
    AppPaths::setAppPath(QString());
    resetSession();
}

void AppFixture::openAnother(Db& other, bool readOnly) {
    if (onServer()) {
        // The configuration is read from the file, so a database name a test wrote there is
        // honoured.
        other.openServer(ServerConfig::readFile(ServerConfig::fileOf(folder.path())), {}, {}, readOnly);
    } else if (readOnly) {
        other.openReadOnly(AppPaths::databaseFile());
    } else {
        other.openExisting(AppPaths::databaseFile());
    }
}

void AppFixture::loginAsAdmin() {
    // An empty password and no parent window; an ASSERT failure leaves only this helper, not the
    // calling test.
    ASSERT_EQ(LoginService::attempt(QStringLiteral("系统管理员"), QString(), nullptr), LoginService::Result::Ok);
    LoginService::loadDefaults();
}

QVariant AppFixture::scalar(const QString& sql, const QVariantList& params) { return dm->db().scalar(sql, params); }
void AppFixture::exec(const QString& sql, const QVariantList& params) { dm->db().exec(sql, params); }
int AppFixture::count(const QString& sql, const QVariantList& params) { return dm->db().count(sql, params); }

QString AppFixture::rowsText(const QString& sql, const QVariantList& params, const QString& columnSep,
                             const QString& rowSep) {
    return ::rowsText(dm->db(), sql, params, columnSep, rowSep);
}

qlonglong AppFixture::addArticle(const QString& num, const QString& name) {
    exec(QStringLiteral("insert into UArticle(theNum, theDate, AName, AUnit, APrice, thePY, FJCount, YJMin, YJMax, theYJ) "
                        "values(?, ?, ?, '个', 1, '', 0, 9, 99, '否')"),
         {num, session().LoginDate, name});
    // As in addUser, the new ID is taken as max(ID).
    return scalar(QStringLiteral("select max(ID) from UArticle")).toLongLong();
}
