// kelvora-tool init --server and copy, against the test server
// (KELVORA_TEST_PG).

#include "ToolRun.h"
#include "PgTest.h"
#include "TempFolder.h"

#include "app/Schema.h"
#include "app/ServerSchema.h"
#include "platform/Db.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

// table -> (rows, checksum) of one side ("源" columns 1-2, "目标" columns 3-4) of copy's table.
QMap<QString, QString> sideOf(const QString& out, bool target) {
    QMap<QString, QString> m;
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() < 5 || f.at(0) == QStringLiteral("表")) continue;
        m.insert(f.at(0), target ? f.at(3) + QLatin1Char(' ') + f.at(4) : f.at(1) + QLatin1Char(' ') + f.at(2));
    }
    return m;
}

class ServerTool : public ::testing::Test {
protected:
    void SetUp() override {
        KELVORA_NEED_SERVER();
        // Their server databases are their own whatever the run's engine.
        if (PgTest::serverRun()) GTEST_SKIP() << "runs in the file run, against the same server";
    }
    TempFolder dir;
};

TEST_F(ServerTool, InitCreatesTheSchemaAndWritesServerConfOnce) {
    PgTestDatabase pg;
    const QString program = dir.file(QStringLiteral("程序"));
    // An address with a password would put it into server.conf: refused before anything is made.
    QString withPassword = pg.uri();
    withPassword.replace(QStringLiteral("@"), QStringLiteral(":geheim@"));
    const ToolRun refused = runTool({QStringLiteral("init"), program, QStringLiteral("--server"), withPassword});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err, QStringLiteral("连接地址中写有密码，而它要写进服务器连接文件 %1，连接文件中不能写密码。"
                                          "请删去连接地址中用户名后的“:密码”，把密码写进本账户的 ~/.pgpass（或 PGPASSFILE 指定的文件），"
                                          "每行“主机:端口:数据库:用户:密码”，再执行 chmod 600 ~/.pgpass。未做任何改动。\n")
                               .arg(QDir::toNativeSeparators(program + QStringLiteral("/Data/server.conf"))));
    EXPECT_FALSE(QFileInfo::exists(program + QStringLiteral("/Data/server.conf")));
    EXPECT_EQ(ServerSchema::tableCount(pg.connection()), 0);
    const ToolRun r = runTool({QStringLiteral("init"), program, QStringLiteral("--server"), pg.uri()});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(QFile::permissions(program + QStringLiteral("/Data/server.conf")) & (QFileDevice::WriteGroup | QFileDevice::WriteOther), 0);
    // The database's name stands apart from the words around it.
    const ServerConfig& c = pg.config();
    EXPECT_EQ(r.out, QStringLiteral("已在服务器 %1:%2 上的数据库 %3 中建好本程序的数据表，连接文件：%4\n")
                         .arg(c.host)
                         .arg(c.port)
                         .arg(c.database, QDir::toNativeSeparators(program + QStringLiteral("/Data/server.conf"))));
    QFile conf(program + QStringLiteral("/Data/server.conf"));
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(conf.readAll()).contains(pg.uri() + QLatin1Char('\n')));
    EXPECT_FALSE(QFileInfo::exists(program + QStringLiteral("/Data/db.edb")));
    EXPECT_EQ(ServerSchema::version(pg.connection()), Schema::latestVersion());
    const int tables = ServerSchema::tableCount(pg.connection());

    // The same database for a second folder: refused, no file written.
    const QString second = dir.file(QStringLiteral("second"));
    const ToolRun again = runTool({QStringLiteral("init"), second, QStringLiteral("--server"), pg.uri()});
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("不是空数据库；未做任何改动"))) << again.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(second + QStringLiteral("/Data/server.conf")));
    EXPECT_EQ(ServerSchema::tableCount(pg.connection()), tables);
}

