// A file of every released schema version opens through every migration it
// lacks. Each version is kept as the SQL text of a small file that version
// wrote (fixtures/schema_v<N>.sql: its tables, indexes and first rows, a
// purchase of 10 and a requisition of 3; versions 1 and 2 also hold numbers
// stored as text, which their columns still allowed). Opened by this
// program, the file has the newest tables and indexes, keeps its rows,
// and passes the engine's check and the stock and document checks.

#include "TempFolder.h"
#include "ToolRun.h"

#include "app/StockLedgerCheck.h"
#include "app/Integrity.h"
#include "app/Schema.h"
#include "app/TfrmDM.h"
#include "documents/DocumentInvariants.h"
#include "platform/Db.h"
#include "platform/PasswordHash.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSqlQuery>

#include <sqlite3.h>

namespace {

// The tables' and indexes' definitions by name, written the same way
// whichever statement made them.
QMap<QString, QString> definitions(Db& db) {
    QMap<QString, QString> out;
    QSqlQuery q = db.query(QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL "
                                          "AND name NOT LIKE 'sqlite%'"));
    while (q.next()) {
        QString sql = q.value(2).toString();
        sql.remove(QStringLiteral(" IF NOT EXISTS"));
        sql.remove(QLatin1Char('"'));
        out.insert(q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString().toLower(), sql.simplified());
    }
    return out;
}

class SchemaHistory : public ::testing::TestWithParam<int> {};

// Writes the fixture of a version into file and runs extra on it, as an
// older program or another tool left it.
void writeVersion(const QString& file, int version, const char* extra = nullptr) {
    QFile sql(QStringLiteral(KELVORA_SOURCE_DIR "/tests/app/fixtures/schema_v%1.sql").arg(version));
    ASSERT_TRUE(sql.open(QIODevice::ReadOnly)) << sql.fileName().toStdString();
    QByteArray script = sql.readAll();
    if (extra) script += extra;
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &h), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(h, script.constData(), nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(h);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

class RepeatedNumbers : public ::testing::TestWithParam<int> {};

} // namespace

