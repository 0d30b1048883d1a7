// The document queries' logic: lists, lines and cancellations of the nine
// members, and the refusals that keep stock, ledger and counters consistent.
#include "test_queries_fixture.h"
#include "TableDump.h"

#include "documents/QueryCancel.h"
#include "documents/DocumentSave.h"
#include "documents/DocumentInvariants.h"
#include "documents/LineEditors.h"
#include "documents/QueryDemo.h"
#include "documents/QueryMembers.h"
#include "documents/QueryStatements.h"
#include "exchange/ExcelExport.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <functional>

namespace {

// Tests the document queries against the database through the fixture's dm and its recording ui.
// Documents are booked with the fixture's helpers or saved through saveDocument. The queries are
// then run: header lists, lines, totals, line and document cancellation, and saved-line edits.
// Each case checks the rows and field names a statement returns, the ledger rows a cancellation
// writes, stock per storage, and that refusals leave the whole database snapshot unchanged. The
// order the code requires is checked too: a document is cancelled only once it has no live lines,
// and a loan or requisition line only once its returns are cancelled.
class QueriesTest : public DocFixture {
protected:
    // The rows of a statement: the values of one field, and the field names.
    QStringList column(const Query::Statement& s, const QString& field) {
        // Runs the statement with its own parameters and collects the named field as text from
        // every row, in the order the statement returns them.
        QStringList out;
        QSqlQuery q = dm->db().query(s.sql, s.params);
        while (q.next()) out << q.value(field).toString();
        return out;
    }
    QStringList fields(const Query::Statement& s) {
        QSqlQuery q = dm->db().query(s.sql, s.params);
        QStringList out;
        // Field names come from the query's record, so a statement's columns can be checked even
        // when no row matches.
        for (int i = 0; i < q.record().count(); ++i) out << q.record().fieldName(i);
        return out;
    }
    const Query::Member& member(const char* cls) {
        const Query::Member* m = Query::member(QString::fromLatin1(cls));
        // A class name with no member is reported as a test failure carrying the name.
        EXPECT_TRUE(m) << cls;
        return *m;
    }
    // A date range that takes in documents dated 2024-03-01 and leaves out 2023-12-01, as
    // FiltersAndTotals relies on.
    Query::Conditions monthPair() {
        Query::Conditions c;
        c.dateOn = true;
        c.from = "2024-02-07";
        c.to = "2024-03-07";
        return c;
    }
};

// One row of expectations per query member for the list, line and cancellation test.
struct MemberCase {
    const char* cls;
    QStringList visibleLineFields;  // besides 编号 ... 单位 and 备注
    QStringList cancelLedger;       // after cancelling line 1 (签字笔 × 3): type in out stock, storage
    double stock1, stock2;          // stock of 签字笔 in both storages afterwards
};

} // namespace

