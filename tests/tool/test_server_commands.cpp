// Every command on a program folder whose Data/server.conf names a server
// database: the demo data copied up from a file gives byte for byte the
// reports of the file, check passes there and finds a line written by hand,
// and a folder naming a database
// that cannot be used is refused with the server and database named.

#include "PgTest.h"
#include "TempFolder.h"

#include "platform/Db.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlQuery>

namespace {

struct ToolOutput {
    int code;
    QByteArray out;
    QByteArray err;
};

// This launches the tool like the other tool tests: KELVORA_TODAY is fixed to 2026-06-30 so the
// file and server reports agree, stderr is kept apart from stdout, and a crashed process gets -1
// so it cannot pass as success.
ToolOutput tool(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELVORA_TODAY"), QStringLiteral("2026-06-30"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KELVORA_TOOL), args);
    p.waitForFinished(600000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(), p.readAllStandardError()};
}

// Makes a program folder point at a server by writing only Data/server.conf, holding the address
// and a newline, without running init.
void writeConf(const QString& folder, const QString& uri) {
    QDir().mkpath(folder + QStringLiteral("/Data"));
    QFile f(folder + QStringLiteral("/Data/server.conf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(uri.toUtf8() + '\n');
}

class ServerCommands : public ::testing::Test {
protected:
    void SetUp() override {
        KELVORA_NEED_SERVER();
        // Their server databases are their own whatever the run's engine.
        if (PgTest::serverRun()) GTEST_SKIP() << "runs in the file run, against the same server";
    }
    // Each test gets its own temporary folder, which holds every program folder the test makes.
    TempFolder dir;
};

TEST_F(ServerCommands, ReportsOfTheCopiedDemoAreByteIdenticalAndCheckPasses) {
    // Two program folders sit side by side: one on the file database, and one that will point at
    // the server copy of it.
    const QString file = dir.file(QStringLiteral("文件"));
    const QString server = dir.file(QStringLiteral("服务器"));
    ASSERT_EQ(tool({QStringLiteral("init"), file}).code, 0);
    const ToolOutput demo = tool({QStringLiteral("demo"), file, QStringLiteral("--scale"), QStringLiteral("1")});
    ASSERT_EQ(demo.code, 0) << demo.err.toStdString();
    PgTestDatabase pg;
    // The copy source is the file database itself, Data/db.edb, and the target is the server
    // address.
    const ToolOutput copy = tool({QStringLiteral("copy"), file + QStringLiteral("/Data/db.edb"), pg.uri()});
    ASSERT_EQ(copy.code, 0) << copy.err.toStdString();
    // The server folder gets only the connection file; the copy has already filled the database.
    writeConf(server, pg.uri());

    const QList<QStringList> cases = {
        {"daily", "--from", "2026-06-01", "--to", "2026-06-30"},
        {"monthly", "--from", "2025-07-01", "--to", "2026-06-30"},
        {"yearly", "--from", "2016-01-01", "--to", "2026-06-30"},
        {"monthly", "--from", "2025-01-01", "--to", "2025-12-31", "--storage", "备件仓库"},
    };
    for (const QStringList& c : cases) {
        // For {"daily", ...} both lists become report daily <folder> --from 2026-06-01 --to
        // 2026-06-30 and differ only in the folder.
        QStringList onFile = c, onServer = c;
        onFile.insert(1, file);
        onServer.insert(1, server);
        onFile.prepend(QStringLiteral("report"));
        onServer.prepend(QStringLiteral("report"));
        const ToolOutput a = tool(onFile), b = tool(onServer);
        ASSERT_EQ(a.code, 0) << a.err.toStdString();
        ASSERT_EQ(b.code, 0) << b.err.toStdString();
        // Requiring more than one line means two empty or header-only outputs cannot pass as
        // identical.
        EXPECT_GT(b.out.count('\n'), 1) << c.join(' ').toStdString();
        EXPECT_EQ(b.out, a.out) << c.join(' ').toStdString();
    }
    const ToolOutput check = tool({QStringLiteral("check"), server});
    EXPECT_EQ(check.code, 0) << check.out.toStdString() << check.err.toStdString();
    // The exact text is compared, not just exit code 0.
    EXPECT_EQ(check.out, QStringLiteral("数据一致。\n").toUtf8());
}

TEST_F(ServerCommands, DemoAndCheckRunOnAFolderMadeWithInitServer) {
    PgTestDatabase pg;
    const QString program = dir.file(QStringLiteral("程序"));
    // init --server leaves only a connection file, and the demo then books straight into the
    // server database.
    ASSERT_EQ(tool({QStringLiteral("init"), program, QStringLiteral("--server"), pg.uri()}).code, 0);
    const ToolOutput demo = tool({QStringLiteral("demo"), program, QStringLiteral("--scale"), QStringLiteral("1")});
    ASSERT_EQ(demo.code, 0) << demo.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(demo.out).contains(QStringLiteral("上的数据库 %1").arg(pg.config().database)));
    // Nothing falls back to a local file database.
    EXPECT_FALSE(QFile::exists(program + QStringLiteral("/Data/db.edb")));
    const ToolOutput check = tool({QStringLiteral("check"), program});
    EXPECT_EQ(check.code, 0) << check.out.toStdString() << check.err.toStdString();
}

TEST_F(ServerCommands, CheckOnAServerFindsALiveLineWithoutItsDocument) {
    PgTestDatabase pg;
    const QString program = dir.file(QStringLiteral("程序"));
    ASSERT_EQ(tool({QStringLiteral("init"), program, QStringLiteral("--server"), pg.uri()}).code, 0);
    ASSERT_EQ(tool({QStringLiteral("demo"), program, QStringLiteral("--scale"), QStringLiteral("1")}).code, 0);
    {
        // A line written by hand: no header, no ledger rows.
        Db db;
        db.openServer(pg.config());
        // This writes a live line (theDel 0) of 3 for article 1 in storage 1, with no UIn_CG
        // header and no ledger rows. It goes straight through the database connection, bypassing
        // the tool.
        db.exec(QStringLiteral("INSERT INTO UIn_CG_Bill(ID, theNum, AID, SID, theCount, theDel) VALUES(900001, ?, 1, 1, 3, 0)"),
                {QStringLiteral("手改-1")});
    }
    const ToolOutput check = tool({QStringLiteral("check"), program});
    // Check reports findings with exit code 1.
    EXPECT_EQ(check.code, 1) << check.err.toStdString();
    const QString out = QString::fromUtf8(check.out);
    // The one line gives two findings: the article and storage total 3 in live lines against 0 in
    // the ledger, and a line without a valid header.
    EXPECT_TRUE(out.contains(QStringLiteral("采购入库单 手改-1 物品ID=1 仓库ID=1：有效明细合计 3，流水合计 0\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("采购入库单 手改-1 明细 ID=900001：有效明细没有有效的单据头\n"))) << out.toStdString();
}

TEST_F(ServerCommands, AFolderNamingAnUnusableDatabaseIsRefusedNamingIt) {
    PgTestDatabase empty;  // a database holding none of our tables
    // The server and user are the same, but the database name is one the server does not have.
    ServerConfig missing = empty.config();
    missing.database = QStringLiteral("kelvora_no_such_database");
    struct Case {
        const char* what;
        QString uri;
        QString database;
        const char* why;
    };
    // "foreign" exists but holds none of the program's tables, and "missing" does not exist. Each
    // case expects its own reason text.
    const QList<Case> cases = {
        {"foreign", empty.uri(), empty.config().database, "不是本程序的数据库"},
        {"missing", missing.uri(), missing.database, "服务器上没有这个数据库"},
    };
    for (const Case& c : cases) {
        const QString program = dir.file(QString::fromLatin1(c.what));
        writeConf(program, c.uri);
        // Every command must be refused the same way. For report, the folder comes after the
        // report kind.
        for (const QStringList& args : {QStringList{"check", program}, QStringList{"demo", program},
                                        QStringList{"report", "daily", program, "--from", "2026-06-01", "--to", "2026-06-30"}}) {
            const ToolOutput r = tool(args);
            const QString err = QString::fromUtf8(r.err);
            EXPECT_EQ(r.code, 1) << c.what << ' ' << args.first().toStdString() << err.toStdString();
            // The error must name the database and the reason, and stdout must stay empty, so
            // nothing half-done reaches the output.
            EXPECT_TRUE(err.contains(QStringLiteral("上的数据库 %1").arg(c.database))) << c.what << err.toStdString();
            EXPECT_TRUE(err.contains(QString::fromUtf8(c.why))) << c.what << err.toStdString();
            EXPECT_TRUE(r.out.isEmpty()) << c.what << r.out.toStdString();
        }
        // A refused server folder never gets a file database made in its place.
        EXPECT_FALSE(QFile::exists(program + QStringLiteral("/Data/db.edb")));
    }
    // After check, demo and report, the foreign database still has no tables outside the system
    // schemas: none of the commands created anything in it.
    QSqlQuery q = ServerConnection::run(empty.connection(),
                                        QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema NOT IN ('pg_catalog', 'information_schema')"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
}

} // namespace

namespace {

// A server database as an earlier build of this version left it (its lines
// without the copies of their documents' dates): check names it instead of
// failing on a missing column, and writes nothing; upgrade brings it up in
// one go, after which check passes and a second upgrade changes nothing.
TEST_F(ServerCommands, CheckNamesAnEarlierBuildsDatabaseAndUpgradeBringsItUp) {
    const QString program = dir.file(QStringLiteral("早期"));
    PgTestDatabase pg;
    // The connection file is written while the database is still empty.
    writeConf(program, pg.uri());
    ASSERT_EQ(tool({QStringLiteral("upgrade"), program}).code, 1) << "a database that is not ours is not upgraded";
    {
        QProcess p;
        // The schema comes from init on a second folder aimed at the same database, so 早期 now sees
        // a current database. This launch has no fixed date and waits up to one minute.
        p.start(QStringLiteral(KELVORA_TOOL), {QStringLiteral("init"), dir.file(QStringLiteral("init")), QStringLiteral("--server"), pg.uri()});
        p.waitForFinished(60000);
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    // What the earlier build lacked: the lines' copies and their triggers.
    ServerConnection::run(pg.connection(), QStringLiteral("ALTER TABLE UOut_BS_Bill DROP COLUMN theHeadDate CASCADE"));
    // Check must stop at the schema version instead of failing on the dropped column, and print
    // nothing to stdout.
    const ToolOutput check = tool({QStringLiteral("check"), program});
    EXPECT_EQ(check.code, 1);
    EXPECT_TRUE(QString::fromUtf8(check.err).contains(
        QStringLiteral("由较早的程序建立，尚未升级到本程序的版本，未做检查。请先用 kelvora-tool upgrade 或由系统管理员用本程序登录一次")))
        << check.err.toStdString();
    EXPECT_TRUE(check.out.isEmpty()) << check.out.toStdString();
    // Nor does a report bring it up on the way: only upgrade (or the administrator's login) does.
    const ToolOutput report = tool({QStringLiteral("report"), QStringLiteral("daily"), program, QStringLiteral("--from"),
                                    QStringLiteral("2026-01-01"), QStringLiteral("--to"), QStringLiteral("2026-01-31")});
    EXPECT_EQ(report.code, 1);
    // The whole message is compared, with pg.config().where() naming the server and database.
    EXPECT_EQ(QString::fromUtf8(report.err).trimmed(),
              QStringLiteral("%1 由较早的程序建立，须先由系统管理员用本程序登录一次，完成升级（升级在一次事务中完成），"
                             "或在命令行执行 kelvora-tool upgrade。请让系统管理员先打开它，然后再登录。数据库未做任何改动。")
                  .arg(pg.config().where()));
    // A second check still refuses, which shows the report left the database as it found it.
    EXPECT_EQ(tool({QStringLiteral("check"), program}).code, 1) << "the report upgraded the database";

    // upgrade brings the database up in one run, after which check passes.
    const ToolOutput up = tool({QStringLiteral("upgrade"), program});
    EXPECT_EQ(up.code, 0) << up.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(up.out).contains(QStringLiteral("升级到本程序的版本"))) << up.out.toStdString();
    const ToolOutput after = tool({QStringLiteral("check"), program});
    EXPECT_EQ(after.code, 0) << after.out.toStdString() << after.err.toStdString();
    // Running upgrade again finds the current version and reports that nothing changed.
    const ToolOutput again = tool({QStringLiteral("upgrade"), program});
    EXPECT_EQ(again.code, 0);
    EXPECT_TRUE(QString::fromUtf8(again.out).contains(QStringLiteral("已是本程序的版本"))) << again.out.toStdString();
    EXPECT_TRUE(QString::fromUtf8(again.out).contains(QStringLiteral("未做任何改动"))) << again.out.toStdString();
}

} // namespace
