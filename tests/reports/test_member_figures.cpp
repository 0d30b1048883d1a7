// The figures of every item list, statistics member and periodic report,
// computed by hand from a small set of documents booked through the real
// saves: two storages with documents of every kind in both, two lines of
// one article at different prices, write-offs in both storages. Each member
// is shown to the administrator (both storages) and to a storekeeper granted
// the first storage only.
//
// Storage 1 物品仓库, storage 2 二号仓库; 签字笔 ends at the price 2.5 (its last
// purchase line), 直尺 at 3. All documents are of 2024-03-05 except the
// write-off of storage 2, of 2024-02-20.
//
//   purchase      s2 李四 东方五金: 签字笔 5 @ 2, 直尺 6 @ 3   s1 张三 华北文具: 签字笔 10 @ 1.5, 签字笔 4 @ 2.5
//   return out    s1 张三: 签字笔 1 @ 1.5, 2 @ 2.5            s2 李四: 直尺 1 @ 3
//   requisition   s1 张三/办公室: 签字笔 2 @ 1.5, 1 @ 2.5      s2 李四/车间: 直尺 2 @ 3
//   loan          s1 李四/车间 (王五): 签字笔 3 @ 2.5, 0.3 @ 1.5   s2 张三/办公室 (赵六): 直尺 1 @ 3
//   return        李四: 0.1 and 0.2 of the 0.3 (s1)          张三: 直尺 1 (s2)
//   transfer      s1 -> s2: 签字笔 1 @ 2.5                    s2 -> s1: 直尺 1 @ 3
//   write-off     s1 (王五): 签字笔 1 @ 2.5, 0.5 @ 1.5         s2 (赵六, February): 直尺 1 @ 3
//   surplus       s1 (王五): 签字笔 2 @ 2.5, 1 @ 1.5           s2 (赵六): 直尺 2 @ 3
//   request       张三/办公室: 签字笔 5, 直尺 1                  李四/车间: 直尺 2

#include "AppFixture.h"
#include "SavedDocuments.h"

