// The header-list filters of the nine document queries, as one table: each
// member gets two documents, A and B, that differ in every header value, and
// each filter must find exactly the one whose own column holds the value.
//
//   A: 物品仓库 (a transfer on to 二号仓库), 张三/办公室, approver 王五,
//      handler 王经办, remark "甲单", supplier 华北文具, made by 系统管理员
//   B: 二号仓库 (a transfer on to 物品仓库), 李四/车间, approver 赵六,
//      handler 孙经办, remark "乙单", supplier 东方五金, made by 王会计

#include "test_queries_fixture.h"

#include "documents/QueryMembers.h"
#include "documents/QueryStatements.h"

#include <QSqlQuery>

namespace {

// One table row: the member's class name, the filter caption written without spaces (the form
// filterIndex compares against), the text entered in the filter, and which of the two booked
// documents, 'A' or 'B', must be the only one listed.
struct FilterCase {
    const char* member;
    const char* filter;  // the caption without its spacing
    const char* value;
    char finds;          // 'A' or 'B'
};

// gtest calls this to print a failing parameter as "member caption=value" instead of dumping the
// struct's raw bytes.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.member << " " << c.filter << "=" << c.value; }

// Each value occurs in only one document's own column. "甲" is part of A's remark "甲单", so it tests
// matching on part of the text. "dfwj" is the lowercase form of B's supplier's thePY 'DFWJ'.
// TfrmDB_Q's 入库仓库 = 二号仓库 must find A, not B, because B's source storage is 二号仓库 and the filter
// must read only the destination column.
const FilterCase kCases[] = {
    {"TfrmSQ_Q", "部门名称", "车间", 'B'},       {"TfrmSQ_Q", "申请人", "张三", 'A'},
    {"TfrmSQ_Q", "经办人", "孙经办", 'B'},       {"TfrmSQ_Q", "制单人", "王会计", 'B'},
    {"TfrmSQ_Q", "备注", "甲", 'A'},
    {"TfrmIn_CG_Q", "供应商", "dfwj", 'B'},      {"TfrmIn_CG_Q", "采购人", "张三", 'A'},
    {"TfrmIn_CG_Q", "入库仓库", "二号仓库", 'B'}, {"TfrmIn_CG_Q", "经办人", "王经办", 'A'},
    {"TfrmIn_CG_Q", "制单人", "系统管理员", 'A'}, {"TfrmIn_CG_Q", "备注", "乙", 'B'},
    {"TfrmOut_TH_Q", "供应商", "华北", 'A'},     {"TfrmOut_TH_Q", "退货人", "李四", 'B'},
    {"TfrmOut_TH_Q", "出库仓库", "物品仓库", 'A'}, {"TfrmOut_TH_Q", "经办人", "孙经办", 'B'},
    {"TfrmOut_TH_Q", "制单人", "王会计", 'B'},   {"TfrmOut_TH_Q", "备注", "甲", 'A'},
    {"TfrmOut_LY_Q", "部门名称", "办公室", 'A'}, {"TfrmOut_LY_Q", "领用人", "李四", 'B'},
    {"TfrmOut_LY_Q", "出库仓库", "二号仓库", 'B'}, {"TfrmOut_LY_Q", "经办人", "王经办", 'A'},
    {"TfrmOut_LY_Q", "制单人", "系统管理员", 'A'}, {"TfrmOut_LY_Q", "备注", "乙", 'B'},
    {"TfrmOut_JC_Q", "部门名称", "车间", 'B'},   {"TfrmOut_JC_Q", "借用人", "张三", 'A'},
    {"TfrmOut_JC_Q", "审批人", "赵六", 'B'},     {"TfrmOut_JC_Q", "出库仓库", "物品仓库", 'A'},
    {"TfrmOut_JC_Q", "经办人", "孙经办", 'B'},   {"TfrmOut_JC_Q", "制单人", "王会计", 'B'},
    {"TfrmOut_JC_Q", "备注", "甲", 'A'},
    {"TfrmIn_GH_Q", "归还人", "李四", 'B'},      {"TfrmIn_GH_Q", "经办人", "王经办", 'A'},
    {"TfrmIn_GH_Q", "制单人", "王会计", 'B'},    {"TfrmIn_GH_Q", "备注", "乙", 'B'},
    {"TfrmDB_Q", "调拨仓库", "二号仓库", 'B'},   {"TfrmDB_Q", "入库仓库", "二号仓库", 'A'},
    {"TfrmDB_Q", "经办人", "孙经办", 'B'},       {"TfrmDB_Q", "制单人", "系统管理员", 'A'},
    {"TfrmDB_Q", "备注", "甲", 'A'},
    {"TfrmOut_BS_Q", "出库仓库", "二号仓库", 'B'}, {"TfrmOut_BS_Q", "审批人", "王五", 'A'},
    {"TfrmOut_BS_Q", "经办人", "王经办", 'A'},   {"TfrmOut_BS_Q", "制单人", "王会计", 'B'},
    {"TfrmOut_BS_Q", "备注", "乙", 'B'},
    {"TfrmIn_BY_Q", "入库仓库", "物品仓库", 'A'}, {"TfrmIn_BY_Q", "审批人", "赵六", 'B'},
    {"TfrmIn_BY_Q", "经办人", "孙经办", 'B'},    {"TfrmIn_BY_Q", "制单人", "系统管理员", 'A'},
    {"TfrmIn_BY_Q", "备注", "甲", 'A'},
};

// Compares each filter's caption with every space removed against the given caption and returns
// the first matching index, or -1 if none matches. Both the parameterised test and the
// completeness check rely on this.
int filterIndex(const Query::Member& m, const QString& caption) {
    for (size_t i = 0; i < m.filters.size(); ++i)
        if (QString(m.filters[i].caption).remove(QLatin1Char(' ')) == caption) return static_cast<int>(i);
    return -1;
}

// gtest builds one fixture object per kCases entry, so the second supplier and documents A and B
// are made again for each case.
class QueryFilters : public DocFixture, public ::testing::WithParamInterface<FilterCase> {
protected:
    // Document A or B of the member's kind, saved by the real save.
    QString bookVariant(const Query::Member& m, bool b, qlonglong loanLine) {
        // Built here instead of through book() so that every header value differs between A and B.
        // The two storages swap roles, which lets a transfer's source filter be told apart from
        // its destination filter.
        DocumentDraft d;
        d.kind = m.kind;
        d.date = QStringLiteral("2024-03-07");
        d.storageId = b ? QString::number(storage2) : QStringLiteral("1");
        d.storage2Id = b ? QStringLiteral("1") : QString::number(storage2);
        d.person = b ? QStringLiteral("李四") : QStringLiteral("张三");
        d.department = b ? QStringLiteral("车间") : QStringLiteral("办公室");
        d.approver = b ? QStringLiteral("赵六") : QStringLiteral("王五");
        d.handler = b ? QStringLiteral("孙经办") : QStringLiteral("王经办");
        d.remark = b ? QStringLiteral("乙单") : QStringLiteral("甲单");
        // Set by the test body before the first call, from the ID of the inserted 东方五金.
        d.supplierId = b ? supplier2 : QStringLiteral("1");
        d.supplierName = b ? QStringLiteral("东方五金") : QStringLiteral("华北文具");
        // For a return, both variants return 1 of a1 against the same loan line, which lent 5, so
        // both saves stay within the loan.
        d.lines = {m.kind == DocKind::GH ? SavedDocuments::returnLine(a1, 1, QStringLiteral("UOut_JC_Bill"), loanLine)
                                         : SavedDocuments::line(a1, 1, 2)};
        // The maker column takes the session's user name, so B is saved as 王会计. The login name is
        // then restored so that A and any later save keep 系统管理员.
        const QString maker = session().UserName;
        if (b) session().UserName = QStringLiteral("王会计");
        const QString num = SavedDocuments::save(*dm, d);
        session().UserName = maker;
        return num;
    }
    QString supplier2;
};

} // namespace

