// The connection file's checks that are POSIX things: its owner and mode
// bits, a named pipe in its place read in a forked child, and a server
// reached through a Unix socket folder.

#ifndef _WIN32
// Linux only: file owners and modes are set with chown/chmod, the pipe is
// made with mkfifo and read in a child made with fork() and ended by an
// alarm, and libpq takes a socket folder only as a path starting with "/";
// Windows has none of them. There the connection file is trusted by
// its access list, which tests/platform/test_os.cpp checks.

#include "ServerConfFile.h"

#include "platform/Db.h"
#include "platform/ServerConfig.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlDatabase>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The connection file and every folder above it must be owned by the
// account running the program (here root, which runs the tests) or by root
// and writable by no one else; a folder others may write counts only with
// the sticky bit. A file reached through a link is checked where it lies too.
TEST_F(ServerConfFile, AFileOrFolderAnotherAccountMayChangeIsRefusedNamingIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another account needs root";
    const QString data = dir.path() + QStringLiteral("/Data");
    const QString conf = ServerConfig::fileOf(dir.path());
    const QByteArray line = "postgresql://kc@server/kelvora\n";
    const mode_t fileMode = 0644, folderMode = 0755;
    // A folder outside the data folder, to link to (a shared setting kept elsewhere).
    TempFolder elsewhere;
    const QString shared = elsewhere.path() + QStringLiteral("/kelvora");
    struct Case {
        const char* what;
        mode_t file, folder;      // modes of server.conf and Data
        uid_t fileOwner, folderOwner;
        bool linked;              // server.conf is a link to shared/server.conf
        mode_t sharedMode;        // the mode of the shared folder
        const char* fault;        // "" when trusted, else the part of the message naming the fault
    };
    const QString dataShown = data;
    const Case cases[] = {
        {"owner only", fileMode, folderMode, 0, 0, false, 0, ""},
        {"read-only for the owner", 0444, 0700, 0, 0, false, 0, ""},
        {"a file the group may write", 0664, folderMode, 0, 0, false, 0, "文件 {conf} 除所有者外同组账户也能修改"},
        {"a file anyone may write", 0666, folderMode, 0, 0, false, 0, "文件 {conf} 除所有者外其他账户也能修改"},
        {"a file of another account", fileMode, folderMode, 4321, 0, false, 0, "文件 {conf} 属于另一个账户（用户号 4321），不属于运行本程序的账户或 root"},
        {"a data folder the group may write", fileMode, 0775, 0, 0, false, 0, "文件夹 {data} 除所有者外同组账户也能修改"},
        {"a data folder of another account", fileMode, folderMode, 0, 4321, false, 0, "文件夹 {data} 属于另一个账户（用户号 4321），不属于运行本程序的账户或 root"},
        {"a data folder anyone may write, sticky", fileMode, 01777, 0, 0, false, 0, ""},
        {"a data folder anyone may write", fileMode, 0777, 0, 0, false, 0, "文件夹 {data} 除所有者外其他账户也能修改"},
        {"a link to a shared file kept safe", fileMode, folderMode, 0, 0, true, 0755, ""},
        {"a link into a folder anyone may write", fileMode, folderMode, 0, 0, true, 0777, "文件夹 {shared} 除所有者外其他账户也能修改"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        QFile::remove(conf);
        QDir(shared).removeRecursively();
        QDir().mkpath(data);
        QString real = conf;
        if (k.linked) {
            QDir().mkpath(shared);
            ::chmod(QFile::encodeName(shared).constData(), k.sharedMode);
            real = shared + QStringLiteral("/server.conf");
            ASSERT_TRUE(QFile::link(real, conf));
        }
        QFile f(real);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(line);
        f.close();
        ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), k.file), 0);
        ASSERT_EQ(::chown(QFile::encodeName(real).constData(), k.fileOwner, 0), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), k.folder), 0);
        ASSERT_EQ(::chown(QFile::encodeName(data).constData(), k.folderOwner, 0), 0);
        QString fault = QString::fromUtf8(k.fault);
        fault.replace(QStringLiteral("{conf}"), real).replace(QStringLiteral("{data}"), dataShown).replace(QStringLiteral("{shared}"), shared);
        try {
            const ServerConfig c = ServerConfig::readFile(conf);
            EXPECT_TRUE(fault.isEmpty()) << "trusted";
            EXPECT_EQ(c.where(), QStringLiteral("服务器 server:5432 上的数据库 kelvora"));
        } catch (const DbError& e) {
            EXPECT_FALSE(fault.isEmpty()) << e.text().toStdString();
            EXPECT_EQ(e.text(), QStringLiteral("服务器连接文件 %1 不可信：%2。别人能改动的连接文件可以把程序连到别处，程序不使用它。"
                                               "请让这个文件和它所在的各级文件夹只属于本账户或 root、只有所有者能修改（例如 chmod go-w），然后再试。")
                                    .arg(conf, fault));
        }
        ::chown(QFile::encodeName(data).constData(), 0, 0);
        ::chmod(QFile::encodeName(data).constData(), folderMode);
    }
}

// A connection file is read only when it is a regular file of a few
// kilobytes: a pipe of its name is refused at once (reading it would wait
// for a writer for ever), a huge file is refused unread.
TEST_F(ServerConfFile, APipeOrAHugeFileIsRefusedUnread) {
    QDir().mkpath(dir.path() + QStringLiteral("/Data"));
    const QString pipe = ServerConfig::fileOf(dir.path());
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // In a child of its own: a reading that waits for ever ends with the alarm and fails the test.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(60);
        try {
            ServerConfig::readFile(pipe);
        } catch (const DbError& e) {
            ::_exit(e.text().contains(QStringLiteral("不是普通文件")) ? 0 : 2);
        }
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    ASSERT_TRUE(QFile::remove(pipe));
    // A folder of that name is no file either.
    ASSERT_TRUE(QDir().mkpath(pipe));
    try {
        ServerConfig::readFile(pipe);
        ADD_FAILURE() << "a folder was read as the connection file";
    } catch (const DbError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("服务器连接文件不是普通文件（是文件夹、设备或管道），不能读取：%1").arg(pipe));
    }
    ASSERT_TRUE(QDir().rmdir(pipe));

    QByteArray huge;
    while (huge.size() < 300 * 1024) huge += "# 注释注释注释注释注释注释注释注释注释注释\n";
    huge += "postgresql://kc@server/kelvora\n";
    const QString f = write(huge, owner);
    try {
        ServerConfig::readFile(f);
        ADD_FAILURE() << "a connection file of 300 KB was read";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("太大"))) << e.text().toStdString();
    }
}

TEST(ServerConnection, AServerThatDoesNotAnswerIsNamedWithItsDatabase) {
    TempFolder dir;
    // A socket folder where no server listens.
    const ServerConfig c = ServerConfig::parse(QStringLiteral("postgresql://kc@/lager?host=") + dir.path() + QStringLiteral("&port=5999"));
    try {
        ServerConnection::open(c, QStringLiteral("kelvora-test-nowhere"));
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("无法连接数据库服务器 %1:5999 上的数据库 lager：服务器没有应答，请检查主机名、端口和网络。").arg(dir.path()));
    }
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("kelvora-test-nowhere")));
}

} // namespace

#endif
