// Database files built to attack the program: schema objects it never
// creates (a trigger that would run inside its saves, a view, foreign tables
// and indexes, its own tables and indexes redefined), a column of ours taken
// away, text stored in a number column. Opening refuses them naming the
// object and leaves the file as it was; the tool's check names them too.
// Temporaries that killed runs left beside the database are removed by the
// next run that opens it, a running process's never.

#include "ToolRun.h"
#include "PgTest.h"
#include "TempFolder.h"
#include "app/Schema.h"
#include "app/TfrmDM.h"
#include "platform/Db.h"
#include "platform/ServerConfig.h"
#include "platform/TempFiles.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <memory>

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

QByteArray sha(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

// A database of ours, one stock row and its ledger row, changed by the
// statements (run with the engine alone, as an attacker's tool would) and
// left in the rollback-journal mode, closed.
void hostileDatabase(const QString& file, const QStringList& statements) {
    Schema::createFile(file);
    Db db;
    db.openExisting(file);
    db.exec(s("INSERT INTO UArticle(theNum, AName) VALUES('0001', '签字笔')"));
    db.exec(s("INSERT INTO UWare(AID, SID, WCount) VALUES(1, 1, 5)"));
    db.exec(s("INSERT INTO UWList(theType, theNum, SID, AID, theIn, theOut, theDate, UName, KCCount) "
              "VALUES('物品导入', '', 1, 1, 5, 0, '2024-03-07', '系统管理员', 5)"));
    for (const QString& st : statements) db.exec(st);
    db.exec(s("PRAGMA journal_mode=DELETE"));
    db.close();
}

// UWare as our definition has it, without the stock column.
const char* uwareWithoutCount =
    "CREATE TABLE UWare (ID INTEGER PRIMARY KEY AUTOINCREMENT, AID INTEGER CHECK (typeof(AID) IN ('integer', 'real', 'null')), "
    "SID INTEGER CHECK (typeof(SID) IN ('integer', 'real', 'null')))";

struct HostileCase {
    const char* name;
    QStringList statements;
    const char* openSays;   // in the refusal of the program
    const char* checkSays;  // in the tool's check
};

} // namespace

TEST(HostileFiles, ObjectsThisProgramNeverCreatesAreRefusedByNameAndTheFileKept) {
    const QList<HostileCase> cases = {
        {"a trigger in our saves",
         {s("CREATE TRIGGER grab AFTER INSERT ON UWList BEGIN UPDATE SUser SET UPass = 'x' WHERE ID = 1; END")},
         "触发器 grab", "数据库中有本程序不会建立的对象：触发器 grab"},
        {"a trigger in an old file",
         {s("CREATE TRIGGER grab AFTER INSERT ON UWList BEGIN UPDATE SUser SET UPass = 'x' WHERE ID = 1; END"),
          s("PRAGMA user_version = 1")},
         "触发器 grab", "触发器 grab"},
        {"a view", {s("CREATE VIEW stock AS SELECT * FROM UWare")}, "视图 stock", "视图 stock"},
        {"a foreign table", {s("CREATE TABLE Notes(body TEXT)")}, "表 Notes", "表 Notes"},
        {"a foreign index", {s("CREATE INDEX UArticle_AName ON UArticle(AName)")}, "索引 UArticle_AName", "索引 UArticle_AName"},
        {"our index redefined",
         {s("DROP INDEX UWList_theNum"), s("CREATE INDEX UWList_theNum ON UWList(theNum) WHERE theIn > 0")},
         "索引 UWList_theNum（定义与本程序的不同）", "索引 UWList_theNum（定义与本程序的不同）"},
        {"our table redefined",
         {s("DROP TABLE SPlace"), s("CREATE TABLE SPlace (ID INTEGER PRIMARY KEY AUTOINCREMENT, PName TEXT, Remark TEXT)")},
         "表 SPlace（定义与本程序的不同）", "表 SPlace（定义与本程序的不同）"},
        {"a column of ours missing",
         {s("DROP TABLE UWare"), QString::fromLatin1(uwareWithoutCount)},
         "缺少本程序的表 UWare 的 WCount 列", "数据库缺少本程序的表 UWare 的 WCount 列"},
        {"a table of ours missing", {s("DROP TABLE UAPack")}, "缺少本程序的表 UAPack", "数据库缺少本程序的表 UAPack"},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const QString file = dir.file(s("Data/db.edb"));
        hostileDatabase(file, c.statements);
        const QByteArray before = sha(file);

        TfrmDM dm;
        try {
            dm.open(file);
            ADD_FAILURE() << "the file was opened";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.text().contains(s(c.openSays))) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QDir::toNativeSeparators(file))) << e.text().toStdString();
        }
        EXPECT_FALSE(dm.db().isOpen());
        EXPECT_EQ(sha(file), before);
        EXPECT_FALSE(QFileInfo::exists(file + s("-wal")));

        const ToolRun run = runTool({s("check"), dir.path()});
        EXPECT_EQ(run.code, 1) << run.text().toStdString();
        EXPECT_TRUE(run.text().contains(s(c.checkSays))) << run.text().toStdString();
        EXPECT_FALSE(run.text().contains(s("数据一致。"))) << run.text().toStdString();
        EXPECT_EQ(sha(file), before);
    }
}