TEST_F(QueriesTest, EveryMemberListsCancelsALineAndThenTheDocument) {
    const MemberCase cases[] = {
        {"TfrmSQ_Q", {"单价", "数量", "金额", "已购数量", "已领数量", "已借数量"}, {}, 10, 10},
        {"TfrmIn_CG_Q", {"单价", "数量", "金额"}, {"采购删除 0 3 10 1"}, 10, 10},
        {"TfrmOut_TH_Q", {"单价", "数量", "金额"}, {"退货删除 3 0 10 1"}, 10, 10},
        {"TfrmOut_LY_Q", {"单价", "数量", "金额", "归还数量"}, {"领用删除 3 0 10 1"}, 10, 10},
        {"TfrmOut_JC_Q", {"单价", "数量", "金额", "归还数量", "归还天数"}, {"借用删除 3 0 10 1"}, 10, 10},
        // The return gives back 3 of a loan of 5; cancelling it takes them out again.
        {"TfrmIn_GH_Q", {"数量"}, {"归还删除 0 3 5 1"}, 5, 10},
        // Out of the destination, then into the source.
        {"TfrmDB_Q", {"单价", "数量", "金额"}, {"调拨删除 0 3 10 2", "调拨删除 3 0 10 1"}, 10, 10},
        {"TfrmOut_BS_Q", {"单价", "数量", "金额"}, {"报损删除 3 0 10 1"}, 10, 10},
        {"TfrmIn_BY_Q", {"单价", "数量", "金额"}, {"报溢删除 0 3 10 1"}, 10, 10},
    };
    // The table must cover every member, so a member added without a case fails here.
    ASSERT_EQ(Query::members().size(), std::size(cases));
    for (const MemberCase& c : cases) {
        SCOPED_TRACE(c.cls);
        // Stock is rebuilt for each case so the expected numbers start from 10 in both storages.
        // Example for the return member: a loan of 5 leaves 5, the return of 3 makes 8, and its
        // cancellation takes 3 out again, giving the row "归还删除 0 3 5 1".
        exec("delete from UWare");
        setStock(a1, 10, 1);
        setStock(a1, 10, 2);
        setStock(a2, 10, 1);
        const Query::Member& m = member(c.cls);
        QString loan;
        QList<Line> lines = {{.aid = a1, .count = 3}, {.aid = a2, .count = 1}};
        if (m.header() == "UIn_GH") {
            loan = book("UOut_JC", {{.aid = a1, .count = 5}, {.aid = a2, .count = 1}});
            lines[0].jyt = lines[1].jyt = "UOut_JC_Bill";
            lines[0].jyid = lineId("UOut_JC_Bill", loan, 1);
            lines[1].jyid = lineId("UOut_JC_Bill", loan, 2);
        }
        const QString num = book(m.header(), lines);

        // The list shows it with every column the export reads.
        const Query::Statement list = Query::headerList(m, monthPair());
        EXPECT_TRUE(column(list, "编号").contains(num));
        const QStringList listFields = fields(list);
        const ExcelExport::Layout* layout = ExcelExport::layout(m.className);
        ASSERT_TRUE(layout);
        // Every column of the export layout after the first must be a list field, matched ignoring
        // case.
        for (size_t i = 1; i < layout->columns.size(); ++i)
            EXPECT_TRUE(listFields.contains(layout->columns[i].header, Qt::CaseInsensitive)) << layout->columns[i].header.toStdString();
        EXPECT_TRUE(listFields.contains(m.dateCaption, Qt::CaseInsensitive));

        // Its lines, in line order, with the kind's columns.
        const Query::Statement ls = Query::lines(m, num);
        EXPECT_EQ(column(ls, "物品名称"), QStringList({"签字笔", "订书机"}));
        // Field names are compared ignoring case, as the program reads them.
        for (const QString& f : c.visibleLineFields + QStringList{"编号", "物品编码", "单位", "备注", "AID", "ID"})
            EXPECT_TRUE(fields(ls).contains(f, Qt::CaseInsensitive)) << f.toStdString();

        // Cancelling line 1 reverses its stock effect with the kind's ledger rows.
        const int before = ledgerCount();
        ASSERT_TRUE(Query::cancelLine(m, QString::number(lineId(m.lines(), num, 1))));
        QStringList rows;
        // Each new ledger row must carry the document number in field 4. The comparison text is
        // rebuilt from type, in, out, stock and storage without it.
        for (const QString& r : ledger(before)) {
            EXPECT_EQ(r.section(' ', 4, 4), num);
            rows << r.section(' ', 0, 3) + ' ' + r.section(' ', 5, 5);
        }
        EXPECT_EQ(rows, c.cancelLedger);
        EXPECT_DOUBLE_EQ(stock(a1, 1), c.stock1);
        EXPECT_DOUBLE_EQ(stock(a1, 2), c.stock2);
        // The same lines statement, run again, no longer shows the cancelled line.
        EXPECT_EQ(column(ls, "物品名称"), QStringList({"订书机"}));
        if (!loan.isEmpty()) {
            EXPECT_EQ(scalar("select GHCount from UOut_JC_Bill where ID=?", {lineId("UOut_JC_Bill", loan, 1)}).toDouble(), 0.0);
            EXPECT_EQ(scalar("select GHCount from UOut_JC_Bill where ID=?", {lineId("UOut_JC_Bill", loan, 2)}).toDouble(), 1.0);
        }

        // The document still has a line: refused with the kind's text.
        ui->clear();
        // The whole-database snapshot proves the refusal wrote nothing.
        const QString kept = snapshot();
        EXPECT_FALSE(Query::askCancelDocument(m, num));
        EXPECT_EQ(ui->texts(), QStringList{m.hasLinesMessage});
        EXPECT_EQ(snapshot(), kept);

        // After its last line: the number, the question, and it is gone from the list.
        ASSERT_TRUE(Query::cancelLine(m, QString::number(lineId(m.lines(), num, 2))));
        ui->clear();
        // The queued yes answers the confirmation question that follows the number message.
        ui->answers.enqueue(true);
        const int ledgerBefore = ledgerCount();
        EXPECT_TRUE(Query::askCancelDocument(m, num));
        EXPECT_EQ(ui->texts(), QStringList({m.numberMessage + num, "确认要删除吗？该删除将不可恢复！"}));
        // The header row stays, marked theDel = 1, and drops out of the header list.
        EXPECT_EQ(scalar(QStringLiteral("select theDel from %1 where theNum=?").arg(m.header()), {num}).toInt(), 1);
        EXPECT_FALSE(column(list, "编号").contains(num));
        EXPECT_EQ(ledgerCount(), ledgerBefore);  // a header alone has no stock effect
    }
}

