// Without negative stock allowed, every change that takes goods out of a
// storage obeys the rule of the saves: cancelling a line that brought goods
// in, a quantity change, the transfer's reversal. Documents are booked
// through the real saves.
#include "test_queries_fixture.h"

#include "documents/DocumentSave.h"
#include "documents/LineEditors.h"
#include "documents/QueryCancel.h"

#include <functional>

namespace {

class StockRule : public DocFixture {
public:
    // The cases below book and change through these.
    using DocFixture::a1;
    using DocFixture::lineId;
    // Saves a document of the kind with one line per (article, quantity);
    // storage 1 (a transfer goes from 1 to 2). Returns its number.
    QString save(DocKind kind, std::initializer_list<std::pair<qlonglong, double>> lines, const QString& storage = "1",
                 const std::function<void(DraftLine&)>& each = {}) {
        DocumentDraft d;
        d.kind = kind;
        d.date = "2024-03-06";
        d.person = "张三";
        d.department = "办公室";
        d.approver = "赵审批";
        d.handler = "王经办";
        d.storageId = storage;
        d.storage2Id = "2";
        d.supplierId = "1";
        d.supplierName = "华北文具";
        int row = 0;
        for (const auto& [aid, q] : lines) {
            DraftLine l;
            l.row = ++row;
            l.code = scalar("select theNum from UArticle where ID=?", {aid}).toString();
            l.name = scalar("select AName from UArticle where ID=?", {aid}).toString();
            l.unit = "支";
            l.price = "2";
            l.quantity = Money::text(q);
            l.articleId = QString::number(aid);
            l.loanDays = "30";
            if (each) each(l);
            d.lines.push_back(l);
        }
        const SaveOutcome o = saveDocument(*dm, d);
        EXPECT_TRUE(o.saved) << o.message.toStdString();
        return o.number;
    }
    bool cancel(const char* query, const QString& table, const QString& num) {
        return Query::cancelLine(*Query::member(QString::fromLatin1(query)), QString::number(lineId(table, num)));
    }
    bool change(const QString& table, const QString& num, const char* typed) {
        return LineEdits::changeCount({"签字笔", QString::number(a1), "", "1", table, QString::number(lineId(table, num)), num}, typed);
    }
};

struct DecreaseCase {
    const char* what;
    // Books the documents (stock of A001 in storage 1 starts at 0) and
    // returns the change to try.
    std::function<std::function<bool()>(StockRule&)> setUp;
    const char* message;   // the refusal with negative stock not allowed, naming the storage's stock now
    double stockAfter;     // stock of A001 in the storage the change takes from, once allowed
    qlonglong storage;
};

} // namespace

