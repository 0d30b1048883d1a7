// What the user reads about each kind of document, written out by hand: the
// window caption, the printed title, the save's success and refusal texts,
// the ledger type of a saved line and the query's cancel messages. Every
// document is booked through the real save. And returns through the real
// save: quantities that add up in decimals settle the loan line.

#include "test_queries_fixture.h"

#include "documents/QueryCancel.h"
#include "documents/QueryMembers.h"
#include "reports/ItemLists.h"

#include <QSqlQuery>

namespace {

struct KindTexts {
    DocKind kind;
    const char* caption;      // the entry window
    const char* title;        // the printed document
    const char* saved;        // the save's success text
    QStringList ledgerTypes;  // the ledger rows of a saved line
    const char* noLines;      // a save without lines
    const char* shortage;     // a line beyond the stock ("" where no stock is checked)
    const char* hasLines;     // the query refuses to cancel a document with lines
    const char* number;       // the query asks before cancelling the document
};

void PrintTo(const KindTexts& k, std::ostream* os) { *os << k.caption; }

class DocumentTexts : public DocFixture, public ::testing::WithParamInterface<KindTexts> {};

} // namespace

TEST_P(DocumentTexts, AreTheKindsOwn) {
    const KindTexts& t = GetParam();
    const DocKindInfo& k = docKind(t.kind);
    EXPECT_EQ(k.caption, QString::fromUtf8(t.caption));
    EXPECT_EQ(k.title, QString::fromUtf8(t.title));
    setStock(a1, 5);
    QList<Line> lines = {{.aid = a1, .count = 2}};
    if (t.kind == DocKind::GH) {
        const QString loan = book("UOut_JC", {{.aid = a1, .count = 2}});
        lines[0].jyt = "UOut_JC_Bill";
        lines[0].jyid = lineId("UOut_JC_Bill", loan);
    }

    // The save without lines, then beyond the stock, then as it should be.
    DocumentDraft d;
    d.kind = t.kind;
    d.date = QStringLiteral("2024-03-07");
    d.person = QStringLiteral("张三");
    d.department = QStringLiteral("办公室");
    d.approver = QStringLiteral("赵审批");
    d.handler = QStringLiteral("王经办");
    d.storageId = QStringLiteral("1");
    d.storage2Id = QString::number(storage2);
    d.supplierId = QStringLiteral("1");
    d.supplierName = QStringLiteral("华北文具");
    EXPECT_EQ(saveDocument(*dm, d).message, QString::fromUtf8(t.noLines));
    if (*t.shortage) {
        DraftLine l = SavedDocuments::line(a1, 6, 2);
        l.row = 1;
        l.code = QStringLiteral("A001");
        l.name = QStringLiteral("签字笔");
        d.lines = {l};
        EXPECT_EQ(saveDocument(*dm, d).message, QString::fromUtf8(t.shortage));
    }
    d.lines = {t.kind == DocKind::GH ? SavedDocuments::returnLine(a1, 2, QStringLiteral("UOut_JC_Bill"), lines[0].jyid)
                                     : SavedDocuments::line(a1, 2, 2)};
    d.lines[0].row = 1;
    const int before = ledgerCount();
    const SaveOutcome o = saveDocument(*dm, d);
    ASSERT_TRUE(o.saved) << o.message.toStdString();
    EXPECT_EQ(o.message, QString::fromUtf8(t.saved));
    QStringList types;
    for (const QString& r : ledger(before)) types << r.section(' ', 0, 0);
    EXPECT_EQ(types, t.ledgerTypes);

    // The query: a document with a line cannot go; without, it asks first.
    const Query::Member& m = *Query::member(k.headerTable);
    ui->clear();
    EXPECT_FALSE(Query::askCancelDocument(m, o.number));
    EXPECT_EQ(ui->texts(), QStringList{QString::fromUtf8(t.hasLines)});
    ASSERT_TRUE(Query::cancelLine(m, QString::number(lineId(k.linesTable, o.number))));
    ui->clear();
    ui->answers.enqueue(false);
    EXPECT_FALSE(Query::askCancelDocument(m, o.number));
    EXPECT_EQ(ui->texts(), QStringList({QString::fromUtf8(t.number) + o.number, QStringLiteral("确认要删除吗？该删除将不可恢复！")}));
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, DocumentTexts,
    ::testing::Values(
        KindTexts{DocKind::SQ, "物品申请单", "物品申请单", "物品申请单 保存成功！", {}, "申请物品明细 不能为空！", "",
                  "当前选中物品申请单 有明细信息，不能删除！", "当前选中物品申请单编号为 "},
        KindTexts{DocKind::CG, "采购入库单", "物品采购入库单", "采购入库单 保存成功！", {"采购入库"}, "采购入库明细 不能为空！", "",
                  "当前选中采购入库单 有明细信息，不能删除！", "当前选中采购入库单编号为 "},
        KindTexts{DocKind::TH, "退货出库单", "物品退货出库单", "退货出库单 保存成功！", {"退货出库"}, "退货出库明细 不能为空！",
                  "A001 签字笔 的库存不足，不能退货！可用库存：5", "当前选中退货出库单 有明细信息，不能删除！", "当前选中退货出库单编号为 "},
        KindTexts{DocKind::LY, "领用出库单", "物品领用出库单", "领用出库单 保存成功！", {"领用出库"}, "领用出库明细 不能为空！",
                  "A001 签字笔 的库存不足，不能领用！可用库存：5", "当前选中领用出库单 有明细信息，不能删除！", "当前选中领用出库单编号为 "},
        KindTexts{DocKind::JY, "借用出库单", "物品借用出库单", "借用出库单 保存成功！", {"借用出库"}, "借出出库明细 不能为空！",
                  "A001 签字笔 的库存不足，不能借用！可用库存：5", "当前选中借用出库单 有明细信息，不能删除！", "当前选中借出出库单编号为 "},
        KindTexts{DocKind::GH, "归还入库单", "物品归还入库单", "归还入库单 保存成功！", {"归还入库"}, "归还明细 不能为空！", "",
                  "当前选中归还单 有明细信息，不能删除！", "当前选中归还单编号为 "},
        KindTexts{DocKind::DB, "物品调拨单", "物品调拨单", "物品调拨单 保存成功！", {"调拨出库", "调拨入库"}, "调拨物品明细 不能为空！",
                  "A001 签字笔 的库存不足，不能调拨！可用库存：5", "当前选中物品调拨单 有明细信息，不能删除！", "当前选中物品调拨单编号为 "},
        KindTexts{DocKind::BS, "报损出库单", "物品报损出库单", "报损单 保存成功！", {"报损出库"}, "报损明细 不能为空！",
                  "A001 签字笔 的库存不足，不能报损！可用库存：5", "当前选中报损单 有明细信息，不能删除！", "当前选中报损单编号为 "},
        KindTexts{DocKind::BY, "报溢入库单", "物品报溢入库单", "报溢单 保存成功！", {"报溢入库"}, "报溢明细 不能为空！", "",
                  "当前选中报溢单 有明细信息，不能删除！", "当前选中报溢单编号为 "}),
    [](const ::testing::TestParamInfo<KindTexts>& i) { return std::string(docKind(i.param.kind).headerTable.toLatin1()); });

