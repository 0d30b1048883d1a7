// The stocktake: the count rules as one table of cases (each started,
// counted, compared and posted), goods moving before and after articles are
// counted, posting that books all or nothing under a failure at any
// statement, two people counting one stocktake through two connections, the
// counts import (every bad row named, a sheet of one huge shared string read
// in little memory), the posting question and the difference report, the
// read-only posted stocktake and the cancelled line of its write-off, the
// migrations of older databases, the check, and the command line.

#include "ToolRun.h"
#include "StocktakeFixture.h"
#include "TempFolder.h"

#include "app/StockLedgerCheck.h"
#include "app/Schema.h"
#include "app/ServerUpgrade.h"
#include "app/Session.h"
#include "documents/DocumentSave.h"
#include "documents/DatabaseCheck.h"
#include "documents/DocumentInvariants.h"
#include "documents/QueryCancel.h"
#include "platform/AppPaths.h"
#include "platform/Money.h"
#include "platform/SqlDialect.h"
#include "platform/Workbook.h"
#include "stocktake/DifferenceModel.h"
#include "stocktake/Stocktake.h"
#include "stocktake/StocktakeSheet.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>

#include <zip.h>

#include <QFile>
#include <QFileInfo>

#include <functional>

namespace {

// The peak memory of the process from now on (its high-water mark reset).
struct PeakMemory {
    PeakMemory() {
        QFile f(QStringLiteral("/proc/self/clear_refs"));
        if (f.open(QIODevice::WriteOnly)) f.write("5");
        base = read("VmRSS:");
    }
    static qint64 read(const char* key) {
        QFile f(QStringLiteral("/proc/self/status"));
        if (!f.open(QIODevice::ReadOnly)) return 0;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith(key)) return line.mid(int(strlen(key))).trimmed().split(' ').value(0).toLongLong() * 1024;
        return 0;
    }
    qint64 growth() const { return read("VmHWM:") - base; }
    qint64 base = 0;
};

// ---- The count rules as one table ------------------------------------------------

struct Step {
    enum Op { Scan, Set, ScanOutside, Issue } op;
    const char* code;
    const char* qty;
    CountResult result;
    const char* message;   // "" when counted
};

struct RuleCase {
    const char* name;
    bool blind;
    std::vector<Step> steps;
    bool zeroUncounted;
    const char* lines;      // after the steps, as linesText
    const char* writeOff;   // the write-off's lines ("" none)
    const char* surplus;
    const char* stocks;     // A001..A004 in 物品仓库 after posting ("-9999": no stock row)
};

const Step scan(const char* code) { return {Step::Scan, code, "", CountResult::Counted, ""}; }
const Step set(const char* code, const char* qty) { return {Step::Set, code, qty, CountResult::Counted, ""}; }

const RuleCase kRules[] = {
    {"ScanAddsOne", false, {scan("A001"), scan("A001"), scan("a001")}, false,
     "A001:10:3:-7 A002:5:-:0 A003:3:-:0", "A001 7@2", "", "3 5 3 -9999"},
    {"TypedQuantitySets", false, {set("A001", "8"), set("A001", "9"), set("A002", "5")}, false,
     "A001:10:9:-1 A002:5:5:0 A003:3:-:0", "A001 1@2", "", "9 5 3 -9999"},
    {"ScanAfterTypedAddsToIt", false, {set("A002", "6"), scan("A002"), set("A003", "2.5")}, false,
     "A001:10:-:0 A002:5:7:2 A003:3:2.5:-0.5", "A003 0.5@25", "A002 2@5", "10 7 2.5 -9999"},
    {"UnknownCodeWritesNothing", false,
     {{Step::Scan, "Z999", "", CountResult::UnknownCode, "物品编码 Z999 不存在！"},
      {Step::Set, "", "3", CountResult::Refused, "物品编码 不能为空！"}},
     false, "A001:10:-:0 A002:5:-:0 A003:3:-:0", "", "", "10 5 3 -9999"},
    {"BadQuantitiesAreRefused", false,
     {{Step::Set, "A001", "-1", CountResult::Refused, "实盘数量不能小于0！"},
      {Step::Set, "A001", "1..2", CountResult::Refused, "实盘数量“1..2”不是有效的数字！"},
      {Step::Set, "A001", "", CountResult::Refused, "实盘数量 不能为空！"}},
     false, "A001:10:-:0 A002:5:-:0 A003:3:-:0", "", "", "10 5 3 -9999"},
    {"OutsideTheSnapshotOnlyWhenAllowed", false,
     {{Step::Scan, "A004", "", CountResult::Outside, "物品 A004 订书机 不在本盘点单的范围内！"},
      {Step::ScanOutside, "A004", "", CountResult::Counted, ""}, scan("A004")},
     false, "A001:10:-:0 A002:5:-:0 A003:3:-:0 A004:0:2:2", "", "A004 2@1", "10 5 3 2"},
    {"UncountedLeftAsTheyAre", false, {set("A001", "10")}, false, "A001:10:10:0 A002:5:-:0 A003:3:-:0", "", "", "10 5 3 -9999"},
    {"UncountedAsZero", false, {set("A001", "10")}, true, "A001:10:10:0 A002:5:-:-5 A003:3:-:-3", "A002 5@5, A003 3@25", "",
     "10 0 0 -9999"},
    {"MovementDuringTheCountStaysInTheStock", false,
     {set("A001", "10"), {Step::Issue, "A001", "4", CountResult::Counted, ""}, set("A002", "4")}, false,
     "A001:10:10:0 A002:5:4:-1 A003:3:-:0", "A002 1@5", "", "6 4 3 -9999"},
    // Counted after a requisition of 4: compared with the 6 left on the book.
    {"MovementBeforeTheCountIsInTheBookStock", false,
     {{Step::Issue, "A001", "4", CountResult::Counted, ""}, set("A001", "6"), scan("A002")}, false,
     "A001:6:6:0~-4 A002:5:1:-4 A003:3:-:0", "A002 4@5", "", "6 1 3 -9999"},
    // Not counted, taken as 0: the whole book stock at posting goes, movements and all.
    {"UncountedAsZeroAfterAMovement", false,
     {{Step::Issue, "A002", "2", CountResult::Counted, ""}, set("A001", "10")}, true,
     "A001:10:10:0 A002:3:-:-3~-2 A003:3:-:-3", "A002 3@5, A003 3@25", "", "10 0 0 -9999"},
    {"BlindCountCountsTheSame", true, {scan("A001"), set("A003", "4")}, false, "A001:10:1:-9 A002:5:-:0 A003:3:4:1", "A001 9@2",
     "A003 1@25", "1 5 4 -9999"},
};

class CountRules : public StocktakeTest, public ::testing::WithParamInterface<RuleCase> {
protected:
    void SetUp() override { StocktakeTest::SetUp(); }
};

