// Database files built to attack the program: schema objects it never
// creates (a trigger that would run inside its saves, a view, foreign tables
// and indexes, its own tables and indexes redefined), a column of ours taken
// away, text stored in a number column. Opening refuses them naming the
// object and leaves the file as it was; the tool's check names them too.
// Temporaries that killed runs left beside the database are removed by the
// next run that opens it, a running process's never.

#include "ToolRun.h"
#include "TempFolder.h"
#include "app/Schema.h"
#include "app/TfrmDM.h"
#include "platform/Db.h"
#include "platform/TempFiles.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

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
