// Clearing groups of tables: what goes, what stays, and one transaction for all.

#include "AppFixture.h"
#include "TempFolder.h"

#include "app/Checks.h"
#include "app/Session.h"
#include "documents/DocumentSave.h"
#include "documents/DocumentSaveChecks.h"
#include "documents/LineEditors.h"
#include "documents/QueryCancel.h"
#include "maintenance/Maintenance.h"
#include "maintenance/MaintenanceWindows.h"
#include "platform/Db.h"
#include "platform/Money.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QMap>
#include <QPushButton>

#include <functional>

namespace {

// What each group empties, written out; every other table keeps its rows.
const QList<QPair<QString, QStringList>> kGroups = {
    {QStringLiteral("申请单"), {QStringLiteral("USQ"), QStringLiteral("USQ_Bill")}},
    {QStringLiteral("采购单"), {QStringLiteral("UIn_CG"), QStringLiteral("UIn_CG_Bill")}},
    {QStringLiteral("退货单"), {QStringLiteral("UOut_TH"), QStringLiteral("UOut_TH_Bill")}},
    {QStringLiteral("领用单"), {QStringLiteral("UOut_LY"), QStringLiteral("UOut_LY_Bill")}},
    {QStringLiteral("借用单"), {QStringLiteral("UOut_JC"), QStringLiteral("UOut_JC_Bill")}},
    {QStringLiteral("归还单"), {QStringLiteral("UIn_GH"), QStringLiteral("UIn_GH_Bill")}},
    {QStringLiteral("调拨单"), {QStringLiteral("UDB"), QStringLiteral("UDB_Bill")}},
    {QStringLiteral("报损单"), {QStringLiteral("UOut_BS"), QStringLiteral("UOut_BS_Bill")}},
    {QStringLiteral("报溢单"), {QStringLiteral("UIn_BY"), QStringLiteral("UIn_BY_Bill")}},
    {QStringLiteral("库存"), {QStringLiteral("SStorage"), QStringLiteral("UWare"), QStringLiteral("UWList")}},
    {QStringLiteral("物品"), {QStringLiteral("UAType"), QStringLiteral("UArticle"), QStringLiteral("UAFiles")}},
    {QStringLiteral("供应商"), {QStringLiteral("UMerchant")}},
    {QStringLiteral("人员"), {QStringLiteral("SDepartment"), QStringLiteral("SPerson")}},
};
// Tables that no group names. counts() includes them, so every comparison with before also shows
// that clearing left them alone.
const QStringList kKept = {QStringLiteral("SUser"),   QStringLiteral("SMRX"),       QStringLiteral("SUnit"),
                           QStringLiteral("SPlace"),  QStringLiteral("UAPack"),     QStringLiteral("SLevel"),
                           QStringLiteral("SMenu"),   QStringLiteral("SLW"),        QStringLiteral("SDJ"),
                           QStringLiteral("RUser"),   QStringLiteral("UAccessory"), QStringLiteral("UAPList")};

// The fixture logs in as administrator and gives every grouped and kept table at least two rows.
// It records the counts in before, and tests compare counts() with before or with expectedAfter().
// The end-program hook only increments ended, so a test can see whether clearing would have closed
// the program.
class Clean : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        loginAsAdmin();
        // The lambda captures this, which is why TearDown sets the hook back to an empty function
        // before the fixture goes away.
        Maintenance::setEndProgramHook([this] { ++ended; });
        // Two rows in every table a group empties, and in the kept ones that start empty.
        for (const auto& g : kGroups)
            for (const QString& t : g.second)
                for (int i = 0; i < 2; ++i) exec(QStringLiteral("insert into %1 default values").arg(t));
        // A kept table that already holds two or more rows gets no insert, and one holding a
        // single row gets exactly one.
        for (const QString& t : kKept)
            while (count(QStringLiteral("select * from %1").arg(t)) < 2) exec(QStringLiteral("insert into %1 default values").arg(t));
        // Every grouped table got two inserts, so each starts with a count of at least two. A
        // delete that clean skipped therefore shows up as a count that differs from the expected
        // zero.
        before = counts();
    }
    void TearDown() override {
        Maintenance::setEndProgramHook({});
        AppFixture::TearDown();
    }
    // Rows per table of every group, and of tables no group touches.
    QMap<QString, int> counts() {
        QMap<QString, int> m;
        QStringList tables = kKept;
        for (const auto& g : kGroups) tables << g.second;
        // Keys are table names, so two of these maps are equal only when every listed table has
        // the same count.
        for (const QString& t : tables) m[t] = count(QStringLiteral("select * from %1").arg(t));
        return m;
    }
    // The tables of the named groups, emptied.
    QMap<QString, int> expectedAfter(const QStringList& captions) {
        // This starts from before rather than the live counts, so the expectation stays fixed
        // across cases. Only tables of named groups drop to 0, and captions not found in kGroups
        // are ignored. For example, {"库存"} sets SStorage, UWare and UWList to 0, and every other
        // table keeps its count from before.
        QMap<QString, int> m = before;
        for (const auto& g : kGroups)
            if (captions.contains(g.first))
                for (const QString& t : g.second) m[t] = 0;
        return m;
    }
    // Returns the first box whose text equals caption exactly, or nullptr when none does.
    QCheckBox* box(TfrmClean& w, const QString& caption) {
        for (QCheckBox* b : w.boxes)
            if (b->text() == caption) return b;
        return nullptr;
    }
    // Row counts right after SetUp's inserts.
    QMap<QString, int> before;
    // How many times the end-program hook has run.
    int ended = 0;
};