#include "app/LoginService.h"
#include "app/Session.h"
#include "documents/QueryCancel.h"
#include "documents/QueryMembers.h"
#include "platform/Money.h"
#include "platform/PasswordHash.h"
#include "reports/ItemLists.h"
#include "reports/PeriodicReport.h"
#include "reports/Statistics.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Books one small set of documents through the real saves as the admin. It offers helpers to book
// more documents, to switch to a storekeeper and to read statement rows as text. Every test below
// starts from this data.
class MemberFigures : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        loginAsAdmin();
        // Adds the second storage and grants it to user 1. The admin then logs in again, so the
        // session is taken after the grant.
        exec(QStringLiteral("INSERT INTO SStorage(SName, Remark, thePY) VALUES('二号仓库', '', 'EHCK')"));
        exec(QStringLiteral("INSERT INTO SLW(UID, SName) VALUES(1, '二号仓库')"));
        loginAsAdmin();
        exec(QStringLiteral("INSERT INTO UMerchant(MName, thePY) VALUES('华北文具', 'HBWJ'), ('东方五金', 'DFWJ')"));
        exec(QStringLiteral("INSERT INTO SDepartment(DName, thePY) VALUES('办公室', 'BGS'), ('车间', 'CJ')"));
        exec(QStringLiteral("INSERT INTO SPerson(DName, PName, thePY) VALUES('办公室', '张三', 'ZS'), ('车间', '李四', 'LS'), "
                            "('办公室', '王五', 'WW'), ('车间', '赵六', 'ZL')"));
        pen = addArticle(QStringLiteral("A001"), QStringLiteral("签字笔"));
        ruler = addArticle(QStringLiteral("A002"), QStringLiteral("直尺"));
        using SavedDocuments::line;
        // 物品仓库 is taken to have ID 1, while the second storage's ID is looked up by name.
        const QString s1 = QStringLiteral("1"), s2 = storageId(QStringLiteral("二号仓库"));

        // The header fields are person, department, approver and supplier ID. Supplier IDs 2 and 1
        // follow the merchants' insert order above, which the 供应商 filter case relies on.
        book(DocKind::CG, s2, {line(pen, 5, 2), line(ruler, 6, 3)}, {"李四", "", "", "2"});
        book(DocKind::CG, s1, {line(pen, 10, 1.5), line(pen, 4, 2.5)}, {"张三", "", "", "1"});
        book(DocKind::TH, s1, {line(pen, 1, 1.5), line(pen, 2, 2.5)}, {"张三", "", "", "1"});
        book(DocKind::TH, s2, {line(ruler, 1, 3)}, {"李四", "", "", "2"});
        book(DocKind::LY, s1, {line(pen, 2, 1.5), line(pen, 1, 2.5)}, {"张三", "办公室"});
        book(DocKind::LY, s2, {line(ruler, 2, 3)}, {"李四", "车间"});
        // The loans' numbers are kept so the returns below can find the loan lines.
        const QString loan1 = book(DocKind::JY, s1, {line(pen, 3, 2.5), line(pen, 0.3, 1.5)}, {"李四", "车间", "王五"});
        const QString loan2 = book(DocKind::JY, s2, {line(ruler, 1, 3)}, {"张三", "办公室", "赵六"});
        const QString jc = QStringLiteral("UOut_JC_Bill");
        // Both returns point at the first loan's second line (0.3 @ 1.5) and together give back
        // all 0.3 of it. That leaves the 3 of the first line unreturned. The returns are booked
        // with no storage.
        book(DocKind::GH, QString(),
             {SavedDocuments::returnLine(pen, 0.1, jc, lineId(loan1, 2)), SavedDocuments::returnLine(pen, 0.2, jc, lineId(loan1, 2))},
             {"李四"});
        book(DocKind::GH, QString(), {SavedDocuments::returnLine(ruler, 1, jc, lineId(loan2, 1))}, {"张三"});
        // Transfers pass the target storage as storage2: 1 to 2 here, 2 to 1 next.
        book(DocKind::DB, s1, {line(pen, 1, 2.5)}, {}, s2);
        book(DocKind::DB, s2, {line(ruler, 1, 3)}, {}, s1);
        book(DocKind::BS, s1, {line(pen, 1, 2.5), line(pen, 0.5, 1.5)}, {"", "", "王五"});
        // This is the only document outside March. Its date, 2024-02-20, puts it in the February
        // rows of the periodic reports.
        book(DocKind::BS, s2, {line(ruler, 1, 3)}, {"", "", "赵六"}, QString(), QStringLiteral("2024-02-20"));
        book(DocKind::BY, s1, {line(pen, 2, 2.5), line(pen, 1, 1.5)}, {"", "", "王五"});
        book(DocKind::BY, s2, {line(ruler, 2, 3)}, {"", "", "赵六"});
        // Requests have no storage. The second one's price 4 never reaches a figure: the request
        // list sums 5 × 2.5 + 1 × 3 + 2 × 3 = 21.5, valuing each line at its article's price.
        book(DocKind::SQ, QString(), {line(pen, 5, 2.5), line(ruler, 1, 3)}, {"张三", "办公室"});
        book(DocKind::SQ, QString(), {line(ruler, 2, 4)}, {"李四", "车间"});
    }

    // The storekeeper: granted 物品仓库 only, logged in as any user is.
    void loginAsStorekeeper() {
        // A user with an empty password, stored as its hash, and 否 in the three flag columns.
        exec(QStringLiteral("INSERT INTO SUser(UName, UPass, theM, theD, theE) VALUES('仓管员', ?, '否', '否', '否')"),
             {PasswordHash::hash(QString())});
        // Grants the new user 物品仓库 alone, by name.
        exec(QStringLiteral("INSERT INTO SLW(UID, SName) SELECT ID, '物品仓库' FROM SUser WHERE UName = '仓管员'"));
        // Logging in replaces the admin's session, so statements built after this are the
        // storekeeper's.
        ASSERT_EQ(LoginService::attempt(QStringLiteral("仓管员"), QString(), nullptr), LoginService::Result::Ok);
        ASSERT_EQ(session().UserStorageNames, QStringList{QStringLiteral("物品仓库")});
    }

    // Fields are positional: {"李四", "车间", "王五"} sets person, department and approver and leaves
    // the supplier empty.
    struct Header {
        const char* person = "";
        const char* department = "";
        const char* approver = "";
        const char* supplier = "";
    };
    // Saves a draft with a fixed handler and, unless another is given, the date 2024-03-05. It
    // returns what SavedDocuments::save returns, which lineId below uses as the document's number.
    QString book(DocKind kind, const QString& storage, std::vector<DraftLine> lines, const Header& h,
                 const QString& storage2 = QString(), const QString& date = QStringLiteral("2024-03-05")) {
        DocumentDraft d;
        d.kind = kind;
        d.date = date;
        d.handler = QStringLiteral("王经办");
        d.storageId = storage;
        d.storage2Id = storage2;
        d.person = QString::fromUtf8(h.person);
        d.department = QString::fromUtf8(h.department);
        d.approver = QString::fromUtf8(h.approver);
        d.supplierId = QString::fromUtf8(h.supplier);
        // The supplier name is filled only when a supplier ID is given.
        d.supplierName = d.supplierId.isEmpty() ? QString() : QStringLiteral("供应商");
        d.lines = std::move(lines);
        return SavedDocuments::save(*dm, d);
    }
    QString storageId(const QString& name) { return scalar(QStringLiteral("SELECT ID FROM SStorage WHERE SName = ?"), {name}).toString(); }
    // The ID of a loan line, found by the loan's number and the line's position myID (1 for the
    // first line).
    qlonglong lineId(const QString& loan, int myId) {
        return scalar(QStringLiteral("SELECT ID FROM UOut_JC_Bill WHERE theNum = ? AND myID = ?"), {loan, myId}).toLongLong();
    }

    // The rows of a statement as text: the named columns, numbers without noise.
    QStringList rows(const QString& sql, const QVariantList& params, const QStringList& fields) {
        QStringList out;
        QSqlQuery q = dm->db().query(sql, params);
        while (q.next()) {
            QStringList cells;
            for (const QString& f : fields) {
                const QVariant v = q.value(f);
                cells << (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int
                              ? Money::text(v.toDouble())
                              : v.toString());
            }
            out << cells.join(QLatin1Char(' '));
        }
        return out;
    }

    // Article IDs of 签字笔 and 直尺, set in SetUp.
    qlonglong pen = 0, ruler = 0;
};

