// The SQLite dialect: each construct composed through it and run by the
// engine, against results written out by hand.

#include <gtest/gtest.h>

#include "PgTest.h"
#include "TempFolder.h"
#include "platform/Db.h"
#include "platform/SqliteDialect.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>

#include <functional>

namespace {

// Each test gets a fresh file with table t and five rows, k 1 to 5. Their names and codes mix
// letter cases, Chinese and ASCII, and v is null in the row with k 2.
class Dialect : public ::testing::Test {
protected:
    void SetUp() override {
        // The server's dialect has its own tests beside the file's (ServerDialect).
        if (PgTest::serverRun()) GTEST_SKIP() << "the SQLite dialect on a file of its own (the file run has it)";
        db.createNew(folder.file(QStringLiteral("d.edb")));
        db.exec(QStringLiteral("CREATE TABLE t(ID INTEGER PRIMARY KEY, k INTEGER UNIQUE, name TEXT, code TEXT, v REAL DEFAULT 0)"));
        const QVariantList rows[] = {
            {1, QStringLiteral("张三"), QStringLiteral("ZS-01"), 1.5}, {2, QStringLiteral("李四"), QStringLiteral("ls-02"), QVariant()},
            {3, QStringLiteral("abc"), QStringLiteral("X"), 2.0},      {4, QStringLiteral("Abd"), QStringLiteral("y"), 0.0},
            {5, QStringLiteral("王五"), QStringLiteral("WW"), 4.0},
        };
        for (const QVariantList& r : rows)
            db.exec(QStringLiteral("INSERT INTO t(k, name, code, v) VALUES(?, ?, ?, ?)"), r);
    }
    // Every row of sql, its columns joined by '|', the rows by ';'.
    QString rows(const QString& sql, const QVariantList& params = {}) {
        QSqlQuery q = db.query(sql, params);
        QStringList out;
        while (q.next()) {
            QStringList cols;
            // QVariant::toString renders a NULL as empty and a whole REAL without decimals, as
            // expected texts such as "-2" rely on. A query with no rows gives an empty string.
            for (int i = 0; i < q.record().count(); ++i) cols << q.value(i).toString();
            out << cols.join(QLatin1Char('|'));
        }
        return out.join(QLatin1Char(';'));
    }

    TempFolder folder;
    Db db;
    // The dialect under test is taken directly, independent of the connection.
    const SqlDialect& d = sqliteDialect();
};

TEST_F(Dialect, StatementPiecesGiveTheEnginesResults) {
    const SqlDialect& d = this->d;
    struct Case {
        const char* construct;
        QString sql;
        QVariantList params;
        const char* expected;
    };
    // Traces: the gbkOrder list sorts first by v IS NULL, so k 2 comes last, then by name, giving
    // 3;4;5;1;2. round4 turns 1.23456 into 1.2346. daysBetween counts from its first argument to
    // its second, so swapping them flips the sign.
    const Case cases[] = {
        // Pinyin order for the characters, ASCII letters without regard to case before them.
        {"gbkOrder", QStringLiteral("SELECT name FROM t ORDER BY ") + d.gbkOrder(QStringLiteral("name")), {},
         "abc;Abd;李四;王五;张三"},
        {"gbkOrder list", QStringLiteral("SELECT k FROM t ORDER BY ") + d.gbkOrder({QStringLiteral("v IS NULL"), QStringLiteral("name")}),
         {}, "3;4;5;1;2"},
        {"round4", QStringLiteral("SELECT %1, %2").arg(d.round4(QStringLiteral("1.23456")), d.round4(QStringLiteral("-2.00004"))), {},
         "1.2346|-2"},
        // 2024 is a leap year: 27 February to 1 March are three days.
        {"daysBetween", QStringLiteral("SELECT %1, %2").arg(d.daysBetween(QStringLiteral("'2024-02-27'"), QStringLiteral("?")),
                                                              d.daysBetween(QStringLiteral("?"), QStringLiteral("'2024-02-27'"))),
         {QStringLiteral("2024-03-01"), QStringLiteral("2024-03-01")}, "3|-3"},
        {"ifNull", QStringLiteral("SELECT k, %1 FROM t WHERE k IN (1, 2) ORDER BY k").arg(d.ifNull(QStringLiteral("v"), QStringLiteral("0"))),
         {}, "1|1.5;2|0"},
        // Codes and pinyin are found whatever the case of their letters.
        {"likeNoCase", QStringLiteral("SELECT k FROM t WHERE ") + d.likeNoCase(QStringLiteral("code")) + QStringLiteral(" ORDER BY k"),
         {QStringLiteral("%s-0%")}, "1;2"},
        {"likeNoCase Chinese", QStringLiteral("SELECT k FROM t WHERE ") + d.likeNoCase(QStringLiteral("name")), {QStringLiteral("%四")},
         "2"},
        {"likeAny", QStringLiteral("SELECT k FROM t WHERE ") + d.likeAny({QStringLiteral("name"), QStringLiteral("code")}) +
                        QStringLiteral(" ORDER BY k"),
         {QStringLiteral("ab%"), QStringLiteral("w%")}, "3;4;5"},
        // Rows kept from a place on, whatever clause the engine puts where.
        {"limited", d.limited(QStringLiteral("SELECT k FROM t ORDER BY k"), 2, 1), {}, "2;3"},
        {"limited from the first", d.limited(QStringLiteral("SELECT k FROM t WHERE k > ? ORDER BY k DESC"), 2), {1}, "5;4"},
        {"limited past the end", d.limited(QStringLiteral("SELECT k FROM t ORDER BY k"), 10, 4), {}, "5"},
        {"firstRow", d.firstRow(QStringLiteral("SELECT name FROM t WHERE v >= ? ORDER BY v DESC, k")), {1.5}, "王五"},
        {"firstRow of none", d.firstRow(QStringLiteral("SELECT name FROM t WHERE k > 9 ORDER BY k")), {}, ""},
    };
    // More traces: likeNoCase matches %s-0% against ZS-01 and ls-02. likeAny takes one parameter
    // per column in order, so name 'ab%' finds k 3 and 4 and code 'w%' finds 5. limited(sql, 2, 1)
    // skips one row and keeps two, and firstRow of an empty result gives no row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.construct);
        // The composed SQL is printed on a mismatch, showing the statement the dialect produced.
        EXPECT_EQ(rows(c.sql, c.params), QString::fromUtf8(c.expected)) << c.sql.toStdString();
    }
}