// Across these cases every caption of kGroups appears exactly once, and the empty list must change
// nothing. The cases run one after another on the same database, so each one relies on the refill
// at the end of the loop.
TEST_F(Clean, GroupsEmptyExactlyTheirTables) {
    const QStringList cases[] = {
        {QStringLiteral("库存")},
        {QStringLiteral("采购单"), QStringLiteral("退货单"), QStringLiteral("领用单"), QStringLiteral("借用单"),
         QStringLiteral("归还单"), QStringLiteral("调拨单"), QStringLiteral("报损单")},
        {QStringLiteral("申请单"), QStringLiteral("报溢单")},
        {QStringLiteral("物品"), QStringLiteral("供应商"), QStringLiteral("人员")},
        {},
    };
    // Only grouped tables are refilled, because the kept ones are never emptied. Each is refilled
    // up to its count in before, so the next case's expectedAfter() matches again.
    for (const QStringList& captions : cases) {
        Maintenance::clean(dm->db(), captions);
        EXPECT_EQ(counts(), expectedAfter(captions)) << captions.join(',').toStdString();
        // Fill again for the next case.
        for (const auto& g : kGroups)
            for (const QString& t : g.second)
                while (count(QStringLiteral("select * from %1").arg(t)) < before[t])
                    exec(QStringLiteral("insert into %1 default values").arg(t));
    }
}

// Clearing stock empties its three tables. Articles, and a purchase with its lines, keep their two
// rows each.
TEST_F(Clean, StockLeavesDocumentsAndArticles) {
    Maintenance::clean(dm->db(), {QStringLiteral("库存")});
    EXPECT_EQ(count(QStringLiteral("select * from SStorage")), 0);
    EXPECT_EQ(count(QStringLiteral("select * from UWare")), 0);
    EXPECT_EQ(count(QStringLiteral("select * from UWList")), 0);
    EXPECT_EQ(count(QStringLiteral("select * from UArticle")), 2);
    EXPECT_EQ(count(QStringLiteral("select * from UIn_CG")), 2);
    EXPECT_EQ(count(QStringLiteral("select * from UIn_CG_Bill")), 2);
}

