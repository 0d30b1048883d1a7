// Opening a database file: the program and kelvora-tool read a file before
// they write to it. A file that is not ours (empty, another program's,
// damaged, newer) is refused with a text naming it and keeps its bytes and
// its modification time; an older file of ours is migrated; the tool's check
// never changes any file.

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

struct ToolRun {
    int exitCode;
    QString out, err;
};

ToolRun runTool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(KELVORA_TOOL), args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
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
        EXPECT_EQ(run.exitCode, c.toolExit) << run.out.toStdString() << run.err.toStdString();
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
