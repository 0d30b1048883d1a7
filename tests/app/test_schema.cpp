// Schema versions: a new file is current, an older file is brought up to date
// on open (keeping its rows and autonumbers), a newer one is refused.

#include "AppFixture.h"
#include "platform/SqlDialect.h"

#include "app/Schema.h"
#include "platform/AppPaths.h"
#include "platform/Db.h"

#include <QSqlQuery>

class SchemaVersions : public AppFixture {
protected:
    // The skip comes before AppFixture::SetUp, so a server run builds no database at all for these
    // tests.
    void SetUp() override {
        // Versions and migrations of the embedded file (PRAGMA user_version,
        // older files' tables); a server database is made at the newest version.
        if (onServer()) GTEST_SKIP() << "the embedded file's schema versions";
        AppFixture::SetUp();
    }
};

// Schema::upgrade returns whether it wrote anything, so false here means a freshly made file
// already matches the newest schema.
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
    // The four-character storage name fits the old 10-wide check, and ID 5 is the only kept row.
    exec(QStringLiteral("INSERT INTO UOut_TH(ID, theNum, SName) VALUES(5, 'TH0001', '物品仓库')"));
    // The sequence is set to 9, above the highest kept ID of 5, so the test can tell whether the
    // rebuilt table carried the sequence over or started from the rows.
    exec(QStringLiteral("UPDATE sqlite_sequence SET seq = 9 WHERE name = 'UOut_TH'"));
    // A missing index lets the test check that opening also makes indexes again, not only tables.
    exec(QStringLiteral("DROP INDEX UWList_theNum"));
    // Version 0 makes the open run every migration.
    exec(QStringLiteral("PRAGMA user_version = 0"));

    // The old data module is destroyed first, so its connection is closed before a new one opens
    // the same file and runs the upgrade.
    dm.reset();
    dm = std::make_unique<TfrmDM>();
    dm->open(AppPaths::databaseFile());

    EXPECT_EQ(scalar(QStringLiteral("PRAGMA user_version")).toInt(), Schema::latestVersion());
    EXPECT_EQ(scalar(QStringLiteral("SELECT SName FROM UOut_TH WHERE ID = 5")).toString(), QStringLiteral("物品仓库"));
    EXPECT_EQ(count(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'UWList_theNum'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'UOut_TH_theNum'")), 1);
    // Fifteen characters would break the old length(SName) <= 10 check, so this insert succeeds
    // only if the table was rebuilt with the newer definition.
    exec(QStringLiteral("INSERT INTO UOut_TH(theNum, SName) VALUES('TH0002', ?)"), {QStringLiteral("一二三四五六七八九十一二三四五")});
    // The autonumber goes on after the highest number ever drawn, not after the highest kept row.
    EXPECT_EQ(scalar(QStringLiteral("SELECT max(ID) FROM UOut_TH")).toInt(), 10);
}

TEST_F(SchemaVersions, NewerFileIsRefused) {
    // One past the newest known version, which no migration can handle.
    exec(QStringLiteral("PRAGMA user_version = %1").arg(Schema::latestVersion() + 1));
    dm.reset();
    dm = std::make_unique<TfrmDM>();
    try {
        // open must throw DbError; reaching the next line means the file was accepted.
        dm->open(AppPaths::databaseFile());
        FAIL() << "a newer database was opened";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("较新版本"))) << e.text().toStdString();
    }
}

class DbSeam : public AppFixture {};

TEST_F(DbSeam, GbkCollationOrdersChineseByPinyin) {
    // The table is emptied so that only the five names below are ordered.
    exec(QStringLiteral("DELETE FROM SDepartment"));
    for (const char* n : {"生产部", "张三", "财务部", "系统管理员", "abc"})
        exec(QStringLiteral("INSERT INTO SDepartment(DName) VALUES(?)"), {QString::fromUtf8(n)});
    QStringList order;
    // gbkOrder supplies the dialect's ORDER BY expression for the column.
    QSqlQuery q = dm->db().query(QStringLiteral("SELECT DName FROM SDepartment ORDER BY ") +
                                 dialectOf(dm->db()).gbkOrder(QStringLiteral("DName")));
    while (q.next()) order << q.value(0).toString();
    // Latin text sorts first, then the Chinese names by pinyin: cai, sheng, xi, zhang.
    EXPECT_EQ(order, (QStringList{"abc", "财务部", "生产部", "系统管理员", "张三"}));
}