// A requisition has no stock effect. Cancelling its line only marks it deleted, keeps its
// purchased counter at 4, and creates no stock row.
TEST_F(QueriesTest, RequestLineCancelLeavesCountersAndStock) {
    const QString num = book("USQ", {{.aid = a1, .count = 4}});
    exec("update USQ_Bill set theCG = 4");
    ASSERT_TRUE(Query::cancelLine(member("TfrmSQ_Q"), QString::number(lineId("USQ_Bill", num))));
    EXPECT_EQ(rowsText(dm->db(), "select theDel, theCG from USQ_Bill"), "1|4");
    EXPECT_EQ(count("select ID from UWare"), 0);
}

// Runs once against a loan and once against a requisition line, each with a return of 2 against 5
// taken out.
TEST_F(QueriesTest, ALineWithReturnsCannotBeCancelledUntilItsReturnsAre) {
    setStock(a1, 10);
    for (const char* header : {"UOut_JC", "UOut_LY"}) {
        SCOPED_TRACE(header);
        const Query::Member& src = *Query::member(header);
        const QString out = book(header, {{.aid = a1, .count = 5}});
        const qlonglong srcLine = lineId(src.lines(), out);
        const QString back = book("UIn_GH", {{.aid = a1, .count = 2, .jyt = QString(header) == "UOut_JC" ? "UOut_JC_Bill" : "UOut_LY_Bill", .jyid = srcLine}});
        // GHCount is read from the database, whatever the grid showed.
        const QString before = snapshot();
        ui->clear();
        // The refusal names the returned quantity, 2, in the source kind's own wording.
        EXPECT_FALSE(Query::cancelLine(src, QString::number(srcLine)));
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(ui->lastText(), src.returnsRefusal.arg("2"));
        EXPECT_TRUE(ui->lastText().contains(QString(header) == "UOut_JC" ? "借用" : "领用"));
        // Cancel the return first; then the line gives back its whole 5.
        ASSERT_TRUE(Query::cancelLine(*Query::member("UIn_GH"), QString::number(lineId("UIn_GH_Bill", back))));
        // Stock trace: 10 − 5 taken out + 2 returned − 2 on cancelling the return = 5, and
        // cancelling the source line restores 10.
        EXPECT_DOUBLE_EQ(stock(a1), 5);
        ASSERT_TRUE(Query::cancelLine(src, QString::number(srcLine)));
        EXPECT_DOUBLE_EQ(stock(a1), 10);
    }
}

