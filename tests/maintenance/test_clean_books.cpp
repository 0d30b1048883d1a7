// Clearing groups of tables on booked documents: the books add up after any clearing.

#include "AppFixture.h"
#include "TempFolder.h"

#include "app/StockLedgerCheck.h"
#include "app/Session.h"
#include "documents/DocumentSave.h"
#include "documents/DocumentInvariants.h"
#include "documents/LineEditors.h"
#include "documents/QueryCancel.h"
#include "maintenance/Maintenance.h"
#include "platform/Db.h"
#include "platform/Money.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <functional>

namespace {

// This fixture refuses negative stock and adds a supplier, a second storage and two articles.
// save(), giveBack() and book() build documents on top of that state.
class CleanBooks : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        loginAsAdmin();
        session().AllowNegativeStock = false;
        exec(QStringLiteral("insert into UMerchant(MName, thePY) values('华兴商贸', 'HXSM')"));
        exec(QStringLiteral("insert into SStorage(SName, Remark, thePY) values('二号仓库', '', 'EHCK')"));
        pen = addArticle(QStringLiteral("0001"), QStringLiteral("签字笔"));
        pad = addArticle(QStringLiteral("0002"), QStringLiteral("笔记本"));
    }
    // Each (article ID, quantity) pair becomes one line at price 2, numbered from 1, with code and
    // name read from UArticle. each may change a line before it is added, and a refused save fails
    // through EXPECT_TRUE.
    QString save(DocKind kind, std::initializer_list<std::pair<qlonglong, double>> lines,
                 const std::function<void(DraftLine&)>& each = {}) {
        DocumentDraft d;
        d.kind = kind;
        d.date = QStringLiteral("2024-03-06");
        d.person = QStringLiteral("张三");
        d.department = QStringLiteral("办公室");
        d.approver = QStringLiteral("李四");
        d.handler = QStringLiteral("王五");
        d.storageId = QStringLiteral("1");
        d.storage2Id = QStringLiteral("2");
        d.supplierId = QStringLiteral("1");
        d.supplierName = QStringLiteral("华兴商贸");
        int row = 0;
        for (const auto& [aid, q] : lines) {
            DraftLine l;
            l.row = ++row;
            l.code = scalar(QStringLiteral("select theNum from UArticle where ID=?"), {aid}).toString();
            l.name = scalar(QStringLiteral("select AName from UArticle where ID=?"), {aid}).toString();
            l.price = QStringLiteral("2");
            l.quantity = Money::text(q);
            l.articleId = QString::number(aid);
            l.loanDays = QStringLiteral("30");
            if (each) each(l);
            d.lines.push_back(l);
        }
        const SaveOutcome o = saveDocument(*dm, d);
        EXPECT_TRUE(o.saved) << o.message.toStdString();
        return o.number;
    }
    // A return of the whole of the first line of a loan or requisition.
    QString giveBack(const QString& table, const QString& number, double q) {
        // The source line is the one with myID 1. The return's quantity and outstanding amount are
        // both q, so a 6-pen line returned with q 4 leaves 2 pens still out.
        const QString line = scalar(QStringLiteral("select ID from %1 where theNum=? and myID=1").arg(table), {number}).toString();
        const qlonglong aid = scalar(QStringLiteral("select AID from %1 where ID=?").arg(table), {line}).toLongLong();
        return save(DocKind::GH, {{aid, q}}, [&](DraftLine& l) {
            l.sourceTable = table;
            l.sourceLineId = line;
            l.sourceStorageId = QStringLiteral("1");
            l.outstanding = Money::text(q);
        });
    }
    // Every kind of document, with returns against a requisition and a loan,
    // a cancelled line and a changed quantity.
    void book() {
        // Purchasing first gives stock for the outgoing documents that follow, since negative
        // stock is refused.
        save(DocKind::CG, {{pen, 40}, {pad, 20}});
        const QString ly = save(DocKind::LY, {{pen, 6}, {pad, 2}});
        const QString jc = save(DocKind::JY, {{pen, 5}});
        giveBack(QStringLiteral("UOut_LY_Bill"), ly, 4);
        giveBack(QStringLiteral("UOut_JC_Bill"), jc, 2);
        save(DocKind::TH, {{pad, 1}});
        save(DocKind::DB, {{pen, 3}});
        save(DocKind::BS, {{pad, 1}});
        save(DocKind::BY, {{pen, 2}});
        save(DocKind::SQ, {{pen, 9}});
        const QString cg = save(DocKind::CG, {{pad, 5}, {pen, 1}});
        // Cancels the second purchase's second line (the single pen). The requisition's second
        // line is then changed to 3.
        ASSERT_TRUE(Query::cancelLine(*Query::member(QStringLiteral("TfrmIn_CG_Q")),
                                      scalar(QStringLiteral("select ID from UIn_CG_Bill where theNum=? and myID=2"), {cg}).toString()));
        ASSERT_TRUE(LineEdits::changeCount({QStringLiteral("签字笔"), QString::number(pen), QString(), QStringLiteral("1"),
                                            QStringLiteral("UOut_LY_Bill"),
                                            scalar(QStringLiteral("select ID from UOut_LY_Bill where theNum=? and myID=2"), {ly}).toString(), ly},
                                           QStringLiteral("3")));
        // The invariants must hold before clearing, so a failure after clearing points at the
        // clearing.
        ASSERT_EQ(DocumentInvariants::all(dm->db()), QStringList());
    }
    qlonglong pen = 0, pad = 0;
};

} // namespace

