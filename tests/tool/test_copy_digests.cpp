// What `copy`, the server's backup and its restore compare the two ends by:
// a row count and a checksum per table. A copy that differs from its source
// in a single value of any one table is told apart in that table, and only
// there, whichever engine holds the copy.

#include "ToolRun.h"
#include "PgTest.h"
#include "TempFolder.h"

#include "app/ServerCopy.h"
#include "app/ServerSchema.h"
#include "platform/Db.h"
#include "platform/ServerConfig.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

#include <memory>

namespace {

// Every table of the program, written out.
const char* const kTables[] = {
    "UPD",        "UPD_Bill",   "UClean",     "SUser",     "SMenu",       "SLevel",      "SLW",          "SMRX",
    "SUnit",      "SDJ",        "RUser",      "SStorage",  "SPlace",      "SDepartment", "SPerson",      "UMerchant",
    "UAType",     "UArticle",   "UAccessory", "UAFiles",   "UAPack",      "UAPList",     "UWare",        "UWList",
    "UBB",        "UBBSum",     "UIn_CG",     "UIn_CG_Bill", "UOut_TH",  "UOut_TH_Bill", "UOut_LY",    "UOut_LY_Bill", "UOut_JC",
    "UOut_JC_Bill", "UIn_GH",   "UIn_GH_Bill", "UDB",      "UDB_Bill",    "UOut_BS",     "UOut_BS_Bill", "UIn_BY",
    "UIn_BY_Bill", "USQ",       "USQ_Bill"};

// A statement that changes one value of the table's last row (its last
// column) and keeps its number of rows.
QString changeOne(const ServerSchema::Table& t) {
    // The last column is changed. Text toggles between 'Q' and 'R', so the value differs even if
    // it already was 'Q'; numbers go up by one, with NULL counted as 0, e.g. NULL becomes 1 and 5
    // becomes 6.
    const ServerSchema::Column& c = t.columns.last();
    const QString set = c.kind == ServerSchema::Column::Text
                            ? QStringLiteral("%1 = CASE WHEN %1 = 'Q' THEN 'R' ELSE 'Q' END").arg(c.name)
                            : QStringLiteral("%1 = coalesce(%1, 0) + 1").arg(c.name);
    // Only the row with the largest ID changes, so the row count stays the same; on an empty table
    // nothing would change, which is why every table gets a row first.
    return QStringLiteral("UPDATE %1 SET %2 WHERE ID = (SELECT max(ID) FROM %1)").arg(t.name, set);
}

enum class Engine { File, Server };

class CopyDigests : public ::testing::TestWithParam<Engine> {};

} // namespace

TEST_P(CopyDigests, AValueChangedInAnyOneTableIsToldInThatTableAlone) {
    if (PgTest::serverRun()) GTEST_SKIP() << "runs on both engines in the file run";
    if (GetParam() == Engine::Server) KELVORA_NEED_SERVER();
    TempFolder dir;
    const QString program = dir.file(QStringLiteral("demo"));
    ASSERT_EQ(runTool({QStringLiteral("init"), program}).code, 0);
    ASSERT_EQ(runTool({QStringLiteral("demo"), program}).code, 0);
    const QString source = program + QStringLiteral("/Data/db.edb");
    QStringList all;
    for (const ServerSchema::Table& t : ServerSchema::tables()) all << t.name;
    QStringList written;
    for (const char* t : kTables) written << QString::fromLatin1(t);
    QStringList sorted = written;
    all.sort();
    sorted.sort();
    // Both lists are sorted and compared, so a table in the schema without an entry in kTables, or
    // the other way round, fails here before any case runs.
    ASSERT_EQ(all.join(QLatin1Char(' ')).toStdString(), sorted.join(QLatin1Char(' ')).toStdString()) << "the cases are not the program's tables";
    {
        // A row in every table the demo leaves empty.
        Db db;
        db.openExisting(source);
        // INSERT ... DEFAULT VALUES gives each table the demo left empty one row for changeOne to
        // change.
        for (const QString& t : all)
            if (db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(t)).toInt() == 0)
                db.exec(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(t));
    }

    std::unique_ptr<PgTestDatabase> pg;
    Db file;
    ServerCopy::End copy;
    // The target is a server URI or a file path, and the copy command takes either form as its
    // destination.
    const QString target = GetParam() == Engine::Server ? (pg = std::make_unique<PgTestDatabase>())->uri() : dir.file(QStringLiteral("copy.edb"));
    const ToolRun made = runTool({QStringLiteral("copy"), source, target});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    if (pg) {
        copy = ServerCopy::End::ofServer(pg->connection());
    } else {
        file.openExisting(target);
        copy = ServerCopy::End::ofFile(file);
    }
    Db original;
    original.openReadOnly(source);
    const ServerCopy::End from = ServerCopy::End::ofFile(original);
    // Before any change, the source and the copy must compare as the same in every table.
    ASSERT_TRUE(ServerCopy::same(ServerCopy::compare(from, copy)));

    for (const char* name : kTables) {
        SCOPED_TRACE(name);
        const ServerSchema::Table* t = nullptr;
        for (const ServerSchema::Table& d : ServerSchema::tables())
            if (d.name == QString::fromLatin1(name)) t = &d;
        ASSERT_TRUE(t);
        // The change is made inside a transaction on the same connection the copy End reads
        // through, so compare sees it; the rollback afterwards returns the copy to equal for the
        // next table.
        if (pg) ServerConnection::run(pg->connection(), QStringLiteral("BEGIN"));
        else file.begin();
        if (pg) ServerConnection::run(pg->connection(), changeOne(*t));
        else file.exec(changeOne(*t));
        const QList<ServerCopy::TableDigests> lines = ServerCopy::compare(from, copy);
        QStringList differing;
        for (const ServerCopy::TableDigests& l : lines) {
            // Row counts must still match everywhere, so the changed table can only be told apart
            // by its checksum.
            EXPECT_EQ(l.from.rows, l.to.rows) << l.table.toStdString();
            if (l.from != l.to) differing << l.table;
        }
        // Exactly one table may differ, and it must be the one just changed.
        EXPECT_EQ(differing.join(QLatin1Char(' ')).toStdString(), std::string(name));
        EXPECT_FALSE(ServerCopy::same(lines));
        if (pg) ServerConnection::run(pg->connection(), QStringLiteral("ROLLBACK"));
        else file.rollback();
    }
}

INSTANTIATE_TEST_SUITE_P(BothEngines, CopyDigests, ::testing::Values(Engine::File, Engine::Server),
                         [](const ::testing::TestParamInfo<Engine>& i) {
                             return i.param == Engine::File ? std::string("File") : std::string("Server");
                         });
