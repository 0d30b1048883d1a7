// Opening a database file: the program and kelvora-tool read a file before
// they write to it. A file that is not ours (empty, another program's,
// damaged, newer) is refused with a text naming it and keeps its bytes and
// its modification time; an older file of ours is migrated; the tool's check
// never changes any file.

#include "ToolRun.h"
#include "TempFolder.h"
#include "app/Schema.h"
#include "app/TfrmDM.h"
#include "platform/Db.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>

#include <functional>

#ifndef _WIN32
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

struct Stamp {
    QByteArray sha;
    QDateTime modified;
    bool operator==(const Stamp& o) const { return sha == o.sha && modified == o.modified; }
};

Stamp stampOf(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return {QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex(), QFileInfo(file).lastModified()};
}

void writeBytes(const QString& file, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Overwrites bytes of the file in place.
void damage(const QString& file, qint64 at, int length) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(at));
    f.write(QByteArray(length, '\xA5'));
}

// Our database with some ledger rows, closed, its log folded in; in the
// write-ahead mode the program leaves, or in the rollback-journal mode an
// earlier build or another tool may leave.
void ourDatabase(const QString& file, int ledgerRows = 0, int version = 0, bool wal = false) {
    Schema::createFile(file);
    Db db;
    db.openExisting(file);
    {
        Transaction tx(db);
        for (int i = 0; i < ledgerRows; ++i)
            db.exec(QStringLiteral("INSERT INTO UWList(theType, theNum, SID, AID, theIn, theOut, theDate, UName, KCCount) "
                                   "VALUES('物品导入', '', 1, ?, 1, 0, '2024-03-07', 'x', 1)"), {i + 1});
        // The stock rows those imports made, so the data adds up.
        db.exec(QStringLiteral("INSERT INTO UWare(AID, SID, WCount) SELECT AID, SID, KCCount FROM UWList"));
        tx.commit();
    }
    if (version > 0) db.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
    if (!wal) db.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    db.close();
}

struct FileCase {
    const char* name;
    std::function<void(const QString& file)> make;
    const char* programRefusal;  // nullptr: the program opens the file
    bool programChanges;         // opening brings the file up to date
    int toolExit;
    const char* toolSays;        // on standard output or standard error
};

} // namespace

TEST(OpeningFiles, ForeignEmptyDamagedAndNewerFilesAreRefusedAndKeptAsTheyWere) {
    const QList<FileCase> cases = {
        {"zero bytes", [](const QString& f) { writeBytes(f, QByteArray()); }, "空的", false, 1, "空的"},
        {"plain text", [](const QString& f) { writeBytes(f, QByteArray("not a sqlite file\n").repeated(300)); },
         "not a database", false, 1, "not a database"},
        {"another program's database",
         [](const QString& f) {
             QDir().mkpath(QFileInfo(f).absolutePath());
             Db db;
             db.createNew(f);
             db.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
             db.exec(QStringLiteral("CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT)"));
             db.exec(QStringLiteral("INSERT INTO notes(body) VALUES('keep me')"));
         },
         "缺少表 RUser", false, 1, "缺少表 RUser"},
        {"damaged schema page", [](const QString& f) { ourDatabase(f); damage(f, 100, 200); },
         "malformed", false, 1, "malformed"},
        {"damaged table page",
         [](const QString& f) {
             ourDatabase(f, 3000, 0, true);
             Db db;
             db.openReadOnly(f);
             const qint64 page = db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
             const qint64 root = db.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'UWList'")).toLongLong();
             db.close();
             damage(f, (root - 1) * page, 64);
         },
         nullptr, false, 1, "数据库文件损坏"},
        {"newer version", [](const QString& f) { ourDatabase(f, 0, Schema::latestVersion() + 1); },
         "较新版本", false, 1, "较新版本"},
        {"current version", [](const QString& f) { ourDatabase(f, 0, 0, true); }, nullptr, false, 0, "数据一致。"},
        {"older version", [](const QString& f) { ourDatabase(f, 0, 1); }, nullptr, true, 0, "数据一致。"},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const QString file = dir.file(QStringLiteral("Data/db.edb"));
        c.make(file);
        const Stamp before = stampOf(file);
        ASSERT_FALSE(before.sha.isEmpty());

        // The tool's check first: it never writes, whatever the file.
        const ToolRun run = runTool({QStringLiteral("check"), dir.path()});
        EXPECT_EQ(run.code, c.toolExit) << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE((run.out + run.err).contains(QString::fromUtf8(c.toolSays))) << (run.out + run.err).toStdString();
        EXPECT_TRUE(stampOf(file) == before) << "the check changed the file";
        EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-journal")));

        // Then the program.
        {
            TfrmDM dm;
            if (c.programRefusal) {
                try {
                    dm.open(file);
                    ADD_FAILURE() << "the file was opened";
                } catch (const DbError& e) {
                    EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.programRefusal))) << e.text().toStdString();
                    EXPECT_TRUE(e.text().contains(QDir::toNativeSeparators(file))) << e.text().toStdString();
                }
                EXPECT_FALSE(dm.db().isOpen());
            } else {
                dm.open(file);
                EXPECT_EQ(dm.db().scalar(QStringLiteral("PRAGMA user_version")).toInt(), Schema::latestVersion());
            }
        }
        if (c.programChanges) {
            EXPECT_FALSE(stampOf(file) == before);
        } else {
            EXPECT_TRUE(stampOf(file) == before) << "the program changed the file";
            // No write-ahead log was started beside a file that is not ours.
            if (c.programRefusal) {
                EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal")));
            }
        }
    }
}