// One instance per caption listed below, each booking the same documents and clearing only that
// group.
class CleanEachGroup : public CleanBooks, public ::testing::WithParamInterface<const char*> {};

TEST_P(CleanEachGroup, LeavesTheBooksAddingUp) {
    book();
    Maintenance::clean(dm->db(), {QString::fromUtf8(GetParam())});
    EXPECT_EQ(DocumentInvariants::all(dm->db()), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Groups, CleanEachGroup,
                         ::testing::Values("申请单", "采购单", "退货单", "领用单", "借用单", "归还单", "调拨单", "报损单", "报溢单",
                                           "库存", "物品", "供应商", "人员"));

TEST_F(CleanBooks, WorkAfterAClearingStillAddsUp) {
    book();
    Maintenance::clean(dm->db(), {QStringLiteral("领用单"), QStringLiteral("归还单")});
    EXPECT_EQ(DocumentInvariants::all(dm->db()), QStringList());
    // New documents take the numbers of the cleared ones again.
    const QString ly = save(DocKind::LY, {{pen, 1}});
    // UWList rows are not cleared with the requisitions. The reused number therefore counts the
    // cleared two-line requisition's two rows plus the new one-line document's row, which is 3.
    EXPECT_EQ(count(QStringLiteral("select * from UWList where theNum=? and theType='领用出库'"), {ly}), 3);
    EXPECT_EQ(DocumentInvariants::all(dm->db()), QStringList());

    Maintenance::clean(dm->db(), {QStringLiteral("库存")});
    EXPECT_EQ(DocumentInvariants::all(dm->db()), QStringList());
    // A document from before the stock was cleared is cancelled and changed afterwards.
    session().AllowNegativeStock = true;
    const auto& jc = *Query::member(QStringLiteral("TfrmOut_JC_Q"));
    const QString jcLine = scalar(QStringLiteral("select ID from UOut_JC_Bill order by ID limit 1")).toString();
    const QString jcNum = scalar(QStringLiteral("select theNum from UOut_JC_Bill where ID=?"), {jcLine}).toString();
    ASSERT_TRUE(LineEdits::changeCount({QStringLiteral("签字笔"), QString::number(pen), QString(), QStringLiteral("1"),
                                        QStringLiteral("UOut_JC_Bill"), jcLine, jcNum},
                                       QStringLiteral("4")));
    // The first purchase line that is not cancelled yet.
    const QString cgLine = scalar(QStringLiteral("select ID from UIn_CG_Bill where theDel=0 order by ID limit 1")).toString();
    ASSERT_TRUE(Query::cancelLine(*Query::member(QStringLiteral("TfrmIn_CG_Q")), cgLine));
    EXPECT_FALSE(Query::cancelLine(jc, jcLine));  // its returns stay: refused as before
    EXPECT_EQ(DocumentInvariants::all(dm->db()), QStringList());
}

// The sample data of the command-line demo (requests turned into documents,
// partial returns against loans and requisitions, cancels, changed
// quantities, stock corrections), cleared one group at a time: the check
// passes after each.
TEST(CleanDemo, EachGroupOfTheDemoLeavesTheCheckPassing) {
    TempFolder folder;
    const QString dir = folder.path();
    // Runs the command-line tool with merged output, waiting up to 600000 ms. It gives the exit
    // code, or −1 when the process did not exit normally.
    auto tool = [](const QStringList& args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(KELVORA_TOOL), args);
        p.waitForFinished(600000);
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    ASSERT_EQ(tool({QStringLiteral("init"), dir}), 0);
    ASSERT_EQ(tool({QStringLiteral("demo"), dir, QStringLiteral("--scale"), QStringLiteral("1")}), 0);
    const QString demo = QDir(dir).absoluteFilePath(QStringLiteral("Data/db.edb"));
    // Every group gets its own fresh copy of the demo database, so clearings never accumulate.
    for (const Maintenance::CleanGroup& g : Maintenance::cleanGroups()) {
        SCOPED_TRACE(g.caption.toStdString());
        const QString copy = QDir(dir).absoluteFilePath(QStringLiteral("copy.edb"));
        // QFile::copy won't overwrite, hence the remove before each copy.
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(demo, copy));
        {
            // Scoped so db is destroyed before its file is copied for the tool.
            Db db;
            db.openExisting(copy);
            ASSERT_EQ(DocumentInvariants::all(db), QStringList());
            Maintenance::clean(db, {g.caption});
            const QStringList problems = DocumentInvariants::all(db);
            // Prints at most the first five problems.
            EXPECT_EQ(problems.size(), 0) << problems.mid(0, 5).join('\n').toStdString();
        }
        // The command-line check (the stocktake's postings included) agrees.
        const QString checkDir = QDir(dir).absoluteFilePath(QStringLiteral("check"));
        // The check folder mirrors init's layout, with the database at Data/db.edb.
        QDir().mkpath(checkDir + QStringLiteral("/Data"));
        QFile::remove(checkDir + QStringLiteral("/Data/db.edb"));
        ASSERT_TRUE(QFile::copy(copy, checkDir + QStringLiteral("/Data/db.edb")));
        EXPECT_EQ(tool({QStringLiteral("check"), checkDir}), 0);
    }
}
