// Backup of a server database into a database file and restore of such a
// file into the server, through kelvora-tool and the functions themselves,
// against the test server (KELVORA_TEST_PG).

#include "ToolRun.h"
#include "PgTest.h"
#include "TempFolder.h"

#include "app/Schema.h"
#include "app/ServerCopy.h"
#include "app/ServerSchema.h"
#include "maintenance/ServerBackup.h"
#include "platform/Db.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <memory>

namespace {

// table -> "rows checksum" of the source side of copy's table.
QMap<QString, QString> sourceSums(const QString& out) {
    QMap<QString, QString> m;
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() < 5 || f.at(0) == QStringLiteral("表")) continue;
        m.insert(f.at(0), f.at(1) + QLatin1Char(' ') + f.at(2));
    }
    return m;
}

void writeBytes(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readBytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every table's digest and last handed-out ID of a server database, to prove it unchanged.
QList<QPair<ServerCopy::Digest, qint64>> serverState(QSqlDatabase& db) {
    QList<QPair<ServerCopy::Digest, qint64>> all;
    for (const ServerSchema::Table& t : ServerSchema::tables())
        all.append({ServerCopy::digest(ServerCopy::End::ofServer(db), t), ServerSchema::lastId(db, t.name)});
    return all;
}

qint64 scalarOn(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q = ServerConnection::run(db, sql);
    return q.next() ? q.value(0).toLongLong() : -1;
}

// These make their own server databases whatever the run's engine: the run
// of the program on the server (KELVORA_TEST_ENGINE=server) leaves them to
// the file run, which runs them against the same server.
using PgTest::serverRun;

class ServerBackupTest : public ::testing::Test {
protected:
    // One demo database for the whole suite, booked by the demo through the real saves.
    static void SetUpTestSuite() {
        if (!PgTest::available() || serverRun()) return;
        demoFolder = std::make_unique<TempFolder>();
        const QString program = demoFolder->file(QStringLiteral("demo"));
        ASSERT_EQ(runTool({QStringLiteral("init"), program}).code, 0);
        ASSERT_EQ(runTool({QStringLiteral("demo"), program}).code, 0);
        demoFile = program + QStringLiteral("/Data/db.edb");
    }
    static void TearDownTestSuite() { demoFolder.reset(); }

    void SetUp() override {
        KELVORA_NEED_SERVER();
        if (serverRun()) GTEST_SKIP() << "runs in the file run, against the same server";
        ASSERT_FALSE(demoFile.isEmpty());
        pg = std::make_unique<PgTestDatabase>();
        const ToolRun up = runTool({QStringLiteral("copy"), demoFile, pg->uri()});
        ASSERT_EQ(up.code, 0) << up.err.toStdString();
        demoSums = sourceSums(up.out);
        // A program folder whose data lives on that server.
        program = dir.file(QStringLiteral("程序"));
        QDir().mkpath(program + QStringLiteral("/Data"));
        writeBytes(program + QStringLiteral("/Data/server.conf"), pg->uri().toUtf8() + '\n');
        backups = dir.file(QStringLiteral("备份"));
        QDir().mkpath(backups);
    }

    // The server's tables as copy prints them (the copy into a scratch file).
    QMap<QString, QString> serverSums() {
        const ToolRun r = runTool({QStringLiteral("copy"), pg->uri(), dir.file(QStringLiteral("scratch%1.edb").arg(++scratch))});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return sourceSums(r.out);
    }
    QMap<QString, QString> fileSums(const QString& file) {
        const ToolRun r = runTool({QStringLiteral("copy"), file, dir.file(QStringLiteral("scratch%1.edb").arg(++scratch))});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return sourceSums(r.out);
    }
    QString backupNow() {
        const ToolRun r = runTool({QStringLiteral("backup"), program, backups});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return r.out.trimmed();
    }

    static inline std::unique_ptr<TempFolder> demoFolder;
    static inline QString demoFile;
    TempFolder dir;
    std::unique_ptr<PgTestDatabase> pg;
    QMap<QString, QString> demoSums;
    QString program, backups;
    int scratch = 0;
};

TEST_F(ServerBackupTest, ABackupOfTheServerOpensInTheEmbeddedEditionWithTheSameRowsAndAutonumbers) {
    QSqlDatabase& db = pg->connection();
    // A supplier added and deleted: the autonumber stands above the largest ID.
    const qint64 largest = scalarOn(db, QStringLiteral("SELECT max(ID) FROM UMerchant"));
    ServerConnection::run(db, QStringLiteral("INSERT INTO UMerchant(MName) VALUES('临时供应商')"));
    ServerConnection::run(db, QStringLiteral("DELETE FROM UMerchant WHERE MName = '临时供应商'"));

    // Texts with the characters the bulk transfer escapes come back as they were.
    const QString awkward = QStringLiteral("制表\t换行\n回车\r反斜杠\\N 与 \\t 字面");
    ServerConnection::run(db, QStringLiteral("UPDATE UArticle SET Remark = ? WHERE ID = (SELECT min(ID) FROM UArticle)"), {awkward});
    demoSums = serverSums();

    const QString file = backupNow();
    EXPECT_EQ(file, backups + QLatin1Char('/') + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".edb"));
    // Nothing beside it: no temporary, no log.
    EXPECT_EQ(QDir(backups).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(file).fileName()});

    EXPECT_EQ(fileSums(file), demoSums);
    EXPECT_EQ(fileSums(file).value(QStringLiteral("SDJ")).section(QLatin1Char(' '), 0, 0), QStringLiteral("9"));

    // The embedded edition opens it as its database, and every check passes.
    const QString embedded = dir.file(QStringLiteral("单机"));
    QDir().mkpath(embedded + QStringLiteral("/Data"));
    ASSERT_TRUE(QFile::copy(file, embedded + QStringLiteral("/Data/db.edb")));
    const ToolRun check = runTool({QStringLiteral("check"), embedded});
    EXPECT_EQ(check.code, 0) << check.out.toStdString() << check.err.toStdString();
    EXPECT_EQ(check.out.trimmed(), QStringLiteral("数据一致。"));

    Db copy;
    copy.openExisting(embedded + QStringLiteral("/Data/db.edb"), Schema::checkOpenable);
    EXPECT_EQ(Schema::version(copy), ServerSchema::version(db));
    EXPECT_EQ(copy.scalar(QStringLiteral("SELECT Remark FROM UArticle ORDER BY ID LIMIT 1")).toString(), awkward);
    copy.exec(QStringLiteral("INSERT INTO UMerchant(MName) VALUES('新供应商')"));
    EXPECT_EQ(copy.lastInsertId(), largest + 2);
}

