// Opening a database of this program brings it up to the program's schema,
// on the embedded file and on a server alike: missing indexes made again,
// the migrations it lacks run, all in one transaction; a database the
// program cannot take is refused with its name and stays as it was.

#include "AppFixture.h"

#include "app/Schema.h"
#include "app/ServerUpgrade.h"
#include "platform/AppPaths.h"
#include "platform/Db.h"
#include "platform/PasswordHash.h"
#include "platform/ServerConfig.h"
#include "platform/SqlDialect.h"

#include <QSqlQuery>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The names of the database's indexes, lower case, as the engine lists them.
QStringList indexNames(Db& db) {
    QStringList names;
    QSqlQuery q = db.query(db.isServer() ? QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()")
                                         : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
    while (q.next()) names << q.value(0).toString().toLower();
    return names;
}

} // namespace

class SchemaUpgrade : public AppFixture {
protected:
    // Everything the database holds, read on a connection of its own that writes nothing.
    QString state() {
        Db other;
        openAnother(other, true);
        return dumpEveryTable(other);
    }
    int storedVersion() {
        Db other;
        openAnother(other, true);
        return Schema::version(other);
    }
    void setStoredVersion(int v) {
        Db other;
        openAnother(other);
        dialectOf(other).setSchemaVersion(other, v);
    }
    // The program's own way in: the data module opens the folder.
    void reopen() {
        dm.reset();
        dm = std::make_unique<TfrmDM>();
        dm->openFolder(AppPaths::appPath());
    }
    // Where the database is, as the refusals name it.
    QString server() {
        const ServerConfig c = ServerConfig::readFile(ServerConfig::fileOf(folder.path()));
        return QStringLiteral("数据库服务器 %1:%2 上的数据库 %3").arg(c.host).arg(c.port).arg(c.database);
    }
};

TEST_F(SchemaUpgrade, IndexesDroppedFromACurrentDatabaseAreMadeAgainOnOpening) {
    const qlonglong article = addArticle(QStringLiteral("A001"));
    exec(QStringLiteral("DROP INDEX UWare_AID_SID"));
    exec(QStringLiteral("DROP INDEX UArticle_thePY"));
    ASSERT_FALSE(indexNames(dm->db()).contains(QStringLiteral("uware_aid_sid")));

    reopen();
    // On a server the administrator's login makes them.
    if (onServer()) ServerUpgrade::atLogin(dm->db(), dm->db().scalar(QStringLiteral("SELECT min(ID) FROM SUser")).toString());
    const QStringList names = indexNames(dm->db());
    EXPECT_TRUE(names.contains(QStringLiteral("uware_aid_sid")));
    EXPECT_TRUE(names.contains(QStringLiteral("uarticle_thepy")));
    // The unique one works again: an article's stock in a storage is one row.
    exec(QStringLiteral("INSERT INTO UWare(AID, SID, WCount) VALUES(?, 1, 2)"), {article});
    EXPECT_THROW(exec(QStringLiteral("INSERT INTO UWare(AID, SID, WCount) VALUES(?, 1, 3)"), {article}), DbError);
    EXPECT_EQ(count(QStringLiteral("SELECT ID FROM UWare")), 1);
    EXPECT_EQ(Schema::version(dm->db()), Schema::latestVersion());
    // Now current: opening again writes nothing.
    EXPECT_FALSE(Schema::upgrade(dm->db()));
}

TEST_F(SchemaUpgrade, ADatabaseOfANewerProgramIsRefusedNamingItAndStaysAsItWas) {
    addArticle(QStringLiteral("A001"));
    exec(QStringLiteral("DROP INDEX UArticle_thePY"));
    setStoredVersion(99);
    const QString before = state();
    try {
        reopen();
        ADD_FAILURE() << "opened";
    } catch (const DbError& e) {
        if (onServer())
            EXPECT_EQ(e.text(), QStringLiteral("无法连接%1：它由较新版本的程序创建（版本 99，本程序支持到版本 %2），请使用新版本的程序。")
                                    .arg(server())
                                    .arg(Schema::latestVersion()));
        else
            EXPECT_EQ(e.text(), QStringLiteral("数据库文件由较新版本的程序创建（版本 99，本程序支持到版本 %1），请使用新版本的程序打开：%2")
                                    .arg(Schema::latestVersion())
                                    .arg(AppPaths::databaseFile()));
    }
    // Not even the missing index was made.
    EXPECT_EQ(state(), before);
    EXPECT_EQ(storedVersion(), 99);
}