TEST_F(ServerTool, AnUnreachableServerIsNamedAndNothingIsWritten) {
    const QString program = dir.file(QStringLiteral("p"));
    const QString uri = QStringLiteral("postgresql://kc@/lager?host=%1&port=5999").arg(dir.path());
    for (const QStringList& args : {QStringList{QStringLiteral("init"), program, QStringLiteral("--server"), uri},
                                    QStringList{QStringLiteral("copy"), uri, dir.file(QStringLiteral("x.edb"))}}) {
        const ToolRun r = runTool(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err.trimmed(), QStringLiteral("无法连接数据库服务器 %1:5999 上的数据库 lager：服务器没有应答，请检查主机名、端口和网络。").arg(dir.path()));
    }
    EXPECT_FALSE(QFileInfo::exists(program + QStringLiteral("/Data/server.conf")));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("x.edb"))));
}

TEST_F(ServerTool, ADemoDatabaseCopiedToTheServerAndBackIsTheSame) {
    const QString program = dir.file(QStringLiteral("demo"));
    ASSERT_EQ(runTool({QStringLiteral("init"), program}).code, 0);
    ASSERT_EQ(runTool({QStringLiteral("demo"), program}).code, 0);
    PgTestDatabase pg;
    const ToolRun up = runTool({QStringLiteral("copy"), program + QStringLiteral("/Data/db.edb"), pg.uri()});
    ASSERT_EQ(up.code, 0) << up.err.toStdString();
    const QString back = dir.file(QStringLiteral("back"));
    const ToolRun down = runTool({QStringLiteral("copy"), pg.uri(), back + QStringLiteral("/Data/db.edb")});
    ASSERT_EQ(down.code, 0) << down.err.toStdString();

    const auto original = sideOf(up.out, false);
    EXPECT_EQ(original.size(), Schema::tableDefinitions().size());
    EXPECT_EQ(sideOf(up.out, true), original);
    EXPECT_EQ(sideOf(down.out, false), original);
    EXPECT_EQ(sideOf(down.out, true), original);
    // The document kinds and one administrator, whatever the demo adds.
    EXPECT_TRUE(original.value(QStringLiteral("SDJ")).startsWith(QStringLiteral("9 ")));
    EXPECT_TRUE(original.value(QStringLiteral("SUser")).startsWith(QStringLiteral("1 ")));
    EXPECT_TRUE(up.out.contains(QStringLiteral("→ 服务器 ")));

    const ToolRun check = runTool({QStringLiteral("check"), back});
    EXPECT_EQ(check.code, 0) << check.out.toStdString();
    EXPECT_EQ(check.out.trimmed(), QStringLiteral("数据一致。"));

    // The autonumbers continue above the copied rows on both sides.
    Db copy;
    copy.openExisting(back + QStringLiteral("/Data/db.edb"));
    const qint64 largest = copy.scalar(QStringLiteral("SELECT max(ID) FROM UWList")).toLongLong();
    copy.exec(QStringLiteral("INSERT INTO UWList(theType) VALUES('x')"));
    EXPECT_EQ(copy.lastInsertId(), largest + 1);
    QSqlQuery q = ServerConnection::run(pg.connection(), QStringLiteral("INSERT INTO UWList(theType) VALUES('x') RETURNING ID"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toLongLong(), largest + 1);
}

TEST_F(ServerTool, CopyRefusesATargetThatHoldsDataAndAValueItCannotCarry) {
    const QString file = dir.file(QStringLiteral("p/Data/db.edb"));
    Schema::createFile(file);
    {
        Db db;
        db.openExisting(file);
        db.exec(QStringLiteral("INSERT INTO UArticle(theNum, AName, FJCount) VALUES('A001', '签字笔', 2.5)"));
    }
    PgTestDatabase pg;
    // A whole-number column holding a fraction: named, and the server stays empty.
    const ToolRun r = runTool({QStringLiteral("copy"), file, pg.uri()});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("表 UArticle 的 FJCount 列（ID=1）存的是小数 2.5，这一列只能存整数"))) << r.err.toStdString();
    EXPECT_EQ(ServerSchema::tableCount(pg.connection()), 0);

    // An existing target file is never overwritten; a server database with tables is refused.
    const ToolRun same = runTool({QStringLiteral("copy"), file, file});
    EXPECT_EQ(same.code, 1);
    ServerConnection::run(pg.connection(), QStringLiteral("CREATE TABLE public.kunden (nr integer)"));
    {
        Db db;
        db.openExisting(file);
        db.exec(QStringLiteral("UPDATE UArticle SET FJCount = 2"));
    }
    const ToolRun full = runTool({QStringLiteral("copy"), file, pg.uri()});
    EXPECT_EQ(full.code, 1);
    EXPECT_TRUE(full.err.contains(QStringLiteral("中已有 1 个数据表，不是空数据库；未做任何改动"))) << full.err.toStdString();
    EXPECT_EQ(ServerSchema::tableCount(pg.connection()), 1);
    const QString other = dir.file(QStringLiteral("other.edb"));
    Schema::createFile(other);
    const ToolRun exists = runTool({QStringLiteral("copy"), file, other});
    EXPECT_EQ(exists.code, 1);
    EXPECT_TRUE(exists.err.startsWith(QStringLiteral("目标文件已存在，不会覆盖："))) << exists.err.toStdString();
}

} // namespace