TEST_F(ServerBackupTest, RestoreReplacesTheServersDataAndContinuesTheAutonumbers) {
    const QString file = dir.file(QStringLiteral("较早的备份.edb"));
    ASSERT_TRUE(QFile::rename(backupNow(), file));
    QSqlDatabase& db = pg->connection();
    // After the backup: an article added, a ledger row gone, a unit renamed.
    ServerConnection::run(db, QStringLiteral("INSERT INTO UArticle(theNum, AName) VALUES('Z999', '后来的物品')"));
    const qint64 articleAfter = scalarOn(db, QStringLiteral("SELECT max(ID) FROM UArticle"));
    ServerConnection::run(db, QStringLiteral("DELETE FROM UWList WHERE ID = (SELECT min(ID) FROM UWList)"));
    ServerConnection::run(db, QStringLiteral("UPDATE SUnit SET UName = '后来的单位'"));
    const auto changed = serverSums();
    ASSERT_NE(changed, demoSums);
    // The article's unset texts are nulls on the server, and stay nulls in a backup.
    EXPECT_EQ(fileSums(backupNow()), changed);

    const ToolRun r = runTool({QStringLiteral("restore"), program, file});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("已用 %1 恢复%2。").arg(file, pg->config().where()));
    EXPECT_EQ(serverSums(), demoSums);
    EXPECT_EQ(scalarOn(db, QStringLiteral("SELECT count(*) FROM UArticle WHERE theNum = 'Z999'")), 0);
    QSqlQuery unit = ServerConnection::run(db, QStringLiteral("SELECT UName FROM SUnit"));
    ASSERT_TRUE(unit.next());
    EXPECT_EQ(unit.value(0).toString(), QStringLiteral("Kelvora示范单位"));
    // The autonumbers never go back, as a restored file's: the next article
    // takes the ID after Z999's, not Z999's own.
    QSqlQuery next = ServerConnection::run(db, QStringLiteral("INSERT INTO UArticle(theNum, AName) VALUES('Z998', '新物品') RETURNING ID"));
    ASSERT_TRUE(next.next());
    EXPECT_EQ(next.value(0).toLongLong(), articleAfter + 1);

    // Copied down again after the restore, the data is the demo's and adds up.
    ServerConnection::run(db, QStringLiteral("DELETE FROM UArticle WHERE theNum = 'Z998'"));
    const QString down = dir.file(QStringLiteral("down"));
    const ToolRun copy = runTool({QStringLiteral("copy"), pg->uri(), down + QStringLiteral("/Data/db.edb")});
    ASSERT_EQ(copy.code, 0) << copy.err.toStdString();
    EXPECT_EQ(sourceSums(copy.out), demoSums);
    EXPECT_EQ(runTool({QStringLiteral("check"), down}).code, 0);
}