TEST_P(CountRules, CountComparePost) {
    const RuleCase& c = GetParam();
    const QString number = start(c.blind);
    ASSERT_FALSE(number.isEmpty());
    for (const Step& st : c.steps) {
        SCOPED_TRACE(std::string(st.code) + " " + st.qty);
        if (st.op == Step::Issue) {
            issue(s(st.code), s(st.qty));
            continue;
        }
        const QString before = dump();
        const Stocktake::CountOutcome o =
            Stocktake::count(*dm, number, s(st.code), s(st.qty), st.op == Step::Set ? Mode::Set : Mode::Add, st.op == Step::ScanOutside);
        EXPECT_EQ(o.result, st.result);
        EXPECT_EQ(o.message, s(st.message));
        if (st.result != CountResult::Counted) {
            EXPECT_EQ(dump(), before);
        }
    }
    EXPECT_EQ(linesText(number, c.zeroUncounted), s(c.lines));

    const Stocktake::PostOutcome p = Stocktake::post(*dm, number, c.zeroUncounted);
    ASSERT_TRUE(p.posted) << p.message.toStdString();
    EXPECT_EQ(documentText(QStringLiteral("UOut_BS_Bill"), p.writeOff), s(c.writeOff));
    EXPECT_EQ(documentText(QStringLiteral("UIn_BY_Bill"), p.surplus), s(c.surplus));
    EXPECT_EQ(p.writeOff.isEmpty(), QString::fromUtf8(c.writeOff).isEmpty());
    EXPECT_EQ(p.surplus.isEmpty(), QString::fromUtf8(c.surplus).isEmpty());
    if (!p.writeOff.isEmpty()) {
        EXPECT_EQ(count(s("select 1 from UOut_BS where theNum = ? and Remark = ?"), {p.writeOff, s("盘点单 ") + number}), 1);
    }
    if (!p.surplus.isEmpty()) {
        EXPECT_EQ(count(s("select 1 from UIn_BY where theNum = ? and Remark = ?"), {p.surplus, s("盘点单 ") + number}), 1);
    }
    QStringList stocks;
    for (const char* code : {"A001", "A002", "A003", "A004"}) stocks << Money::text(stock(s(code)));
    EXPECT_EQ(stocks.join(QLatin1Char(' ')), s(c.stocks));
    EXPECT_EQ(stock(QStringLiteral("A001"), 2), 7);   // the other storage is not touched
    EXPECT_EQ(Stocktake::header(dm->db(), number).status, s("已过账"));
    // Once posted the differences are those booked, whatever the option asks now.
    EXPECT_EQ(linesText(number, !c.zeroUncounted).remove(QRegularExpression(QStringLiteral("~-?[0-9.]+"))),
              s(c.lines).remove(QRegularExpression(QStringLiteral("~-?[0-9.]+"))));
    expectConsistent();
}

INSTANTIATE_TEST_SUITE_P(Stocktake, CountRules, ::testing::ValuesIn(kRules),
                         [](const ::testing::TestParamInfo<RuleCase>& i) { return std::string(i.param.name); });

// ---- Blind counts hide the expected quantity ---------------------------------------

TEST_F(StocktakeTest, BlindCountHidesTheExpectedQuantityUntilPosted) {
    const QString number = start(true);
    Stocktake::count(*dm, number, QStringLiteral("A001"), QString(), Mode::Add);
    DifferenceModel model;
    model.setDifferences(Stocktake::differences(dm->db(), number, {}), Stocktake::header(dm->db(), number).blind);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.headerData(7, Qt::Horizontal).toString(), s("账面数量"));
    EXPECT_EQ(model.index(0, 5).data().toString(), QString());   // 开始账面
    EXPECT_EQ(model.index(0, 7).data().toString(), QString());   // 账面数量
    EXPECT_EQ(model.index(0, 8).data().toString(), s("1"));      // 实盘数量
    EXPECT_EQ(model.index(0, 9).data().toString(), QString());   // 差异数量
    EXPECT_EQ(model.index(0, 11).data().toString(), QString());  // 差异金额
    EXPECT_FALSE(model.totals().contains(s("账面数量")));

    // The count sheet of a blind count has no expected column; an open one has.
    auto heads = [](const Reports::Report& r) {
        QStringList t;
        for (const Reports::Item& it : r.pageHeader.items) t << it.text;
        return t;
    };
    const Reports::Report blind = Stocktake::countSheet(dm->db(), number);
    EXPECT_FALSE(heads(blind).contains(s("账面数量")));
    EXPECT_TRUE(heads(blind).contains(s("实盘数量")));
    ASSERT_EQ(blind.details.size(), 3u);
    QStringList firstRow;
    for (const Reports::Item& it : blind.details[0].items) firstRow << it.text;
    EXPECT_EQ(firstRow, (QStringList{"1", "A001", s("签字笔"), "", s("个"), "A-01", ""}));

    ASSERT_TRUE(Stocktake::voidStocktake(*dm, number).ok);   // one open count of an article at a time
    const QString open = start(false);
    const Reports::Report sheet = Stocktake::countSheet(dm->db(), open);
    EXPECT_TRUE(heads(sheet).contains(s("账面数量")));
    firstRow.clear();
    for (const Reports::Item& it : sheet.details[2].items) firstRow << it.text;
    EXPECT_EQ(firstRow, (QStringList{"3", "A003", s("复印纸"), "", s("个"), "A-03", "3", ""}));
}

// ---- Starting --------------------------------------------------------------------

TEST_F(StocktakeTest, StartTakesTheMatchingStockRowsAndRefusesBadInput) {
    // A002 sold out: without "包括无库存物品" it is not in the snapshot.
    issue(QStringLiteral("A002"), QStringLiteral("5"));
    const QString all = start();
    EXPECT_EQ(linesText(all, false), s("A001:10:-:0 A003:3:-:0"));
    Stocktake::StartOptions o;
    o.storageId = QStringLiteral("1");
    o.handler = s("王五");
    o.approver = s("李四");
    o.includeZero = true;
    o.place = QStringLiteral("A-02");
    const Stocktake::Outcome zero = Stocktake::start(*dm, o);
    ASSERT_TRUE(zero.ok);
    EXPECT_EQ(zero.lines, 1);
    EXPECT_EQ(linesText(zero.number, false), s("A002:0:-:0"));

    struct Bad { std::function<void(Stocktake::StartOptions&)> change; const char* message; };
    const Bad bad[] = {
        {[](Stocktake::StartOptions& x) { x.storageId.clear(); }, "盘点仓库 不能为空！请选择 盘点仓库！"},
        {[](Stocktake::StartOptions& x) { x.storageId = QStringLiteral("99"); }, "盘点仓库 不能为空！请选择 盘点仓库！"},
        {[](Stocktake::StartOptions& x) { x.handler = QStringLiteral(" "); }, "经办人 不能为空！请选择 经办人！"},
        {[](Stocktake::StartOptions& x) { x.approver.clear(); }, "审批人 不能为空！请选择 审批人！"},
        {[](Stocktake::StartOptions& x) { x.storageId = QStringLiteral("2"); session().UserStorageNames = {s("物品仓库")}; },
         "没有仓库 备件仓库 的权限，不能盘点！"},
    };
    for (const Bad& b : bad) {
        Stocktake::StartOptions x = o;
        b.change(x);
        const QString before = dump();
        const Stocktake::Outcome r = Stocktake::start(*dm, x);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, s(b.message));
        EXPECT_EQ(dump(), before);
    }
}