TEST_F(SchemaUpgrade, AServerDatabaseOlderThanAnyServerDatabaseIsRefusedAndStaysAsItWas) {
    // A file of an older version is brought up to date (the schema history
    // tests); no server database was ever made before the server's first version.
    if (!onServer()) GTEST_SKIP() << "every older file is upgraded";
    for (int v : {6, 1, 0}) {
        SCOPED_TRACE(v);
        setStoredVersion(v);
        const QString before = state();
        try {
            reopen();
            ADD_FAILURE() << "opened";
        } catch (const DbError& e) {
            EXPECT_EQ(e.text().toStdString(), QStringLiteral("无法连接%1：它的版本（%2）早于任何服务器上的数据库（最早为版本 7），"
                                               "数据库可能已损坏；程序没有打开它，也未做任何改动。")
                                    .arg(server())
                                    .arg(v)
                                    .toStdString());
        }
        EXPECT_EQ(state(), before);
    }
}

// A server database of version 8 kept its passwords as typed, 12 wide. The
// upgrade widens the column and hashes every password; a user logs in with
// what he typed before, the case of ASCII letters ignored as before.
TEST_F(SchemaUpgrade, AServerDatabaseOfVersion8GetsItsPasswordsHashed) {
    if (!onServer()) GTEST_SKIP() << "an older file's passwords: the schema history tests";
    {
        Db other;
        openAnother(other);
        other.exec(QStringLiteral("UPDATE SUser SET UPass = '' WHERE ID = 1"));
        other.exec(QStringLiteral("ALTER TABLE SUser DROP CONSTRAINT suser_upass_check, "
                                  "ADD CONSTRAINT suser_upass_check CHECK (char_length(UPass) <= 12)"));
        other.exec(QStringLiteral("INSERT INTO SUser(UName, UPass, theM, theD, theE) VALUES('Wang', 'Secret7', '是', '是', '否')"));
    }
    setStoredVersion(8);
    reopen();
    // The administrator's login upgrades a server database.
    ServerUpgrade::atLogin(dm->db(), dm->db().scalar(QStringLiteral("SELECT min(ID) FROM SUser")).toString());
    EXPECT_EQ(storedVersion(), Schema::latestVersion());
    const auto stored = [this](const char* name) {
        return scalar(QStringLiteral("SELECT UPass FROM SUser WHERE UName = ?"), {QString::fromUtf8(name)}).toString();
    };
    EXPECT_TRUE(PasswordHash::matches(QStringLiteral("sECRET7"), stored("Wang")));
    EXPECT_FALSE(PasswordHash::matches(QStringLiteral("Secret"), stored("Wang")));
    EXPECT_TRUE(PasswordHash::matches(QString(), stored("系统管理员")));
    EXPECT_EQ(count(QStringLiteral("SELECT ID FROM SUser WHERE UPass NOT LIKE '$argon2id$%'")), 0);
    EXPECT_FALSE(Schema::upgrade(dm->db()));
}

namespace {
// The program's migrations and then more, as a later program would bring them.
std::vector<Schema::Migration> withLater(std::vector<Schema::Migration> later) {
    std::vector<Schema::Migration> all = Schema::migrations();
    all.insert(all.end(), later.begin(), later.end());
    return all;
}
// A later migration written for both engines: a new table with a row, and a changed setting.
const Schema::Migration notes{100, QStringLiteral("notes"), [](Db& db) {
                                  db.exec(QStringLiteral("CREATE TABLE UNote (body TEXT)"));
                                  db.exec(QStringLiteral("INSERT INTO UNote(body) VALUES('迁移留下的行')"));
                                  db.exec(QStringLiteral("UPDATE SUnit SET UName = '迁移后的单位'"));
                              }};
} // namespace

