// The files kelvora-tool writes (print, labels): written whole under their
// name or not at all, and every failure told with a non-zero exit.

#include "TempFolder.h"

#include "app/Schema.h"
#include "platform/Db.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

struct Run {
    int code;
    QString text;  // standard output and standard error
};

// The tool, optionally under a limit of the size of the files it may write
// (what a full disk does to a write), with the signal of that limit ignored.
Run tool(const QStringList& args, int fileSizeLimitKb = 0) {
    QProcess p;
    if (fileSizeLimitKb > 0) {
        QStringList all = {s("-c"), s("ulimit -f %1; trap '' XFSZ; exec \"$0\" \"$@\"").arg(fileSizeLimitKb * 2),
                           s(KELVORA_TOOL)};
        p.start(s("/bin/sh"), all + args);
    } else {
        p.start(s(KELVORA_TOOL), args);
    }
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError())};
}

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
        Schema::createFile(program + s("/Data/db.edb"));
    }
    void addArticle() {
        Db db;
        db.openExisting(program + s("/Data/db.edb"));
        db.exec(s("INSERT INTO UArticle(theNum, theDate, AName, AUnit, APrice) VALUES('0001', '2024-03-07', '签字笔', '支', 2)"));
    }
    QStringList outFiles() const { return QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot); }
    TempFolder dir;
    QString program, out;
};

} // namespace

TEST_F(ToolFiles, LabelsWithoutArticlesSaySoAndWriteNothing) {
    const Run r = tool({s("labels"), program, s("barcode"), s("--pdf"), out + s("/l.pdf")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.text.contains(s("没有物品"))) << r.text.toStdString();
    EXPECT_TRUE(outFiles().isEmpty());
}

TEST_F(ToolFiles, AFileThatCannotBeWrittenIsToldAndWhatStoodThereStays) {
    addArticle();
    // A folder under the name.
    QDir().mkpath(out + s("/folder.pdf"));
    Run r = tool({s("labels"), program, s("a4"), s("--pdf"), out + s("/folder.pdf")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.text.contains(s("文件夹"))) << r.text.toStdString();
    EXPECT_FALSE(r.text.contains(s("已写入"))) << r.text.toStdString();
    EXPECT_TRUE(QFileInfo(out + s("/folder.pdf")).isDir());
    r = tool({s("print"), program, s("UIn_CG"), s("1"), s("--pdf"), out + s("/folder.pdf")});
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(r.text.contains(s("已写入"))) << r.text.toStdString();
    // A folder that does not exist.
    r = tool({s("labels"), program, s("a4"), s("--pdf"), out + s("/missing/l.pdf")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.text.contains(s("文件夹不存在"))) << r.text.toStdString();

    // A disk that fills while the file is written: the old file stays whole
    // and no empty or partial file is left.
    const QString old = out + s("/l.pdf");
    r = tool({s("labels"), program, s("a4"), s("--pdf"), old});
    ASSERT_EQ(r.code, 0) << r.text.toStdString();
    const QByteArray before = bytes(old);
    ASSERT_GT(before.size(), 4096);
    r = tool({s("labels"), program, s("a4"), s("--pdf"), old}, 2);
    EXPECT_EQ(r.code, 1) << r.text.toStdString();
    EXPECT_TRUE(r.text.contains(s("写入文件失败"))) << r.text.toStdString();
    EXPECT_EQ(bytes(old), before);
    EXPECT_EQ(outFiles(), (QStringList{s("folder.pdf"), s("l.pdf")}));
}

TEST_F(ToolFiles, AWrittenFileReplacesTheOldOneAndLeavesNoTemporary) {
    addArticle();
    const QString file = out + s("/l.pdf");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    const Run r = tool({s("labels"), program, s("qr"), s("--pdf"), file});
    EXPECT_EQ(r.code, 0) << r.text.toStdString();
    EXPECT_TRUE(r.text.contains(s("已写入"))) << r.text.toStdString();
    EXPECT_TRUE(bytes(file).startsWith("%PDF"));
    EXPECT_EQ(outFiles(), QStringList{s("l.pdf")});
}