TEST_F(StocktakeTest, AnArticleIsInOneOpenCountOfItsStorageAtATime) {
    // Two open counts of one article would both book its difference.
    const QString first = start();
    Stocktake::StartOptions o;
    o.storageId = QStringLiteral("1");
    o.handler = s("王五");
    o.approver = s("李四");
    const QString before = dump();
    const Stocktake::Outcome again = Stocktake::start(*dm, o);
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.message, s("物品 A001 签字笔 正在盘点单 %1 中盘点，请先过账或作废该盘点单！").arg(first));
    EXPECT_EQ(dump(), before);
    // Another part of the storage may be counted at the same time: place
    // B-01 holds only A004, which has no stock here, so it starts empty.
    o.place = QStringLiteral("B-01");
    o.includeZero = true;
    const Stocktake::Outcome other = Stocktake::start(*dm, o);
    ASSERT_TRUE(other.ok) << other.message.toStdString();
    EXPECT_EQ(other.lines, 0);
    // An article the first count holds is not added to the second, by hand or by sheet.
    const Stocktake::CountOutcome added = Stocktake::count(*dm, other.number, QStringLiteral("A001"), QString(), Mode::Add, true);
    EXPECT_EQ(added.result, CountResult::Refused);
    EXPECT_EQ(added.message, s("物品 A001 签字笔 正在盘点单 %1 中盘点！").arg(first));
    SheetTable t;
    t.headers = {s("物品编码"), s("实盘数量")};
    t.rows = SheetRows(QList<QStringList>{{QStringLiteral("A004"), QStringLiteral("1")}, {QStringLiteral("A002"), QStringLiteral("2")}});
    t.rowNumbers = {2, 3};
    try {
        Stocktake::importCounts(*dm, other.number, t);
        ADD_FAILURE();
    } catch (const SheetError& e) {
        EXPECT_EQ(e.text(), s("第 3 行：物品 A002 正在盘点单 %1 中盘点！没有导入任何数据。").arg(first));
    }
    // Taken in by the second first, A004 cannot come into the first any more.
    ASSERT_EQ(Stocktake::count(*dm, other.number, QStringLiteral("A004"), QString(), Mode::Add, true).result, CountResult::Counted);
    EXPECT_EQ(Stocktake::count(*dm, first, QStringLiteral("A004"), QString(), Mode::Add, true).message,
              s("物品 A004 订书机 正在盘点单 %1 中盘点！").arg(other.number));
    // Once the first is posted, the whole storage can be counted again.
    ASSERT_TRUE(Stocktake::post(*dm, first, false).posted);
    ASSERT_TRUE(Stocktake::voidStocktake(*dm, other.number).ok);
    o.place.clear();
    EXPECT_TRUE(Stocktake::start(*dm, o).ok);
}

// ---- Posting: all or nothing ----------------------------------------------------------

TEST_F(StocktakeTest, PostingLeavesNothingWhenAnyStatementFails) {
    const QString number = start();
    Stocktake::count(*dm, number, QStringLiteral("A001"), QStringLiteral("8"), Mode::Set);
    Stocktake::count(*dm, number, QStringLiteral("A003"), QStringLiteral("4"), Mode::Set);
    Stocktake::count(*dm, number, QStringLiteral("A004"), QStringLiteral("1"), Mode::Set, true);
    const QString before = dump();
    int failures = 0;
    for (qint64 kth = 1;; ++kth) {
        dm->db().failAt(kth);
        bool threw = false;
        Stocktake::PostOutcome p;
        try {
            p = Stocktake::post(*dm, number, true);
        } catch (const DbError&) {
            threw = true;
        }
        dm->db().failAt(0);
        if (!threw) {
            ASSERT_TRUE(p.posted) << p.message.toStdString();
            break;
        }
        ++failures;
        ASSERT_EQ(dump(), before) << "statement " << kth;
        EXPECT_EQ(dm->db().transactionDepth(), 0);
        ASSERT_LT(kth, 300);
    }
    EXPECT_GT(failures, 10);
    // A001 -2 and A002 -5 (uncounted as zero) written off, A003 +1 and A004 +1 found.
    const Stocktake::Header h = Stocktake::header(dm->db(), number);
    EXPECT_EQ(documentText(QStringLiteral("UOut_BS_Bill"), h.writeOff), s("A001 2@2, A002 5@5"));
    EXPECT_EQ(documentText(QStringLiteral("UIn_BY_Bill"), h.surplus), s("A003 1@25, A004 1@1"));
    expectConsistent();
}

TEST_F(StocktakeTest, ARefusedWriteOffPostsNothing) {
    // 8 of A001 go out during the count, leaving 2; the count (made before)
    // found 5, so 5 are to be written off: more than the stock now holds.
    const QString number = start();
    Stocktake::count(*dm, number, QStringLiteral("A003"), QStringLiteral("4"), Mode::Set);
    Stocktake::count(*dm, number, QStringLiteral("A001"), QStringLiteral("5"), Mode::Set);
    issue(QStringLiteral("A001"), QStringLiteral("8"));
    const QString before = dump();
    const Stocktake::PostOutcome p = Stocktake::post(*dm, number, false);
    EXPECT_FALSE(p.posted);
    EXPECT_EQ(p.message, s("A001 签字笔 的库存不足，不能报损！可用库存：2"));
    EXPECT_TRUE(p.writeOff.isEmpty());
    EXPECT_TRUE(p.surplus.isEmpty());
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(Stocktake::header(dm->db(), number).status, s("盘点中"));
    // With negative stock allowed it books, and the stock shows the loss.
    session().AllowNegativeStock = true;
    ASSERT_TRUE(Stocktake::post(*dm, number, false).posted);
    EXPECT_EQ(stock(QStringLiteral("A001")), -3);
    EXPECT_EQ(stock(QStringLiteral("A003")), 4);
    expectConsistent();
}

TEST_F(StocktakeTest, PostedAndVoidedStocktakesAreReadOnly) {
    const QString posted = start();
    Stocktake::count(*dm, posted, QStringLiteral("A001"), QStringLiteral("9"), Mode::Set);
    ASSERT_TRUE(Stocktake::post(*dm, posted, false).posted);
    const QString voided = start();
    const Stocktake::Outcome v = Stocktake::voidStocktake(*dm, voided);
    ASSERT_TRUE(v.ok);
    EXPECT_EQ(v.message, s("盘点单 %1 已作废！").arg(voided));

    SheetTable sheet;
    sheet.headers = {s("物品编码"), s("实盘数量")};
    struct Case { QString number; const char* says; };
    for (const Case& c : {Case{posted, "盘点单 %1 已过账，不能再修改！"}, Case{voided, "盘点单 %1 已作废，不能再修改！"}}) {
        const QString said = s(c.says).arg(c.number);
        const QString before = dump();
        EXPECT_EQ(Stocktake::count(*dm, c.number, QStringLiteral("A001"), QString(), Mode::Add).message, said);
        EXPECT_EQ(Stocktake::post(*dm, c.number, true).message, said);
        EXPECT_EQ(Stocktake::voidStocktake(*dm, c.number).message, said);
        try {
            Stocktake::importCounts(*dm, c.number, sheet);
            ADD_FAILURE() << "import accepted";
        } catch (const SheetError& e) {
            EXPECT_EQ(e.text(), said);
        }
        EXPECT_EQ(dump(), before);
    }
    expectConsistent();
}

