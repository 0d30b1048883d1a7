// The files kelvora-tool writes (print, labels): written whole under their
// name or not at all, and every failure told with a non-zero exit.

#include "ToolRun.h"
#include "TempFolder.h"
#include "ToolProgram.h"

#include "app/Schema.h"
#include "platform/Db.h"
#include "platform/Workbook.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#ifndef _WIN32
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

QByteArray bytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ToolFiles : public ::testing::Test {
protected:
    void SetUp() override {
        program = dir.path() + s("/程序");
        out = dir.path() + s("/输出");
        QDir().mkpath(out);
        if (PgTest::serverRun()) KELVORA_NEED_SERVER();
        ASSERT_TRUE(data.init(program));
    }
    void addArticle() {
        Db db;
        data.open(db);
        db.exec(s("INSERT INTO UArticle(theNum, theDate, AName, AUnit, APrice) VALUES('0001', '2024-03-07', '签字笔', '支', 2)"));
    }
    QStringList outFiles() const { return QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot); }
    TempFolder dir;
    QString program, out;
    ToolProgram data;  // after dir: its server database goes first
};

} // namespace

TEST_F(ToolFiles, LabelsWithoutArticlesSaySoAndWriteNothing) {
    const ToolRun r = runTool({s("labels"), program, s("barcode"), s("--pdf"), out + s("/l.pdf")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.text().contains(s("没有物品"))) << r.text().toStdString();
    EXPECT_TRUE(outFiles().isEmpty());
}

TEST_F(ToolFiles, AFileThatCannotBeWrittenIsToldAndWhatStoodThereStays) {
    addArticle();
    // A folder under the name.
    QDir().mkpath(out + s("/folder.pdf"));
    ToolRun r = runTool({s("labels"), program, s("a4"), s("--pdf"), out + s("/folder.pdf")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.text().contains(s("文件夹"))) << r.text().toStdString();
    EXPECT_FALSE(r.text().contains(s("已写入"))) << r.text().toStdString();
    EXPECT_TRUE(QFileInfo(out + s("/folder.pdf")).isDir());
    r = runTool({s("print"), program, s("UIn_CG"), s("1"), s("--pdf"), out + s("/folder.pdf")});
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(r.text().contains(s("已写入"))) << r.text().toStdString();
    // A folder that does not exist.
    r = runTool({s("labels"), program, s("a4"), s("--pdf"), out + s("/missing/l.pdf")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.text().contains(s("文件夹不存在"))) << r.text().toStdString();
}

TEST_F(ToolFiles, AFullDiskLeavesTheOldFileWholeAndNoFileOfItsOwn) {
    addArticle();
    // A disk of 8 KB, too small for the labels' PDF.
    const QString disk = dir.path() + s("/disk");
    QDir().mkpath(disk);
    if (QProcess::execute(s("mount"), {s("-t"), s("tmpfs"), s("-o"), s("size=8k"), s("tmpfs"), disk}) != 0)
        GTEST_SKIP() << "a small disk cannot be mounted here";
    struct Unmount {
        QString folder;
        ~Unmount() { QProcess::execute(QStringLiteral("umount"), {folder}); }
    } unmount{disk};
    const QString old = disk + s("/l.pdf");
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    const ToolRun r = runTool({s("labels"), program, s("a4"), s("--pdf"), old});
    EXPECT_EQ(r.code, 1) << r.text().toStdString();
    EXPECT_TRUE(r.text().contains(s("写入文件失败"))) << r.text().toStdString();
    EXPECT_FALSE(r.text().contains(s("已写入"))) << r.text().toStdString();
    EXPECT_EQ(bytes(old), QByteArray("old"));
    EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden), QStringList{s("l.pdf")});
}

TEST_F(ToolFiles, AWrittenFileReplacesTheOldOneAndLeavesNoTemporary) {
    addArticle();
    const QString file = out + s("/l.pdf");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    const ToolRun r = runTool({s("labels"), program, s("qr"), s("--pdf"), file});
    EXPECT_EQ(r.code, 0) << r.text().toStdString();
    EXPECT_TRUE(r.text().contains(s("已写入"))) << r.text().toStdString();
    EXPECT_TRUE(bytes(file).startsWith("%PDF"));
    EXPECT_EQ(outFiles(), QStringList{s("l.pdf")});
}

#ifndef _WIN32
// Linux only: the killed init is a child made with fork() and ended with
// SIGKILL, and the counts file is a named pipe; Windows has none of them.
namespace {

// Builds a new database as init does, in a child process that is killed
// (SIGKILL, nothing cleaned up) just before its statement number killAt.
void initKilledAt(const QString& file, qint64 killAt) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        qint64 statements = 0;
        Db::setProcessStatementHook([&] {
            if (++statements == killAt) ::kill(::getpid(), SIGKILL);
        });
        try {
            Schema::createFile(file);
        } catch (...) {
        }
        ::_exit(3);  // finished before the moment: the test asks for too late a moment
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was not killed at statement " << killAt;
}

} // namespace

