// A save that meets another workstation's lock: it waits, the windows show
// the busy state after a moment, and it goes through once the other is done;
// past the wait's limit the user is told the database is busy and nothing is
// written. The other workstation is a second connection holding the stock
// row (on a file: the write lock) in an open transaction.

#include "AppFixture.h"

#include "platform/AppPaths.h"
#include "app/Session.h"
#include "documents/DocumentSave.h"
#include "documents/LineEditors.h"

#include "platform/Db.h"

#include <functional>

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

class LockWait : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        loginAsAdmin();
        session().AllowNegativeStock = false;
        article = addArticle(s("0001"), s("签字笔"));
        dm->SaveWare(QString::number(article), s("5"), s("1"));
        dm->mySaveUWList(s("物品导入"), QString(), s("1"), QString::number(article), s("5"), s("0"));
    }
    void TearDown() override {
        Db::setBusyLimitMs(0);
        other.close();
        AppFixture::TearDown();
    }

    // Another workstation changes the stock row and keeps its transaction open.
    void holdStockRow() {
        if (dm->db().isServer()) other.openServer(dm->db().serverConfig());
        else other.openExisting(AppPaths::databaseFile());
        other.begin();
        other.exec(s("UPDATE UWare SET WCount = WCount WHERE AID = ? AND SID = 1"), {article});
    }

    // A requisition of 2 from storage 1.
    DocumentDraft requisition() {
        DocumentDraft d;
        d.kind = DocKind::LY;
        d.date = s("2024-03-06");
        d.person = s("张三");
        d.department = s("办公室");
        d.approver = s("李四");
        d.handler = s("王五");
        d.storageId = s("1");
        DraftLine l;
        l.row = 1;
        l.code = s("0001");
        l.name = s("签字笔");
        l.price = s("1");
        l.quantity = s("2");
        l.articleId = QString::number(article);
        d.lines.push_back(l);
        return d;
    }

    // Stock, ledger and documents as one text.
    QString books() {
        return rowsText(s("select WCount from UWare where AID = ?"), {article}) + s(" / ") +
               rowsText(s("select theType, theIn, theOut, KCCount from UWList order by ID")) + s(" / ") +
               rowsText(s("select count(*) from UOut_LY"));
    }

    qlonglong article = 0;
    Db other;
};

} // namespace

TEST_F(LockWait, ASaveWaitsForTheOtherWorkstationAndGoesThroughWhenItIsDone) {
    holdStockRow();
    // The other workstation commits once the busy state shows.
    ui->onBusy = [&](bool on) {
        if (on && other.transactionDepth() > 0) other.commit();
    };
    const SaveOutcome o = saveDocument(*dm, requisition());
    EXPECT_TRUE(o.saved) << o.message.toStdString();
    EXPECT_EQ(ui->busyStates, (QList<bool>{true, false}));
    EXPECT_EQ(books(), s("3 / 物品导入|5|0|5,领用出库|0|2|3 / 1"));
    EXPECT_TRUE(ui->messages.isEmpty());
}

TEST_F(LockWait, PastTheLimitTheUserIsToldTheDatabaseIsBusyAndNothingIsWritten) {
    const QString before = books();
    ASSERT_EQ(before, s("5 / 物品导入|5|0|5 / 0"));
    holdStockRow();
    // Long enough for the busy state to show, short for a test.
    Db::setBusyLimitMs(1500);
    struct Case {
        const char* what;
        std::function<void()> write;
    };
    const QString stockRow = rowsText(s("select ID from UWare where AID = ?"), {article});
    const Case cases[] = {
        {"a requisition", [&] { saveDocument(*dm, requisition()); }},
        {"the stock row's count typed in the stock list",
         [&] {
             CountTarget t;
             t.articleId = QString::number(article);
             t.storageId = s("1");
             t.table = s("UWare");
             t.rowId = stockRow;
             LineEdits::changeCount(t, s("7"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui->busyStates.clear();
        try {
            c.write();
            ADD_FAILURE() << "written past the other workstation's lock";
        } catch (const DbError& e) {
            EXPECT_EQ(e.text(), s("数据库正忙，请稍后再试。"));
        }
        EXPECT_EQ(ui->busyStates, (QList<bool>{true, false}));
        EXPECT_EQ(dm->db().transactionDepth(), 0);
    }
    other.rollback();
    EXPECT_EQ(books(), before);
}