TEST(HostileFiles, TheCheckNamesTextStoredInANumberColumn) {
    TempFolder dir;
    const QString file = dir.file(s("Data/db.edb"));
    // Written past the column's check, as a foreign tool could.
    hostileDatabase(file, {s("PRAGMA ignore_check_constraints = ON"), s("UPDATE UWare SET WCount = 'abc' WHERE ID = 1")});
    const ToolRun run = runTool({s("check"), dir.path()});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.text().contains(s("表 UWare ID=1 的 WCount 列存的是文字“abc”"))) << run.text().toStdString();
}

TEST(HostileFiles, TemporariesOfKilledRunsAreRemovedThoseOfRunningOnesKept) {
    TempFolder dir;
    const QString file = dir.file(s("Data/db.edb"));
    ASSERT_EQ(runTool({s("init"), dir.path()}).code, 0);
    // A process that has ended: its id names no running process.
    QProcess ended;
    ended.start(s("true"), {});
    ASSERT_TRUE(ended.waitForFinished());
    const QString gone = QString::number(ended.processId() > 0 ? ended.processId() : 0x7ffffff0);
    const QString alive = QString::number(QCoreApplication::applicationPid());
    const QString folder = QFileInfo(file).absolutePath() + QLatin1Char('/');
    const QStringList stale = {s(".db.edb.restore-") + gone, s(".db.edb.restore-") + gone + s("-journal"),
                               s(".db.edb.previous-") + gone, s(".db.edb.init-") + gone};
    const QStringList kept = {s(".db.edb.restore-") + alive, s(".other.edb.restore-") + gone, s(".db.edb.restore-x")};
    for (const QString& n : stale + kept) {
        QFile f(folder + n);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    TfrmDM dm;
    dm.open(file);
    for (const QString& n : stale) EXPECT_FALSE(QFileInfo::exists(folder + n)) << n.toStdString();
    for (const QString& n : kept) EXPECT_TRUE(QFileInfo::exists(folder + n)) << n.toStdString();
}

TEST(HostileFiles, InitLeavesNoTemporaryAndNeverReplacesAFile) {
    TempFolder dir;
    const QString file = dir.file(s("Data/db.edb"));
    Schema::createFile(file);
    EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{s("db.edb")});
    const QByteArray before = sha(file);
    EXPECT_THROW(Schema::createFile(file), DbError);
    EXPECT_EQ(sha(file), before);
    Db db;
    db.openReadOnly(file);
    EXPECT_EQ(db.scalar(s("SELECT count(*) FROM SUser")).toInt(), 1);
}