TEST_F(ServerBackupTest, AFileTheEmbeddedRestoreRefusesIsRefusedAndTheServerKeepsItsData) {
    const QString good = backupNow();
    auto variant = [&](const QString& name, const QString& sql) {
        const QString f = dir.file(name);
        QFile::copy(good, f);
        Db db;
        db.openExisting(f);
        db.exec(sql);
        db.close();
        return f;
    };
    const QString text = dir.file(QStringLiteral("说明.edb"));
    writeBytes(text, "这不是数据库\n");
    const QString empty = dir.file(QStringLiteral("空.edb"));
    writeBytes(empty, QByteArray());
    // A page in the middle overwritten.
    const QString damaged = dir.file(QStringLiteral("损坏.edb"));
    QByteArray bytes = readBytes(good);
    ASSERT_GT(bytes.size(), 8 * 4096);
    bytes.replace(4 * 4096, 4096, QByteArray(4096, '\x5a'));
    writeBytes(damaged, bytes);

    struct Case { QString file; QString says; };
    const Case cases[] = {
        {dir.file(QStringLiteral("无此文件.edb")), QStringLiteral("备份文件不存在：")},
        {empty, QStringLiteral("所选文件不是本软件的数据备份文件（缺少 RUser 表）。")},
        {text, QStringLiteral("所选文件不是有效的数据库文件：")},
        {damaged, QStringLiteral("所选文件已损坏：")},
        {variant(QStringLiteral("较新.edb"), QStringLiteral("PRAGMA user_version = 99")),
         QStringLiteral("所选备份文件来自更新版本的软件，本程序不能使用它。")},
        {variant(QStringLiteral("触发器.edb"),
                 QStringLiteral("CREATE TRIGGER t AFTER INSERT ON UArticle BEGIN DELETE FROM UWare; END")),
         QStringLiteral("所选文件中有本程序不会建立的对象：")},
        {variant(QStringLiteral("别的程序.edb"), QStringLiteral("DROP TABLE SUnit")),
         QStringLiteral("所选文件不是本软件的数据备份文件（缺少 SUnit 表）。")},
    };
    const auto before = serverState(pg->connection());
    for (const Case& c : cases) {
        const ToolRun r = runTool({QStringLiteral("restore"), program, c.file});
        EXPECT_EQ(r.code, 1) << c.file.toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("恢复失败：") + c.says)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(serverState(pg->connection()), before) << c.file.toStdString();
    }
}

