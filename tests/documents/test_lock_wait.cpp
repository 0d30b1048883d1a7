// A write that meets another workstation's lock: it waits, the windows show
// the busy state after a moment, and it goes through once the other is done;
// past the wait's limit the user is told the database is busy and nothing is
// written. The other workstation is a second connection holding the rows the
// write changes (on a file: the write lock) in an open transaction.

#include "AppFixture.h"
#include "ChildRole.h"
#include "SavedDocuments.h"

#include "platform/AppPaths.h"
#include "app/Session.h"
#include "documents/DocumentSave.h"
#include "documents/DocumentInvariants.h"
#include "documents/LineEditors.h"

#include "platform/Db.h"

#include <QFile>
#include <QProcess>

#include <cstdio>
#include <csignal>
#include <functional>

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

// A purchase of each article (IDs, in line order) at the quantity and price, from the supplier into storage 1.
DocumentDraft purchaseOf(const QString& supplier, const QStringList& articles, double quantity, double price) {
    DocumentDraft d;
    d.kind = DocKind::CG;
    d.date = s("2024-03-07");
    d.person = s("张三");
    d.handler = s("王五");
    d.storageId = s("1");
    d.supplierId = supplier;
    d.supplierName = s("华兴商贸");
    int row = 0;
    for (const QString& a : articles) {
        d.lines.push_back(SavedDocuments::line(a.toLongLong(), quantity, price));
        d.lines.back().row = ++row;
    }
    return d;
}

// Another workstation, logged in on a day of its own (so its purchase draws
// a number of that day): it opens the server database of the URI, says
// "ready", and on a line from its standard input saves a purchase of 2 of
// each article at 4, in the order given, and says "saved NUMBER" (exit 0)
// or why not (exit 1).
//   args: URI, login date, supplier ID, article IDs in line order
const ChildRole::Register otherWorkstation("purchase", [](const QStringList& args) {
    try {
        TfrmDM dm;
        dm.openServer(ServerConfig::parse(args.at(0)));
        // The server gives a deadlock up as soon as it has one (it looks after this long of waiting).
        dm.db().exec(s("SET deadlock_timeout = '50ms'"));
        session().UserName = s("另一终端");
        session().LoginDate = args.at(1);
        std::printf("ready\n");
        std::fflush(stdout);
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly) || in.readLine().trimmed() != "go") return 1;
        const SaveOutcome o = saveDocument(dm, purchaseOf(args.at(2), args.mid(3), 2, 4));
        std::printf("%s %s\n", o.saved ? "saved" : "refused", qPrintable(o.saved ? o.number : o.message));
        return o.saved ? 0 : 1;
    } catch (const DbError& e) {
        std::printf("failed %s\n", qPrintable(e.text()));
        return 1;
    }
});

// The same purchase, by a workstation that freezes in the middle of its
// save: once a statement of its transaction has changed a row it says
// "holding" and waits for a line of its standard input (the test stops it
// meanwhile), then goes on. Its connections end a transaction left idle
// after 3 s. Says what became of the save, as "purchase" does.
//   args: URI, login date, supplier ID, article IDs in line order
const ChildRole::Register frozenWorkstation("frozen purchase", [](const QStringList& args) {
    try {
        Db::setIdleTransactionLimitMs(3000);
        TfrmDM dm;
        dm.openServer(ServerConfig::parse(args.at(0)));
        session().UserName = s("另一终端");
        session().LoginDate = args.at(1);
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly)) return 1;
        bool held = false;
        dm.db().setStatementHook([&] {
            if (held || dm.db().transactionDepth() == 0 || dm.db().changes() <= 0) return;
            held = true;
            std::printf("holding\n");
            std::fflush(stdout);
            in.readLine();
        });
        const SaveOutcome o = saveDocument(dm, purchaseOf(args.at(2), args.mid(3), 2, 4));
        std::printf("%s %s\n", o.saved ? "saved" : "refused", qPrintable(o.saved ? o.number : o.message));
        return o.saved ? 0 : 1;
    } catch (const DbError& e) {
        std::printf("failed %s\n", qPrintable(e.text()));
        return 1;
    }
});