TEST(EngineTexts, TheUserReadsWhatHappenedAndToWhichFileTheEngineTextFollows) {
    TempFolder dir;
    const QString file = dir.file(s("Data/db.edb"));
    hostileDatabase(file, {});
    const QString shown = QDir::toNativeSeparators(file);
    {
        Db readOnly;
        readOnly.openReadOnly(file);
        try {
            readOnly.exec(s("INSERT INTO SPlace(PName) VALUES('x')"));
            ADD_FAILURE() << "written";
        } catch (const DbError& e) {
            EXPECT_EQ(e.text(), s("数据库文件是只读的（或它所在的文件夹不可写入），不能写入：%1（引擎信息：attempt to write a readonly database）").arg(shown));
        }
    }
    // A page of the ledger overwritten.
    {
        Db db;
        db.openReadOnly(file);
        const qint64 page = db.scalar(s("PRAGMA page_size")).toLongLong();
        const qint64 root = db.scalar(s("SELECT rootpage FROM sqlite_master WHERE name = 'UWList'")).toLongLong();
        db.close();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek((root - 1) * page);
        f.write(QByteArray(64, '\xA5'));
    }
    {
        Db db;
        db.openReadOnly(file);
        try {
            db.scalar(s("SELECT max(UName) FROM UWList"));
            ADD_FAILURE() << "read";
        } catch (const DbError& e) {
            EXPECT_EQ(e.text(), s("数据库文件已损坏：%1（引擎信息：database disk image is malformed）").arg(shown));
        }
    }
    // A file renamed over a folder.
    QDir().mkpath(dir.file(s("folder")));
    QString why;
    EXPECT_FALSE(TempFiles::replace(file, dir.file(s("folder")), &why));
    EXPECT_EQ(why, s("是一个文件夹，不是文件（Is a directory）"));
}

// ---- The same objects in a database on either engine ---------------------------

namespace {

enum class Engine { File, Server };

struct ObjectCase {
    const char* name;
    QStringList fileStatements;    // in a database file (and a backup)
    QStringList serverStatements;  // in a server database
    const char* object;            // as the refusals name it
};

class HostileDatabases : public ::testing::TestWithParam<Engine> {};

} // namespace