// ---- Two people counting one stocktake ----------------------------------------------------

TEST_F(StocktakeTest, TwoConnectionsCountOneStocktakeWithoutLosingACount) {
    const QString number = start();
    TfrmDM second;
    second.openFolder(AppPaths::appPath());
    // Interleaved scans of the same article from both, a typed count from one,
    // and an article outside the snapshot added by both at once.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(Stocktake::count(*dm, number, QStringLiteral("A001"), QString(), Mode::Add).result, CountResult::Counted);
        ASSERT_EQ(Stocktake::count(second, number, QStringLiteral("A001"), QString(), Mode::Add).result, CountResult::Counted);
    }
    // A transaction of the second connection reading the line while the first counts.
    {
        Transaction reading(second.db());
        EXPECT_EQ(second.db().scalar(s("select theCount from UPD_Bill where theNum = ? and AID = ?"), {number, ids.value("A001")}).toDouble(), 10);
        reading.commit();
    }
    Stocktake::count(second, number, QStringLiteral("A002"), QStringLiteral("4"), Mode::Set);
    Stocktake::count(*dm, number, QStringLiteral("A002"), QStringLiteral("0.5"), Mode::Add);
    const Stocktake::CountOutcome first = Stocktake::count(*dm, number, QStringLiteral("A004"), QString(), Mode::Add, true);
    const Stocktake::CountOutcome other = Stocktake::count(second, number, QStringLiteral("A004"), QString(), Mode::Add, true);
    EXPECT_TRUE(first.added);
    EXPECT_FALSE(other.added);
    EXPECT_EQ(other.counted, 2);
    EXPECT_EQ(linesText(number, false), s("A001:10:10:0 A002:5:4.5:-0.5 A003:3:-:0 A004:0:2:2"));
    EXPECT_EQ(count(s("select 1 from UPD_Bill where theNum = ? and AID = ?"), {number, ids.value("A004")}), 1);
    // The second connection posts; the first then finds it posted.
    ASSERT_TRUE(Stocktake::post(second, number, false).posted);
    const Stocktake::PostOutcome again = Stocktake::post(*dm, number, false);
    EXPECT_FALSE(again.posted);
    EXPECT_EQ(again.message, s("盘点单 %1 已过账，不能再修改！").arg(number));
    expectConsistent();
}

// ---- Counts from a worksheet ---------------------------------------------------------------

TEST_F(StocktakeTest, ImportSetsCountsAllOrNothingNamingTheRow) {
    const QString number = start();
    Stocktake::count(*dm, number, QStringLiteral("A003"), QStringLiteral("1"), Mode::Set);
    auto table = [](std::initializer_list<std::pair<const char*, const char*>> rows) {
        SheetTable t;
        t.headers = {s("序号"), s("物品编码"), s("实盘数量")};
        QList<QStringList> cells;
        for (const auto& r : rows) cells << QStringList{QString(), s(r.first), s(r.second)};
        t.rows = SheetRows(cells);
        for (int i = 0; i < cells.size(); ++i) t.rowNumbers << i + 2;
        return t;
    };
    struct Bad { SheetTable t; const char* says; };
    const Bad bad[] = {
        {table({{"A001", "3"}, {"Z9", "1"}}), "第 3 行：物品编码 Z9 不存在！没有导入任何数据。"},
        {table({{"A001", "3"}, {"A002", "x"}}), "第 3 行：物品 A002 的实盘数量“x”不是有效的数字！没有导入任何数据。"},
        {table({{"A001", "-3"}}), "第 2 行：物品 A001 的实盘数量不能小于0！没有导入任何数据。"},
        {table({{"A001", "3"}, {"", "1"}}), "第 3 行：物品编码 不能为空！没有导入任何数据。"},
        {table({{"A001", ""}}), "第 2 行：物品 A001 的实盘数量 不能为空！没有导入任何数据。"},
    };
    for (const Bad& b : bad) {
        const QString before = dump();
        try {
            Stocktake::importCounts(*dm, number, b.t);
            ADD_FAILURE() << b.says;
        } catch (const SheetError& e) {
            EXPECT_EQ(e.text(), s(b.says));
        }
        EXPECT_EQ(dump(), before);
    }
    SheetTable noColumn;
    noColumn.headers = {s("物品编码")};
    try {
        Stocktake::importCounts(*dm, number, noColumn);
        ADD_FAILURE();
    } catch (const SheetError& e) {
        EXPECT_EQ(e.text(), s("Excel 文件缺少列：实盘数量！"));
    }
    // Rows of one code (two places of one shelf) add up; a count typed before is replaced;
    // an article outside the snapshot comes in with expected 0.
    EXPECT_EQ(Stocktake::importCounts(*dm, number, table({{"A001", "6"}, {"a001", "3.5"}, {"A003", "2"}, {"A004", "1"}})), 3);
    EXPECT_EQ(linesText(number, false), s("A001:10:9.5:-0.5 A002:5:-:0 A003:3:2:-1 A004:0:1:1"));
    EXPECT_EQ(linesText(number, false, true), s("A001:10:9.5:-0.5 A003:3:2:-1 A004:0:1:1"));
}

TEST_F(StocktakeTest, ImportNamesEveryBadRowAtOnce) {
    const QString number = start();
    auto table = [](const QList<QStringList>& cells) {
        SheetTable t;
        t.headers = {s("物品编码"), s("实盘数量")};
        t.rows = SheetRows(cells);
        for (int i = 0; i < cells.size(); ++i) t.rowNumbers << i + 2;
        return t;
    };
    const QString before = dump();
    try {
        Stocktake::importCounts(*dm, number, table({{"A001", "3"}, {"Z9", "1"}, {"A002", "x"}, {"A003", "2"}, {"", "1"}, {"A003", "-1"}}));
        ADD_FAILURE();
    } catch (const SheetError& e) {
        EXPECT_EQ(e.text(), s("第 3 行：物品编码 Z9 不存在！\n"
                              "第 4 行：物品 A002 的实盘数量“x”不是有效的数字！\n"
                              "第 6 行：物品编码 不能为空！\n"
                              "第 7 行：物品 A003 的实盘数量不能小于0！\n"
                              "没有导入任何数据。"));
    }
    // Many bad rows: the first 50 and how many more.
    QList<QStringList> many;
    for (int i = 0; i < 60; ++i) many << QStringList{QStringLiteral("Q%1").arg(i), QStringLiteral("1")};
    try {
        Stocktake::importCounts(*dm, number, table(many));
        ADD_FAILURE();
    } catch (const SheetError& e) {
        const QStringList lines = e.text().split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 52);
        EXPECT_EQ(lines[0], s("第 2 行：物品编码 Q0 不存在！"));
        EXPECT_EQ(lines[49], s("第 51 行：物品编码 Q49 不存在！"));
        EXPECT_EQ(lines[50], s("……另有 10 行有误"));
        EXPECT_EQ(lines[51], s("没有导入任何数据。"));
    }
    EXPECT_EQ(dump(), before);
}