// The largest article ID is read before clearing. A new article must get a larger one, so cleared
// IDs are not handed out again. Document numbers behave differently, as
// WorkAfterAClearingStillAddsUp shows.
TEST_F(Clean, ANewArticleNeverTakesTheIdOfAClearedOne) {
    const qlonglong last = scalar(QStringLiteral("select max(ID) from UArticle")).toLongLong();
    Maintenance::clean(dm->db(), {QStringLiteral("物品")});
    EXPECT_GT(addArticle(QStringLiteral("N001")), last);
}

// The statement count is the sum of the table counts over cleanGroups(). A failure is injected at
// each position k from 1 to that total, and every run must throw DbError and leave all counts as
// in before. So a failure at the first, a middle or the last delete undoes every group, not just
// the one that failed.
TEST_F(Clean, AFailureAtAnyStatementLeavesEveryGroupAsItWas) {
    QStringList all;
    int statements = 0;
    for (const Maintenance::CleanGroup& g : Maintenance::cleanGroups()) {
        all << g.caption;
        statements += int(g.tables.size());
    }
    for (int k = 1; k <= statements; ++k) {
        dm->db().failAt(k);
        EXPECT_THROW(Maintenance::clean(dm->db(), all), DbError) << k;
        EXPECT_EQ(counts(), before) << k;
    }
    // Resets the failure position to 0 once the loop is done.
    dm->db().failAt(0);
}

// Three boxes are ticked. The window goes through them in the order of the expected texts, with
// two prompts per ticked group. The queued answers are consumed one per ticked group, so the
// second group, 库存, is declined and keeps its rows. The other two groups are cleared, and then the
// success text appears and the program is ended once. messages.at(1) is the first group's second
// prompt, whose caption is checked.
TEST_F(Clean, WindowAsksPerTickedGroupAndNoSkipsOnlyThatGroup) {
    TfrmClean w;
    ASSERT_EQ(w.boxes.size(), 13);
    box(w, QStringLiteral("申请单"))->setChecked(true);
    box(w, QStringLiteral("库存"))->setChecked(true);
    box(w, QStringLiteral("人员"))->setChecked(true);
    ui->answers << true << false << true;
    w.BitBtn1->click();

    const QStringList expected = {
        QStringLiteral("您正在清空 全部 申请单 数据，请谨慎操作！"), QStringLiteral("确认要清空吗？该清空将不可恢复！"),
        QStringLiteral("您正在清空 全部 库存 数据，请谨慎操作！"), QStringLiteral("确认要清空吗？该清空将不可恢复！"),
        QStringLiteral("您正在清空 全部 人员 数据，请谨慎操作！"), QStringLiteral("确认要清空吗？该清空将不可恢复！"),
        QStringLiteral("数据清空成功，请重新打开软件！")};
    EXPECT_EQ(ui->texts(), expected);
    EXPECT_EQ(ui->messages.at(1).caption, QStringLiteral("清空"));
    EXPECT_EQ(counts(), expectedAfter({QStringLiteral("申请单"), QStringLiteral("人员")}));
    EXPECT_EQ(ended, 1);
}

// With nothing ticked there are no prompts, yet the window still reports success and ends the
// program once, with no table changed.
TEST_F(Clean, WindowWithNothingTickedStillReportsAndEnds) {
    TfrmClean w;
    w.BitBtn1->click();
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("数据清空成功，请重新打开软件！")});
    EXPECT_EQ(counts(), before);
    EXPECT_EQ(ended, 1);
}

// Every box is ticked and every answer is yes, and the twelfth statement fails. The last message
// must be an error, no success text may appear, all counts must return to before, and the end hook
// must not run.
TEST_F(Clean, WindowFailureShowsTheErrorRollsBackAndKeepsTheProgram) {
    TfrmClean w;
    for (QCheckBox* b : w.boxes) {
        b->setChecked(true);
        ui->answers << true;
    }
    dm->db().failAt(12);
    w.BitBtn1->click();
    EXPECT_EQ(ui->messages.last().icon, MsgIcon::Error);
    EXPECT_FALSE(ui->texts().contains(QStringLiteral("数据清空成功，请重新打开软件！")));
    EXPECT_EQ(counts(), before);
    EXPECT_EQ(ended, 0);
}

} // namespace