// ---- Item lists ------------------------------------------------------------

struct ListCase {
    const char* member;
    // Its caption differs from list to list, so rows are read by this name.
    const char* quantity;  // the quantity column
    // Lines, quantity and amount: both storages, then 物品仓库 only.
    const char* all;
    // Each is "lines quantity amount". For example, TfrmYLB_CG over both storages has 4 lines, 5 +
    // 6 + 10 + 4 = 25 and 10 + 18 + 15 + 10 = 53.
    const char* first;
};

// Lets gtest print a case by its member name.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.member; }

class ItemListFigures : public MemberFigures, public ::testing::WithParamInterface<ListCase> {
protected:
    // "lines quantity amount" of the list's rows summed, and of its totals.
    void expectFigures(const char* expected) {
        // Counts and sums the rows of the unfiltered list, then reads the totals statement, and
        // holds both to the same expected text. A list and its totals therefore can't drift apart.
        // The day is fixed at 2024-03-07.
        const ListCase& c = GetParam();
        const ItemLists::Member& m = *ItemLists::member(QString::fromLatin1(c.member));
        const std::vector<ReportFilters::Value> none(m.filters.size());
        const QDate today(2024, 3, 7);
        const ItemLists::Statement list = ItemLists::listStatement(m, none, ItemLists::Status::All, today);
        int lines = 0;
        double quantity = 0, amount = 0;
        QSqlQuery q = dm->db().query(list.sql, list.params);
        while (q.next()) {
            ++lines;
            quantity += q.value(QString::fromUtf8(c.quantity)).toDouble();
            amount += q.value(QStringLiteral("金额")).toDouble();
        }
        EXPECT_EQ(QStringLiteral("%1 %2 %3").arg(lines).arg(Money::text(quantity), Money::text(amount)), QString::fromUtf8(expected))
            << "list";
        const ItemLists::Statement sums = ItemLists::totalsStatement(m, none, ItemLists::Status::All, today);
        QSqlQuery t = dm->db().query(sums.sql, sums.params);
        ASSERT_TRUE(t.next());
        EXPECT_EQ(QStringLiteral("%1 %2 %3")
                      .arg(t.value(ItemLists::kRecordCount).toInt())
                      .arg(Money::text(t.value(QString::fromUtf8(c.quantity)).toDouble()),
                           Money::text(t.value(QStringLiteral("金额")).toDouble())),
                  QString::fromUtf8(expected))
            << "totals";
    }
};

} // namespace