TEST(OpeningFiles, CommitsAreDurable) {
    TempFolder dir;
    const QString file = dir.file(QStringLiteral("Data/db.edb"));
    Schema::createFile(file);
    TfrmDM dm;
    dm.open(file);
    // 2 = FULL: the log is flushed at every commit, so a save reported as done survives a power cut.
    EXPECT_EQ(dm.db().scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 2);
    EXPECT_EQ(dm.db().scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
}

#ifndef _WIN32
// Linux only: the killed writer is a child made with fork() and ended with
// SIGKILL; Windows has neither (there the same recovery is SQLite's own,
// tested by SQLite).
namespace {

// A writer that commits departments one save at a time and is then killed
// (SIGKILL: nothing is closed, the log keeps what was not yet written back).
void killedWriter(const QString& file, const QStringList& departments) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        {
            Db db;
            db.openExisting(file);
            for (const QString& d : departments) {
                Transaction tx(db);
                db.exec(QStringLiteral("INSERT INTO SDepartment(DName, thePY, Remark) VALUES(?, '', '')"), {d});
                tx.commit();
            }
            ::kill(::getpid(), SIGKILL);
        }
        ::_exit(3);  // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    ASSERT_GT(QFileInfo(file + QStringLiteral("-wal")).size(), 0) << "the writer left no log";
}

// A database file of ours with no log beside it.
void closedDatabase(const QString& file, const QStringList& departments = {}) {
    Schema::createFile(file);
    if (departments.isEmpty()) return;
    Db db;
    db.openExisting(file);
    for (const QString& d : departments)
        db.exec(QStringLiteral("INSERT INTO SDepartment(DName, thePY, Remark) VALUES(?, '', '')"), {d});
    db.close();
    ASSERT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal")));
}

QStringList departmentsOf(Db& db) {
    QStringList out;
    QSqlQuery q = db.query(QStringLiteral("SELECT DName FROM SDepartment ORDER BY ID"));
    while (q.next()) out << q.value(0).toString();
    return out;
}

} // namespace

// A log the program left when it was killed holds committed saves: opening
// the file again (the tool's check, then the program) finds them.
TEST(OpeningFiles, TheLogOfAKilledWriterIsRecovered) {
    TempFolder dir;
    const QString file = dir.file(QStringLiteral("Data/db.edb"));
    closedDatabase(file);
    killedWriter(file, {QStringLiteral("仓储部"), QStringLiteral("后勤部"), QStringLiteral("财务部")});

    const ToolRun run = runTool({QStringLiteral("check"), dir.path()});
    EXPECT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("数据一致。\n"));
    TfrmDM dm;
    dm.open(file);
    EXPECT_EQ(departmentsOf(dm.db()), QStringList({QStringLiteral("仓储部"), QStringLiteral("后勤部"), QStringLiteral("财务部")}));
}