TEST_P(QueryFilters, FindTheDocumentWhoseColumnHoldsTheValue) {
    const FilterCase& c = GetParam();
    const Query::Member& m = *Query::member(QString::fromLatin1(c.member));
    // Inserted here rather than in DocFixture, so it exists only for this suite.
    exec(QStringLiteral("insert into UMerchant(MName, thePY) values('东方五金', 'DFWJ')"));
    supplier2 = scalar(QStringLiteral("select ID from UMerchant where MName = '东方五金'")).toString();
    // Both storages hold 10 of a1, because A issues from 物品仓库 and B from 二号仓库, and every outbound
    // kind must pass its stock check.
    setStock(a1, 10, 1);
    setStock(a1, 10, storage2);
    qlonglong loanLine = 0;
    if (m.kind == DocKind::GH) {
        const QString loan = book("UOut_JC", {{.aid = a1, .count = 5}});
        loanLine = lineId("UOut_JC_Bill", loan);
    }
    const QString a = bookVariant(m, false, loanLine), b = bookVariant(m, true, loanLine);
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());

    const int index = filterIndex(m, QString::fromUtf8(c.filter));
    // A caption missing from the member gives -1 and ends the case here, instead of querying with
    // a bad index.
    ASSERT_GE(index, 0) << c.filter;
    Query::Conditions conditions;
    // Only this one filter is set; every other condition keeps its default.
    conditions.filters = {{index, QString::fromUtf8(c.value)}};
    const Query::Statement s = Query::headerList(m, conditions);
    QStringList found;
    QSqlQuery q = dm->db().query(s.sql, s.params);
    while (q.next()) found << q.value(QStringLiteral("编号")).toString();
    // Comparing against a one-element list fails in both ways: when the filter finds nothing, and
    // when it finds both documents.
    EXPECT_EQ(found, QStringList{c.finds == 'A' ? a : b});
}

// Names are built from the member and the position in kCases, because gtest accepts only ASCII
// letters, digits and underscores in parameter names and the captions are Chinese.
INSTANTIATE_TEST_SUITE_P(EveryMember, QueryFilters, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FilterCase>& i) {
                             return std::string(i.param.member) + "_" + std::to_string(i.index);
                         });

// The table above tries every filter of every member.
TEST(QueryFilterTable, NamesEveryFilterOfEveryMember) {
    // For each member, the number of table rows must equal its filter count, and every caption in
    // the table must resolve to one of its filters.
    for (const Query::Member& m : Query::members()) {
        QStringList tried;
        for (const FilterCase& c : kCases)
            if (m.className == QLatin1String(c.member)) tried << QString::fromUtf8(c.filter);
        EXPECT_EQ(tried.size(), static_cast<int>(m.filters.size())) << m.className.toStdString();
        for (const QString& t : tried) EXPECT_GE(filterIndex(m, t), 0) << m.className.toStdString() << " " << t.toStdString();
    }
}