class LockWait : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        loginAsAdmin();
        session().AllowNegativeStock = false;
        article = addArticle(s("0001"), s("签字笔"));
        dm->SaveWare(QString::number(article), s("5"), s("1"));
        dm->mySaveUWList(s("物品导入"), QString(), s("1"), QString::number(article), s("5"), s("0"));
        save(2);
    }
    void TearDown() override {
        Db::setBusyLimitMs(0);
        Db::setIdleTransactionLimitMs(0);
        other.close();
        AppFixture::TearDown();
    }

    // Another workstation changes the stock row and the requisition lines
    // and keeps its transaction open.
    void holdRows() {
        if (!other.isOpen()) {
            if (dm->db().isServer()) other.openServer(dm->db().serverConfig());
            else other.openExisting(AppPaths::databaseFile());
        }
        other.begin();
        other.exec(s("UPDATE UWare SET WCount = WCount WHERE AID = ? AND SID = 1"), {article});
        other.exec(s("UPDATE UOut_LY_Bill SET Remark = Remark"));
    }

    // A requisition of quantity from storage 1, saved as the entry window saves it.
    void save(double quantity) {
        DocumentDraft d;
        d.kind = DocKind::LY;
        d.date = s("2024-03-06");
        d.person = s("张三");
        d.department = s("办公室");
        d.approver = s("李四");
        d.handler = s("王五");
        d.storageId = s("1");
        d.lines.push_back(SavedDocuments::line(article, quantity, 1));
        SavedDocuments::save(*dm, d);
    }

    // Writes of the kinds that meet another workstation's lock: a save (its
    // stock row), the stock list's count (the same row) and an editor of a
    // saved line (the line).
    struct Write {
        const char* what;
        std::function<void()> run;
    };
    std::vector<Write> writes() {
        const QString stockRow = rowsText(s("select ID from UWare where AID = ?"), {article});
        const QString line = rowsText(s("select min(ID) from UOut_LY_Bill"));
        return {
            {"a requisition of 1", [this] { save(1); }},
            {"the stock list's count set to 7",
             [this, stockRow] {
                 CountTarget t;
                 t.articleId = QString::number(article);
                 t.storageId = s("1");
                 t.table = s("UWare");
                 t.rowId = stockRow;
                 EXPECT_TRUE(LineEdits::changeCount(t, s("7")));
             }},
            {"the first line's remark", [line] { EXPECT_TRUE(LineEdits::changeRemark(s("UOut_LY_Bill"), line, s("加急"))); }},
        };
    }

    // Stock, ledger and requisition lines as one text.
    QString books() {
        return rowsText(s("select WCount from UWare where AID = ?"), {article}) + s(" / ") +
               rowsText(s("select theType, theIn, theOut, KCCount from UWList order by ID")) + s(" / ") +
               rowsText(s("select theCount, Remark from UOut_LY_Bill order by ID"));
    }

    qlonglong article = 0;
    Db other;
};

} // namespace

TEST_F(LockWait, AWriteWaitsForTheOtherWorkstationAndGoesThroughWhenItIsDone) {
    ASSERT_EQ(books(), s("3 / 物品导入|5|0|5,领用出库|0|2|3 / 2|"));
    // The other workstation commits once the busy state shows.
    ui->onBusy = [&](bool on) {
        if (on && other.transactionDepth() > 0) other.commit();
    };
    const char* after[] = {
        "2 / 物品导入|5|0|5,领用出库|0|2|3,领用出库|0|1|2 / 2|,1|",
        "7 / 物品导入|5|0|5,领用出库|0|2|3,领用出库|0|1|2,库存调整|5|0|7 / 2|,1|",
        "7 / 物品导入|5|0|5,领用出库|0|2|3,领用出库|0|1|2,库存调整|5|0|7 / 2|加急,1|",
    };
    int i = 0;
    for (const Write& w : writes()) {
        SCOPED_TRACE(w.what);
        holdRows();
        ui->busyStates.clear();
        w.run();
        EXPECT_EQ(ui->busyStates, (QList<bool>{true, false}));
        EXPECT_EQ(other.transactionDepth(), 0);
        EXPECT_EQ(books(), s(after[i++]));
    }
    EXPECT_TRUE(ui->messages.isEmpty());
}

