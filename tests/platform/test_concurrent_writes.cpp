// Writers meeting on one database: what a failed statement means
// (SqlDialect::failureOf through DbError::engineCode), the wait for another
// writer with its busy state and its Chinese refusal past the limit, and a
// whole write run again when another got in its way (WriteRetry).

#include "PgTest.h"
#include "TempFolder.h"

#include "platform/Db.h"
#include "platform/ScriptedUi.h"
#include "platform/SqlDialect.h"
#include "platform/WriteRetry.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <thread>

namespace {

class ConcurrentWrites : public ::testing::Test {
protected:
    void SetUp() override {
        if (PgTest::serverRun()) GTEST_SKIP() << "the embedded file's lock and busy handler (the file run has them)";
        file = folder.file(QStringLiteral("w.edb"));
        Db make;
        make.createNew(file);
        make.exec(QStringLiteral("CREATE TABLE t(ID INTEGER PRIMARY KEY, k INTEGER UNIQUE, v INTEGER CHECK (v >= 0))"));
        make.exec(QStringLiteral("INSERT INTO t(k, v) VALUES(1, 1)"));
        make.close();
        db.openExisting(file);
    }
    void TearDown() override { Db::setBusyLimitMs(0); }

    // The failure a statement ends with, as the program classifies it.
    SqlDialect::Failure failureOf(const QString& sql) {
        try {
            db.exec(sql);
        } catch (const DbError& e) {
            return dialectOf(db).failureOf(e.engineCode());
        }
        ADD_FAILURE() << "no failure: " << sql.toStdString();
        return SqlDialect::Failure::Other;
    }
    int rows() { return db.scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(); }

    TempFolder folder;
    QString file;
    Db db;
    ScriptedUi ui;
};

// A second connection of the same file holding the write lock, as another
// program does while it saves.
class OtherWriter {
public:
    explicit OtherWriter(const QString& file) {
        other.openExisting(file);
        other.begin();
        other.exec(QStringLiteral("INSERT INTO t(k, v) VALUES(100, 1)"));
    }
    void commit() { other.commit(); }
    Db other;
};

} // namespace

TEST_F(ConcurrentWrites, EngineFailuresAreClassifiedFromTheirCodes) {
    using F = SqlDialect::Failure;
    EXPECT_EQ(failureOf(QStringLiteral("INSERT INTO t(k, v) VALUES(1, 5)")), F::Duplicate);
    EXPECT_EQ(failureOf(QStringLiteral("INSERT INTO t(ID, k, v) VALUES(1, 7, 5)")), F::Duplicate);
    EXPECT_EQ(failureOf(QStringLiteral("INSERT INTO t(k, v) VALUES(8, -1)")), F::Other);
    EXPECT_EQ(failureOf(QStringLiteral("SELECT * FROM nowhere")), F::Other);
    // The same through the bulk statements.
    try {
        db.bulkExec(QStringLiteral("INSERT INTO t(k, v) VALUES(?, ?)"), {1, 2});
        ADD_FAILURE() << "no failure";
    } catch (const DbError& e) {
        EXPECT_EQ(dialectOf(db).failureOf(e.engineCode()), F::Duplicate);
    }
    // An error of the program's own has no engine code.
    EXPECT_EQ(dialectOf(db).failureOf(QString()), F::Other);
    const struct { const char* code; F failure; } codes[] = {
        {"5", F::Busy}, {"6", F::Busy}, {"261", F::Busy}, {"517", F::Conflict}, {"2067", F::Duplicate},
        {"1555", F::Duplicate}, {"275", F::Other}, {"19", F::Other}, {"1", F::Other}, {"40001", F::Other}};
    for (const auto& c : codes) EXPECT_EQ(dialectOf(db).failureOf(QString::fromLatin1(c.code)), c.failure) << c.code;
}