// In binary floating point 0.1 + 0.2 is not exactly 0.3. The loan is only counted settled because
// the returned total is rounded.
TEST_F(QueriesTest, ReturnedQuantitiesAreRoundedToFourPlaces) {
    setStock(a1, 1);
    const QString loan = book("UOut_JC", {{.aid = a1, .count = 0.3}});
    const qlonglong line = lineId("UOut_JC_Bill", loan);
    const QString r1 = book("UIn_GH", {{.aid = a1, .count = 0.1, .jyt = "UOut_JC_Bill", .jyid = line}});
    const QString r2 = book("UIn_GH", {{.aid = a1, .count = 0.2, .jyt = "UOut_JC_Bill", .jyid = line}});
    const char* outstanding = "select count(*) from UOut_JC_Bill where ID=? and theCount > GHCount";
    EXPECT_EQ(scalar(outstanding, {line}).toInt(), 0);  // settled
    ASSERT_TRUE(Query::cancelLine(member("TfrmIn_GH_Q"), QString::number(lineId("UIn_GH_Bill", r2))));
    // Removing the 0.2 return must leave exactly 0.1, not a residue of the subtraction.
    EXPECT_EQ(scalar("select GHCount from UOut_JC_Bill where ID=?", {line}).toDouble(), 0.1);
    ASSERT_TRUE(Query::cancelLine(member("TfrmIn_GH_Q"), QString::number(lineId("UIn_GH_Bill", r1))));
    EXPECT_EQ(scalar("select GHCount from UOut_JC_Bill where ID=?", {line}).toDouble(), 0.0);
    // Stock trace: 1 − 0.3 + 0.1 + 0.2 − 0.2 − 0.1 = 0.7.
    EXPECT_EQ(scalar("select WCount from UWare where AID=?", {a1}).toDouble(), 0.7);
}