TEST_F(LockWait, PastTheLimitTheUserIsToldTheDatabaseIsBusyAndNothingIsWritten) {
    const QString before = books();
    ASSERT_EQ(before, s("3 / 物品导入|5|0|5,领用出库|0|2|3 / 2|"));
    holdRows();
    // Long enough for the busy state to show, short for a test.
    Db::setBusyLimitMs(1500);
    for (const Write& w : writes()) {
        SCOPED_TRACE(w.what);
        ui->busyStates.clear();
        try {
            w.run();
            ADD_FAILURE() << "written past the other workstation's lock";
        } catch (const DbError& e) {
            EXPECT_EQ(e.text(), s("数据库正忙，请稍后再试。"));
        }
        EXPECT_EQ(ui->busyStates, (QList<bool>{true, false}));
        EXPECT_EQ(dm->db().transactionDepth(), 0);
    }
    other.rollback();
    EXPECT_EQ(books(), before);
    EXPECT_TRUE(ui->messages.isEmpty());
}

// A workstation frozen in the middle of a save (a suspended laptop, a cut
// cable) holds its rows only until the server's idle limit lets it go: the
// other workstation's save then goes through, and the frozen one, when it
// wakes, finds its transaction gone and is told so; nothing of it is kept.
TEST_F(LockWait, AFrozenWorkstationIsLetGoAndItsLocksReleased) {
    if (!dm->db().isServer()) GTEST_SKIP() << "a file has no sessions to end: its writer is a process on this machine";
    ASSERT_EQ(books(), s("3 / 物品导入|5|0|5,领用出库|0|2|3 / 2|"));
    // Every workstation's connection is let go after 30 s idle in a transaction.
    EXPECT_EQ(dm->db().scalar(s("SHOW idle_in_transaction_session_timeout")).toString(), s("30s"));
    // Short for a test.
    Db::setIdleTransactionLimitMs(1000);
    holdRows();
    Db::setIdleTransactionLimitMs(0);
    // Far longer than the idle limit: the save waits, and goes through.
    Db::setBusyLimitMs(20000);
    save(1);
    EXPECT_EQ(books(), s("2 / 物品导入|5|0|5,领用出库|0|2|3,领用出库|0|1|2 / 2|,1|"));
    try {
        other.exec(s("UPDATE UOut_LY_Bill SET Remark = '冻结'"));
        other.commit();
        ADD_FAILURE() << "the frozen workstation's transaction went on";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains(s("的连接中断了：本次操作没有完成，它的修改都没有保存。"))) << e.text().toStdString();
    }
    EXPECT_EQ(books(), s("2 / 物品导入|5|0|5,领用出库|0|2|3,领用出库|0|1|2 / 2|,1|"));
    EXPECT_TRUE(ui->messages.isEmpty());
}