// A counts sheet of 0.7 MB whose one shared string of 32,000 characters is
// referred to by 65,000 cells: every cell kept would take some 2 GB. The
// counts import (the window's and the command line's) keeps only the code
// and the quantity, each cut to what it can use.
TEST_F(StocktakeTest, ACountsSheetOfOneHugeSharedStringIsReadInLittleMemory) {
    constexpr int kRows = 65000;
    const QString file = QDir(folder.path()).absoluteFilePath(QStringLiteral("bomb.xlsx"));
    {
        zipFile z = zipOpen64(QFile::encodeName(file).constData(), 0);
        ASSERT_NE(z, nullptr);
        auto put = [&](const char* name, const std::function<void(const std::function<void(const QByteArray&)>&)>& body) {
            zip_fileinfo info{};
            ASSERT_EQ(zipOpenNewFileInZip64(z, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 1), ZIP_OK);
            body([&](const QByteArray& d) { zipWriteInFileInZip(z, d.constData(), static_cast<unsigned>(d.size())); });
            zipCloseFileInZip(z);
        };
        auto text = [&](const char* name, const QByteArray& data) { put(name, [&](const auto& w) { w(data); }); };
        const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
        const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
        text("_rels/.rels", "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                            "<Relationship Id=\"rId1\" Type=\"" + rel + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
        text("xl/workbook.xml", "<?xml version=\"1.0\"?><workbook " + ns + "><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>"
                                "</sheets></workbook>");
        text("xl/_rels/workbook.xml.rels",
             "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
             "<Relationship Id=\"rId3\" Type=\"" + rel + "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>");
        text("xl/sharedStrings.xml", "<?xml version=\"1.0\"?><sst " + ns + "><si><t>" + QByteArray(32000, 'x') +
                                         "</t></si><si><t>A001</t></si></sst>");
        put("xl/worksheets/sheet1.xml", [&](const auto& w) {
            w("<?xml version=\"1.0\"?><worksheet " + ns + "><sheetData><row r=\"1\">"
              "<c r=\"A1\" t=\"inlineStr\"><is><t>物品编码</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>实盘数量</t></is></c>"
              "<c r=\"C1\" t=\"inlineStr\"><is><t>备注</t></is></c></row>");
            for (int r = 2; r <= kRows + 1; ++r)
                w(QStringLiteral("<row r=\"%1\"><c r=\"A%1\" t=\"s\"><v>1</v></c><c r=\"B%1\"><v>1</v></c>"
                                 "<c r=\"C%1\" t=\"s\"><v>0</v></c></row>").arg(r).toLatin1());
            w("</sheetData></worksheet>");
        });
        zipClose(z, nullptr);
    }
    EXPECT_LT(QFileInfo(file).size(), 1 << 20);
    const QString number = start();
    PeakMemory peak;
    const SheetTable t = Stocktake::readCounts(file);
    ASSERT_EQ(t.rows.size(), kRows);
    EXPECT_EQ(Stocktake::importCounts(*dm, number, t), 1);
    // A bound on the memory, not a time: the article import reads the same file in some 40 MB.
    EXPECT_LT(peak.growth(), qint64(200) << 20) << peak.growth() / (1 << 20) << " MB";
    EXPECT_EQ(linesText(number, false), s("A001:10:65000:64990 A002:5:-:0 A003:3:-:0"));
}

TEST_F(StocktakeTest, DifferencesCarryAmountsAtTheArticlePriceAndTotals) {
    const QString number = start();
    Stocktake::count(*dm, number, QStringLiteral("A001"), QStringLiteral("7"), Mode::Set);    // -3 at 2
    Stocktake::count(*dm, number, QStringLiteral("A003"), QStringLiteral("4.5"), Mode::Set);  // +1.5 at 25
    const Stocktake::Differences d = Stocktake::differences(dm->db(), number, {});
    EXPECT_EQ(d.countedLines, 2);
    EXPECT_EQ(d.differentLines, 2);
    EXPECT_DOUBLE_EQ(d.expected, 18);
    EXPECT_DOUBLE_EQ(d.counted, 11.5);
    EXPECT_DOUBLE_EQ(d.difference, -1.5);
    EXPECT_DOUBLE_EQ(d.shortAmount, -6);
    EXPECT_DOUBLE_EQ(d.overAmount, 37.5);
    EXPECT_DOUBLE_EQ(d.amount, 31.5);
    // A price changed before posting is the one booked.
    exec(s("update UArticle set APrice = 3 where theNum = 'A001'"));
    const Stocktake::PostOutcome p = Stocktake::post(*dm, number, false);
    ASSERT_TRUE(p.posted);
    EXPECT_EQ(p.message, s("盘点单 %1 过账成功！报损单：%2，报溢单：%3").arg(number, p.writeOff, p.surplus));
    EXPECT_EQ(documentText(QStringLiteral("UOut_BS_Bill"), p.writeOff), s("A001 3@3"));
    EXPECT_EQ(Stocktake::differences(dm->db(), number, {}).amount, 28.5);
}

// ---- Goods moving while the storage is counted ------------------------------------------

TEST_F(StocktakeTest, EachLineIsComparedWithTheBookStockWhenItWasCounted) {
    const QString number = start();
    // A001: a purchase of 10 arrives before the shelf is counted; 19 found.
    purchase({{"A001", "10", "2"}});
    Stocktake::count(*dm, number, QStringLiteral("A001"), QStringLiteral("19"), Mode::Set);
    // A002: 6 found on the shelf, then 2 issued.
    Stocktake::count(*dm, number, QStringLiteral("A002"), QStringLiteral("6"), Mode::Set);
    issue(QStringLiteral("A002"), QStringLiteral("2"));
    // A003: 1 issued, then the shelf scanned once; 4 bought afterwards and
    // put on the shelf: a second scan of the same shelf does not move its
    // position (the shelf was being counted from the first scan on).
    issue(QStringLiteral("A003"), QStringLiteral("1"));
    const Stocktake::CountOutcome first = Stocktake::count(*dm, number, QStringLiteral("A003"), QString(), Mode::Add);
    EXPECT_EQ(first.expected, 2);   // 3 - 1, as the entry grid shows it
    purchase({{"A003", "4", "25"}});
    Stocktake::count(*dm, number, QStringLiteral("A003"), QString(), Mode::Add);

    // Book stock at the count: A001 10 + 10 = 20, A002 5, A003 3 - 1 = 2.
    EXPECT_EQ(linesText(number, false), s("A001:20:19:-1~10 A002:5:6:1 A003:2:2:0~-1"));
    const Stocktake::Differences d = Stocktake::differences(dm->db(), number, {});
    EXPECT_EQ(d.movedLines, 3);   // A002's issue came after its count, still during the count
    EXPECT_EQ(d.shortLines, 1);
    EXPECT_EQ(d.overLines, 1);
    EXPECT_EQ(Stocktake::postQuestion(number, d, false),
              s("确认要过账盘点单 %1 吗？\n\n"
                "共 3 种物品，已盘 3 种，未盘 0 种（不作调整）。\n"
                "盘亏 1 种，报损金额 2.00；盘盈 1 种，报溢金额 5.00。\n"
                "盘点期间有出入库的物品 3 种：差异按各物品盘点时的账面数量计算，盘点后的出入库照常保留。\n"
                "\n过账后不能再修改！").arg(number));

    const Stocktake::PostOutcome p = Stocktake::post(*dm, number, false);
    ASSERT_TRUE(p.posted) << p.message.toStdString();
    EXPECT_EQ(documentText(QStringLiteral("UOut_BS_Bill"), p.writeOff), s("A001 1@2"));
    EXPECT_EQ(documentText(QStringLiteral("UIn_BY_Bill"), p.surplus), s("A002 1@5"));
    // A001 20 - 1; A002 5 - 2 + 1; A003 3 - 1 + 4: the purchase after the count stays.
    EXPECT_EQ(stock(QStringLiteral("A001")), 19);
    EXPECT_EQ(stock(QStringLiteral("A002")), 4);
    EXPECT_EQ(stock(QStringLiteral("A003")), 6);
    // Posted, it shows what it booked, movements included.
    EXPECT_EQ(linesText(number, false), s("A001:20:19:-1~10 A002:5:6:1 A003:2:2:0~-1"));
    expectConsistent();
    EXPECT_EQ(DatabaseCheck::run(dm->db(), false), QStringList());
}

// A count of one place; an article of another place scanned there and taken
// in is compared with its own stock, not with 0: its shelf is not booked twice.
TEST_F(StocktakeTest, AnArticleTakenInFromOutsideTheCountKeepsItsBookStock) {
    Stocktake::StartOptions o;
    o.storageId = QStringLiteral("1");
    o.place = QStringLiteral("A-01");
    o.handler = s("王五");
    o.approver = s("李四");
    const Stocktake::Outcome started = Stocktake::start(*dm, o);
    ASSERT_TRUE(started.ok) << started.message.toStdString();
    EXPECT_EQ(started.lines, 1);
    const QString number = started.number;
    // A002 (5 on the book) loses 1 to a requisition, then 4 are found; A004 (none) 2 found.
    issue(QStringLiteral("A002"), QStringLiteral("1"));
    Stocktake::count(*dm, number, QStringLiteral("A001"), QStringLiteral("10"), Mode::Set);
    const Stocktake::CountOutcome a2 = Stocktake::count(*dm, number, QStringLiteral("A002"), QStringLiteral("4"), Mode::Set, true);
    EXPECT_EQ(a2.result, CountResult::Counted);
    EXPECT_EQ(a2.expected, 4);
    Stocktake::count(*dm, number, QStringLiteral("A004"), QStringLiteral("2"), Mode::Set, true);
    EXPECT_EQ(linesText(number, false), s("A001:10:10:0 A002:4:4:0~-1 A004:0:2:2"));
    const Stocktake::PostOutcome p = Stocktake::post(*dm, number, false);
    ASSERT_TRUE(p.posted) << p.message.toStdString();
    EXPECT_EQ(p.writeOff, QString());
    EXPECT_EQ(documentText(QStringLiteral("UIn_BY_Bill"), p.surplus), s("A004 2@1"));
    EXPECT_EQ(stock(QStringLiteral("A002")), 4);
    EXPECT_EQ(stock(QStringLiteral("A004")), 2);
    expectConsistent();
}

TEST_F(StocktakeTest, TheDifferenceReportNamesTotalsDocumentsAndSignatures) {
    const QString number = start();
    Stocktake::count(*dm, number, QStringLiteral("A001"), QStringLiteral("7"), Mode::Set);    // -3 at 2
    Stocktake::count(*dm, number, QStringLiteral("A003"), QStringLiteral("4.5"), Mode::Set);  // +1.5 at 25
    auto texts = [](const Reports::Band& b) {
        QStringList t;
        for (const Reports::Item& it : b.items) t << it.text;
        return t;
    };
    // Before posting: the review, with what posting would book.
    Reports::Report review = Stocktake::differenceReport(dm->db(), number, true);
    EXPECT_TRUE(review.title.endsWith(s("盘点差异表")));
    EXPECT_TRUE(texts(review.pageHeader).contains(s("报损单号：（未过账）")));
    EXPECT_EQ(review.details.size(), 3u);   // A001, A002 uncounted as 0, A003
    EXPECT_EQ(texts(review.details[1]), (QStringList{"2", "A002", s("笔记本"), "", s("个"), "5", s("未盘"), "-5", "5", "-25.00"}));
    EXPECT_EQ(texts(review.summary).mid(0, 2),
              (QStringList{s("共 3 种物品，已盘 2 种，未盘 1 种（按零处理）"),
                           s("盘亏 2 种，报损金额 31.00；盘盈 1 种，报溢金额 37.50；差异金额合计 6.50")}));

    const Stocktake::PostOutcome p = Stocktake::post(*dm, number, false);
    ASSERT_TRUE(p.posted);
    const Reports::Report r = Stocktake::differenceReport(dm->db(), number, true);   // a posted count uses its own option
    const QStringList head = texts(r.pageHeader);
    EXPECT_TRUE(head.contains(s("报损单号：") + p.writeOff));
    EXPECT_TRUE(head.contains(s("报溢单号：") + p.surplus));
    EXPECT_TRUE(head.contains(s("状态：已过账")));
    EXPECT_TRUE(head.contains(s("编号：") + number));
    ASSERT_EQ(r.details.size(), 2u);
    EXPECT_EQ(texts(r.details[0]), (QStringList{"1", "A001", s("签字笔"), "", s("个"), "10", "7", "-3", "2", "-6.00"}));
    EXPECT_EQ(texts(r.details[1]), (QStringList{"2", "A003", s("复印纸"), "", s("个"), "3", "4.5", "1.5", "25", "37.50"}));
    const QStringList foot = texts(r.summary);
    EXPECT_EQ(foot.mid(0, 4), (QStringList{s("共 3 种物品，已盘 2 种，未盘 1 种（不作调整）"),
                                          s("盘亏 1 种，报损金额 6.00；盘盈 1 种，报溢金额 37.50；差异金额合计 31.50"),
                                          s("经办人：王五  签字：________________"), s("审批人：李四  签字：________________")}));
}

TEST_F(StocktakeTest, ACancelledLineOfAPostedCountsWriteOffIsNamed) {
    const QString number = start();
    Stocktake::count(*dm, number, QStringLiteral("A001"), QStringLiteral("8"), Mode::Set);
    Stocktake::count(*dm, number, QStringLiteral("A002"), QStringLiteral("4"), Mode::Set);
    Stocktake::count(*dm, number, QStringLiteral("A003"), QStringLiteral("4"), Mode::Set);
    const Stocktake::PostOutcome p = Stocktake::post(*dm, number, false);
    ASSERT_TRUE(p.posted);
    EXPECT_EQ(Stocktake::postedMismatch(dm->db(), number), QStringList());
    EXPECT_EQ(DatabaseCheck::run(dm->db(), false), QStringList());
    // One line of the write-off cancelled through the query window's cancel.
    const QString lineId = scalar(s("select ID from UOut_BS_Bill where theNum = ? and AID = ?"), {p.writeOff, ids.value("A002")}).toString();
    ASSERT_TRUE(Query::cancelLine(*Query::member(QStringLiteral("UOut_BS")), lineId));
    EXPECT_EQ(Stocktake::postedMismatch(dm->db(), number),
              QStringList{s("报损单 %1 的明细已被删除或改动，与盘点差异不符").arg(p.writeOff)});
    EXPECT_EQ(DatabaseCheck::run(dm->db(), false),
              QStringList{s("盘点单 %1 已过账，但其报损单、报溢单的有效明细与盘点差异不符（1 种物品），明细或单据在过账后被删除或改动").arg(number)});
    // The stock itself still adds up.
    EXPECT_EQ(DocumentInvariants::all(dm->db()), QStringList());
}

// ---- The check ---------------------------------------------------------------------------

TEST_F(StocktakeTest, CheckNamesAPostedStocktakeWhoseDocumentsDisagree) {
    const QString number = start();
    Stocktake::count(*dm, number, QStringLiteral("A001"), QStringLiteral("8"), Mode::Set);
    Stocktake::count(*dm, number, QStringLiteral("A002"), QStringLiteral("6"), Mode::Set);
    const Stocktake::PostOutcome p = Stocktake::post(*dm, number, false);
    ASSERT_TRUE(p.posted);
    EXPECT_EQ(Stocktake::check(dm->db()), QStringList());
    // A counted quantity changed by hand after posting.
    exec(s("update UPD_Bill set theCount = 7 where theNum = ? and AID = ?"), {number, ids.value("A001")});
    EXPECT_EQ(Stocktake::check(dm->db()),
              QStringList{s("盘点单 %1 物品ID=%2：差异 -3，报损报溢明细合计 -2").arg(number).arg(ids.value("A001"))});
    exec(s("update UPD_Bill set theCount = 8 where theNum = ? and AID = ?"), {number, ids.value("A001")});
    // The surplus's number pointing nowhere.
    exec(s("update UPD set theBY = '2403079999' where theNum = ?"), {number});
    EXPECT_EQ(Stocktake::check(dm->db()), (QStringList{s("盘点单 %1：报溢单 2403079999 不存在").arg(number),
                                                       s("盘点单 %1 物品ID=%2：差异 1，报损报溢明细合计 0").arg(number).arg(ids.value("A002"))}));
}

// ---- The migration ------------------------------------------------------------------------

TEST_F(StocktakeTest, AnOlderFileGetsTheTablesAndTheAdministratorTheEntries) {
    // A migration of the embedded file; a server database is made at the newest version.
    if (onServer()) GTEST_SKIP() << "the embedded file's schema versions";
    dm.reset();
    {
        Db raw;
        raw.openExisting(AppPaths::databaseFile());
        raw.exec(s("DROP TABLE UPD"));
        raw.exec(s("DROP TABLE UPD_Bill"));
        raw.exec(s("DELETE FROM SMenu WHERE MNum IN ('114', '115', '220', '221')"));
        raw.exec(s("DELETE FROM SLevel WHERE MNum IN ('114', '115', '220', '221')"));
        raw.exec(s("PRAGMA user_version = 4"));
    }
    dm = std::make_unique<TfrmDM>();
    dm->open(AppPaths::databaseFile());
    EXPECT_TRUE(dm->db().hasTable(QStringLiteral("UPD")));
    EXPECT_TRUE(dm->db().hasTable(QStringLiteral("UPD_Bill")));
    EXPECT_EQ(scalar(s("select group_concat(MNum || MName, ',') from (select MNum, MName from SMenu where MNum in "
                       "('114', '115', '220', '221') order by MNum)")).toString(),
              s("114-,115库存盘点单,220-,221库存盘点查询"));
    EXPECT_EQ(count(s("select 1 from SLevel where UID = 1 and MNum in ('114', '115', '220', '221')")), 4);
    EXPECT_EQ(scalar(s("PRAGMA user_version")).toInt(), Schema::latestVersion());
    // It works on the migrated file.
    loginAsAdmin();
    const QString number = start();
    EXPECT_EQ(linesText(number, false), s("A001:10:-:0 A002:5:-:0 A003:3:-:0"));
}

// A count open in a database from before count lines kept their ledger
// position: on open the lines get the columns, a line counted before is
// compared with the snapshot as it was, a line counted after with the book
// stock at its count. On both engines.
TEST_F(StocktakeTest, AnOpenCountOfAnOlderDatabaseGetsLedgerPositions) {
    // A count posted before (A003: 2 of 3 found).
    const QString earlier = start();
    Stocktake::count(*dm, earlier, QStringLiteral("A003"), QStringLiteral("2"), Mode::Set);
    ASSERT_TRUE(Stocktake::post(*dm, earlier, false).posted);
    const QString number = start();
    Stocktake::count(*dm, number, QStringLiteral("A001"), QStringLiteral("8"), Mode::Set);
    issue(QStringLiteral("A001"), QStringLiteral("1"));
    issue(QStringLiteral("A002"), QStringLiteral("2"));
    dm.reset();
    {
        Db raw;
        openAnother(raw);
        raw.exec(s("ALTER TABLE UPD_Bill DROP COLUMN thePos"));
        raw.exec(s("ALTER TABLE UPD_Bill DROP COLUMN theMove"));
        dialectOf(raw).setSchemaVersion(raw, 7);
        // The check reads it as it is, without upgrading it.
        EXPECT_EQ(DatabaseCheck::run(raw, false, Stocktake::check), QStringList());
    }
    dm = std::make_unique<TfrmDM>();
    dm->openFolder(AppPaths::appPath());
    // On a server the administrator's login upgrades the database.
    if (onServer()) ServerUpgrade::atLogin(dm->db(), dm->db().scalar(QStringLiteral("SELECT min(ID) FROM SUser")).toString());
    EXPECT_EQ(Schema::version(dm->db()), Schema::latestVersion());
    loginAsAdmin();
    // A001 counted before: against the snapshot; A002 counted now: against 5 - 2.
    Stocktake::count(*dm, number, QStringLiteral("A002"), QStringLiteral("3"), Mode::Set);
    EXPECT_EQ(linesText(number, false), s("A001:10:8:-2 A002:3:3:0~-2 A003:2:-:0"));
    const Stocktake::PostOutcome p = Stocktake::post(*dm, number, false);
    ASSERT_TRUE(p.posted) << p.message.toStdString();
    EXPECT_EQ(documentText(QStringLiteral("UOut_BS_Bill"), p.writeOff), s("A001 2@2"));
    EXPECT_EQ(stock(QStringLiteral("A001")), 7);
    EXPECT_EQ(stock(QStringLiteral("A002")), 3);
    expectConsistent();
    EXPECT_EQ(DatabaseCheck::run(dm->db(), false), QStringList());
}

// ---- The command line ------------------------------------------------------------------------

// A counts sheet (物品编码, 实盘数量) of the rows, written into folder.
QString countsSheet(const QString& folder, const QString& name, std::initializer_list<std::pair<const char*, double>> rows) {
    Workbook wb;
    wb.setText(0, 0, s("物品编码"));
    wb.setText(0, 1, s("实盘数量"));
    int r = 1;
    for (const auto& row : rows) {
        wb.setText(r, 0, s(row.first));
        wb.setNumber(r, 1, row.second);
        ++r;
    }
    const QString file = QDir(folder).absoluteFilePath(name);
    wb.save(file);
    return file;
}

TEST_F(StocktakeTest, CommandLineShowsPostsAndRefusesASmallSheet) {
    auto sheet = [this](const QString& name, std::initializer_list<std::pair<const char*, double>> rows) {
        return countsSheet(folder.path(), name, rows);
    };
    const QString good = sheet(QStringLiteral("counts.xlsx"), {{"A001", 8}, {"A002", 5}, {"A003", 4.5}});
    const QString bad = sheet(QStringLiteral("bad.xlsx"), {{"A001", 8}, {"A009", 1}});
    dm.reset();   // the tool opens the file itself
    const QString dir = folder.path();
    const QString storage = s("物品仓库");
    auto rows = [&] {
        TfrmDM d;
        d.openFolder(AppPaths::appPath());
        return d.db().scalar(s("select (select count(*) from UPD) || '/' || (select count(*) from UWList)")).toString();
    };
    const QString before = rows();

    const ToolRun show = runTool({QStringLiteral("stocktake"), dir, QStringLiteral("--storage"), storage, QStringLiteral("--counts"), good});
    EXPECT_EQ(show.code, 0) << show.err.toStdString();
    EXPECT_EQ(show.out, s("物品编码\t物品名称\t账面数量\t实盘数量\t差异数量\t差异金额\n"
                          "A001\t签字笔\t10\t8\t-2\t-4.00\n"
                          "A003\t复印纸\t3\t4.5\t1.5\t37.50\n"));
    EXPECT_EQ(rows(), before);   // without --post nothing is kept

    const ToolRun refused = runTool({QStringLiteral("stocktake"), dir, QStringLiteral("--storage"), storage, QStringLiteral("--counts"), bad,
                                  QStringLiteral("--post")});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.out, QString());
    EXPECT_EQ(refused.err, s("第 3 行：物品编码 A009 不存在！没有导入任何数据。\n"));
    EXPECT_EQ(rows(), before);
    const ToolRun noStorage = runTool({QStringLiteral("stocktake"), dir, QStringLiteral("--storage"), s("没有的仓库"), QStringLiteral("--counts"), good});
    EXPECT_EQ(noStorage.code, 1);
    EXPECT_EQ(noStorage.err, s("没有名为 没有的仓库 的仓库！\n"));
    EXPECT_EQ(runTool({QStringLiteral("stocktake"), dir, QStringLiteral("--counts"), good}).code, 2);

    // The usage on standard output when asked for; an unknown option named.
    const ToolRun help = runTool({QStringLiteral("stocktake"), QStringLiteral("--help")});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.startsWith(s("用法：kelvora-tool stocktake"))) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(s("--handler NAME"))) << help.out.toStdString();
    EXPECT_EQ(help.err, QString());
    const ToolRun unknown = runTool({QStringLiteral("stocktake"), dir, QStringLiteral("--storage"), storage, QStringLiteral("--counts"), good,
                                     QStringLiteral("--pots")});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_TRUE(unknown.err.startsWith(s("未知的选项：--pots\n用法："))) << unknown.err.toStdString();
    EXPECT_EQ(rows(), before);

    const ToolRun posted = runTool({QStringLiteral("stocktake"), dir, QStringLiteral("--storage"), storage, QStringLiteral("--counts"), good,
                                 QStringLiteral("--post"), QStringLiteral("--zero-uncounted"), QStringLiteral("--handler"), s("赵六"),
                                 QStringLiteral("--approver"), s("钱七")});
    ASSERT_EQ(posted.code, 0) << posted.err.toStdString();
    const QStringList lines = posted.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6) << posted.out.toStdString();
    {
        TfrmDM d;
        d.openFolder(AppPaths::appPath());
        EXPECT_EQ(d.db().scalar(s("select theBGPro || '/' || thePZPro from UPD where theNum = ?"), {lines[3].section(QLatin1Char('\t'), 1)})
                      .toString(),
                  s("赵六/钱七"));
    }
    EXPECT_EQ(lines[1], s("A001\t签字笔\t10\t8\t-2\t-4.00"));
    EXPECT_TRUE(lines[3].startsWith(s("盘点单\t")));
    EXPECT_TRUE(lines[4].startsWith(s("报损单\t")));
    EXPECT_TRUE(lines[5].startsWith(s("报溢单\t")));
    EXPECT_NE(lines[4], s("报损单\t-"));
    const ToolRun check = runTool({QStringLiteral("check"), dir});
    EXPECT_EQ(check.code, 0) << check.out.toStdString();

    // Counted exactly: no difference, no documents.
    const QString exact = sheet(QStringLiteral("exact.xlsx"), {{"A001", 8}, {"A003", 4.5}});
    const ToolRun none = runTool({QStringLiteral("stocktake"), dir, QStringLiteral("--storage"), storage, QStringLiteral("--counts"), exact,
                               QStringLiteral("--post")});
    ASSERT_EQ(none.code, 0) << none.err.toStdString();
    EXPECT_TRUE(none.out.endsWith(s("报损单\t-\n报溢单\t-\n"))) << none.out.toStdString();
}