// ---- The books add up after any clearing ----------------------------------------

namespace {

// This fixture refuses negative stock. It adds a supplier, a second storage and two articles, pen
// and pad, whose IDs are used by all documents saved through save().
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
    // Builds a draft of the given kind with a fixed header and one line per (article ID, quantity)
    // pair, numbered from 1, at price 2 with a 30-day loan period. Code and name are read back
    // from UArticle. each can adjust a line before it is added. A refused save fails the test
    // through EXPECT_TRUE, but its number is still returned.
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
        // Picks the line with myID 1 of the given document, then its article. The return points at
        // that line, and its quantity and outstanding amount are both q. For example, a
        // requisition whose first line is 6 pens, returned with q 4, gives a GH line of 4 pens.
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
        // The purchase comes first because negative stock is refused, so later outgoing documents
        // need it. Pen goes +40, −6 on requisition, −5 on loan, +4 and +2 on returns, −3 on
        // transfer and +2 on overflow.
        save(DocKind::CG, {{pen, 40}, {pad, 20}});
        const QString ly = save(DocKind::LY, {{pen, 6}, {pad, 2}});
        const QString jc = save(DocKind::JC, {{pen, 5}});
        giveBack(QStringLiteral("UOut_LY_Bill"), ly, 4);
        giveBack(QStringLiteral("UOut_JC_Bill"), jc, 2);
        save(DocKind::TH, {{pad, 1}});
        save(DocKind::DB, {{pen, 3}});
        save(DocKind::BS, {{pad, 1}});
        save(DocKind::BY, {{pen, 2}});
        save(DocKind::SQ, {{pen, 9}});
        const QString cg = save(DocKind::CG, {{pad, 5}, {pen, 1}});
        // Cancels the second line (myID 2) of the second purchase, which is the single pen.
        ASSERT_TRUE(Query::cancelLine(*Query::member(QStringLiteral("TfrmIn_CG_Q")),
                                      scalar(QStringLiteral("select ID from UIn_CG_Bill where theNum=? and myID=2"), {cg}).toString()));
        ASSERT_TRUE(LineEdits::changeCount({QStringLiteral("签字笔"), QString::number(pen), QString(), QStringLiteral("1"),
                                            QStringLiteral("UOut_LY_Bill"),
                                            scalar(QStringLiteral("select ID from UOut_LY_Bill where theNum=? and myID=2"), {ly}).toString(), ly},
                                           QStringLiteral("3")));
        // The books must add up before any clearing, so a later failed check comes from clearing
        // alone.
        ASSERT_EQ(Checks::all(dm->db()), QStringList());
    }
    qlonglong pen = 0, pad = 0;
};

} // namespace

// Runs LeavesTheBooksAddingUp once for each of the 13 captions listed below.
class CleanEachGroup : public CleanBooks, public ::testing::WithParamInterface<const char*> {};