// A log beside the file that belongs to another database, or to another
// state of this one, is never merged: the tool and the program refuse the
// file, naming the log, and neither file changes.
TEST(OpeningFiles, ALogThatIsNotTheFilesOwnIsRefusedAndNothingChanges) {
    struct LogCase {
        const char* name;
        // Makes file and puts a log beside it that is not its own.
        std::function<void(const QString& file, const QString& other)> make;
        const char* why;
    };
    auto copyLog = [](const QString& from, const QString& to) {
        QFile::remove(to + QStringLiteral("-wal"));
        ASSERT_TRUE(QFile::copy(from + QStringLiteral("-wal"), to + QStringLiteral("-wal")));
    };
    const QList<LogCase> cases = {
        {"another database's log",
         [&](const QString& file, const QString& other) {
             closedDatabase(file, {QStringLiteral("本库部门")});
             closedDatabase(other);
             killedWriter(other, {QStringLiteral("他库部门")});
             copyLog(other, file);
         },
         "另一个数据库"},
        {"the log of a later state over an older copy",
         [&](const QString& file, const QString& other) {
             closedDatabase(file, {QStringLiteral("一部")});
             ASSERT_TRUE(QFile::copy(file, other));  // the older copy
             {
                 Db db;
                 db.openExisting(file);
                 for (const char* d : {"二部", "三部"}) db.exec(QStringLiteral("INSERT INTO SDepartment(DName, thePY, Remark) VALUES(?, '', '')"), {QString::fromUtf8(d)});
             }
             killedWriter(file, {QStringLiteral("四部")});
             // The older copy takes the file's place; the later log stays beside it.
             ASSERT_TRUE(QFile::remove(file));
             ASSERT_TRUE(QFile::copy(other, file));
         },
         "另一时刻"},
        {"the log of an earlier state beside a later file",
         [&](const QString& file, const QString& other) {
             closedDatabase(file, {QStringLiteral("一部")});
             killedWriter(file, {QStringLiteral("二部")});
             // The log as the killed writer left it, kept aside.
             ASSERT_TRUE(QFile::copy(file + QStringLiteral("-wal"), other + QStringLiteral("-wal")));
             {
                 // Recovered, written on and closed: the file is past that log.
                 Db db;
                 db.openExisting(file);
                 for (const char* d : {"三部", "四部"}) db.exec(QStringLiteral("INSERT INTO SDepartment(DName, thePY, Remark) VALUES(?, '', '')"), {QString::fromUtf8(d)});
             }
             ASSERT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal")));
             copyLog(other, file);
         },
         "另一时刻"},
        {"the log of a sibling copy, each copy written once",
         [&](const QString& file, const QString& other) {
             closedDatabase(file, {QStringLiteral("一部")});
             ASSERT_TRUE(QFile::copy(file, other));  // two copies of one database
             killedWriter(other, {QStringLiteral("副本的部门")});
             {
                 Db db;
                 db.openExisting(file);
                 Transaction tx(db);
                 db.exec(QStringLiteral("INSERT INTO SDepartment(DName, thePY, Remark) VALUES('本文件的部门', '', '')"));
                 tx.commit();
             }
             // The copy's log, of as many commits, beside the file.
             copyLog(other, file);
         },
         "另一个副本"},
    };
    for (const LogCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const QString file = dir.file(QStringLiteral("Data/db.edb"));
        const QString other = dir.file(QStringLiteral("other.edb"));
        QDir().mkpath(dir.file(QStringLiteral("Data")));
        c.make(file, other);
        const QString log = file + QStringLiteral("-wal");
        const QString shm = file + QStringLiteral("-shm");
        const Stamp fileBefore = stampOf(file), logBefore = stampOf(log), shmBefore = stampOf(shm);
        const bool hadShm = QFileInfo::exists(shm);
        ASSERT_FALSE(logBefore.sha.isEmpty());

        const ToolRun run = runTool({QStringLiteral("check"), dir.path()});
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(run.err.contains(QStringLiteral("日志文件 %1 不属于这个数据库").arg(QDir::toNativeSeparators(log))))
            << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.why))) << run.err.toStdString();
        {
            TfrmDM dm;
            try {
                dm.open(file);
                ADD_FAILURE() << "the file was opened with a log that is not its own: " << departmentsOf(dm.db()).join(',').toStdString();
            } catch (const DbError& e) {
                EXPECT_TRUE(e.text().contains(QStringLiteral("不属于这个数据库"))) << e.text().toStdString();
                EXPECT_TRUE(e.text().contains(QDir::toNativeSeparators(file))) << e.text().toStdString();
            }
        }
        EXPECT_TRUE(stampOf(file) == fileBefore) << "the file changed";
        EXPECT_TRUE(stampOf(log) == logBefore) << "the log changed";
        EXPECT_EQ(QFileInfo::exists(shm), hadShm);
        EXPECT_TRUE(stampOf(shm) == shmBefore) << "the engine's shared memory file changed";
    }
}
#endif
