// kelvora-tool backup from the shell, also while the program writes.

#include "ToolRun.h"
#include "PgTest.h"
#include "TempFolder.h"

#include "app/Schema.h"
#include "platform/Db.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/stat.h>

namespace {

// Each test gets its own temporary folder with a program folder holding a new database file that
// has one committed article, A001, and an empty backups folder beside it; the whole fixture is
// skipped in the server run.
class ToolBackup : public ::testing::Test {
protected:
    void SetUp() override {
        // The file's own refusals; a server's backup and restore through the
        // tool: ServerBackupTest.
        if (PgTest::serverRun()) GTEST_SKIP() << "backup and restore of a database file (the file run has it)";
        // The tool is given this program folder and finds the database at its Data/db.edb, which
        // is the path the tests open directly.
        program = dir.path() + QStringLiteral("/程序");
        backups = dir.path() + QStringLiteral("/备份");
        QDir().mkpath(backups);
        database = program + QStringLiteral("/Data/db.edb");
        Schema::createFile(database);
        Db db;
        db.openExisting(database);
        // A001 is the only row the tests count: a count of 1 means exactly the rows that existed
        // when the fixture finished.
        db.exec(QStringLiteral("insert into UArticle(theNum, AName) values('A001', '签字笔')"));
    }
    TempFolder dir;
    QString program, backups, database;
};

TEST_F(ToolBackup, WritesTodaysBackupWithTheCommittedRowsWhileAnotherConnectionWrites) {
    // A second connection keeps a transaction open with an uncommitted article X999 while the
    // backup runs, so the copy must hold only the committed A001.
    Db writer;
    writer.openExisting(database);
    writer.begin();
    writer.exec(QStringLiteral("insert into UArticle(theNum, AName) values('X999', '未提交')"));

    // The tool runs with the usual creation mask, which lets others read new files.
    const mode_t mask = ::umask(022);
    // The child inherits the umask, so with 022 a plain file would come out 0644; the mode check
    // below then shows the tool sets 0600 itself, and the old mask is restored so later tests are
    // not affected.
    const ToolRun r = runTool({QStringLiteral("backup"), program, backups});
    ::umask(mask);
    // Rolled back only after the tool finished, so X999 is never committed.
    writer.rollback();
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The tool prints the path it wrote: today's date as yyyy-MM-dd plus .edb inside the backups
    // folder.
    const QString expected = backups + QLatin1Char('/') + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                             QStringLiteral(".edb");
    EXPECT_EQ(r.out.trimmed(), expected);
    Db copy;
    copy.openExisting(expected);
    EXPECT_EQ(copy.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(copy.count(QStringLiteral("select ID from UArticle")), 1);
    // The backup holds the users' password hashes: it is its owner's alone.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(expected).constData(), &st), 0);
    // Masking with 0777 drops the file-type bits and leaves the permissions; 0600 is read and
    // write for the owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ToolBackup, RefusesWithAMessageAndANonZeroExit) {
    // An existing plain file serves as a destination that exists but is not a folder.
    QFile plain(backups + QStringLiteral("/plain.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    struct Case { QStringList args; const char* says; };
    const Case cases[] = {
        {{QStringLiteral("backup"), program, backups + QStringLiteral("/无此文件夹")}, "不存在"},
        {{QStringLiteral("backup"), program, plain.fileName()}, "不是文件夹"},
        {{QStringLiteral("backup"), dir.path() + QStringLiteral("/无程序"), backups}, "数据库文件不存在"},
        {{QStringLiteral("backup")}, "用法"},
    };
    for (const Case& c : cases) {
        const ToolRun r = runTool(c.args);
        EXPECT_NE(r.code, 0) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    // Hidden files are listed too, so no partial or temporary backup from any refused run can be
    // left behind.
    EXPECT_EQ(QDir(backups).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("plain.txt")});
}

} // namespace

namespace {

TEST_F(ToolBackup, RestoreReplacesTheDatabaseOrRefusesAndChangesNothing) {
    // The backup holds one article; A002 is then committed to the live database, giving two, so a
    // restore is seen by the count falling back to 1.
    const ToolRun b = runTool({QStringLiteral("backup"), program, backups});
    ASSERT_EQ(b.code, 0) << b.err.toStdString();
    const QString file = b.out.trimmed();
    {
        Db db;
        db.openExisting(database);
        db.exec(QStringLiteral("insert into UArticle(theNum, AName) values('A002', '后来的物品')"));
    }
    // A text file with the .edb suffix is refused for its contents, not its name.
    QFile text(backups + QStringLiteral("/说明.edb"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("这不是数据库\n");
    text.close();
    struct Case { QStringList args; int code; const char* says; };
    const Case refused[] = {
        {{QStringLiteral("restore"), program, text.fileName()}, 1, "恢复失败：所选文件不是有效的数据库文件："},
        {{QStringLiteral("restore"), program, database}, 1, "恢复失败：所选文件就是正在使用的数据库，不能用它恢复！"},
        {{QStringLiteral("restore"), dir.path() + QStringLiteral("/无程序"), file}, 1, "恢复失败：数据库文件不存在："},
        {{QStringLiteral("restore")}, 2, "用法：kelvora-tool restore [DIR] FILE"},
    };
    // Refusals exit 1 and a missing argument exits 2; after each one the database still holds both
    // articles, read through a read-only connection so the check writes nothing.
    for (const Case& c : refused) {
        const ToolRun r = runTool(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith(QString::fromUtf8(c.says))) << r.err.toStdString();
        Db db;
        db.openReadOnly(database);
        EXPECT_EQ(db.count(QStringLiteral("select ID from UArticle")), 2);
    }

    const ToolRun r = runTool({QStringLiteral("restore"), program, file});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("已用 %1 恢复数据库 %2。").arg(file, database));
    Db db;
    db.openReadOnly(database);
    EXPECT_EQ(db.count(QStringLiteral("select ID from UArticle")), 1);
}

} // namespace