// A view, a trigger or a table this program never creates: the program does
// not open such a database, the tool's check names the object, a restore into
// it is refused on a server (a file is replaced whole from a good backup),
// and a backup holding it restored into a sound database is refused; the
// data stays as it was. On a file and on a server alike.
TEST_P(HostileDatabases, ViewsTriggersAndForeignTablesAreRefusedAtOpenCheckAndRestore) {
    if (PgTest::serverRun()) GTEST_SKIP() << "runs on both engines in the file run";
    const bool server = GetParam() == Engine::Server;
    if (server) KELVORA_NEED_SERVER();
    const QList<ObjectCase> cases = {
        {"a view", {s("CREATE VIEW stock AS SELECT * FROM UWare")}, {s("CREATE VIEW stock AS SELECT * FROM UWare")}, "视图 stock"},
        {"a trigger in our saves",
         {s("CREATE TRIGGER grab AFTER INSERT ON UWList BEGIN UPDATE SUser SET UPass = 'x' WHERE ID = 1; END")},
         {s("CREATE FUNCTION grab() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN UPDATE SUser SET UPass = 'x' WHERE ID = 1; "
            "RETURN NEW; END $$"),
          s("CREATE TRIGGER grab AFTER INSERT ON UWList FOR EACH ROW EXECUTE FUNCTION grab()")},
         "触发器 grab"},
        // Named as the program names its own: a trigger is ours by its whole definition, not its name.
        {"a trigger named like ours",
         {s("CREATE TRIGGER kelvora_head_grab AFTER INSERT ON UWList BEGIN UPDATE UWare SET WCount = -999; END")},
         {s("CREATE FUNCTION kelvora_head_grab() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN UPDATE UWare SET WCount = -999; "
            "RETURN NEW; END $$"),
          s("CREATE TRIGGER kelvora_head_grab AFTER INSERT ON UWList FOR EACH ROW EXECUTE FUNCTION kelvora_head_grab()")},
         "触发器 kelvora_head_grab"},
        {"our trigger on a table where the program puts none",
         {s("CREATE TRIGGER kelvora_head_of_uout_ly_bill AFTER INSERT ON UWList BEGIN UPDATE UWare SET WCount = -999; END")},
         {s("CREATE TRIGGER kelvora_head_of_uout_ly_bill BEFORE INSERT OR UPDATE OF theNum ON UIn_CG_Bill FOR EACH ROW "
            "EXECUTE FUNCTION kelvora_head_of_uout_ly_bill()")},
         "触发器 kelvora_head_of_uout_ly_bill"},
        {"a foreign table", {s("CREATE TABLE notes(body TEXT)")}, {s("CREATE TABLE notes(body TEXT)")}, "表 notes"},
    };
    for (const ObjectCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString object = s(c.object);
        TempFolder dir;
        const QString hostile = dir.file(s("hostile")), sound = dir.file(s("sound"));
        std::unique_ptr<PgTestDatabase> hostileDb, soundDb;
        if (server) {
            hostileDb = std::make_unique<PgTestDatabase>();
            soundDb = std::make_unique<PgTestDatabase>();
            ASSERT_EQ(runTool({s("init"), hostile, s("--server"), hostileDb->uri()}).code, 0);
            ASSERT_EQ(runTool({s("init"), sound, s("--server"), soundDb->uri()}).code, 0);
            for (const QString& st : c.serverStatements) ServerConnection::run(hostileDb->connection(), st);
        } else {
            hostileDatabase(hostile + s("/Data/db.edb"), c.fileStatements);
            ASSERT_EQ(runTool({s("init"), sound}).code, 0);
        }
        const QString backup = dir.file(s("backup.edb"));
        hostileDatabase(backup, c.fileStatements);
        // A backup of the sound database, to restore into the hostile one.
        const QString good = dir.file(s("good"));
        QDir().mkpath(good);
        ASSERT_EQ(runTool({s("backup"), sound, good}).code, 0);
        const QStringList goodFiles = QDir(good).entryList({s("*.edb")});
        ASSERT_EQ(goodFiles.size(), 1);
        const QString goodBackup = good + QLatin1Char('/') + goodFiles.first();

        // Open.
        {
            TfrmDM dm;
            try {
                if (server) dm.openServer(ServerConfig::readFile(ServerConfig::fileOf(hostile)));
                else dm.open(hostile + s("/Data/db.edb"));
                ADD_FAILURE() << "opened";
            } catch (const DbError& e) {
                EXPECT_TRUE(e.text().contains(s("中有本程序不会建立的对象：") + object)) << e.text().toStdString();
            }
            EXPECT_FALSE(dm.db().isOpen());
        }
        // Check.
        const ToolRun check = runTool({s("check"), hostile});
        EXPECT_EQ(check.code, 1) << check.text().toStdString();
        EXPECT_TRUE(check.text().contains(s("数据库中有本程序不会建立的对象：") + object)) << check.text().toStdString();
        // A restore into it. On a server the restore's statements would run
        // past the foreign object (a trigger would fire): refused. A file is
        // replaced page by page by the engine, no statement running on it, so
        // a folder whose database is refused is restored from a good backup,
        // which leaves the object gone.
        const ToolRun into = runTool({s("restore"), hostile, goodBackup});
        if (server) {
            EXPECT_EQ(into.code, 1) << into.text().toStdString();
            EXPECT_TRUE(into.err.contains(s("中有本程序不会建立的对象：") + object)) << into.text().toStdString();
        } else {
            EXPECT_EQ(into.code, 0) << into.text().toStdString();
            EXPECT_TRUE(into.text().contains(s("原数据库不能使用：数据库文件中有本程序不会建立的对象：") + object)) << into.text().toStdString();
            const ToolRun restored = runTool({s("check"), hostile});
            EXPECT_EQ(restored.out, s("数据一致。\n")) << restored.text().toStdString();
        }
        // A backup holding it restored into a sound database.
        const ToolRun from = runTool({s("restore"), sound, backup});
        EXPECT_EQ(from.code, 1) << from.text().toStdString();
        EXPECT_TRUE(from.err.contains(s("所选文件中有本程序不会建立的对象：") + object)) << from.text().toStdString();
        const ToolRun soundCheck = runTool({s("check"), sound});
        EXPECT_EQ(soundCheck.out, s("数据一致。\n")) << soundCheck.text().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(BothEngines, HostileDatabases, ::testing::Values(Engine::File, Engine::Server),
                         [](const ::testing::TestParamInfo<Engine>& i) {
                             return i.param == Engine::File ? std::string("File") : std::string("Server");
                         });