TEST_P(CleanEachGroup, LeavesTheBooksAddingUp) {
    book();
    Maintenance::clean(dm->db(), {QString::fromUtf8(GetParam())});
    EXPECT_EQ(Checks::all(dm->db()), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Groups, CleanEachGroup,
                         ::testing::Values("申请单", "采购单", "退货单", "领用单", "借用单", "归还单", "调拨单", "报损单", "报溢单",
                                           "库存", "物品", "供应商", "人员"));

TEST_F(CleanBooks, WorkAfterAClearingStillAddsUp) {
    book();
    Maintenance::clean(dm->db(), {QStringLiteral("领用单"), QStringLiteral("归还单")});
    EXPECT_EQ(Checks::all(dm->db()), QStringList());
    // New documents take the numbers of the cleared ones again.
    const QString ly = save(DocKind::LY, {{pen, 1}});
    // The count is 3 because clearing took the requisition's number free again, and the new
    // document takes it. UWList belongs to the stock group and was not cleared, so it still holds
    // the two rows of the cleared two-line requisition besides the new one.
    EXPECT_EQ(count(QStringLiteral("select * from UWList where theNum=? and theType='领用出库'"), {ly}), 3);
    EXPECT_EQ(Checks::all(dm->db()), QStringList());

    Maintenance::clean(dm->db(), {QStringLiteral("库存")});
    EXPECT_EQ(Checks::all(dm->db()), QStringList());
    // A document from before the stock was cleared is cancelled and changed afterwards.
    session().AllowNegativeStock = true;
    const auto& jc = *Query::member(QStringLiteral("TfrmOut_JC_Q"));
    // The first loan line by ID, whose quantity goes to 4 and which is then refused for cancelling
    // below.
    const QString jcLine = scalar(QStringLiteral("select ID from UOut_JC_Bill order by ID limit 1")).toString();
    const QString jcNum = scalar(QStringLiteral("select theNum from UOut_JC_Bill where ID=?"), {jcLine}).toString();
    ASSERT_TRUE(LineEdits::changeCount({QStringLiteral("签字笔"), QString::number(pen), QString(), QStringLiteral("1"),
                                        QStringLiteral("UOut_JC_Bill"), jcLine, jcNum},
                                       QStringLiteral("4")));
    // The first purchase line not already cancelled (theDel=0).
    const QString cgLine = scalar(QStringLiteral("select ID from UIn_CG_Bill where theDel=0 order by ID limit 1")).toString();
    ASSERT_TRUE(Query::cancelLine(*Query::member(QStringLiteral("TfrmIn_CG_Q")), cgLine));
    EXPECT_FALSE(Query::cancelLine(jc, jcLine));  // its returns stay: refused as before
    EXPECT_EQ(Checks::all(dm->db()), QStringList());
}

// The sample data of the command-line demo (requests turned into documents,
// partial returns against loans and requisitions, cancels, changed
// quantities, stock corrections), cleared one group at a time: the check
// passes after each.
TEST(CleanDemo, EachGroupOfTheDemoLeavesTheCheckPassing) {
    // The folder is removed at the end of the test, together with the demo database and its
    // copies.
    TempFolder folder;
    const QString dir = folder.path();
    // Runs the command-line tool with output and errors merged, waiting up to 600000 ms. It
    // returns the exit code, or −1 when the process did not end normally.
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
    // Each group is cleared on a fresh copy of the demo database, so the effects of one group
    // never carry into the next.
    for (const Maintenance::CleanGroup& g : Maintenance::cleanGroups()) {
        SCOPED_TRACE(g.caption.toStdString());
        const QString copy = QDir(dir).absoluteFilePath(QStringLiteral("copy.edb"));
        // QFile::copy does not overwrite an existing file, so the previous copy is removed first.
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(demo, copy));
        {
            // db lives only in this block, so it is gone before the file is copied for the
            // command-line check.
            Db db;
            db.openExisting(copy);
            // The demo must already pass the checks, so a problem after clearing comes from the
            // clearing.
            ASSERT_EQ(Checks::all(db), QStringList());
            Maintenance::clean(db, {g.caption});
            const QStringList problems = Checks::all(db);
            // Only the first five problems are printed, to keep failures readable.
            EXPECT_EQ(problems.size(), 0) << problems.mid(0, 5).join('\n').toStdString();
        }
        // The command-line check (the stocktake's postings included) agrees.
        const QString checkDir = QDir(dir).absoluteFilePath(QStringLiteral("check"));
        // The tool is given a folder laid out like the one init makes, with the database at
        // Data/db.edb. The old file there is removed because copying won't replace it.
        QDir().mkpath(checkDir + QStringLiteral("/Data"));
        QFile::remove(checkDir + QStringLiteral("/Data/db.edb"));
        ASSERT_TRUE(QFile::copy(copy, checkDir + QStringLiteral("/Data/db.edb")));
        EXPECT_EQ(tool({QStringLiteral("check"), checkDir}), 0);
    }
}
