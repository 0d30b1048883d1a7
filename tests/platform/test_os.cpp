// The operating system's part: the same promises on Linux and on Windows.

#include "OpenToEveryone.h"
#include "TempFolder.h"
#include "platform/Db.h"
#include "platform/Os.h"
#include "platform/TempFiles.h"
#include "platform/TrustedPath.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

// ASSERT_TRUE here ends only this helper, not the calling test, so a failed open shows up later as
// wrong content.
void write(const QString& file, const QByteArray& content) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
    f.write(content);
}

// A missing or unreadable file reads as "<missing>", which no expected content equals, rather than
// as empty.
QByteArray read(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// A replacement takes the place of the old file in one step, Chinese names and spaces alike.
TEST(Os, ReplaceFileReplacesAnExistingFile) {
    TempFolder dir;
    const QString target = dir.file(QStringLiteral("库存 数据.edb"));
    const QString fresh = dir.file(QStringLiteral(".库存 数据.edb.backup-1"));
    write(target, "old");
    write(fresh, "new");
    QString error;
    // On failure the system's text comes back through error and is shown with the assertion.
    ASSERT_TRUE(Os::replaceFile(fresh, target, &error)) << error.toStdString();
    EXPECT_EQ(read(target), QByteArray("new"));
    EXPECT_FALSE(QFile::exists(fresh));
}

TEST(Os, ReplaceFileIntoAMissingFolderFailsWithTheSystemsText) {
    TempFolder dir;
    const QString fresh = dir.file(QStringLiteral("a"));
    write(fresh, "new");
    QString error;
    EXPECT_FALSE(Os::replaceFile(fresh, dir.file(QStringLiteral("无此文件夹/b")), &error));
    EXPECT_FALSE(error.isEmpty());
    // A failed replace leaves the fresh file untouched.
    EXPECT_EQ(read(fresh), QByteArray("new"));
}

// A new database gets its name only when no file has it: an existing file is never replaced.
TEST(Os, RenameNoReplaceNeverReplaces) {
    TempFolder dir;
    const QString target = dir.file(QStringLiteral("db.edb"));
    const QString fresh = dir.file(QStringLiteral(".db.edb.init-1"));
    write(target, "kept");
    write(fresh, "new");
    bool existed = false;
    QString error;
    // existed tells the caller the name was taken, as distinct from the rename failing for another
    // reason. The fresh file stays in place.
    EXPECT_FALSE(Os::renameNoReplace(fresh, target, &existed, &error));
    EXPECT_TRUE(existed);
    EXPECT_EQ(read(target), QByteArray("kept"));
    EXPECT_EQ(read(fresh), QByteArray("new"));

    // With the name free, the same rename now succeeds and the fresh file is moved.
    QFile::remove(target);
    ASSERT_TRUE(Os::renameNoReplace(fresh, target, &existed, &error)) << error.toStdString();
    EXPECT_EQ(read(target), QByteArray("new"));
    EXPECT_FALSE(QFile::exists(fresh));
}

// A temporary whose process has ended is removed; one of a running process stays.
TEST(Os, ProcessRunsTellsALivingProcessFromAnEndedOne) {
    EXPECT_TRUE(Os::processRuns(QCoreApplication::applicationPid()));
    QProcess child;
    // Runs this test program again with a filter that matches no test, so the child lists nothing
    // and exits. Once it has finished, its pid no longer runs.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_list_tests"),
                                                          QStringLiteral("--gtest_filter=None")});
    ASSERT_TRUE(child.waitForStarted());
    const qint64 pid = child.processId();
    ASSERT_TRUE(child.waitForFinished());
    EXPECT_FALSE(Os::processRuns(pid));

    TempFolder dir;
    const QString db = dir.file(QStringLiteral("db.edb"));
    // A temporary named after the ended pid is stale. The one beside makes belongs to this running
    // process, so removeStale removes exactly one.
    const QString ended = dir.file(QStringLiteral(".db.edb.backup-%1").arg(pid));
    const QString mine = TempFiles::beside(db, QStringLiteral("backup"));
    write(ended, "x");
    write(mine, "x");
    EXPECT_EQ(TempFiles::removeStale(db), 1);
    EXPECT_FALSE(QFile::exists(ended));
    EXPECT_TRUE(QFile::exists(mine));
}

TEST(Os, KindAndIdentityOfPaths) {
    TempFolder dir;
    const QString file = dir.file(QStringLiteral("张三.txt"));
    write(file, "x");
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    EXPECT_EQ(Os::kindOf(file), Os::FileKind::Regular);
    EXPECT_EQ(Os::kindOf(dir.file(QStringLiteral("sub"))), Os::FileKind::Folder);
    EXPECT_EQ(Os::kindOf(dir.file(QStringLiteral("无"))), Os::FileKind::Missing);
    // Identity is compared, not spelling: sub/../ reaches the same file, and a missing file
    // matches nothing.
    EXPECT_TRUE(Os::sameFile(file, dir.file(QStringLiteral("sub/../张三.txt"))));
    write(dir.file(QStringLiteral("other.txt")), "x");
    EXPECT_FALSE(Os::sameFile(file, dir.file(QStringLiteral("other.txt"))));
    EXPECT_FALSE(Os::sameFile(file, dir.file(QStringLiteral("无"))));
    EXPECT_TRUE(Os::folderWritable(dir.path()));
    EXPECT_FALSE(Os::folderWritable(dir.file(QStringLiteral("无"))));
}