TEST_P(SchemaHistory, OpensThroughEveryMigrationToTheNewestSchema) {
    const int version = GetParam();
    TempFolder folder;
    const QString file = folder.file(QStringLiteral("old.edb"));
    ASSERT_NO_FATAL_FAILURE(writeVersion(file, version));
    {
        Db raw;
        raw.openReadOnly(file);
        EXPECT_EQ(Schema::version(raw), version);
    }

    TfrmDM dm;
    dm.open(file);
    Db& db = dm.db();
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA user_version")).toInt(), Schema::latestVersion());

    const QString fresh = folder.file(QStringLiteral("Data/new.edb"));
    Schema::createFile(fresh);
    Db newest;
    newest.openReadOnly(fresh);
    EXPECT_EQ(definitions(db), definitions(newest));

    EXPECT_EQ(Integrity::problems(db), QStringList());
    EXPECT_EQ(DocumentInvariants::all(db), QStringList());
    // The rows are kept, the texts of the older columns now numbers.
    QSqlQuery q = db.query(QStringLiteral("SELECT WCount, typeof(WCount) FROM UWare WHERE AID = 1 AND SID = 1"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toDouble(), 7.0);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("real"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT typeof(GHCount) || ' ' || GHCount FROM UOut_LY_Bill WHERE ID = 1")).toString(),
              QStringLiteral("real 0.0"));
    EXPECT_EQ(db.count(QStringLiteral("SELECT ID FROM UWList")), 2);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT UName FROM SUnit")).toString(), QStringLiteral("Kelvora示范单位"));
    // The stocktake's menu entries, granted to the administrator.
    EXPECT_EQ(db.count(QStringLiteral("SELECT 1 FROM SMenu WHERE MNum IN ('114', '115', '220', '221')")), 4);
    EXPECT_EQ(db.count(QStringLiteral("SELECT 1 FROM SLevel WHERE UID = 1 AND MNum IN ('114', '115', '220', '221')")), 4);
    // A second open writes nothing.
    EXPECT_FALSE(Schema::upgrade(db));
}

INSTANTIATE_TEST_SUITE_P(EveryReleasedVersion, SchemaHistory, ::testing::Values(1, 2, 3, 4, 5, 6),
                         [](const ::testing::TestParamInfo<int>& i) { return "Version" + std::to_string(i.param); });

// A file written before numbers were unique may hold a number twice (two
// programs on one file, rows copied in from elsewhere). It still opens and
// keeps every row: the first header of a number keeps it, the later ones get
// it with "-2", "-3", ... (cut to the column's 12 characters, never one in
// use), their lines and ledger rows stay as they were, the checks pass, and
// the number index is unique from then on. Version 1 goes through the
// rebuild of every table, version 6 through the step that makes the index.
TEST_P(RepeatedNumbers, LaterHeadersOfANumberGetANumberOfTheirOwn) {
    TempFolder folder;
    const QString file = folder.file(QStringLiteral("old.edb"));
    writeVersion(file, GetParam(),
                 "INSERT INTO UOut_LY(theNum, myDate, theDate, theUser, theBGPro, Remark, theDel, theLYPro, DName, SName) "
                 "VALUES('2305020001', '2023-05-02', '2023-05-02', 'b', '王经办', '第二张', 0, '李四', '办公室', '物品仓库'), "
                 "('230502000199', '2023-05-02', '2023-05-02', 'c', '王经办', '第三张', 0, '李四', '办公室', '物品仓库'), "
                 "('230502000199', '2023-05-02', '2023-05-02', 'd', '王经办', '第四张', 0, '李四', '办公室', '物品仓库');");
    TfrmDM dm;
    dm.open(file);
    Db& db = dm.db();
    QStringList headers;
    QSqlQuery q = db.query(QStringLiteral("SELECT ID, theNum, Remark FROM UOut_LY ORDER BY ID"));
    while (q.next()) headers << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString();
    EXPECT_EQ(headers, (QStringList{QStringLiteral("1 2305020001 "), QStringLiteral("2 2305020001-2 第二张"),
                                    QStringLiteral("3 230502000199 第三张"), QStringLiteral("4 2305020001-3 第四张")}));
    // The requisition's line and ledger row stay with the number they were booked with.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT theNum || ' ' || theCount FROM UOut_LY_Bill WHERE ID = 1")).toString(),
              QStringLiteral("2305020001 3.0"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM UWList WHERE theNum = '2305020001'")).toInt(), 1);
    EXPECT_EQ(DocumentInvariants::all(db), QStringList());
    EXPECT_THROW(db.exec(QStringLiteral("INSERT INTO UOut_LY(theNum) VALUES('2305020001-2')")), DbError);
}

INSTANTIATE_TEST_SUITE_P(BeforeUniqueNumbers, RepeatedNumbers, ::testing::Values(1, 6),
                         [](const ::testing::TestParamInfo<int>& i) { return "Version" + std::to_string(i.param); });

// A file of an older version is compared with that version's own
// definitions: one whose index or table was redefined is refused on opening
// and in a restore (which would otherwise install it for every later opening
// to refuse), the folder staying usable; and a folder whose database is
// refused is restored from a good backup.
TEST(OlderVersions, ARedefinedIndexOrTableIsRefusedAndAGoodBackupStillRestores) {
    struct Case {
        const char* name;
        const char* extra;  // run on the version 6 file
        const char* says;
    };
    const Case cases[] = {
        {"an index on an expression", "DROP INDEX UArticle_theNum; CREATE INDEX UArticle_theNum ON UArticle(lower(theNum));",
         "索引 UArticle_theNum（定义与本程序的不同）"},
        {"a wider column", "DROP TABLE SUnit; CREATE TABLE SUnit (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "UName TEXT COLLATE NOCASE CHECK (length(UName) <= 400)); INSERT INTO SUnit(UName) VALUES('单位');",
         "表 SUnit（定义与本程序的不同）"},
        {"a check dropped", "DROP TABLE RUser; CREATE TABLE RUser (ID INTEGER PRIMARY KEY AUTOINCREMENT, UName TEXT COLLATE NOCASE);",
         "表 RUser（定义与本程序的不同）"},
    };
    TempFolder dir;
    const QString program = dir.file(QStringLiteral("程序"));
    ASSERT_EQ(runTool({QStringLiteral("init"), program}).code, 0);
    const QString backups = dir.file(QStringLiteral("备份"));
    ASSERT_TRUE(QDir().mkpath(backups));
    const ToolRun backup = runTool({QStringLiteral("backup"), program, backups});
    ASSERT_EQ(backup.code, 0) << backup.text().toStdString();
    const QString good = backup.out.trimmed();
    const QString database = program + QStringLiteral("/Data/db.edb");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.file(QStringLiteral("v6-%1.edb").arg(QString::fromLatin1(c.name).replace(' ', '-')));
        ASSERT_NO_FATAL_FAILURE(writeVersion(file, 6, c.extra));
        {
            TfrmDM dm;
            try {
                dm.open(file);
                ADD_FAILURE() << "opened";
            } catch (const DbError& e) {
                EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.says))) << e.text().toStdString();
            }
        }
        {
            Db raw;
            raw.openReadOnly(file);
            EXPECT_EQ(Schema::version(raw), 6);  // refused before anything was written
        }
        // A restore from it is refused; the folder goes on working.
        const ToolRun restore = runTool({QStringLiteral("restore"), program, file});
        EXPECT_EQ(restore.code, 1) << restore.text().toStdString();
        EXPECT_TRUE(restore.err.contains(QString::fromUtf8(c.says))) << restore.text().toStdString();
        EXPECT_EQ(runTool({QStringLiteral("check"), program}).code, 0);

        // A folder whose database is refused: a good backup restores it.
        ASSERT_TRUE(QFile::remove(database));
        ASSERT_TRUE(QFile::copy(file, database));
        EXPECT_EQ(runTool({QStringLiteral("check"), program}).code, 1);
        const ToolRun again = runTool({QStringLiteral("restore"), program, good});
        EXPECT_EQ(again.code, 0) << again.text().toStdString();
        const ToolRun check = runTool({QStringLiteral("check"), program});
        EXPECT_EQ(check.code, 0) << check.text().toStdString();
    }
}