TEST_F(QueriesTest, AGoneOrCancelledTargetChangesNothing) {
    setStock(a1, 10);
    const QString num = book("UIn_CG", {{.aid = a1, .count = 3}, {.aid = a2, .count = 1}});
    const QString line = QString::number(lineId("UIn_CG_Bill", num));
    const Query::Member& cg = member("TfrmIn_CG_Q");
    ASSERT_TRUE(Query::cancelLine(cg, line));
    struct Case { const char* what; std::function<bool()> act; const char* message; };
    // Each refusal must change nothing and end with its own message. A non-numeric ID is treated
    // as a missing line.
    const Case cases[] = {
        {"line cancelled twice", [&] { return Query::cancelLine(cg, line); }, "该明细已删除或不存在！"},
        {"no such line", [&] { return Query::cancelLine(cg, "99999"); }, "该明细已删除或不存在！"},
        {"not a number", [&] { return Query::cancelLine(cg, "1 or 1=1"); }, "该明细已删除或不存在！"},
        {"no such document", [&] { return Query::cancelDocument(cg, "000000"); }, "该单据已删除或不存在！"},
        {"document with a line", [&] { return Query::cancelDocument(cg, num); }, "当前选中采购入库单 有明细信息，不能删除！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString before = snapshot();
        ui->clear();
        EXPECT_FALSE(c.act());
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(ui->lastText(), QString::fromUtf8(c.message));
    }
}

TEST_F(QueriesTest, AnsweringNoCancelsNothing) {
    setStock(a1, 10);  // the real save refuses to take out more than the stock
    // The save refuses to take out more than the stock, so stock is set before the loss document
    // is booked.
    const QString num = book("UOut_BS", {{.aid = a1, .count = 2}});
    const QString before = snapshot();
    // No answer is queued, and the test expects false and an unchanged snapshot. The article name
    // passed in appears in the question text.
    EXPECT_FALSE(Query::askCancelLine(member("TfrmOut_BS_Q"), QString::number(lineId("UOut_BS_Bill", num)), "签字笔"));
    // One box: the question names the article.
    ASSERT_EQ(ui->messages.size(), 1);
    EXPECT_TRUE(ui->messages[0].question);
    EXPECT_EQ(ui->messages[0].caption, "删除");
    EXPECT_EQ(ui->messages[0].text, "当前选中物品名称为 签字笔\n确认要删除吗？该删除将不可恢复！");
    EXPECT_EQ(snapshot(), before);
}

// Covers a transfer (two storages), a return (the loan's returned count) and a purchase, each of
// whose cancellations runs several statements.
TEST_F(QueriesTest, AFailingStatementLeavesEveryCancellationUndone) {
    setStock(a1, 10);
    setStock(a1, 10, 2);
    const QString loan = book("UOut_JC", {{.aid = a1, .count = 5}});
    struct Case { const char* cls; QString num; };
    const Case cases[] = {
        {"TfrmDB_Q", book("UDB", {{.aid = a1, .count = 2}})},
        {"TfrmIn_GH_Q", book("UIn_GH", {{.aid = a1, .count = 2, .jyt = "UOut_JC_Bill", .jyid = lineId("UOut_JC_Bill", loan)}})},
        {"TfrmIn_CG_Q", book("UIn_CG", {{.aid = a1, .count = 2}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        const Query::Member& m = member(c.cls);
        const QString id = QString::number(lineId(m.lines(), c.num));
        // Statement k of the cancellation fails, for every k: the database is as before.
        int k = 1;
        // failAt(k) makes the k-th statement fail. k grows until the cancellation runs through,
        // which happens once k is past its last statement, so every prefix of the cancellation is
        // shown to roll back.
        for (;; ++k) {
            const QString start = snapshot();
            dm->db().failAt(k);
            bool threw = false;
            try {
                Query::cancelLine(m, id);
            } catch (const DbError&) {
                threw = true;
            }
            // failAt(0) clears the injected failure before the next round or the checks below.
            dm->db().failAt(0);
            if (!threw) break;
            EXPECT_EQ(snapshot(), start) << k;
        }
        // The first k that did not throw is above 3, so at least three statements were each failed
        // in turn. The final run really cancelled the line.
        EXPECT_GT(k, 3);
        EXPECT_EQ(scalar(QStringLiteral("select theDel from %1 where ID=?").arg(m.lines()), {id}).toInt(), 1);
    }
}

TEST_F(QueriesTest, FiltersAndTotals) {
    // Two lines, 2 × 5 and 1 × 0.5, give the totals of quantity 3 and amount 10.5 checked below.
    // The remark holds a quote to exercise filtering on it.
    const QString inPair = book("UIn_CG", {{.aid = a1, .count = 2, .price = 5}, {.aid = a2, .count = 1, .price = 0.5}},
                                "2024-03-01", "季度'备货");
    const QString old = book("UIn_CG", {{.aid = a1, .count = 7, .price = 1}}, "2023-12-01");
    const Query::Member& cg = member("TfrmIn_CG_Q");
    struct Case { const char* what; Query::Conditions c; QStringList expected; };
    Query::Conditions byRemark = monthPair();
    // The last filter is the remark field.
    byRemark.filters = {{int(cg.filters.size()) - 1, "'备"}};  // a quote is a plain character
    Query::Conditions bySupplier;
    bySupplier.filters = {{0, "hbw"}};  // pinyin initials, any case
    Query::Conditions byNumber;
    byNumber.numberOn = true;
    // The number filter matches on the last four characters of the old document's number.
    byNumber.number = old.right(4);
    Query::Conditions byOtherStorage;
    // None of the booked documents matches 二号仓库, so this filter yields nothing.
    byOtherStorage.filters = {{2, "二号仓库"}};
    const Case cases[] = {
        {"date pair", monthPair(), {inPair}},
        {"no filter", Query::Conditions{}, {old, inPair}},
        {"remark", byRemark, {inPair}},
        {"supplier", bySupplier, {old, inPair}},
        {"number", byNumber, {old}},
        {"storage", byOtherStorage, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList got = column(Query::headerList(cg, c.c), "编号");
        QStringList want = c.expected;
        // The list returns numbers in descending order, so the expectations are sorted the same
        // way.
        std::sort(want.begin(), want.end(), std::greater<QString>());
        EXPECT_EQ(got, want);
    }
    // A storage the user may not work with hides its documents.
    session().UserStorageNames = {"二号仓库"};
    // With the user limited to 二号仓库, no document shows even without filters.
    EXPECT_TRUE(column(Query::headerList(cg, {}), "编号").isEmpty());
    // Totals cover the pair only; an empty pair sums to 0.
    const Query::Statement t = Query::totals(cg, "2024-02-07", "2024-03-07");
    EXPECT_EQ(column(t, "数量"), QStringList{"3"});
    EXPECT_EQ(column(t, "金额"), QStringList{"10.5"});
    // A range with no documents still yields one totals row, holding 0.
    EXPECT_EQ(column(Query::totals(cg, "2020-01-01", "2020-01-31"), "金额"), QStringList{"0"});
}

TEST_F(QueriesTest, DemoShowsEveryCancellationAndAdjustment) {
    // Stock of 50 in both storages lets the demo take out quantities without running short.
    for (qlonglong a : {a1, a2, a3}) {
        setStock(a, 50, 1);
        setStock(a, 50, 2);
    }
    const QList<Line> three = {{.aid = a1, .count = 2}, {.aid = a2, .count = 3}, {.aid = a3, .count = 1}};
    for (const char* h : {"USQ", "UIn_CG", "UOut_TH", "UOut_LY", "UDB", "UOut_BS", "UIn_BY"}) {
        book(h, three);
        book(h, three);
    }
    // Three loans of the same three lines. The first two are returned in full and the third stays
    // outstanding.
    for (int i = 0; i < 3; ++i) {
        const QString loan = book("UOut_JC", three);
        QList<Line> back = three;
        for (int l = 0; l < 3; ++l) {
            back[l].jyt = "UOut_JC_Bill";
            back[l].jyid = lineId("UOut_JC_Bill", loan, l + 1);
        }
        if (i < 2) book("UIn_GH", back);
    }
    // Only lower bounds are checked on the counts, together with every deletion and adjustment
    // ledger type appearing at least once.
    const QueryDemo::Counts c = QueryDemo::run(1);
    EXPECT_TRUE(ui->messages.isEmpty()) << ui->lastText().toStdString();
    EXPECT_GT(c.linesCancelled, 9);
    EXPECT_GE(c.documentsCancelled, 8);
    EXPECT_GT(c.quantitiesChanged, 4);
    EXPECT_GT(c.stockCorrected, 0);
    QStringList types;
    QSqlQuery q = dm->db().query("select distinct theType from UWList");
    while (q.next()) types << q.value(0).toString();
    for (const char* t : {"采购删除", "退货删除", "领用删除", "借用删除", "归还删除", "调拨删除", "报损删除", "报溢删除",
                          "采购调整", "退货调整", "领用调整", "借用调整", "库存调整"})
        EXPECT_TRUE(types.contains(QString::fromUtf8(t))) << t;
    // No live line is left under a cancelled document; nothing returned beyond what was lent.
    for (const Query::Member& m : Query::members())
        EXPECT_EQ(count(QStringLiteral("select l.ID from %1 l join %2 h on h.theNum = l.theNum where h.theDel = 1 and l.theDel = 0")
                            .arg(m.lines(), m.header())),
                  0) << m.className.toStdString();
    EXPECT_EQ(count("select ID from UOut_JC_Bill where GHCount > theCount or GHCount < 0"), 0);
}

TEST_F(QueriesTest, CancellationsAndEditsOfSavedDocumentsKeepTheStoredInvariants) {
    // Saves a complete draft through saveDocument with lines numbered 1 upward, and returns its
    // number.
    auto draft = [&](DocKind kind, std::vector<DraftLine> lines) {
        DocumentDraft d;
        d.kind = kind;
        d.date = "2024-03-06";
        d.person = "张三";
        d.department = "办公室";
        d.approver = "李四";
        d.handler = "王经办";
        d.storageId = "1";
        d.storage2Id = "2";
        d.supplierId = "1";
        d.supplierName = "华北文具";
        int row = 0;
        for (DraftLine& l : lines) l.row = ++row;
        d.lines = std::move(lines);
        const SaveOutcome o = saveDocument(*dm, d);
        EXPECT_TRUE(o.saved) << o.message.toStdString();
        return o.number;
    };
    // The article code and name are read from UArticle so the draft line matches what the entry
    // window would fill in.
    auto line = [&](qlonglong aid, const char* qty) {
        DraftLine l;
        l.code = scalar("select theNum from UArticle where ID=?", {aid}).toString();
        l.name = scalar("select AName from UArticle where ID=?", {aid}).toString();
        l.price = "2";
        l.quantity = qty;
        l.articleId = QString::number(aid);
        l.loanDays = "30";
        return l;
    };
    const QString cg = draft(DocKind::CG, {line(a1, "10"), line(a2, "5")});
    const QString jc = draft(DocKind::JY, {line(a1, "4")});
    const qlonglong loanLine = lineId("UOut_JC_Bill", jc);
    DraftLine back = line(a1, "3");
    back.outstanding = "4";
    back.sourceStorageId = "1";
    back.sourceTable = "UOut_JC_Bill";
    back.sourceLineId = QString::number(loanLine);
    const QString gh = draft(DocKind::GH, {back});
    const QString db = draft(DocKind::DB, {line(a2, "2")});
    ASSERT_FALSE(cg.isEmpty() || jc.isEmpty() || gh.isEmpty() || db.isEmpty());

    // Targets line my of a document in storage 1 for a count edit.
    auto target = [&](const char* table, const QString& num, int my = 1) {
        return CountTarget{"", "", "", "1", table, QString::number(lineId(table, num, my)), num};
    };
    EXPECT_TRUE(LineEdits::changeCount(target("UIn_CG_Bill", cg), "12"));
    EXPECT_TRUE(LineEdits::changeCount(target("UOut_JC_Bill", jc), "5"));
    // The loan's count cannot go below the 3 already returned.
    EXPECT_FALSE(LineEdits::changeCount(target("UOut_JC_Bill", jc), "2"));  // 3 already back
    const Query::Member& loans = member("TfrmOut_JC_Q");
    EXPECT_FALSE(Query::cancelLine(loans, QString::number(loanLine)));    // returns first
    EXPECT_TRUE(Query::cancelLine(member("TfrmIn_GH_Q"), QString::number(lineId("UIn_GH_Bill", gh))));
    EXPECT_EQ(scalar("select GHCount from UOut_JC_Bill where ID=?", {loanLine}).toDouble(), 0.0);
    EXPECT_TRUE(Query::cancelLine(loans, QString::number(loanLine)));
    EXPECT_TRUE(Query::cancelLine(member("TfrmDB_Q"), QString::number(lineId("UDB_Bill", db))));
    EXPECT_TRUE(Query::cancelLine(member("TfrmIn_CG_Q"), QString::number(lineId("UIn_CG_Bill", cg, 2))));
    for (const char* cls : {"TfrmOut_JC_Q", "TfrmIn_GH_Q", "TfrmDB_Q"})
        EXPECT_TRUE(Query::cancelDocument(member(cls), cls == QString("TfrmOut_JC_Q") ? jc : cls == QString("TfrmIn_GH_Q") ? gh : db));
    // A stock row is edited directly: a2's row in storage 2 is set to 1.5.
    EXPECT_TRUE(LineEdits::changeCount({"", "", "", "", "UWare", scalar("select ID from UWare where AID=? and SID=2", {a2}).toString(), ""},
                                       "1.5"));
    // Stock of a1 in storage 1: +10 purchase, −4 loan, +3 return, +2 purchase edit, −1 loan edit,
    // −3 return cancelled, +5 loan cancelled = 12.
    EXPECT_DOUBLE_EQ(stock(a1, 1), 12);
    // a2's purchase of 5 and transfer of 2 are both cancelled, leaving storage 1 at 0.
    EXPECT_DOUBLE_EQ(stock(a2, 1), 0);
    EXPECT_DOUBLE_EQ(stock(a2, 2), 1.5);
    EXPECT_EQ(DocumentInvariants::all(dm->db()), QStringList());
}
