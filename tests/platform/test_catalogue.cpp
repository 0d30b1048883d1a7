// The catalogue of a database file as a connection reads it (its own
// objects, their statements, the autonumbers), and a result's columns found
// by their names.

#include <gtest/gtest.h>

#include "PgTest.h"
#include "TempFolder.h"
#include "platform/Db.h"

#include <QSqlQuery>

namespace {

using namespace Qt::Literals::StringLiterals;

// Each test gets a fresh file with two AUTOINCREMENT tables, an explicit index, a view, a trigger
// and three rows in a. So a's autonumber starts at 3, and Bee has handed out none.
class Catalogue : public ::testing::Test {
protected:
    void SetUp() override {
        if (PgTest::serverRun()) GTEST_SKIP() << "a file's catalogue (the file run has it; the server's is in ServerDialect)";
        db.createNew(folder.file(u"c.edb"_s));
        for (const char* st : {"CREATE TABLE a(ID INTEGER PRIMARY KEY AUTOINCREMENT, code TEXT UNIQUE)",
                               "CREATE TABLE Bee(ID INTEGER PRIMARY KEY AUTOINCREMENT, x INTEGER)",
                               "CREATE INDEX a_code2 ON a(code)", "CREATE VIEW v AS SELECT code FROM a",
                               "CREATE TRIGGER tr AFTER INSERT ON Bee BEGIN SELECT 1; END",
                               "INSERT INTO a(code) VALUES('x'), ('y'), ('z')", "ANALYZE"})
            db.exec(QString::fromUtf8(st));
    }
    // Gives sorted table=last pairs joined by ';', so the order the catalogue returns them in does
    // not matter, e.g. "Bee=5;a=10".
    QString autonumbers() {
        QStringList out;
        for (const Db::Autonumber& a : db.autonumbers()) out << a.table + u'=' + a.last.toString();
        out.sort();
        return out.join(u';');
    }
    TempFolder folder;
    Db db;
};

TEST_F(Catalogue, TheFilesOwnObjectsWithTheirStatements) {
    QStringList objects;
    for (const Db::StoredObject& o : db.storedObjects())
        objects << o.type + u' ' + o.name + (o.statement.isNull() ? u" (none)"_s : QString());
    // Not the engine's own: the autonumbers, ANALYZE's statistics, the index of the UNIQUE column.
    EXPECT_EQ(objects, (QStringList{u"index a_code2"_s, u"table Bee"_s, u"table a"_s, u"trigger tr"_s, u"view v"_s}));
    EXPECT_EQ(db.tableStatement(u"a"_s), u"CREATE TABLE a(ID INTEGER PRIMARY KEY AUTOINCREMENT, code TEXT UNIQUE)"_s);
    // An unknown table gives a null string, not an error.
    EXPECT_EQ(db.tableStatement(u"nothing"_s), QString());
}

TEST_F(Catalogue, AutonumbersAreRaisedNeverLoweredUnlessSet) {
    EXPECT_EQ(autonumbers(), u"a=3"_s);
    // Lookup ignores the name's case, and a table that handed out no number reports 0.
    EXPECT_EQ(db.autonumber(u"A"_s), 3);
    EXPECT_EQ(db.autonumber(u"Bee"_s), 0);
    const struct {
        const char* what;
        std::function<void()> change;
        const char* expected;
    } steps[] = {
        {"raised below", [&] { db.raiseAutonumber(u"a"_s, 2); }, "a=3"},
        {"raised, the name's case aside", [&] { db.raiseAutonumber(u"A"_s, 10); }, "a=10"},
        // A table that handed out none gets its row under its own spelling.
        {"raised from none", [&] { db.raiseAutonumber(u"bee"_s, 5); }, "Bee=5;a=10"},
        {"set lower", [&] { db.setAutonumber(u"a"_s, 1); }, "Bee=5;a=1"},
        {"set to none", [&] { db.setAutonumber(u"a"_s, 0); }, "Bee=5"},
    };
    // The steps share one database and run in order, each expecting the state the step before
    // left.
    for (const auto& s : steps) {
        s.change();
        EXPECT_EQ(autonumbers(), QString::fromUtf8(s.expected)) << s.what;
    }
    // The engine goes on from there.
    db.exec(u"INSERT INTO Bee(x) VALUES(1)"_s);
    // Bee was raised to 5, so the engine hands out 6 next.
    EXPECT_EQ(db.scalar(u"SELECT max(ID) FROM Bee"_s).toInt(), 6);
    db.exec(u"INSERT INTO a(code) VALUES('w')"_s);
    // With a's row removed, SQLite falls back to the largest ID in use, 3, so 'w' gets 4.
    EXPECT_EQ(db.scalar(u"SELECT ID FROM a WHERE code = 'w'"_s).toInt(), 4);
}

TEST_F(Catalogue, ColumnsAreFoundByNameIgnoringCase) {
    const QString sql = u"SELECT a.code, a.ID, count(*) AS lines, 'x' AS \"Mixed\" FROM a GROUP BY a.ID ORDER BY a.ID"_s;
    QSqlQuery q = db.query(sql);
    // Indexes are positions in the select list. The qualifier a. is not part of the name, so ID is
    // at 1 and the alias lines is at 2.
    EXPECT_EQ(Db::column(q, "ID"_L1), 1);
    EXPECT_EQ(Db::column(q, "CODE"_L1), 0);
    EXPECT_EQ(Db::column(q, "lines"_L1), 2);
    EXPECT_EQ(Db::column(q, "mixed"_L1), 3);
    EXPECT_THROW(Db::column(q, "AID"_L1), DbError);
    QStringList read;
    db.scan(sql, {}, [&](const Db::Row& row) {
        // column() yields the index, not the value: Lines is 2 and id is 1, so each entry is "21"
        // followed by the row's code.
        read << QString::number(row.column("Lines"_L1)) + QString::number(row.column("id"_L1)) + QString::fromUtf8(row.text(row.column("code"_L1)));
        // A qualified spelling is not a column name.
        EXPECT_THROW(row.column("a.code"_L1), DbError);
    });
    EXPECT_EQ(read, (QStringList{u"21x"_s, u"21y"_s, u"21z"_s}));
}

} // namespace