// While a write waits, the busy state offers 取消 between the runs of the
// write: chosen, the write ends at once with a message that nothing was
// saved, and nothing of it is written.
TEST_F(LockWait, TheBusyStatesCancelEndsTheWaitAndNothingIsWritten) {
    if (!dm->db().isServer()) GTEST_SKIP() << "a file's wait is the engine's busy handler, which offers no 取消";
    const QString before = books();
    holdRows();
    for (const Write& w : writes()) {
        SCOPED_TRACE(w.what);
        ui->busyStates.clear();
        // 取消 at the third look between runs.
        ui->cancelBusyAt = ui->busyWaits + 3;
        try {
            w.run();
            ADD_FAILURE() << "written past the other workstation's lock";
        } catch (const DbError& e) {
            EXPECT_EQ(e.text(), s("已取消：另一台工作站正在写入同样的数据，本次操作没有等它写完，未保存任何内容。"));
        }
        EXPECT_EQ(ui->busyWaits, ui->cancelBusyAt);
        EXPECT_EQ(ui->busyStates, (QList<bool>{true, false}));
        EXPECT_EQ(dm->db().transactionDepth(), 0);
    }
    other.rollback();
    EXPECT_EQ(books(), before);
    EXPECT_TRUE(ui->messages.isEmpty());
}

#ifndef _WIN32
// Linux only: the workstation is stopped and woken with SIGSTOP and
// SIGCONT, which Windows has not.
// A workstation's process stopped (SIGSTOP) in the middle of its save, as a
// laptop that is suspended: the server ends its session after its idle
// limit, the other workstation's same save, which waited for it, goes
// through; when the stopped one goes on, its save fails saying that nothing
// of it was saved, and nothing of it is.
TEST_F(LockWait, AStoppedWorkstationsLocksAreReleasedAndItsSaveFailsWhenItWakes) {
    if (!onServer()) GTEST_SKIP() << "a file has no sessions to end: its writer is a process on this machine";
    exec(s("insert into UMerchant(MName, MPhone, MProson, MAddress, Remark, thePY) values('华兴商贸', '', '', '', '', 'HXSM')"));
    const QString supplier = scalar(s("select max(ID) from UMerchant")).toString();
    QProcess frozen;
    ChildRole::start(frozen, "frozen purchase", {dm->db().serverConfig().uri(), s("2024-03-08"), supplier, QString::number(article)});
    ASSERT_TRUE(frozen.waitForReadyRead(60000)) << frozen.readAllStandardError().toStdString();
    ASSERT_EQ(frozen.readLine().trimmed(), QByteArray("holding"));
    ASSERT_EQ(::kill(pid_t(frozen.processId()), SIGSTOP), 0);

    session().LoginDate = s("2024-03-08");
    Db::setBusyLimitMs(20000);
    ui->busyStates.clear();
    const SaveOutcome mine = saveDocument(*dm, purchaseOf(supplier, {QString::number(article)}, 1, 3));
    EXPECT_TRUE(mine.saved) << mine.message.toStdString();
    EXPECT_EQ(mine.number, s("2403080001"));
    // It waited for the stopped one.
    EXPECT_EQ(ui->busyStates, (QList<bool>{true, false}));

    ASSERT_EQ(::kill(pid_t(frozen.processId()), SIGCONT), 0);
    frozen.write("go\n");
    ASSERT_TRUE(frozen.waitForFinished(60000));
    const QString theirs = QString::fromUtf8(frozen.readAllStandardOutput()).trimmed();
    EXPECT_TRUE(theirs.contains(s("的连接中断了：本次操作没有完成，它的修改都没有保存。"))) << theirs.toStdString();
    EXPECT_NE(frozen.exitCode(), 0);
    EXPECT_EQ(rowsText(s("select theNum, AID, theCount from UIn_CG_Bill order by ID")), s("2403080001|%1|1").arg(article));
    EXPECT_EQ(rowsText(s("select WCount from UWare where AID = ?"), {article}), s("4"));
    EXPECT_EQ(DocumentInvariants::all(dm->db()), QStringList());
}
#endif