TEST_F(Dialect, UpsertAddsToTheRowItConflictsWithAndHandsItBack) {
    // The four parameters are two rows of (k, v). k 1 conflicts, so its v becomes round4(1.5 +
    // 0.10004) = 1.6, while k 9 is inserted with 2.5.
    const QString sql = d.upsert(QStringLiteral("t"), {QStringLiteral("k"), QStringLiteral("v")}, Db::placeholders(2, 2),
                                 {QStringLiteral("k")},
                                 QStringLiteral("v = ") + d.round4(QStringLiteral("v + ") + d.excluded(QStringLiteral("v")))) +
                        d.returning({QStringLiteral("k"), QStringLiteral("v")});
    QStringList back;
    // bulkRows calls the callback once for each row the RETURNING clause hands back.
    db.bulkRows(sql, {1, 0.10004, 9, 2.5}, [&](const QVariantList& r) { back << r[0].toString() + QLatin1Char('=') + r[1].toString(); });
    // Sorted so the test does not depend on the order the rows come back in.
    back.sort();
    EXPECT_EQ(back, (QStringList{QStringLiteral("1=1.6"), QStringLiteral("9=2.5")}));
    // Five rows plus the one new k 9, because the conflicting row was updated in place.
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("6"));
}

TEST_F(Dialect, AWriteHandsBackTheColumnsOfTheRowsItWrote) {
    const struct {
        const char* what;
        QString sql;
        QVariantList params;
        const char* expected;  // the rows handed back, sorted
    } cases[] = {
        {"insert", d.returning(QStringLiteral("INSERT INTO t(k, name) VALUES(?, ?), (?, ?)"), {QStringLiteral("k"), QStringLiteral("name")}),
         {7, QStringLiteral("七"), 8, QStringLiteral("八")}, "7=七;8=八"},
        {"update", d.returning(QStringLiteral("UPDATE t SET v = v * 2 WHERE k IN (?, ?)"), {QStringLiteral("k"), QStringLiteral("v")}),
         {1, 5}, "1=3;5=8"},
        {"upsert", d.returning(d.upsert(QStringLiteral("t"), {QStringLiteral("k"), QStringLiteral("v")}, Db::placeholders(2, 1),
                                        {QStringLiteral("k")}, QStringLiteral("v = ") + d.excluded(QStringLiteral("v"))),
                               {QStringLiteral("k"), QStringLiteral("v")}),
         {3, 0.5}, "3=0.5"},
        {"none written", d.returning(QStringLiteral("UPDATE t SET v = 1 WHERE k > 100"), {QStringLiteral("k")}), {}, ""},
    };
    // Traces: the update doubles v for k 1 and 5 (1.5 to 3, 4 to 8). The upsert on k 3 replaces
    // its v with 0.5 rather than adding to it. An update touching nothing returns no rows, so the
    // joined text is empty.
    for (const auto& c : cases) {
        QStringList back;
        db.bulkRows(c.sql, c.params, [&](const QVariantList& r) {
            QStringList cols;
            for (const QVariant& v : r) cols << v.toString();
            back << cols.join(QLatin1Char('='));
        });
        back.sort();
        EXPECT_EQ(back.join(QLatin1Char(';')), QString::fromUtf8(c.expected)) << c.what;
    }
}