// A killed init leaves nothing that blocks the next init or any command:
// the database is built under a temporary name, and what a killed run left
// is removed by the next one.
TEST(ToolInit, AKilledInitLeavesNothingThatBlocksTheNextOne) {
    if (PgTest::serverRun()) GTEST_SKIP() << "the database file an init builds (the file run has it)";
    // How many statements a whole init runs, counted in a child of its own.
    qint64 total = 0;
    {
        TempFolder probe;
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            qint64 statements = 0;
            Db::setProcessStatementHook([&] { ++statements; });
            Schema::createFile(probe.file(s("Data/db.edb")));
            (void)!::write(pipeFds[1], &statements, sizeof statements);
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        ASSERT_EQ(::read(pipeFds[0], &total, sizeof total), ssize_t(sizeof total));
        ::close(pipeFds[0]);
        ::waitpid(child, nullptr, 0);
    }
    ASSERT_GT(total, 20);
    // At the first statement, with the schema half written, near the end,
    // and at the last (the log not yet folded into the file).
    for (const qint64 at : {qint64(1), total / 3, total / 2, total - 5, total}) {
        SCOPED_TRACE(at);
        TempFolder dir;
        const QString file = dir.file(s("Data/db.edb"));
        initKilledAt(file, at);
        EXPECT_FALSE(QFileInfo::exists(file)) << "a killed init left a file under the database's name";

        const ToolRun init = runTool({s("init"), dir.path()});
        EXPECT_EQ(init.code, 0) << init.text().toStdString();
        EXPECT_EQ(init.text(), s("已创建数据库：%1\n").arg(file));
        // The killed run's temporaries are gone; the database stands alone.
        EXPECT_EQ(QDir(dir.file(s("Data"))).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({s("db.edb")}));
        const ToolRun check = runTool({s("check"), dir.path()});
        EXPECT_EQ(check.code, 0) << check.text().toStdString();
        EXPECT_EQ(check.text(), s("数据一致。\n"));
    }
}

// A pipe named as the counts file of a stocktake is refused at once, with
// nothing counted (reading it would wait for a writer for ever; the run is
// given a minute before it counts as hanging).
TEST_F(ToolFiles, APipeAsTheCountsFileIsRefused) {
    const QString pipe = out + s("/counts.xlsx");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const ToolRun r = runTool({s("stocktake"), program, s("--storage"), s("总仓"), s("--counts"), pipe}, 60000);
    EXPECT_EQ(r.code, 1) << r.text().toStdString();
    EXPECT_TRUE(r.err.contains(s("不是普通文件"))) << r.text().toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
}
#endif

// Names are printed with their control characters escaped: an article whose
// name holds a line break and tabs never forges a line of its own in the
// tab-separated output, nor an escape sequence for the terminal.
TEST_F(ToolFiles, AStocktakePrintsControlCharactersEscaped) {
    {
        Db db;
        data.open(db);
        db.exec(s("INSERT INTO SStorage(SName, Remark, thePY) VALUES('总仓', '', 'ZC')"));
        db.exec(s("INSERT INTO UArticle(theNum, theDate, AName, AUnit, APrice) VALUES('0001', '2024-03-07', ?, '支', 2)"),
                {s("笔\n盘点单\t999\t") + QChar(0x1b) + s("[2J")});
    }
    Workbook book;
    book.setText(0, 0, s("物品编码"));
    book.setText(0, 1, s("实盘数量"));
    book.setText(1, 0, s("0001"));
    book.setNumber(1, 1, 3);
    const QString counts = out + s("/counts.xlsx");
    book.save(counts);

    const ToolRun r = runTool({s("stocktake"), program, s("--storage"), s("总仓"), s("--counts"), counts});
    ASSERT_EQ(r.code, 0) << r.text().toStdString();
    EXPECT_EQ(r.out, s("物品编码\t物品名称\t账面数量\t实盘数量\t差异数量\t差异金额\n"
                       "0001\t笔\\n盘点单\\t999\\t\\x1b[2J\t0\t3\t3\t6.00\n"))
        << r.out.toStdString();
}

// A disk with 8 KB left: an import says the disk is full (not that the disk
// failed or the file was moved), and nothing of it is kept. Nothing opens
// the database before the import: its engine's shared memory file then has
// to grow on the full disk, which the engine reports as an I/O error.
TEST(ToolFullDisk, AnImportOntoAFullDiskSaysTheDiskIsFull) {
    if (PgTest::serverRun()) GTEST_SKIP() << "the database file's own disk";
    TempFolder dir;
    const QString disk = dir.path() + s("/disk");
    QDir().mkpath(disk);
    if (QProcess::execute(s("mount"), {s("-t"), s("tmpfs"), s("-o"), s("size=4m"), s("tmpfs"), disk}) != 0)
        GTEST_SKIP() << "a small disk cannot be mounted here";
    struct Unmount {
        QString folder;
        ~Unmount() { QProcess::execute(QStringLiteral("umount"), {folder}); }
    } unmount{disk};
    const QString program = disk + s("/程序");
    ASSERT_EQ(runTool({s("init"), program}).code, 0);
    // Everything but 8 KB taken by a file of another program.
    {
        QFile filler(disk + s("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        filler.close();
        ASSERT_TRUE(filler.resize(std::max<qint64>(0, filler.size() / 4096 * 4096 - 8192)));
    }
    const ToolRun r = runTool({s("import"), s("articles"), program,
                               QStringLiteral(KELVORA_SOURCE_DIR "/tests/exchange/fixtures/articles.xlsx")});
    EXPECT_EQ(r.code, 1) << r.text().toStdString();
    EXPECT_TRUE(r.err.contains(s("磁盘已满"))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(s("磁盘故障"))) << r.err.toStdString();
    QFile::remove(disk + s("/filler"));
    Db db;
    db.openReadOnly(program + s("/Data/db.edb"));
    EXPECT_EQ(db.scalar(s("select count(*) from UArticle")).toLongLong(), 0);  // a new folder has none
}
