// kelvora-tool --version names the build, the data folder and the edition
// of that folder, without connecting anywhere: an administrator can tell
// which workstation runs which build on which data.

#include "ToolRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace {

struct Version { int code; QStringList lines; };

Version versionIn(const QString& folder) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral(KELVORA_TOOL), {QStringLiteral("--version")});
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)};
}

TEST(ToolVersion, NamesTheBuildTheFolderAndItsEdition) {
    TempFolder tmp;
    const QString file = tmp.path() + QStringLiteral("/单机");
    const QString server = tmp.path() + QStringLiteral("/网络");
    ASSERT_TRUE(QDir().mkpath(file));
    ASSERT_TRUE(QDir().mkpath(server + QStringLiteral("/Data")));
    {
        QFile conf(server + QStringLiteral("/Data/server.conf"));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        // A server nobody runs: --version must not try to reach it.
        conf.write("# the organisation's server\npostgresql://kc@db.invalid:5433/kelvora\n");
    }
    const Version a = versionIn(file);
    ASSERT_EQ(a.code, 0);
    ASSERT_EQ(a.lines.size(), 3) << a.lines.join('|').toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^kelvora-tool \\d+\\.\\d+\\.\\d+\\.\\d+ 构建 \\d+$")).match(a.lines[0]).hasMatch())
        << a.lines[0].toStdString();
    EXPECT_EQ(a.lines[1], QStringLiteral("数据文件夹：") + QDir::toNativeSeparators(QDir(file).canonicalPath()));
    EXPECT_EQ(a.lines[2], QStringLiteral("单机版：") + QDir::toNativeSeparators(QDir(file).canonicalPath()) +
                              QStringLiteral("/Data/db.edb"));

    const Version b = versionIn(server);
    ASSERT_EQ(b.code, 0);
    ASSERT_EQ(b.lines.size(), 3) << b.lines.join('|').toStdString();
    EXPECT_EQ(b.lines[0], a.lines[0]);
    EXPECT_EQ(b.lines[2], QStringLiteral("网络版：服务器 db.invalid:5433 上的数据库 kelvora"));
}

} // namespace