// The storekeeper's figures come from the same data as the admin's. For TfrmYLB_TH, 物品仓库 keeps 2
// lines: 1 + 2 = 3 and 1 × 1.5 + 2 × 2.5 = 6.5.
TEST_P(ItemListFigures, ForBothStoragesAndForTheStorekeeper) {
    expectFigures(GetParam().all);
    loginAsStorekeeper();
    expectFigures(GetParam().first);
}

// Requests and transfers are not bound to the user's storages.
INSTANTIATE_TEST_SUITE_P(
    EveryList, ItemListFigures,
    ::testing::Values(ListCase{"TfrmYLB_SQ", "申请数量", "3 8 21.5", "3 8 21.5"},
                      ListCase{"TfrmYLB_CG", "数量", "4 25 53", "2 14 25"},
                      ListCase{"TfrmYLB_TH", "数量", "3 4 9.5", "2 3 6.5"},
                      ListCase{"TfrmYLB_LY", "领用数量", "3 5 11.5", "2 3 5.5"},
                      ListCase{"TfrmYLB_JC", "借用数量", "3 4.3 10.95", "2 3.3 7.95"},
                      ListCase{"TfrmYLB_GH", "归还数量", "3 1.3 3.75", "2 0.3 0.75"},
                      ListCase{"TfrmYLB_DB", "调拨数量", "2 2 5.5", "2 2 5.5"},
                      ListCase{"TfrmYLB_BS", "数量", "3 2.5 6.25", "2 1.5 3.25"},
                      ListCase{"TfrmYLB_BY", "数量", "3 5 12.5", "2 3 6.5"}),
    [](const ::testing::TestParamInfo<ListCase>& i) { return std::string(i.param.member); });

// The equality filters of the lists pick the lines of their own column.
namespace {

struct FilterCase {
    const char* member;
    const char* filter;   // the filter's caption
    const char* value;
    // Duplicates are kept, so two lines of 签字笔 show as two entries.
    QStringList articles;  // the 物品名称 of the lines found, sorted
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.member << " " << c.filter << "=" << c.value; }

// Shares MemberFigures' data; each case sets one filter.
class ItemListFilters : public MemberFigures, public ::testing::WithParamInterface<FilterCase> {};

} // namespace