TEST_F(ConcurrentWrites, PastTheWaitTheUserIsToldTheDatabaseIsBusyAndNothingIsWritten) {
    Db::setBusyLimitMs(200);
    OtherWriter other(file);
    for (const bool bulk : {false, true}) {
        SCOPED_TRACE(bulk);
        try {
            // A transaction waits at its start; a statement on its own at its write.
            if (bulk) {
                db.bulkExec(QStringLiteral("INSERT INTO t(k, v) VALUES(?, ?)"), {2, 1});
            } else {
                Transaction tx(db);
                db.exec(QStringLiteral("INSERT INTO t(k, v) VALUES(2, 1)"));
                tx.commit();
            }
            ADD_FAILURE() << "written past another writer's lock";
        } catch (const DbError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("数据库正忙，请稍后再试。"));
            EXPECT_EQ(dialectOf(db).failureOf(e.engineCode()), SqlDialect::Failure::Busy);
        }
        EXPECT_EQ(db.transactionDepth(), 0);
    }
    other.commit();
    EXPECT_EQ(rows(), 2);  // the first row and the other writer's
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM t WHERE k = 2")).toInt(), 0);
}

TEST_F(ConcurrentWrites, AWriterWaitsForTheOtherAndShowsTheBusyStateAfterASecond) {
    auto other = std::make_unique<OtherWriter>(file);
    // The other writer finishes once this one shows it waits; the wait ends
    // with this one's write.
    std::atomic<bool> shown{false};
    ui.onBusy = [&](bool on) {
        if (on) shown = true;
    };
    std::thread release([&] {
        while (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        other->commit();
    });
    {
        Transaction tx(db);
        db.exec(QStringLiteral("INSERT INTO t(k, v) VALUES(3, 1)"));
        tx.commit();
    }
    release.join();
    EXPECT_EQ(ui.busyStates, (QList<bool>{true, false}));
    EXPECT_EQ(rows(), 3);
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(ConcurrentWrites, AWriteAnotherGotInTheWayOfRunsAgainWhole) {
    struct Case {
        const char* what;
        int failures;          // how many times the write fails before it goes through
        bool conflict;         // with a WriteConflict, else with a duplicate number
        bool outer;            // inside an outer transaction
        int runs;              // how many times it ran
        bool thrown;           // the error reached the caller
    };
    const Case cases[] = {
        {"one duplicate", 1, false, false, 2, false},
        {"two conflicts", 2, true, false, 3, false},
        {"always in the way", 99, true, false, WriteRetry::attempts, true},
        {"inside another write", 1, false, true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db.exec(QStringLiteral("DELETE FROM t WHERE k >= 10"));
        int runs = 0;
        bool thrown = false;
        try {
            std::unique_ptr<Transaction> outer = c.outer ? std::make_unique<Transaction>(db) : nullptr;
            WriteRetry::run(db, [&] {
                Transaction tx(db);
                ++runs;
                db.exec(QStringLiteral("INSERT INTO t(k, v) VALUES(?, 1)"), {10 + runs});
                if (runs <= c.failures) {
                    if (c.conflict) throw WriteConflict(QStringLiteral("另一个用户刚改过"));
                    db.exec(QStringLiteral("INSERT INTO t(k, v) VALUES(1, 1)"));  // the unique k is taken
                }
                tx.commit();
            });
            if (outer) outer->commit();
        } catch (const DbError&) {
            thrown = true;
        }
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(thrown, c.thrown);
        // Only the run that went through left its row.
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT group_concat(k) FROM t WHERE k >= 10")).toString(),
                  c.thrown ? QString() : QString::number(10 + c.runs));
    }
    // An error that running again cannot mend is not repeated.
    int runs = 0;
    EXPECT_THROW(WriteRetry::run(db, [&] {
                     ++runs;
                     db.exec(QStringLiteral("INSERT INTO t(k, v) VALUES(20, -1)"));
                 }),
                 DbError);
    EXPECT_EQ(runs, 1);
}