TEST_F(DbSeam, InjectedFailureAtAnyStatementLeavesNothing) {
    const int before = count(QStringLiteral("SELECT 1 FROM SPlace"));
    for (int k = 1; k <= 3; ++k) {
        // Each k from 1 to 3 makes a different statement of the batch fail.
        dm->db().failAt(k);
        try {
            Transaction tx(dm->db());
            for (int i = 0; i < 3; ++i) exec(QStringLiteral("INSERT INTO SPlace(PName) VALUES(?)"), {QString::number(i)});
            // Never reached when the injected failure fires; the exception unwinds through tx, and
            // the row count check below expects that unwinding to roll everything back.
            tx.commit();
            FAIL() << "statement " << k << " did not fail";
        } catch (const DbError&) {
        }
        EXPECT_EQ(count(QStringLiteral("SELECT 1 FROM SPlace")), before) << "k=" << k;
        // No transaction may be left open after a failed one.
        EXPECT_EQ(dm->db().transactionDepth(), 0);
    }
    // failAt(0) turns the injection off; one committed insert then shows the connection still
    // works.
    dm->db().failAt(0);
    Transaction tx(dm->db());
    exec(QStringLiteral("INSERT INTO SPlace(PName) VALUES('x')"));
    tx.commit();
    EXPECT_EQ(count(QStringLiteral("SELECT 1 FROM SPlace")), before + 1);
}

// Number columns hold numbers only: text is refused at the engine, and a
// file of an earlier version has its texts turned into numbers on open, or
// is refused unchanged when a text is no number.
TEST_F(SchemaVersions, NumberColumnsRefuseText) {
    const qlonglong article = addArticle(QStringLiteral("A1"));
    // Each case names the statement, the value bound as its first parameter and whether the engine
    // must accept it.
    struct Case { const char* sql; QVariant value; bool ok; };
    const QList<Case> cases = {
        {"UPDATE UArticle SET APrice = ? WHERE ID = ?", QStringLiteral("1..2"), false},
        {"UPDATE UArticle SET APrice = ? WHERE ID = ?", QStringLiteral(""), false},
        {"UPDATE UArticle SET YJMin = ? WHERE ID = ?", QStringLiteral("x"), false},
        {"UPDATE UArticle SET FJCount = ? WHERE ID = ?", QStringLiteral("abc"), false},
        {"UPDATE UArticle SET APrice = ? WHERE ID = ?", QStringLiteral("2.5"), true},  // the column's affinity makes it 2.5
        {"UPDATE UArticle SET APrice = ? WHERE ID = ?", 3.25, true},
        {"UPDATE UArticle SET YJMin = ? WHERE ID = ?", 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        SCOPED_TRACE(c.value.toString().toStdString());
        if (c.ok) EXPECT_NO_THROW(exec(QString::fromLatin1(c.sql), {c.value, article}));
        else EXPECT_THROW(exec(QString::fromLatin1(c.sql), {c.value, article}), DbError);
    }
    // The last accepted write to APrice was 3.25, stored as a real, not text.
    EXPECT_EQ(scalar(QStringLiteral("SELECT typeof(APrice) FROM UArticle WHERE ID = ?"), {article}).toString(), QStringLiteral("real"));
    // Every number column of every table carries the check.
    QSqlQuery q = dm->db().query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'"));
    QStringList tables;
    while (q.next()) tables << q.value(0).toString();
    for (const QString& t : tables) {
        // This is the table's CREATE statement, searched below for each column's check.
        const QString sql = scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {t}).toString();
        // In table_info, value 1 is the column name and value 2 its declared type.
        QSqlQuery cols = dm->db().query(QStringLiteral("PRAGMA table_info(%1)").arg(t));
        while (cols.next()) {
            const QString col = cols.value(1).toString(), type = cols.value(2).toString();
            // ID is skipped, and so is any column not declared INTEGER or REAL.
            if (col == QLatin1String("ID") || (type != QLatin1String("INTEGER") && type != QLatin1String("REAL"))) continue;
            // The match is on the exact spelling "CHECK (typeof(col) IN", so a check written with
            // other spacing would fail here.
            EXPECT_TRUE(sql.contains(QStringLiteral("CHECK (typeof(%1) IN").arg(col))) << t.toStdString() << "." << col.toStdString();
        }
    }
}

