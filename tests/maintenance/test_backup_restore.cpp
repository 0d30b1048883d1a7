// Backup and restore of the database file while the program holds it open.

#include "BackupRestoreFixture.h"
#include "ToolRun.h"

#include "app/Schema.h"
#include "app/Session.h"
#include "app/TfrmDM.h"
#include "maintenance/Maintenance.h"
#include "platform/AppPaths.h"
#include "platform/Db.h"
#include "platform/SqlDialect.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

TEST_F(BackupRestore, FileNameIsFolderAndDateWithOneSeparator) {
    struct Case { const char* folder; const char* expected; };
    const Case cases[] = {
        {"/srv/备份", "/srv/备份/2024-03-07.edb"},
        {"/srv/备份/", "/srv/备份/2024-03-07.edb"},
        {"/", "/2024-03-07.edb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Maintenance::backupFileName(QString::fromUtf8(c.folder), QStringLiteral("2024-03-07")),
                  QString::fromUtf8(c.expected))
            << c.folder;
}

TEST_F(BackupRestore, BackupDuringAnotherConnectionsWriteHoldsExactlyTheCommittedRows) {
    addArticle(QStringLiteral("A001"));
    addArticle(QStringLiteral("A002"));
    Db other;
    openAnother(other);
    other.begin();
    other.exec(QStringLiteral("insert into UArticle(theNum, AName) values('X999', '未提交')"));
    other.exec(QStringLiteral("delete from SUnit"));

    const QString file = takeBackup();
    other.rollback();

    ASSERT_TRUE(QFile::exists(file));
    EXPECT_FALSE(QFile::exists(file + QStringLiteral("-wal")));
    Db copy;
    copy.openExisting(file);
    EXPECT_EQ(copy.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(copy.count(QStringLiteral("select ID from UArticle")), 2);
    EXPECT_EQ(copy.count(QStringLiteral("select ID from UArticle where theNum='X999'")), 0);
    EXPECT_EQ(copy.count(QStringLiteral("select ID from SUnit")), 1);
    copy.close();
    // No temporary file is left beside the backup.
    EXPECT_EQ(QDir(backups).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// A backup holds the users' password hashes: it is its owner's alone (mode
// 0600) whatever the creation mask, also when it replaces an older backup
// that others could read; the mask is as it was afterwards.
TEST_F(BackupRestore, ABackupIsReadableByItsOwnerOnly) {
    const mode_t mask = ::umask(022);
    const QString target = backups + QStringLiteral("/2024-03-07.edb");
    QFile older(target);
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.close();
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
    const QString file = takeBackup();
    const auto modeOf = [](const QString& f) {
        struct stat st {};
        return ::stat(QFile::encodeName(f).constData(), &st) == 0 ? st.st_mode & 0777 : 01000u;
    };
    EXPECT_EQ(modeOf(file), 0600u);
    QFile after(backups + QStringLiteral("/after.txt"));
    ASSERT_TRUE(after.open(QIODevice::WriteOnly));
    after.close();
    EXPECT_EQ(modeOf(after.fileName()), 0644u);
    ::umask(mask);
    Db copy;
    copy.openExisting(file);
    EXPECT_EQ(copy.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

TEST_F(BackupRestore, SecondBackupOfTheDayOverwritesTheFirst) {
    addArticle(QStringLiteral("A001"));
    const QString first = takeBackup();
    addArticle(QStringLiteral("A002"));
    const QString second = takeBackup();
    EXPECT_EQ(first, second);
    EXPECT_EQ(countIn(second, QStringLiteral("select ID from UArticle")), 2);
}

TEST_F(BackupRestore, BackupIntoAMissingFolderOrAFileFailsAndWritesNothing) {
    writeFile(backups + QStringLiteral("/plain.txt"), "x");
    const QString targets[] = {backups + QStringLiteral("/无此文件夹/2024-03-07.edb"),
                               backups + QStringLiteral("/plain.txt/2024-03-07.edb")};
    for (const QString& t : targets) {
        EXPECT_THROW(Maintenance::backupTo(dm->db(), t), DbError) << t.toStdString();
        EXPECT_FALSE(QFile::exists(t));
    }
}

TEST_F(BackupRestore, RefusedSourcesLeaveTheDatabaseUnchanged) {
    addArticle(QStringLiteral("A001"));
    const QString good = takeBackup();

    // A database of another program.
    const QString foreign = backups + QStringLiteral("/foreign.edb");
    {
        Db f;
        f.createNew(foreign);
        f.exec(QStringLiteral("create table Customers(ID integer primary key, Name text)"));
    }
    // This program's database with its catalogue overwritten.
    const QString noCatalogue = backups + QStringLiteral("/nocatalogue.edb");
    QByteArray bytes = fileBytes(good);
    for (int i = 100; i < 1500; ++i) bytes[i] = char(0xA5 ^ i);
    writeFile(noCatalogue, bytes);
    // Its catalogue intact and a data page damaged: the article's code in the
    // table's page no longer matches its index, which only the integrity check sees.
    const QString damaged = backups + QStringLiteral("/damaged.edb");
    {
        Db g;
        g.openExisting(good);
        const qlonglong page = g.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'UArticle'")).toLongLong();
        const qlonglong size = g.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
        g.close();
        bytes = fileBytes(good);
        const qsizetype at = bytes.indexOf("A001", (page - 1) * size);
        ASSERT_TRUE(at >= 0 && at < page * size);
        bytes[at + 3] = 'X';
        writeFile(damaged, bytes);
    }
    // The users' table without the organisation's.
    const QString noUnit = backups + QStringLiteral("/nounit.edb");
    {
        Db f;
        f.createNew(noUnit);
        f.exec(QStringLiteral("create table RUser(ID integer primary key, UName text)"));
    }
    // Cut in half.
    const QString truncated = backups + QStringLiteral("/truncated.edb");
    writeFile(truncated, fileBytes(good).left(fileBytes(good).size() / 2));
    // Not a database at all.
    const QString text = backups + QStringLiteral("/notes.edb");
    writeFile(text, QByteArray("这不是数据库\n").repeated(400));
    // Made by a newer version of the program.
    const QString newer = backups + QStringLiteral("/newer.edb");
    QFile::copy(good, newer);
    {
        Db n;
        n.openExisting(newer);
        n.exec(QStringLiteral("PRAGMA user_version = %1").arg(Schema::latestVersion() + 1));
    }

    struct Case { QString source; QString says; bool fileOnly = false; };
    const Case cases[] = {
        {foreign, QStringLiteral("缺少 RUser 表")},
        {noUnit, QStringLiteral("缺少 SUnit 表")},
        {noCatalogue, QStringLiteral("所选文件不是有效的数据库文件：")},
        {damaged, QStringLiteral("所选文件已损坏：row 1 missing from index UArticle_theNum")},
        {truncated, QStringLiteral("所选文件不是有效的数据库文件：")},
        {text, QStringLiteral("不是有效的数据库文件")},
        {newer, QStringLiteral("更新版本")},
        {database(), QStringLiteral("正在使用的数据库"), true},
        // The same file under another spelling of its path.
        {QFileInfo(database()).absolutePath() + QStringLiteral("/../Data/db.edb"), QStringLiteral("正在使用的数据库"), true},
        {backups + QStringLiteral("/missing.edb"), QStringLiteral("不存在")},
    };
    for (const auto& [source, says, fileOnly] : cases) {
        // A server's database is no file a backup could name.
        if (fileOnly && onServer()) continue;
        const QByteArray before = state();
        const QString problem = Maintenance::restoreProblem(source, dm->db().fileName());
        EXPECT_FALSE(problem.isEmpty()) << source.toStdString();
        EXPECT_TRUE(problem.contains(says)) << problem.toStdString();
        EXPECT_THROW(Maintenance::restore(*dm, source), DbError) << source.toStdString();
        EXPECT_EQ(state(), before) << source.toStdString();
        EXPECT_EQ(count(QStringLiteral("select ID from UArticle")), 1) << source.toStdString();
    }
    EXPECT_TRUE(Maintenance::restoreProblem(good, dm->db().fileName()).isEmpty());
}

TEST_F(BackupRestore, RestoreReplacesTheDatabaseAndTheProgramGoesOnWithIt) {
    addArticle(QStringLiteral("A001"));
    const QString file = takeBackup();
    addArticle(QStringLiteral("A002"));
    exec(QStringLiteral("update SUnit set UName='后来的单位'"));

    Maintenance::restore(*dm, file);

    if (!onServer()) {

        EXPECT_EQ(dm->db().fileName(), QFileInfo(database()).absoluteFilePath());

    }
    EXPECT_EQ(count(QStringLiteral("select ID from UArticle")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select UName from SUnit")).toString(), QStringLiteral("Kelvora示范单位"));
    // It writes as before, the autonumbers never going back: the next
    // article takes the ID after A002's (gone with the restore, its pictures
    // and files named by ID 2 perhaps still there), on either engine.
    EXPECT_EQ(addArticle(QStringLiteral("A003")), 3);
    EXPECT_EQ(count(QStringLiteral("select ID from UArticle")), 2);
    // Nothing of the swap is left in the data folder (nor a file of the
    // server's data beside its server.conf), and the backup is untouched.
    const QStringList left = QDir(QFileInfo(database()).absolutePath()).entryList(QDir::Files | QDir::Hidden);
    for (const QString& f : left)
        EXPECT_TRUE(onServer() ? f == QStringLiteral("server.conf") : f.startsWith(QStringLiteral("db.edb"))) << f.toStdString();
    EXPECT_EQ(countIn(file, QStringLiteral("select ID from UArticle")), 1);
}

TEST_F(BackupRestore, ARestoreThatCannotReopenPutsTheOldDatabaseBack) {
    // A server's restore loads the rows in one transaction of its own and
    // reopens nothing (a failure part way there: ServerBackupTest).
    if (onServer()) GTEST_SKIP() << "the swap and reopening of the database file";
    addArticle(QStringLiteral("A001"));
    const QString file = takeBackup();
    addArticle(QStringLiteral("A002"));
    // The first statement after the swap (reading the schema version) fails.
    dm->db().failAt(1);
    EXPECT_THROW(Maintenance::restore(*dm, file), DbError);
    ASSERT_TRUE(dm->db().isOpen());
    EXPECT_EQ(count(QStringLiteral("select ID from UArticle")), 2);
    addArticle(QStringLiteral("A003"));
    EXPECT_EQ(count(QStringLiteral("select ID from UArticle")), 3);
}

// Each autonumber ends at the larger of the replaced database's and the
// backup's, the restored rows keeping their IDs.
struct AutonumberCase {
    const char* name;
    int backedUp;         // articles in the backup (IDs 1, 2, ...)
    int addedAfter;       // articles added after the backup, gone with the restore
    qint64 backupHanded;  // the backup's article autonumber set to this (0: as it was taken)
    qint64 nextId;        // the ID of the first article added after the restore
};

void PrintTo(const AutonumberCase& c, std::ostream* os) { *os << c.name; }

class RestoreAutonumbers : public BackupRestore, public ::testing::WithParamInterface<AutonumberCase> {};

TEST_P(RestoreAutonumbers, NeverGoBackAndNeverFallBelowTheBackups) {
    const AutonumberCase& c = GetParam();
    for (int i = 1; i <= c.backedUp; ++i) addArticle(QStringLiteral("A%1").arg(i, 3, 10, QLatin1Char('0')));
    const QString file = takeBackup();
    if (c.backupHanded > 0) {
        // A backup of a database whose later articles were deleted before it was taken.
        Db b;
        b.openExisting(file);
        b.exec(QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE name = 'UArticle'"), {c.backupHanded});
    }
    for (int i = 1; i <= c.addedAfter; ++i) addArticle(QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0')));

    Maintenance::restore(*dm, file);

    EXPECT_EQ(count(QStringLiteral("select ID from UArticle")), c.backedUp);
    EXPECT_EQ(scalar(QStringLiteral("select max(ID) from UArticle")).toLongLong(), c.backedUp);
    EXPECT_EQ(addArticle(QStringLiteral("N001")), c.nextId);
    EXPECT_EQ(scalar(QStringLiteral("select ID from UArticle where theNum = 'A001'")).toLongLong(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, RestoreAutonumbers,
                         ::testing::Values(AutonumberCase{"ReplacedHandedOutMore", 2, 1, 0, 4},
                                           AutonumberCase{"ReplacedHandedOutMoreOfSeveral", 1, 3, 0, 5},
                                           AutonumberCase{"BackupHandedOutMore", 1, 0, 7, 8},
                                           AutonumberCase{"BackupHandedOutMoreThanBothRowSets", 1, 2, 7, 8},
                                           AutonumberCase{"NothingAddedAfterwards", 2, 0, 0, 3}),
                         [](const ::testing::TestParamInfo<AutonumberCase>& i) { return std::string(i.param.name); });

TEST_F(BackupRestore, ARestoreFailingAtAnyStatementAfterTheSwapPutsTheOldDatabaseAndItsAutonumbersBack) {
    if (onServer()) GTEST_SKIP() << "the swap and reopening of the database file";
    addArticle(QStringLiteral("A001"));
    const QString file = takeBackup();
    addArticle(QStringLiteral("A002"));
    addArticle(QStringLiteral("A003"));
    // The reopening, then the raising of the autonumbers: each statement in turn fails.
    int failures = 0;
    for (int k = 1; k < 500; ++k) {
        dm->db().failAt(k);
        try {
            Maintenance::restore(*dm, file);
        } catch (const DbError&) {
            ++failures;
            ASSERT_TRUE(dm->db().isOpen()) << k;
            EXPECT_EQ(count(QStringLiteral("select ID from UArticle")), 3) << k;
            EXPECT_EQ(scalar(QStringLiteral("select seq from sqlite_sequence where name = 'UArticle'")).toLongLong(), 3) << k;
            continue;
        }
        dm->db().failAt(0);
        break;
    }
    EXPECT_GT(failures, 1);
    // The restore that ran to its end.
    EXPECT_EQ(count(QStringLiteral("select ID from UArticle")), 1);
    EXPECT_EQ(addArticle(QStringLiteral("A004")), 4);
}

TEST_F(BackupRestore, ABackupCarryingObjectsThisProgramNeverCreatesIsRefused) {
    addArticle(QStringLiteral("A001"));
    const QString good = takeBackup();
    struct Case { const char* name; const char* statement; const char* says; };
    const Case cases[] = {
        {"trigger", "CREATE TRIGGER grab AFTER INSERT ON UWList BEGIN UPDATE SUser SET UPass = 'x' WHERE ID = 1; END", "触发器 grab"},
        {"view", "CREATE VIEW rights AS SELECT * FROM SLevel", "视图 rights"},
        {"table", "CREATE TABLE Notes(body TEXT)", "表 Notes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = backups + QStringLiteral("/hostile-%1.edb").arg(QString::fromLatin1(c.name));
        ASSERT_TRUE(QFile::copy(good, file));
        {
            Db h;
            h.openExisting(file);
            h.exec(QString::fromLatin1(c.statement));
        }
        const QByteArray before = state();
        const QString problem = Maintenance::restoreProblem(file, dm->db().fileName());
        EXPECT_TRUE(problem.contains(QString::fromUtf8(c.says))) << problem.toStdString();
        try {
            Maintenance::restore(*dm, file);
            ADD_FAILURE() << "restored";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.says))) << e.text().toStdString();
        }
        EXPECT_EQ(state(), before);
        EXPECT_EQ(count(QStringLiteral("select ID from UArticle")), 1);
    }
}

TEST_F(BackupRestore, ALogBesideTheChosenBackupIsNeitherReadNorCreated) {
    addArticle(QStringLiteral("A001"));
    const QString file = takeBackup();
    // The log of another database with more articles, as an attacker (or an
    // unlucky copy) leaves it beside the backup.
    const QString other = backups + QStringLiteral("/other.edb");
    ASSERT_TRUE(QFile::copy(file, other));
    {
        Db o;
        o.openExisting(other);
        o.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
        o.exec(QStringLiteral("INSERT INTO UArticle(theNum, AName) VALUES('F001', '外来物品'), ('F002', '外来物品')"));
        ASSERT_TRUE(QFile::copy(other + QStringLiteral("-wal"), file + QStringLiteral("-wal")));
    }
    const QByteArray log = fileBytes(file + QStringLiteral("-wal"));
    ASSERT_FALSE(log.isEmpty());
    addArticle(QStringLiteral("A002"));

    EXPECT_EQ(Maintenance::restoreProblem(file, dm->db().fileName()), QString());
    Maintenance::restore(*dm, file);
    EXPECT_EQ(count(QStringLiteral("select ID from UArticle")), 1);
    EXPECT_EQ(count(QStringLiteral("select ID from UArticle where theNum like 'F%'")), 0);
    EXPECT_EQ(fileBytes(file + QStringLiteral("-wal")), log);
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-shm")));
}

TEST_F(BackupRestore, RestoreThroughASymbolicLinkReplacesTheLinkedFile) {
    if (onServer()) GTEST_SKIP() << "a database file reached through a link";
    // The data folder's database is a link to a file kept elsewhere.
    dm->db().close();
    const QString real = folder.path() + QStringLiteral("/elsewhere/real.edb");
    QDir().mkpath(QFileInfo(real).absolutePath());
    ASSERT_TRUE(QFile::rename(database(), real));
    ASSERT_TRUE(QFile::link(real, database()));
    dm->open(database());
    addArticle(QStringLiteral("A001"));
    const QString file = takeBackup();
    addArticle(QStringLiteral("A002"));

    Maintenance::restore(*dm, file);
    EXPECT_TRUE(QFileInfo(database()).isSymLink());
    EXPECT_EQ(count(QStringLiteral("select ID from UArticle")), 1);
    dm->db().close();
    EXPECT_EQ(countIn(real, QStringLiteral("select ID from UArticle")), 1);
    // Nothing of the swap is left beside the linked file.
    EXPECT_EQ(QDir(QFileInfo(real).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("real.edb")});
}

// Another program (here a second connection) that has the database open
// while it is restored: its next save lands in the restored data, never in
// a file that is gone; one that holds a write open makes the restore wait
// and then refuse, changing nothing.
TEST_F(BackupRestore, AnotherProgramsSavesAcrossARestoreAreNeverLost) {
    if (onServer()) GTEST_SKIP() << "a second program on the same database file";
    addArticle(QStringLiteral("A001"));
    const QString file = takeBackup();
    addArticle(QStringLiteral("A002"));

    Db other;
    other.openExisting(database());
    EXPECT_EQ(other.count(QStringLiteral("select ID from UArticle")), 2);
    Maintenance::restore(*dm, file);
    {
        Transaction tx(other);
        other.exec(QStringLiteral("INSERT INTO SDepartment(DName, thePY, Remark) VALUES('恢复后部门', '', '')"));
        tx.commit();
    }
    EXPECT_EQ(other.count(QStringLiteral("select ID from UArticle")), 1);
    other.close();
    Db fresh;
    fresh.openExisting(database());
    EXPECT_EQ(fresh.count(QStringLiteral("select ID from UArticle")), 1);
    EXPECT_EQ(fresh.count(QStringLiteral("select ID from SDepartment where DName = '恢复后部门'")), 1);
    fresh.close();

    // A write held open by the other program: the restore waits, then refuses.
    Db::setBusyLimitMs(300);
    Db writer;
    writer.openExisting(database());
    writer.begin();
    writer.exec(QStringLiteral("INSERT INTO SDepartment(DName, thePY, Remark) VALUES('写入中部门', '', '')"));
    try {
        Maintenance::restore(*dm, file);
        ADD_FAILURE() << "restored while another program was writing";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("另一个程序"))) << e.text().toStdString();
    }
    Db::setBusyLimitMs(0);
    writer.commit();
    writer.close();
    EXPECT_EQ(count(QStringLiteral("select ID from UArticle")), 1);
    EXPECT_EQ(count(QStringLiteral("select ID from SDepartment where DName in ('恢复后部门', '写入中部门')")), 2);
}

// The chosen file is read once: what is checked is what is installed, even
// when the file is replaced by a damaged one right after it was read.
TEST_F(BackupRestore, ABackupReplacedAfterItWasReadIsNotInstalled) {
    addArticle(QStringLiteral("A001"));
    const QString file = takeBackup();
    addArticle(QStringLiteral("A002"));
    // A file of the same size with its pages scrambled after the first.
    QByteArray damaged = fileBytes(file);
    for (qsizetype i = 4096; i < damaged.size(); ++i) damaged[i] = char(0x5a);
    Maintenance::setRestoreReadHook([&] { writeFile(file, damaged); });
    Maintenance::restore(*dm, file);
    Maintenance::setRestoreReadHook({});
    EXPECT_EQ(fileBytes(file), damaged);
    EXPECT_EQ(count(QStringLiteral("select ID from UArticle")), 1);
    if (!onServer()) {
        EXPECT_EQ(dm->db().dialect().integrityCheck(dm->db(), 0), QStringList{QStringLiteral("ok")});
    }
}

// Values the engine's own check never looks at: an autonumber at the
// largest whole number (every later addition fails), a row breaking its
// table's CHECK (written around the engine), a whole-number column holding
// 1e19, a NUL inside a text (which no server takes). The check finds each,
// a restore refuses it, a copy refuses to carry it.
TEST_F(BackupRestore, ValuesTheEnginesCheckNeverReadsAreFoundByCheckRestoreAndCopy) {
    if (onServer()) GTEST_SKIP() << "values only a file can hold";
    addArticle(QStringLiteral("A001"));
    const QString good = takeBackup();
    struct Case {
        const char* name;
        const char* plant;
        const char* says;
    };
    const Case cases[] = {
        {"an autonumber at the largest whole number", "UPDATE sqlite_sequence SET seq = 9223372036854775807 WHERE name = 'UArticle'",
         "表 UArticle 的自动编号是 9223372036854775807"},
        {"a name of 5000 characters", "UPDATE UArticle SET AName = replace(hex(zeroblob(2500)), '0', 'x')", "CHECK (length(AName) <= 50)"},
        {"1e19 in a whole-number column", "UPDATE UArticle SET FJCount = 1e19", "FJCount 列存的是 1e+19，超出 64 位整数的范围"},
        {"a NUL inside a name", "UPDATE UArticle SET AName = CAST(x'e7ac9400e88aaf' AS TEXT)", "AName 列含有空字符（NUL）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = backups + QStringLiteral("/planted.edb");
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(good, file));
        {
            Db h;
            h.openExisting(file);
            h.exec(QStringLiteral("PRAGMA ignore_check_constraints = ON"));
            h.exec(QString::fromLatin1(c.plant));
        }
        // The check of a folder holding it.
        const QString checked = folder.path() + QStringLiteral("/检查");
        QDir(checked).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(checked + QStringLiteral("/Data")));
        ASSERT_TRUE(QFile::copy(file, checked + QStringLiteral("/Data/db.edb")));
        const ToolRun check = runTool({QStringLiteral("check"), checked});
        EXPECT_EQ(check.code, 1) << check.text().toStdString();
        EXPECT_TRUE(check.text().contains(QString::fromUtf8(c.says))) << check.text().toStdString();
        // A restore from it.
        const QByteArray before = state();
        try {
            Maintenance::restore(*dm, file);
            ADD_FAILURE() << "restored";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.says))) << e.text().toStdString();
        }
        EXPECT_EQ(state(), before);
        // A copy of it.
        const QString target = folder.path() + QStringLiteral("/copy.edb");
        QFile::remove(target);
        const ToolRun copy = runTool({QStringLiteral("copy"), file, target});
        EXPECT_EQ(copy.code, 1) << copy.text().toStdString();
        EXPECT_TRUE(copy.err.contains(QString::fromUtf8(c.says))) << copy.text().toStdString();
        EXPECT_FALSE(QFileInfo::exists(target));
    }
    // The backup itself passes all three.
    EXPECT_EQ(Maintenance::restoreProblem(good, dm->db().fileName()), QString());
}