TEST(Os, ReadSmallFileTakesOnlyARegularFileOfAFewKilobytes) {
    TempFolder dir;
    const QString file = dir.file(QStringLiteral("server.conf"));
    write(file, "postgresql://u@h/d\n");
    QByteArray content;
    qint64 size = 0;
    // The content is 19 bytes, so it is read within a 64-byte limit and is TooLarge over an 8-byte
    // limit. A folder is NotRegular, and a missing path is CannotOpen.
    EXPECT_EQ(Os::readSmallFile(file, 64, &content, &size), Os::ReadResult::Ok);
    EXPECT_EQ(content, QByteArray("postgresql://u@h/d\n"));
    EXPECT_EQ(Os::readSmallFile(file, 8, &content, &size), Os::ReadResult::TooLarge);
    EXPECT_EQ(Os::readSmallFile(dir.path(), 64, &content, &size), Os::ReadResult::NotRegular);
    EXPECT_EQ(Os::readSmallFile(dir.file(QStringLiteral("无")), 64, &content, &size), Os::ReadResult::CannotOpen);
}

// A file that decides where the program connects is read only while no one
// but its owner may change it or the folder holding it; the reason names
// the file or folder at fault.
TEST(Os, AConnectionFileOthersMayChangeIsNotRead) {
    // Each case builds its own folder, so permissions opened in one case do not carry into the
    // next.
    struct Case {
        const char* name;
        bool openFile, openFolder;
        const char* blamed; // "file", "folder" or "" (read)
    };
    const Case cases[] = {
        {"only the owner may change either", false, false, ""},
        {"everyone may change the file", true, false, "file"},
        {"everyone may put files into its folder", false, true, "folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        // A folder name with a space and Chinese checks that the path is named correctly in the
        // reason.
        const QString folder = dir.file(QStringLiteral("数据 文件夹"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/server.conf");
        write(file, "postgresql://u@h/d\n");
        if (c.openFile) {
            ASSERT_TRUE(openToEveryone(file));
        }
        if (c.openFolder) {
            ASSERT_TRUE(openToEveryone(folder));
        }

        QByteArray content;
        qint64 size = 0;
        QString why;
        const TrustedPath::ReadResult result = TrustedPath::readFile(file, 1024, &content, &size, &why);
        // An empty blamed means the file must be read, with no reason reported by problem().
        if (QByteArray(c.blamed).isEmpty()) {
            EXPECT_EQ(result, TrustedPath::ReadResult::Ok) << why.toStdString();
            EXPECT_EQ(content, QByteArray("postgresql://u@h/d\n"));
            EXPECT_EQ(TrustedPath::problem(file), QString());
            continue;
        }
        EXPECT_EQ(result, TrustedPath::ReadResult::Untrusted);
        EXPECT_TRUE(content.isEmpty());
        // Only the start (the file or folder label and its native path) and the ending are fixed;
        // the text between is not checked.
        const QString blamed = QByteArray(c.blamed) == "file" ? QStringLiteral("文件 ") + QDir::toNativeSeparators(file)
                                                              : QStringLiteral("文件夹 ") + QDir::toNativeSeparators(folder);
        EXPECT_TRUE(why.startsWith(blamed + QStringLiteral(" 除所有者外"))) << why.toStdString();
        EXPECT_TRUE(why.endsWith(QStringLiteral("也能修改"))) << why.toStdString();
        // problem() gives the same reason without reading the content.
        EXPECT_EQ(TrustedPath::problem(file), why);
    }
}

// A path to a share is told by its spelling alone on every system.
TEST(Os, UncPaths) {
    struct Case { const char* path; bool unc; } cases[] = {
        {"\\\\server\\share\\Data\\db.edb", true}, {"//server/share/db.edb", true}, {"\\\\server\\share", true},
        {"\\\\?\\UNC\\server\\share\\db.edb", true}, {"\\\\?\\C:\\Data\\db.edb", false}, {"C:\\Data\\db.edb", false},
        {"/home/lina/db.edb", false}, {"\\\\server", false}, {"\\\\\\server\\share", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Os::isUncPath(QString::fromUtf8(c.path)), c.unc) << c.path;
}

// The file engine refuses a database on a share and steers to the network edition;
// a local folder is no share.
TEST(Os, DatabaseOnAShareIsRefused) {
    TempFolder dir;
    // A file in a temporary folder is local.
    EXPECT_FALSE(Os::onNetworkShare(dir.file(QStringLiteral("db.edb"))));
#ifdef Q_OS_WIN
    const QString share = QStringLiteral("\\\\server\\share\\Data\\db.edb");
    EXPECT_TRUE(Os::onNetworkShare(share));
    Db db;
    try {
        // On Windows the refusal's text must point to the network edition and name the path given.
        db.createNew(share);
        FAIL() << "a database on a share was made";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("网络版"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("\\\\server\\share\\Data\\db.edb"))) << e.text().toStdString();
    }
#else
    // Here a share is an NFS or SMB mount, which a test cannot make.
    GTEST_SKIP() << "a share needs a mounted network file system on Linux";
#endif
}