// Turns on only the filter whose caption matches, with the case's value as text, and compares the
// article names of the lines found. The supplier case passes dfwj in lower case against the
// merchant's code DFWJ.
TEST_P(ItemListFilters, PickTheLinesOfTheirColumn) {
    const FilterCase& c = GetParam();
    const ItemLists::Member& m = *ItemLists::member(QString::fromLatin1(c.member));
    std::vector<ReportFilters::Value> values(m.filters.size());
    int found = -1;
    for (size_t i = 0; i < m.filters.size(); ++i)
        if (m.filters[i].caption == QString::fromUtf8(c.filter)) found = static_cast<int>(i);
    // A caption that no filter has fails here, instead of silently testing an unfiltered list.
    ASSERT_GE(found, 0) << c.filter;
    values[found].on = true;
    values[found].text = QString::fromUtf8(c.value);
    const ItemLists::Statement s = ItemLists::listStatement(m, values, ItemLists::Status::All, QDate(2024, 3, 7));
    QStringList names = rows(s.sql, s.params, {QStringLiteral("物品名称")});
    names.sort();
    EXPECT_EQ(names, c.articles);
}

// gtest names allow only letters, digits and underscores, so the cases are named by index.
INSTANTIATE_TEST_SUITE_P(
    Lists, ItemListFilters,
    ::testing::Values(FilterCase{"TfrmYLB_SQ", "申请人", "李四", {"直尺"}},
                      FilterCase{"TfrmYLB_SQ", "部门名称", "办公室", {"直尺", "签字笔"}},
                      FilterCase{"TfrmYLB_CG", "采购人", "李四", {"直尺", "签字笔"}},
                      FilterCase{"TfrmYLB_CG", "入库仓库", "物品仓库", {"签字笔", "签字笔"}},
                      FilterCase{"TfrmYLB_CG", "供应商", "dfwj", {"直尺", "签字笔"}},
                      FilterCase{"TfrmYLB_TH", "退货人", "李四", {"直尺"}},
                      FilterCase{"TfrmYLB_TH", "出库仓库", "物品仓库", {"签字笔", "签字笔"}},
                      FilterCase{"TfrmYLB_LY", "领用人", "李四", {"直尺"}},
                      FilterCase{"TfrmYLB_LY", "部门名称", "办公室", {"签字笔", "签字笔"}},
                      FilterCase{"TfrmYLB_LY", "出库仓库", "二号仓库", {"直尺"}},
                      FilterCase{"TfrmYLB_JC", "借用人", "张三", {"直尺"}},
                      FilterCase{"TfrmYLB_JC", "部门名称", "车间", {"签字笔", "签字笔"}},
                      FilterCase{"TfrmYLB_JC", "出库仓库", "二号仓库", {"直尺"}},
                      FilterCase{"TfrmYLB_GH", "入库仓库", "二号仓库", {"直尺"}},
                      FilterCase{"TfrmYLB_GH", "归还人", "李四", {"签字笔", "签字笔"}},
                      FilterCase{"TfrmYLB_DB", "入库仓库", "二号仓库", {"签字笔"}},
                      FilterCase{"TfrmYLB_DB", "调拨仓库", "二号仓库", {"直尺"}},
                      FilterCase{"TfrmYLB_BS", "批准人", "赵六", {"直尺"}},
                      FilterCase{"TfrmYLB_BS", "出库仓库", "物品仓库", {"签字笔", "签字笔"}},
                      FilterCase{"TfrmYLB_BY", "批准人", "王五", {"签字笔", "签字笔"}},
                      FilterCase{"TfrmYLB_BY", "入库仓库", "二号仓库", {"直尺"}}),
    [](const ::testing::TestParamInfo<FilterCase>& i) { return "Case" + std::to_string(i.index); });

// ---- Statistics --------------------------------------------------------------

namespace {

struct StatisticsCase {
    const char* member;
    // The columns to read, in order; each row becomes those cells joined by spaces.
    QStringList fields;
    QStringList all;    // both storages
    QStringList first;  // 物品仓库 only
};

void PrintTo(const StatisticsCase& c, std::ostream* os) { *os << c.member; }

class StatisticsFigures : public MemberFigures, public ::testing::WithParamInterface<StatisticsCase> {
protected:
    // All filters are off. The rows come back in the statement's own order, which the expected
    // lists follow, since they are not sorted.
    QStringList figures() {
        const StatisticsCase& c = GetParam();
        const Statistics::Member& m = *Statistics::member(QString::fromLatin1(c.member));
        const Statistics::Statement s =
            Statistics::listStatement(m, std::vector<ReportFilters::Value>(m.filters.size()), Statistics::Status::All);
        return rows(s.sql, s.params, c.fields);
    }
};

} // namespace