namespace {

// A database owner who is not a superuser, as an organisation sets one up:
// copy and restore refresh the statistics of the program's tables without a
// warning for each of the server's catalogues.
TEST_F(ServerTool, CopyByAnOwnerWhoIsNoSuperuserPrintsNoWarning) {
    const QString program = dir.file(QStringLiteral("owner"));
    ASSERT_EQ(runTool({QStringLiteral("init"), program}).code, 0);
    PgTestDatabase pg;
    const QString role = pg.config().database + QStringLiteral("_owner");
    QSqlDatabase& admin = pg.connection();
    ServerConnection::run(admin, QStringLiteral("CREATE ROLE %1 LOGIN").arg(role));
    ServerConnection::run(admin, QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(pg.config().database, role));
    ServerConnection::run(admin, QStringLiteral("ALTER SCHEMA public OWNER TO %1").arg(role));
    ServerConfig asOwner = pg.config();
    asOwner.user = role;
    const ToolRun up = runTool({QStringLiteral("copy"), program + QStringLiteral("/Data/db.edb"), asOwner.uri()});
    EXPECT_EQ(up.code, 0) << up.err.toStdString();
    EXPECT_FALSE(up.err.contains(QStringLiteral("WARNING"))) << up.err.toStdString();
    EXPECT_FALSE(up.err.contains(QStringLiteral("skipping"))) << up.err.toStdString();
    // The role goes with the database's objects, before the database itself.
    ServerConnection::run(admin, QStringLiteral("ALTER DATABASE %1 OWNER TO CURRENT_USER").arg(pg.config().database));
    ServerConnection::run(admin, QStringLiteral("REASSIGN OWNED BY %1 TO CURRENT_USER").arg(role));
    ServerConnection::run(admin, QStringLiteral("DROP OWNED BY %1").arg(role));
    ServerConnection::run(admin, QStringLiteral("DROP ROLE %1").arg(role));
}

} // namespace

namespace {

// While one copy fills a server database, a second copy into it is refused
// at once in Chinese and writes nothing; the first goes on undisturbed.
TEST_F(ServerTool, ASecondCopyIntoADatabaseBeingFilledIsRefused) {
    const QString program = dir.file(QStringLiteral("second"));
    ASSERT_EQ(runTool({QStringLiteral("init"), program}).code, 0);
    PgTestDatabase pg;
    // A first filler in the middle of its transaction.
    QSqlDatabase& first = pg.connection();
    ServerConnection::begin(first);
    ServerSchema::lockEmptyDatabase(first, pg.config());
    const ToolRun second = runTool({QStringLiteral("copy"), program + QStringLiteral("/Data/db.edb"), pg.uri()});
    EXPECT_EQ(second.code, 1);
    EXPECT_TRUE(second.err.contains(QStringLiteral("上的数据库 %1 正由另一个程序（kelvora-tool copy 或 init）写入本程序的数据表；未做任何改动。")
                                        .arg(pg.config().database)))
        << second.err.toStdString();
    EXPECT_TRUE(second.out.isEmpty()) << second.out.toStdString();
    first.rollback();
    EXPECT_EQ(ServerSchema::tableCount(first), 0);
    // Once the first is gone, the copy goes through.
    const ToolRun again = runTool({QStringLiteral("copy"), program + QStringLiteral("/Data/db.edb"), pg.uri()});
    EXPECT_EQ(again.code, 0) << again.err.toStdString();
}

} // namespace
