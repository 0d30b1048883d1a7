// Schema versions: a new file is current, an older file is brought up to date
// on open (keeping its rows and autonumbers), a newer one is refused.

#include "AppFixture.h"

#include "app/Schema.h"
#include "platform/AppPaths.h"
#include "platform/Db.h"

#include <QSqlQuery>

class SchemaVersions : public AppFixture {};

TEST_F(SchemaVersions, NewDatabaseIsCurrentAndOpeningWritesNothing) {
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA user_version")).toInt(), Schema::latestVersion());
    EXPECT_FALSE(Schema::upgrade(dm->db()));
}

TEST_F(SchemaVersions, OldFileIsMigratedKeepingRowsAndAutonumbers) {
    // The return-to-supplier header as earlier builds made it: a 10 wide storage name.
    exec(QStringLiteral("DROP TABLE UOut_TH"));
    exec(QStringLiteral("CREATE TABLE UOut_TH (ID INTEGER PRIMARY KEY AUTOINCREMENT, theNum TEXT COLLATE NOCASE, "
                        "myDate TEXT COLLATE NOCASE, theDate TEXT COLLATE NOCASE, theUser TEXT COLLATE NOCASE, "
                        "theBGPro TEXT COLLATE NOCASE, Remark TEXT COLLATE NOCASE, theDel INTEGER DEFAULT 0, "
                        "theTHPro TEXT COLLATE NOCASE, MID INTEGER, SID INTEGER, "
                        "SName TEXT COLLATE NOCASE CHECK (length(SName) <= 10))"));
    exec(QStringLiteral("INSERT INTO UOut_TH(ID, theNum, SName) VALUES(5, 'TH0001', '物品仓库')"));
    exec(QStringLiteral("UPDATE sqlite_sequence SET seq = 9 WHERE name = 'UOut_TH'"));
    exec(QStringLiteral("DROP INDEX UWList_theNum"));
    exec(QStringLiteral("PRAGMA user_version = 0"));

    dm.reset();
    dm = std::make_unique<TfrmDM>();
    dm->open(AppPaths::databaseFile());

    EXPECT_EQ(scalar(QStringLiteral("PRAGMA user_version")).toInt(), Schema::latestVersion());
    EXPECT_EQ(scalar(QStringLiteral("SELECT SName FROM UOut_TH WHERE ID = 5")).toString(), QStringLiteral("物品仓库"));
    EXPECT_EQ(count(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'UWList_theNum'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'UOut_TH_theNum'")), 1);
    exec(QStringLiteral("INSERT INTO UOut_TH(theNum, SName) VALUES('TH0002', ?)"), {QStringLiteral("一二三四五六七八九十一二三四五")});
    // The autonumber goes on after the highest number ever drawn, not after the highest kept row.
    EXPECT_EQ(scalar(QStringLiteral("SELECT max(ID) FROM UOut_TH")).toInt(), 10);
}

TEST_F(SchemaVersions, NewerFileIsRefused) {
    exec(QStringLiteral("PRAGMA user_version = %1").arg(Schema::latestVersion() + 1));
    dm.reset();
    dm = std::make_unique<TfrmDM>();
    try {
        dm->open(AppPaths::databaseFile());
        FAIL() << "a newer database was opened";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("较新版本"))) << e.text().toStdString();
    }
}

class DbSeam : public AppFixture {};

TEST_F(DbSeam, GbkCollationOrdersChineseByPinyin) {
    exec(QStringLiteral("DELETE FROM SDepartment"));
    for (const char* n : {"生产部", "张三", "财务部", "系统管理员", "abc"})
        exec(QStringLiteral("INSERT INTO SDepartment(DName) VALUES(?)"), {QString::fromUtf8(n)});
    QStringList order;
    QSqlQuery q = dm->db().query(QStringLiteral("SELECT DName FROM SDepartment ORDER BY DName COLLATE GBK"));
    while (q.next()) order << q.value(0).toString();
    EXPECT_EQ(order, (QStringList{"abc", "财务部", "生产部", "系统管理员", "张三"}));
}

TEST_F(DbSeam, InjectedFailureAtAnyStatementLeavesNothing) {
    const int before = count(QStringLiteral("SELECT 1 FROM SPlace"));
    for (int k = 1; k <= 3; ++k) {
        dm->db().failAt(k);
        try {
            Transaction tx(dm->db());
            for (int i = 0; i < 3; ++i) exec(QStringLiteral("INSERT INTO SPlace(PName) VALUES(?)"), {QString::number(i)});
            tx.commit();
            FAIL() << "statement " << k << " did not fail";
        } catch (const DbError&) {
        }
        EXPECT_EQ(count(QStringLiteral("SELECT 1 FROM SPlace")), before) << "k=" << k;
        EXPECT_EQ(dm->db().transactionDepth(), 0);
    }
    dm->db().failAt(0);
    Transaction tx(dm->db());
    exec(QStringLiteral("INSERT INTO SPlace(PName) VALUES('x')"));
    tx.commit();
    EXPECT_EQ(count(QStringLiteral("SELECT 1 FROM SPlace")), before + 1);
}