// An older file kept its passwords as typed. Opened by this program, every
// password is a hash, and each user logs in with what he typed before, the
// case of ASCII letters ignored as before; no clear password is left.
TEST_P(SchemaHistory, PasswordsOfAnOlderFileBecomeHashes) {
    TempFolder folder;
    const QString file = folder.file(QStringLiteral("old.edb"));
    ASSERT_NO_FATAL_FAILURE(writeVersion(file, GetParam(),
                                         "INSERT INTO SUser(UName, UPass, theM, theD, theE) VALUES('Wang', 'Secret7', '是', '是', '否'), "
                                         "('仓管员', '库 a', '否', '否', '否'), ('空', NULL, '否', '否', '否');"));
    TfrmDM dm;
    dm.open(file);
    Db& db = dm.db();
    const auto stored = [&db](const char* name) {
        return db.scalar(QStringLiteral("SELECT UPass FROM SUser WHERE UName = ?"), {QString::fromUtf8(name)}).toString();
    };
    struct Case { const char* user; const char* password; bool matches; };
    const Case cases[] = {
        {"系统管理员", "", true},      {"系统管理员", " ", false},  {"Wang", "Secret7", true},
        {"Wang", "sECRET7", true},     {"Wang", "Secret", false},   {"Wang", "Secret7 ", false},
        {"仓管员", "库 A", true},      {"仓管员", "库a", false},    {"空", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " / \"" + c.password + "\"");
        EXPECT_TRUE(PasswordHash::isHash(stored(c.user)) || QString::fromUtf8(c.user) == QStringLiteral("空"));
        EXPECT_EQ(PasswordHash::matches(QString::fromUtf8(c.password), stored(c.user)), c.matches);
    }
    EXPECT_EQ(db.count(QStringLiteral("SELECT ID FROM SUser WHERE UPass IN ('', 'Secret7', '库 a') OR UPass NOT LIKE '$argon2id$%'")), 0);
    EXPECT_TRUE(db.scalar(QStringLiteral("SELECT UPass FROM SUser WHERE UName = '空'")).isNull());
    // Two hashes of one password differ (each has its own salt).
    EXPECT_NE(PasswordHash::hash(QStringLiteral("Secret7")), PasswordHash::hash(QStringLiteral("Secret7")));
    EXPECT_FALSE(Schema::upgrade(db));
}