TEST_F(StockRule, EveryDecreaseObeysTheNegativeStockSwitch) {
    const DecreaseCase cases[] = {
        {"requisition 20 changed to 50",
         [](StockRule& t) {
             t.save(DocKind::CG, {{t.a1, 30}});
             const QString ly = t.save(DocKind::LY, {{t.a1, 20}});
             return std::function<bool()>([&t, ly] { return t.change("UOut_LY_Bill", ly, "50"); });
         },
         "A001 签字笔 的库存不足，不能修改数量！可用库存：10", -20, 1},
        {"purchase 30 changed to 10 after 25 were issued",
         [](StockRule& t) {
             const QString cg = t.save(DocKind::CG, {{t.a1, 30}});
             t.save(DocKind::LY, {{t.a1, 25}});
             return std::function<bool()>([&t, cg] { return t.change("UIn_CG_Bill", cg, "10"); });
         },
         "A001 签字笔 的库存不足，不能修改数量！可用库存：5", -15, 1},
        {"purchase line cancelled after its goods were issued",
         [](StockRule& t) {
             const QString cg = t.save(DocKind::CG, {{t.a1, 30}});
             t.save(DocKind::LY, {{t.a1, 10}});
             return std::function<bool()>([&t, cg] { return t.cancel("TfrmIn_CG_Q", "UIn_CG_Bill", cg); });
         },
         "A001 签字笔 的库存不足，不能删除！可用库存：20", -10, 1},
        {"surplus line cancelled after its goods were written off",
         [](StockRule& t) {
             const QString by = t.save(DocKind::BY, {{t.a1, 4}});
             t.save(DocKind::BS, {{t.a1, 4}});
             return std::function<bool()>([&t, by] { return t.cancel("TfrmIn_BY_Q", "UIn_BY_Bill", by); });
         },
         "A001 签字笔 的库存不足，不能删除！可用库存：0", -4, 1},
        {"return line cancelled after the returned goods were issued again",
         [](StockRule& t) {
             t.save(DocKind::CG, {{t.a1, 5}});
             const QString jc = t.save(DocKind::JY, {{t.a1, 5}});
             const QString jcLine = QString::number(t.lineId("UOut_JC_Bill", jc));
             const QString gh = t.save(DocKind::GH, {{t.a1, 5}}, "1", [&](DraftLine& l) {
                 l.sourceTable = "UOut_JC_Bill";
                 l.sourceLineId = jcLine;
                 l.sourceStorageId = "1";
                 l.outstanding = "5";
             });
             t.save(DocKind::LY, {{t.a1, 3}});
             return std::function<bool()>([&t, gh] { return t.cancel("TfrmIn_GH_Q", "UIn_GH_Bill", gh); });
         },
         "A001 签字笔 的库存不足，不能删除！可用库存：2", -3, 1},
        {"transfer line cancelled after the destination issued the goods",
         [](StockRule& t) {
             t.save(DocKind::CG, {{t.a1, 6}});
             const QString db = t.save(DocKind::DB, {{t.a1, 6}});
             t.save(DocKind::LY, {{t.a1, 2}}, "2");
             return std::function<bool()>([&t, db] { return t.cancel("TfrmDB_Q", "UDB_Bill", db); });
         },
         "A001 签字笔 的库存不足，不能删除！可用库存：4", -2, 2},
    };
    for (const DecreaseCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* t : {"UWare", "UWList", "UIn_CG", "UIn_CG_Bill", "UOut_LY", "UOut_LY_Bill", "UOut_JC", "UOut_JC_Bill",
                              "UIn_GH", "UIn_GH_Bill", "UDB", "UDB_Bill", "UOut_BS", "UOut_BS_Bill", "UIn_BY", "UIn_BY_Bill"})
            exec(QStringLiteral("delete from %1").arg(QString::fromLatin1(t)));
        session().AllowNegativeStock = false;
        const std::function<bool()> tryIt = c.setUp(*this);
        const QString before = snapshot();
        ui->clear();
        EXPECT_FALSE(tryIt());
        EXPECT_EQ(ui->texts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(snapshot(), before);
        // Allowed, the same change goes through and leaves the storage short.
        session().AllowNegativeStock = true;
        EXPECT_TRUE(tryIt());
        EXPECT_DOUBLE_EQ(stock(a1, c.storage), c.stockAfter);
    }
}

TEST_F(StockRule, ADecreaseTheStockCoversGoesThrough) {
    session().AllowNegativeStock = false;
    const QString cg = save(DocKind::CG, {{a1, 30}});
    const QString ly = save(DocKind::LY, {{a1, 20}});
    // 10 left: the requisition may grow by exactly 10, the purchase then
    // shrink by nothing more; lowering the requisition gives stock back.
    EXPECT_TRUE(change("UOut_LY_Bill", ly, "30"));
    EXPECT_DOUBLE_EQ(stock(a1), 0);
    ui->clear();
    EXPECT_FALSE(change("UIn_CG_Bill", cg, "29.9999"));
    EXPECT_EQ(ui->texts(), QStringList{"A001 签字笔 的库存不足，不能修改数量！可用库存：0"});
    EXPECT_TRUE(change("UOut_LY_Bill", ly, "12"));
    EXPECT_DOUBLE_EQ(stock(a1), 18);
    EXPECT_TRUE(cancel("TfrmOut_LY_Q", "UOut_LY_Bill", ly));
    EXPECT_TRUE(cancel("TfrmIn_CG_Q", "UIn_CG_Bill", cg));
    EXPECT_DOUBLE_EQ(stock(a1), 0);
}