TEST_P(StatisticsFigures, ForBothStoragesAndForTheStorekeeper) {
    EXPECT_EQ(figures(), GetParam().all);
    loginAsStorekeeper();
    EXPECT_EQ(figures(), GetParam().first);
}

// Purchases and returns to the supplier are grouped and valued by the line's
// price; the others by the article's.
INSTANTIATE_TEST_SUITE_P(
    EveryMember, StatisticsFigures,
    ::testing::Values(
        StatisticsCase{"TfrmTJ_CG",
                       {"采购人", "入库仓库", "物品名称", "单价", "数量", "金额"},
                       {"李四 二号仓库 签字笔 2 5 10", "李四 二号仓库 直尺 3 6 18", "张三 物品仓库 签字笔 1.5 10 15",
                        "张三 物品仓库 签字笔 2.5 4 10"},
                       {"张三 物品仓库 签字笔 1.5 10 15", "张三 物品仓库 签字笔 2.5 4 10"}},
        StatisticsCase{"TfrmTJ_TH",
                       {"退货人", "出库仓库", "物品名称", "单价", "数量", "金额"},
                       {"李四 二号仓库 直尺 3 1 3", "张三 物品仓库 签字笔 1.5 1 1.5", "张三 物品仓库 签字笔 2.5 2 5"},
                       {"张三 物品仓库 签字笔 1.5 1 1.5", "张三 物品仓库 签字笔 2.5 2 5"}},
        StatisticsCase{"TfrmTJ_LY",
                       {"部门名称", "领用人", "物品名称", "单价", "数量", "金额", "归还数量"},
                       {"办公室 张三 签字笔 2.5 3 7.5 0", "车间 李四 直尺 3 2 6 0"},
                       {"办公室 张三 签字笔 2.5 3 7.5 0"}},
        StatisticsCase{"TfrmTJ_JY",
                       {"部门名称", "借用人", "物品名称", "单价", "数量", "金额", "归还数量", "未还数量"},
                       {"办公室 张三 直尺 3 1 3 1 0", "车间 李四 签字笔 2.5 3.3 8.25 0.3 3"},
                       {"车间 李四 签字笔 2.5 3.3 8.25 0.3 3"}},
        StatisticsCase{"TfrmTJ_BS", {"物品名称", "单价", "数量", "金额"}, {"签字笔 2.5 1.5 3.75", "直尺 3 1 3"}, {"签字笔 2.5 1.5 3.75"}},
        StatisticsCase{"TfrmTJ_BY", {"物品名称", "单价", "数量", "金额"}, {"签字笔 2.5 3 7.5", "直尺 3 2 6"}, {"签字笔 2.5 3 7.5"}}),
    [](const ::testing::TestParamInfo<StatisticsCase>& i) { return std::string(i.param.member); });

// ---- Date ranges and cancelled documents ------------------------------------