// Two purchases of the same two articles in opposite line order, each saved
// by its own workstation: this one holds the first article's row and the
// other, having taken the second, waits for the first; then this one asks
// for the second. The server gives one of the two up (a deadlock), and that
// save runs again once the other is through: both end saved, the stock of
// each article is raised by both, and the data adds up.
TEST_F(LockWait, TwoPurchasesTakingTwoArticlesInOppositeOrderMeetInADeadlockAndBothAreSaved) {
    if (!onServer()) GTEST_SKIP() << "a file has one writer at a time: two saves never hold a row each";
    exec(s("insert into UMerchant(MName, MPhone, MProson, MAddress, Remark, thePY) values('华兴商贸', '', '', '', '', 'HXSM')"));
    const QString supplier = scalar(s("select max(ID) from UMerchant")).toString();
    const qlonglong second = addArticle(s("0002"), s("笔记本"));
    exec(s("update UArticle set APrice = 1"));
    ASSERT_EQ(rowsText(s("select AID, WCount from UWare order by AID")), QString::number(article) + s("|3"));

    QProcess other;
    ChildRole::start(other, "purchase",
                     {dm->db().serverConfig().uri(), s("2024-03-08"), supplier, QString::number(second), QString::number(article)});
    ASSERT_TRUE(other.waitForReadyRead(60000)) << other.readAllStandardError().toStdString();
    ASSERT_EQ(other.readLine().trimmed(), QByteArray("ready"));

    dm->db().exec(s("SET deadlock_timeout = '50ms'"));
    const qlonglong me = scalar(s("select pg_backend_pid()")).toLongLong();
    Db watch;
    openAnother(watch);
    bool inHook = false, sent = false;
    QString otherWaitsAt;
    dm->db().setStatementHook([&] {
        if (inHook || sent) return;
        inHook = true;
        struct Reset { bool& b; ~Reset() { b = false; } } reset{inHook};
        // This save has written the first article's price (its row is held) and not yet the second's.
        const QString prices = rowsText(s("select APrice from UArticle where ID in (?, ?) order by ID"), {article, second});
        if (prices != s("3,1")) return;
        sent = true;
        other.write("go\n");
        other.waitForBytesWritten(60000);
        // Until the other save waits for a row this one holds (or has ended):
        // the table of the row it waits for.
        while (!other.waitForFinished(10)) {
            const QVariant pid = watch.scalar(s("select pid from pg_stat_activity where ? = any(pg_blocking_pids(pid))"), {me});
            if (!pid.isValid()) continue;
            otherWaitsAt = watch.scalar(s("select string_agg(relation::regclass::text, ',') from pg_locks where pid = ? and locktype = 'tuple'"),
                                        {pid}).toString();
            break;
        }
    });
    SaveOutcome mine;
    try {
        mine = saveDocument(*dm, purchaseOf(supplier, {QString::number(article), QString::number(second)}, 1, 3));
    } catch (const DbError& e) {
        mine.message = e.text();
    }
    dm->db().setStatementHook({});
    ASSERT_TRUE(other.waitForFinished(60000));
    const QString theirs = QString::fromUtf8(other.readAllStandardOutput()).trimmed();

    EXPECT_TRUE(sent);
    // The other save waited for the first article's row, holding the second's.
    EXPECT_EQ(otherWaitsAt, s("uarticle"));
    EXPECT_TRUE(mine.saved) << mine.message.toStdString();
    EXPECT_EQ(mine.number, s("2403070001"));
    EXPECT_EQ(other.exitCode(), 0) << theirs.toStdString() << other.readAllStandardError().toStdString();
    EXPECT_EQ(theirs, s("saved 2403080001"));
    EXPECT_EQ(rowsText(s("select AID, WCount from UWare order by AID")),
              QString::number(article) + s("|6,") + QString::number(second) + s("|3"));
    EXPECT_EQ(rowsText(s("select theNum, AID, theCount from UIn_CG_Bill order by theNum, myID")),
              s("2403070001|%1|1,2403070001|%2|1,2403080001|%2|2,2403080001|%1|2").arg(article).arg(second));
    EXPECT_EQ(DocumentInvariants::all(dm->db()), QStringList());
    EXPECT_EQ(dm->db().transactionDepth(), 0);
}