// Two counts started at once draw the same number: the command-line count
// that finds its number taken by another workstation's count, committed
// while it waited, runs again whole with the next number and is posted.
TEST_F(StocktakeTest, ACommandLineCountWhoseNumberAnotherTookRunsAgain) {
    if (!onServer()) GTEST_SKIP() << "on a file the second writer waits for the first's whole transaction";
    const QString counts = countsSheet(folder.path(), QStringLiteral("counts.xlsx"), {{"A001", 8}, {"A002", 5}, {"A003", 3}});
    // Another workstation starts a count of 备件仓库 and holds its number.
    exec(s("insert into SLW(UID, SName) select ID, '备件仓库' from SUser where UName = ?"), {session().UserName});
    session().UserStorageNames << s("备件仓库");
    TfrmDM other;
    other.openFolder(AppPaths::appPath());
    Transaction held(other.db());
    Stocktake::StartOptions o;
    o.storageId = QStringLiteral("2");
    o.handler = s("王五");
    o.approver = s("李四");
    const Stocktake::Outcome first = Stocktake::start(other, o);
    ASSERT_TRUE(first.ok) << first.message.toStdString();

    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELVORA_TODAY"), QStringLiteral("2024-03-07"));
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(KELVORA_TOOL), {QStringLiteral("stocktake"), folder.path(), QStringLiteral("--storage"), s("物品仓库"),
                                              QStringLiteral("--counts"), counts, QStringLiteral("--post")});
    // The tool's count waits for the number the other holds.
    QElapsedTimer waited;
    waited.start();
    while (scalar(s("select count(*) from pg_locks where not granted")).toInt() == 0 && waited.elapsed() < 60000)
        tool.waitForFinished(20);
    ASSERT_EQ(tool.state(), QProcess::Running) << tool.readAllStandardError().toStdString();
    held.commit();
    ASSERT_TRUE(tool.waitForFinished(60000));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(s("盘点单\t"))) << out.toStdString();
    EXPECT_FALSE(out.contains(s("盘点单\t") + first.number)) << out.toStdString();
    EXPECT_EQ(rowsText(s("select SName, theStatus from UPD order by theNum")), s("备件仓库|盘点中,物品仓库|已过账"));
}

} // namespace