// A date range reads the lines of the documents dated in it, and a cancelled
// line or document drops out at once: of the write-offs' list, its first
// screen and totals, their statistics and the daily report alike (the
// server reads these by the lines' copies of their documents' date and mark).
TEST_F(MemberFigures, ADateRangeKeepsItsDocumentsAndDropsCancelledOnes) {
    // Adds a second February write-off, in 物品仓库 on the 21st: 签字笔 4 @ 2.
    book(DocKind::BS, QStringLiteral("1"), {SavedDocuments::line(pen, 4, 2)}, {"", "", "王五"}, QString(),
         QStringLiteral("2024-02-21"));
    // The number of the February 20 write-off (直尺 in 二号仓库), which is cancelled below.
    const QString ruler20 = scalar(QStringLiteral("SELECT theNum FROM UOut_BS WHERE myDate = '2024-02-20'")).toString();
    const QDate today(2024, 3, 7);
    // Turns on the first filter as a February date range and leaves the others off.
    auto inFebruary = [](size_t filters) {
        std::vector<ReportFilters::Value> v(filters);
        v[0].on = true;
        v[0].from = QDate(2024, 2, 1);
        v[0].to = QDate(2024, 2, 29);
        return v;
    };
    // Reads the write-offs five ways with the same February range: the list's first rows and
    // totals, the statistics rows and totals, and the daily report's 报损 columns for the 20th and
    // 21st.
    auto figures = [&] {
        QStringList out;
        const ItemLists::Member& list = *ItemLists::member(QStringLiteral("TfrmYLB_BS"));
        const auto values = inFebruary(list.filters.size());
        const ItemLists::Statement first = ItemLists::firstRowsStatement(list, values, ItemLists::Status::All, today, 501);
        out << QStringLiteral("list: ") + rows(first.sql, first.params, {QStringLiteral("物品名称"), QStringLiteral("金额")}).join(QStringLiteral(", "));
        const ItemLists::Statement sums = ItemLists::totalsStatement(list, values, ItemLists::Status::All, today);
        out << QStringLiteral("totals: ") + rows(sums.sql, sums.params, {ItemLists::kRecordCount, QStringLiteral("数量"), QStringLiteral("金额")}).join(QString());
        const Statistics::Member& st = *Statistics::member(QStringLiteral("TfrmTJ_BS"));
        const auto stValues = inFebruary(st.filters.size());
        const Statistics::Statement grouped = Statistics::listStatement(st, stValues, Statistics::Status::All);
        out << QStringLiteral("statistics: ") + rows(grouped.sql, grouped.params, {QStringLiteral("物品名称"), QStringLiteral("数量"), QStringLiteral("金额")}).join(QStringLiteral(", "));
        const Statistics::Statement stSums = Statistics::totalsStatement(st, stValues, Statistics::Status::All);
        out << QStringLiteral("statistics totals: ") + rows(stSums.sql, stSums.params, {QStringLiteral("数量"), QStringLiteral("金额")}).join(QString());
        // Figures 15 to 17 are the 报损 documents, quantity and amount, the sixth group of three in
        // a row. The empty storage asks for every storage.
        for (const PeriodicReport::Row& r : PeriodicReport::compute(dm->db(), PeriodicReport::Span::Day, QDate(2024, 2, 20),
                                                                     QDate(2024, 2, 21), QString()))
            out << r.key + QStringLiteral(" 报损: ") + Money::text(r.figures[15]) + QLatin1Char(' ') + Money::text(r.figures[16]) +
                       QLatin1Char(' ') + Money::text(r.figures[17]);
        return out;
    };
    // Before cancelling, the list values by the line's price (签字笔 4 × 2 = 8) and the statistics by
    // the article's (4 × 2.5 = 10). The totals are 2 lines, 4 + 1 = 5 and 8 + 3 = 11.
    EXPECT_EQ(figures(), (QStringList{QStringLiteral("list: 签字笔 8, 直尺 3"), QStringLiteral("totals: 2 5 11"),
                                      QStringLiteral("statistics: 签字笔 4 10, 直尺 1 3"), QStringLiteral("statistics totals: 5 13"),
                                      QStringLiteral("2024-02-20 报损: 1 1 3"), QStringLiteral("2024-02-21 报损: 1 4 8")}));
    const Query::Member& bs = *Query::member(QStringLiteral("UOut_BS"));
    // Cancels the document's only line, then the document itself; both calls must report success.
    ASSERT_TRUE(Query::cancelLine(bs, scalar(QStringLiteral("SELECT ID FROM UOut_BS_Bill WHERE theNum = ?"), {ruler20}).toString()));
    ASSERT_TRUE(Query::cancelDocument(bs, ruler20));
    // The 20th keeps its row in the daily report, with zeros.
    EXPECT_EQ(figures(), (QStringList{QStringLiteral("list: 签字笔 8"), QStringLiteral("totals: 1 4 8"),
                                      QStringLiteral("statistics: 签字笔 4 10"), QStringLiteral("statistics totals: 4 10"),
                                      QStringLiteral("2024-02-20 报损: 0 0 0"), QStringLiteral("2024-02-21 报损: 1 4 8")}));
    // As the storekeeper of 物品仓库 (the documents' own storages are read).
    loginAsStorekeeper();
    // The storekeeper sees the same figures, since what remains is in 物品仓库.
    EXPECT_EQ(figures(), (QStringList{QStringLiteral("list: 签字笔 8"), QStringLiteral("totals: 1 4 8"),
                                      QStringLiteral("statistics: 签字笔 4 10"), QStringLiteral("statistics totals: 4 10"),
                                      QStringLiteral("2024-02-20 报损: 0 0 0"), QStringLiteral("2024-02-21 报损: 1 4 8")}));
}