// Rolling back to savepoint a undoes only k 11 and leaves the savepoint open, so it is still
// released before the commit keeps k 10. The second write's rollback drops k 12.
TEST_F(Dialect, TransactionsAndSavepoints) {
    db.exec(d.beginWrite());
    db.exec(QStringLiteral("INSERT INTO t(k) VALUES(10)"));
    db.exec(d.savepoint(QStringLiteral("a")));
    db.exec(QStringLiteral("INSERT INTO t(k) VALUES(11)"));
    db.exec(d.rollbackToSavepoint(QStringLiteral("a")));
    db.exec(d.releaseSavepoint(QStringLiteral("a")));
    db.exec(d.commit());
    EXPECT_EQ(rows(QStringLiteral("SELECT k FROM t WHERE k >= 10")), QStringLiteral("10"));
    db.exec(d.beginWrite());
    db.exec(QStringLiteral("INSERT INTO t(k) VALUES(12)"));
    db.exec(d.rollback());
    EXPECT_EQ(rows(QStringLiteral("SELECT k FROM t WHERE k >= 10")), QStringLiteral("10"));
}

TEST_F(Dialect, TheFileAsAWhole) {
    // Schema version.
    EXPECT_EQ(d.schemaVersion(db), 0);
    // A new file starts at schema version 0. The value set here is checked again in the backup
    // copy.
    d.setSchemaVersion(db, 7);
    EXPECT_EQ(d.schemaVersion(db), 7);
    // Declared columns.
    QStringList cols;
    for (const SqlDialect::Column& c : d.columns(db, QStringLiteral("t")))
        cols << c.name + QLatin1Char(' ') + c.type + QLatin1Char(' ') + (c.defaultValue.isValid() ? c.defaultValue.toString() : QStringLiteral("-"));
    // A column with no DEFAULT has an invalid defaultValue, printed as "-", while v's DEFAULT 0
    // shows as 0.
    EXPECT_EQ(cols, (QStringList{QStringLiteral("ID INTEGER -"), QStringLiteral("k INTEGER -"), QStringLiteral("name TEXT -"),
                                 QStringLiteral("code TEXT -"), QStringLiteral("v REAL 0")}));
    // Integrity.
    EXPECT_EQ(d.integrityCheck(db, 100), QStringList{QStringLiteral("ok")});
    // Connection setup statements run.
    for (const QString& st : d.writableSetup()) db.exec(st);
    // These only show that the engine accepts each setup statement; their effects are not checked
    // here.
    for (const QString& st : d.bulkLoadSetup(1024, true)) db.exec(st);
    EXPECT_EQ(d.busyTimeoutMs(), 30000);

    // Online backup: one file holding what was committed, nothing beside it.
    const QString copy = folder.file(QStringLiteral("copy.edb"));
    d.backup(db, copy);
    // The copy must stand alone, so none of the companion files the dialect names may exist beside
    // it.
    for (const QString& s : d.companionSuffixes()) EXPECT_FALSE(QFileInfo::exists(copy + s)) << s.toStdString();
    {
        Db c;
        // Opened read-only, the copy holds all five rows and the schema version 7 set above.
        c.openReadOnly(copy);
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT group_concat(k) FROM (SELECT k FROM t ORDER BY k)")).toString(),
                  QStringLiteral("1,2,3,4,5"));
        EXPECT_EQ(dialectOf(c).schemaVersion(c), 7);
    }
    // A backup into a folder that does not exist fails and leaves nothing.
    const QString nowhere = folder.file(QStringLiteral("no/such/copy.edb"));
    // The failed backup must not leave a partial file behind.
    EXPECT_THROW(d.backup(db, nowhere), DbError);
    EXPECT_FALSE(QFileInfo::exists(nowhere));

    // The log written back: the file alone holds everything.
    db.exec(QStringLiteral("INSERT INTO t(k) VALUES(20)"));
    // The insert just before gives the log something to write back. Afterwards the -wal file
    // beside the database is empty.
    d.writeBackLog(db);
    EXPECT_EQ(QFileInfo(db.fileName() + QStringLiteral("-wal")).size(), 0);
}

} // namespace
