// A file of every released schema version opens through every migration it
// lacks. Each version is kept as the SQL text of a small file that version
// wrote (fixtures/schema_v<N>.sql: its tables, indexes and first rows, a
// purchase of 10 and a requisition of 3; versions 1 and 2 also hold numbers
// stored as text, which their columns still allowed). Opened by this
// program, the file has the newest tables and indexes, keeps its rows,
// and passes the engine's check and the stock and document checks.

#include "TempFolder.h"

#include "app/Checks.h"
#include "app/Integrity.h"
#include "app/Schema.h"
#include "app/TfrmDM.h"
#include "documents/DocumentSaveChecks.h"
#include "platform/Db.h"

#include <gtest/gtest.h>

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

} // namespace

TEST_P(SchemaHistory, OpensThroughEveryMigrationToTheNewestSchema) {
    const int version = GetParam();
    TempFolder folder;
    const QString file = folder.file(QStringLiteral("old.edb"));
    {
        QFile sql(QStringLiteral(KELVORA_SOURCE_DIR "/tests/app/fixtures/schema_v%1.sql").arg(version));
        ASSERT_TRUE(sql.open(QIODevice::ReadOnly)) << sql.fileName().toStdString();
        const QByteArray script = sql.readAll();
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &h), SQLITE_OK);
        char* error = nullptr;
        const int rc = sqlite3_exec(h, script.constData(), nullptr, nullptr, &error);
        const std::string message = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(h);
        ASSERT_EQ(rc, SQLITE_OK) << message;
    }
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
    EXPECT_EQ(Checks::all(db), QStringList());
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

INSTANTIATE_TEST_SUITE_P(EveryReleasedVersion, SchemaHistory, ::testing::Values(1, 2, 3, 4, 5),
                         [](const ::testing::TestParamInfo<int>& i) { return "Version" + std::to_string(i.param); });