// ---- The periodic reports ----------------------------------------------------

namespace {

struct PeriodicCase {
    const char* name;
    // Storage name; empty means every storage.
    const char* storage;
    QStringList rows;  // key, then documents quantity amount of 申请 采购 领用 借用 归还 报损
};

void PrintTo(const PeriodicCase& c, std::ostream* os) { *os << c.name; }

class PeriodicFigures : public MemberFigures, public ::testing::WithParamInterface<PeriodicCase> {};

// Key, then every figure through Money::text, joined by spaces.
QStringList text(const std::vector<PeriodicReport::Row>& rows) {
    QStringList out;
    for (const PeriodicReport::Row& r : rows) {
        QStringList cells{r.key};
        for (double v : r.figures) cells << Money::text(v);
        out << cells.join(QLatin1Char(' '));
    }
    return out;
}

} // namespace

// Requests and returns count every storage; purchases, requisitions, loans
// and write-offs only the chosen one.
TEST_P(PeriodicFigures, MonthByMonth) {
    // compute and computePerPeriod must give the same rows. February appears even when all its
    // figures are zero.
    const PeriodicCase& c = GetParam();
    const QDate from(2024, 2, 1), to(2024, 3, 31);
    const QString storage = QString::fromUtf8(c.storage);
    EXPECT_EQ(text(PeriodicReport::compute(dm->db(), PeriodicReport::Span::Month, from, to, storage)), c.rows);
    EXPECT_EQ(text(PeriodicReport::computePerPeriod(dm->db(), PeriodicReport::Span::Month, from, to, storage)), c.rows);
}

// 物品仓库's March purchases are 10 × 1.5 + 4 × 2.5 = 25 over 14, and 二号仓库's are 5 × 2 + 6 × 3 = 28
// over 11. Requests (2 8 21.5) and returns (2 1.3 3.75) are the same in every case. Only 二号仓库 has
// the February write-off.
INSTANTIATE_TEST_SUITE_P(
    Storages, PeriodicFigures,
    ::testing::Values(PeriodicCase{"AllStorages", "",
                                   {"2024-02 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 1 3",
                                    "2024-03 2 8 21.5 2 25 53 2 5 11.5 2 4.3 10.95 2 1.3 3.75 1 1.5 3.25"}},
                      PeriodicCase{"FirstStorage", "物品仓库",
                                   {"2024-02 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0",
                                    "2024-03 2 8 21.5 1 14 25 1 3 5.5 1 3.3 7.95 2 1.3 3.75 1 1.5 3.25"}},
                      PeriodicCase{"SecondStorage", "二号仓库",
                                   {"2024-02 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 1 3",
                                    "2024-03 2 8 21.5 1 11 28 1 2 6 1 1 3 2 1.3 3.75 0 0 0"}}),
    [](const ::testing::TestParamInfo<PeriodicCase>& i) { return std::string(i.param.name); });