// A loan of 0.3 returned as 0.1 and 0.2, in two returns or two lines of one:
// the returned quantity is the lent one exactly, so the line is settled
// ("已还", no longer "未还"), and each return line is booked as "归还入库".
class Returns : public DocFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(Returns, QuantitiesThatAddUpInDecimalsSettleTheLine) {
    const bool oneDocument = GetParam();
    setStock(a1, 1);
    const QString loan = book("UOut_JC", {{.aid = a1, .count = 0.3}});
    const qlonglong line = lineId("UOut_JC_Bill", loan);
    const Line first{.aid = a1, .count = 0.1, .jyt = "UOut_JC_Bill", .jyid = line};
    const Line second{.aid = a1, .count = 0.2, .jyt = "UOut_JC_Bill", .jyid = line};
    const int before = ledgerCount();
    if (oneDocument) {
        ASSERT_FALSE(book("UIn_GH", {first, second}).isEmpty());
    } else {
        ASSERT_FALSE(book("UIn_GH", {first}).isEmpty());
        ASSERT_FALSE(book("UIn_GH", {second}).isEmpty());
    }
    EXPECT_EQ(count("select ID from UOut_JC_Bill where ID = ? and theCount = GHCount", {line}), 1);
    QStringList rows;
    for (const QString& r : ledger(before)) rows << r.section(' ', 0, 3);
    EXPECT_EQ(rows, QStringList({"归还入库 0.1 0 0.8", "归还入库 0.2 0 1"}));

    const ItemLists::Member& jc = *ItemLists::member(QStringLiteral("TfrmYLB_JC"));
    const std::vector<ReportFilters::Value> none(jc.filters.size());
    auto lines = [&](ItemLists::Status s) {
        const ItemLists::Statement st = ItemLists::listStatement(jc, none, s, QDate(2024, 3, 7));
        return count(st.sql, st.params);
    };
    EXPECT_EQ(lines(ItemLists::Status::Returned), 1);    // 已还
    EXPECT_EQ(lines(ItemLists::Status::Unreturned), 0);  // 未还
    // Nothing more can be returned against it.
    DocumentDraft more;
    more.kind = DocKind::GH;
    more.date = QStringLiteral("2024-03-07");
    more.person = QStringLiteral("李四");
    more.handler = QStringLiteral("王经办");
    more.lines = {SavedDocuments::returnLine(a1, 0.0001, QStringLiteral("UOut_JC_Bill"), line)};
    more.lines[0].row = 1;
    EXPECT_FALSE(saveDocument(*dm, more).saved);
}

INSTANTIATE_TEST_SUITE_P(TwoReturnsOrTwoLines, Returns, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "OneDocument" : "TwoDocuments"; });