TEST_F(ServerBackupTest, ARestoreThatFailsPartWayLeavesTheServerAsItWas) {
    const QString good = backupNow();
    QSqlDatabase& db = pg->connection();
    ServerConnection::run(db, QStringLiteral("INSERT INTO UArticle(theNum, AName) VALUES('Z999', '后来的物品')"));
    const auto before = serverState(db);
    // A backup whose autonumbers are all ahead of the server's: the tables
    // loaded before the failure have their autonumbers moved, until the rollback.
    const QString ahead = dir.file(QStringLiteral("编号较大.edb"));
    QFile::copy(good, ahead);
    {
        Db f;
        f.openExisting(ahead);
        f.exec(QStringLiteral("UPDATE sqlite_sequence SET seq = seq + 1000"));
    }
    const QList<ServerSchema::Table>& tables = ServerSchema::tables();
    // Stopped before the first, a middle and the last table.
    for (const QString& failAt : {tables.first().name, tables.at(tables.size() / 2).name, tables.last().name}) {
        QString reached;
        try {
            ServerBackup::restoreFrom(ahead, pg->config(), [&](const QString& table) {
                reached = table;
                if (table == failAt) throw DbError(QStringLiteral("写入中断"));
            });
            ADD_FAILURE() << "restored despite the failure at " << failAt.toStdString();
        } catch (const DbError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("写入中断\n恢复未完成，%1 未做任何改动。").arg(pg->config().where()));
        }
        EXPECT_EQ(reached, failAt);
        EXPECT_EQ(serverState(db), before) << failAt.toStdString();
    }

    // A value the server cannot take, in a file the checks pass: a fraction in
    // a whole-number column of the articles.
    const QString fraction = dir.file(QStringLiteral("小数.edb"));
    QFile::copy(good, fraction);
    {
        Db f;
        f.openExisting(fraction);
        f.exec(QStringLiteral("UPDATE UArticle SET FJCount = 2.5 WHERE ID = (SELECT max(ID) FROM UArticle)"));
    }
    const ToolRun r = runTool({QStringLiteral("restore"), program, fraction});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("的 FJCount 列"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("存的是小数 2.5，这一列只能存整数"))) << r.err.toStdString();
    EXPECT_EQ(serverState(db), before);
}

TEST_F(ServerBackupTest, AReaderWithAnEarlierSnapshotKeepsSeeingTheOldRowsDuringARestore) {
    const QString good = backupNow();
    QSqlDatabase& db = pg->connection();
    ServerConnection::run(db, QStringLiteral("INSERT INTO UArticle(theNum, AName) VALUES('Z999', '后来的物品')"));
    const qint64 articles = scalarOn(db, QStringLiteral("SELECT count(*) FROM UArticle"));
    // A reader (another workstation's report, a backup) whose snapshot predates the restore.
    const QString name = QStringLiteral("kelvora-test-reader");
    {
        QSqlDatabase reader = ServerConnection::open(pg->config(), name);
        ServerConnection::run(reader, QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        EXPECT_EQ(scalarOn(reader, QStringLiteral("SELECT count(*) FROM SUnit")), 1);

        ServerBackup::restoreFrom(good, pg->config());
        EXPECT_EQ(scalarOn(db, QStringLiteral("SELECT count(*) FROM UArticle")), articles - 1);
        // The old rows, not an empty table.
        EXPECT_EQ(scalarOn(reader, QStringLiteral("SELECT count(*) FROM UArticle")), articles);
        ServerConnection::run(reader, QStringLiteral("COMMIT"));
        EXPECT_EQ(scalarOn(reader, QStringLiteral("SELECT count(*) FROM UArticle")), articles - 1);
    }
    ServerConnection::close(name);
}

TEST_F(ServerBackupTest, ADatabaseOfAnotherProgramOrAnUnreachableServerIsNamed) {
    // The server database emptied of the program's tables: neither backup nor restore touches it.
    const QString good = backupNow();
    ServerConnection::run(pg->connection(), QStringLiteral("DROP TABLE SUnit"));
    QDir().mkpath(dir.file(QStringLiteral("另一个")));
    for (const QStringList& args : {QStringList{QStringLiteral("backup"), program, dir.file(QStringLiteral("另一个"))},
                                    QStringList{QStringLiteral("restore"), program, good}}) {
        const ToolRun r = runTool(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("上的数据库 %1：它不是本程序的数据库（缺少表 SUnit）").arg(pg->config().database)))
            << r.err.toStdString();
    }
    EXPECT_EQ(QDir(dir.file(QStringLiteral("另一个"))).entryList(QDir::Files | QDir::Hidden), QStringList{});

    writeBytes(program + QStringLiteral("/Data/server.conf"),
               QStringLiteral("postgresql://kc@/lager?host=%1&port=5999\n").arg(dir.path()).toUtf8());
    const ToolRun r = runTool({QStringLiteral("backup"), program, backups});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.trimmed(), QStringLiteral("备份失败：无法连接数据库服务器 %1:5999 上的数据库 lager：服务器没有应答，请检查主机名、端口和网络。")
                                   .arg(dir.path()));
    EXPECT_EQ(QDir(backups).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(good).fileName()});
}

} // namespace