TEST_F(SchemaUpgrade, ALaterMigrationRunsOnceWithTheMissingIndexesAndTheVersion) {
    exec(QStringLiteral("DROP INDEX UArticle_thePY"));
    ASSERT_TRUE(Schema::upgrade(dm->db(), withLater({notes})));
    EXPECT_EQ(storedVersion(), 100);
    EXPECT_EQ(rowsText(QStringLiteral("SELECT body FROM UNote")), QStringLiteral("迁移留下的行"));
    EXPECT_EQ(rowsText(QStringLiteral("SELECT UName FROM SUnit")), QStringLiteral("迁移后的单位"));
    EXPECT_TRUE(indexNames(dm->db()).contains(QStringLiteral("uarticle_thepy")));
    // Done once: the next opening of the same program runs nothing.
    EXPECT_FALSE(Schema::upgrade(dm->db(), withLater({notes})));
    EXPECT_EQ(rowsText(QStringLiteral("SELECT body FROM UNote")), QStringLiteral("迁移留下的行"));
    // The program that knows no later version refuses the database now.
    EXPECT_THROW(Schema::upgrade(dm->db()), DbError);
}

TEST_F(SchemaUpgrade, AMigrationThatFailsLeavesTheDatabaseAsItWas) {
    addArticle(QStringLiteral("A001"));
    exec(QStringLiteral("DROP INDEX UArticle_thePY"));
    const QString before = state();
    // A statement the engine refuses, and a refusal of the program's own,
    // each after writes of the same migration and after a whole earlier one.
    const Schema::Migration badStatement{101, QStringLiteral("bad statement"), [](Db& db) {
                                             db.exec(QStringLiteral("UPDATE UArticle SET AName = '改过的名称'"));
                                             db.exec(QStringLiteral("INSERT INTO UNoSuchTable(x) VALUES(1)"));
                                         }};
    const Schema::Migration refused{101, QStringLiteral("refused"), [](Db& db) {
                                        db.exec(QStringLiteral("UPDATE UArticle SET AName = '改过的名称'"));
                                        throw DbError(QStringLiteral("数据库升级失败：测试中断"));
                                    }};
    struct Case { const char* name; std::vector<Schema::Migration> later; };
    const Case cases[] = {
        {"engine refuses in the only migration", {Schema::Migration{100, QStringLiteral("bad"), badStatement.apply}}},
        {"engine refuses after an earlier one", {notes, badStatement}},
        {"program refuses after an earlier one", {notes, refused}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(Schema::upgrade(dm->db(), withLater(c.later)), DbError);
        EXPECT_EQ(dm->db().transactionDepth(), 0);
        EXPECT_EQ(state(), before);
        EXPECT_EQ(storedVersion(), Schema::latestVersion());
        EXPECT_FALSE(indexNames(dm->db()).contains(QStringLiteral("uarticle_thepy")));
        // The connection goes on.
        EXPECT_EQ(rowsText(QStringLiteral("SELECT theNum, AName FROM UArticle")), QStringLiteral("A001|签字笔"));
    }
}

// Two workstations starting a new program at once: the second waits for the
// first's upgrade and then finds it done (the migration runs once, nothing
// fails). The file's write transaction is taken at once, its wait being the
// busy handler's (ConcurrentWrites).
TEST_F(SchemaUpgrade, TwoWorkstationsUpgradingAtOnceRunTheMigrationOnce) {
    if (!onServer()) GTEST_SKIP() << "the file's writers wait in the busy handler";
    const std::vector<Schema::Migration> later = withLater({notes});
    // Every connection of the test is made before the second workstation's
    // thread starts, which owns its own from then on.
    Db first, watch;
    openAnother(first);
    openAnother(watch, true);
    const ServerConfig config = ServerConfig::readFile(ServerConfig::fileOf(folder.path()));
    // The first workstation is in its upgrade, holding the version table.
    first.begin();
    first.exec(QStringLiteral("LOCK TABLE kelvora_version IN SHARE ROW EXCLUSIVE MODE"));

    bool upgraded = false;
    QString failure;
    std::atomic<bool> finished{false};
    std::thread second([&] {
        try {
            Db db;
            db.openServer(config);
            upgraded = Schema::upgrade(db, later);
        } catch (const DbError& e) {
            failure = e.text();
        }
        finished = true;
    });
    // Until the second waits for a lock (or has ended, which the checks below tell).
    while (!finished && watch.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                                    "AND wait_event_type = 'Lock'")).toInt() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(finished);
    EXPECT_TRUE(Schema::upgrade(first, later));
    first.commit();
    second.join();

    EXPECT_EQ(failure.toStdString(), "");
    EXPECT_TRUE(upgraded);
    EXPECT_EQ(storedVersion(), 100);
    EXPECT_EQ(rowsText(QStringLiteral("SELECT body FROM UNote")), QStringLiteral("迁移留下的行"));
}
