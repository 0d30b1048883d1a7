// The stocktake: the count rules as one table of cases (each started,
// counted, compared and posted), posting that books all or nothing under a
// failure at any statement, two people counting one stocktake through two
// connections, the counts import, the read-only posted stocktake, the
// migration of an older file, the check, and the command line.

#include "ToolRun.h"
#include "StocktakeFixture.h"
#include "TempFolder.h"

#include "app/Checks.h"
#include "app/Schema.h"
#include "app/Session.h"
#include "documents/DocumentSave.h"
#include "documents/DocumentSaveChecks.h"
#include "platform/AppPaths.h"
#include "platform/Money.h"
#include "platform/Workbook.h"
#include "stocktake/DifferenceModel.h"
#include "stocktake/Stocktake.h"
#include "stocktake/StocktakeSheet.h"

#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>

#include <functional>

namespace {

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
     "A001:10:10:0~-4 A002:5:4:-1 A003:3:-:0", "A002 1@5", "", "6 4 3 -9999"},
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
    EXPECT_EQ(model.headerData(5, Qt::Horizontal).toString(), s("账面数量"));
    EXPECT_EQ(model.index(0, 5).data().toString(), QString());   // 账面数量
    EXPECT_EQ(model.index(0, 6).data().toString(), s("1"));      // 实盘数量
    EXPECT_EQ(model.index(0, 7).data().toString(), QString());   // 差异数量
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

// ---- The command line ------------------------------------------------------------------------

TEST_F(StocktakeTest, CommandLineShowsPostsAndRefusesASmallSheet) {
    auto sheet = [this](const QString& name, std::initializer_list<std::pair<const char*, double>> rows) {
        Workbook wb;
        wb.setText(0, 0, s("物品编码"));
        wb.setText(0, 1, s("实盘数量"));
        int r = 1;
        for (const auto& row : rows) {
            wb.setText(r, 0, s(row.first));
            wb.setNumber(r, 1, row.second);
            ++r;
        }
        const QString file = QDir(folder.path()).absoluteFilePath(name);
        wb.save(file);
        return file;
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
                          "A001\t签字笔\t10\t8\t-2\t-4\n"
                          "A003\t复印纸\t3\t4.5\t1.5\t37.5\n"));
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

    const ToolRun posted = runTool({QStringLiteral("stocktake"), dir, QStringLiteral("--storage"), storage, QStringLiteral("--counts"), good,
                                 QStringLiteral("--post"), QStringLiteral("--zero-uncounted")});
    ASSERT_EQ(posted.code, 0) << posted.err.toStdString();
    const QStringList lines = posted.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6) << posted.out.toStdString();
    EXPECT_EQ(lines[1], s("A001\t签字笔\t10\t8\t-2\t-4"));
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

} // namespace