class OlderNumbers : public SchemaVersions {
protected:
    // The stock table as version 2 made it: no checks, texts stored as they came.
    void oldStockTable(const QList<QVariantList>& rows) {
        exec(QStringLiteral("DROP TABLE UWare"));
        // Without checks, the engine stores texts in these numeric columns as they are given.
        exec(QStringLiteral("CREATE TABLE UWare (ID INTEGER PRIMARY KEY AUTOINCREMENT, AID INTEGER, SID INTEGER, WCount REAL DEFAULT 0)"));
        for (const QVariantList& r : rows) exec(QStringLiteral("INSERT INTO UWare(ID, AID, SID, WCount) VALUES(?, ?, ?, ?)"), r);
        // Version 2 makes the reopen run only the migrations after 2.
        exec(QStringLiteral("PRAGMA user_version = 2"));
    }
    void reopen() {
        dm.reset();
        dm = std::make_unique<TfrmDM>();
        dm->open(AppPaths::databaseFile());
    }
};

TEST_F(OlderNumbers, TextsBecomeNumbersOnOpen) {
    // Row 1 has an empty WCount, row 2 an empty AID, and row 3 texts padded with spaces.
    oldStockTable({{1, 1, 1, QStringLiteral("")}, {2, QStringLiteral(""), 1, 2.5}, {3, QStringLiteral(" 7 "), 1, QStringLiteral(" 12.5")}});
    reopen();
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA user_version")).toInt(), Schema::latestVersion());
    struct Expect { int id; QVariant aid; double count; };
    // An empty WCount becomes its default 0.0, and the padded texts " 7 " and " 12.5" become 7 and
    // 12.5.
    for (const Expect& e : {Expect{1, 1, 0.0}, Expect{2, QVariant(), 2.5}, Expect{3, 7, 12.5}}) {
        SCOPED_TRACE(e.id);
        QSqlQuery q = dm->db().query(QStringLiteral("SELECT AID, WCount, typeof(AID), typeof(WCount) FROM UWare WHERE ID = ?"), {e.id});
        ASSERT_TRUE(q.next());
        if (e.aid.isValid()) EXPECT_EQ(q.value(0).toLongLong(), e.aid.toLongLong());
        else EXPECT_EQ(q.value(2).toString(), QStringLiteral("null"));  // no default: an empty text becomes nothing
        EXPECT_EQ(q.value(1).toDouble(), e.count);
        EXPECT_EQ(q.value(3).toString(), QStringLiteral("real"));
    }
    // After the migration, the number check refuses text in WCount.
    EXPECT_THROW(exec(QStringLiteral("UPDATE UWare SET WCount = '1..2' WHERE ID = 1")), DbError);
}

TEST_F(OlderNumbers, ATextThatIsNoNumberRefusesTheFileUnchanged) {
    // Row 2 holds a text that is no number, so the whole migration must be refused.
    oldStockTable({{1, 1, 1, 3}, {2, 2, 1, QStringLiteral("1..2")}});
    try {
        reopen();
        FAIL() << "the file was migrated";
    } catch (const DbError& e) {
        // The refusal names both the table and the offending value.
        EXPECT_TRUE(e.text().contains(QStringLiteral("UWare"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("1..2"))) << e.text().toStdString();
    }
    // A bare Db opens the file without the data module, so no upgrade is tried and the file is
    // read as the refusal left it.
    Db raw;
    raw.openExisting(AppPaths::databaseFile());
    EXPECT_EQ(raw.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 2);
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT WCount FROM UWare WHERE ID = 2")).toString(), QStringLiteral("1..2"));
    // Row 1 still holds its untouched number, showing nothing was partly converted.
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT WCount FROM UWare WHERE ID = 1")).toDouble(), 3.0);
}
