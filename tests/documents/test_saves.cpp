// The saves of the nine document kinds: refusals in their order, what a save
// writes, the stock and return re-checks inside the transaction, strict
// numbers, request counters, and a database left as it was by any failing
// statement.

#include "AppFixture.h"
#include "TableDump.h"

#include "app/StockLedgerCheck.h"
#include "app/Session.h"
#include "documents/DocumentSave.h"
#include "documents/DocumentInvariants.h"

#include "platform/Money.h"

#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>

#include <functional>

namespace {

// Shorthand used throughout for UTF-8 literals: Chinese SQL text, names and the expected messages.
QString s(const char* t) { return QString::fromUtf8(t); }

class Saves : public AppFixture {
protected:
    // Storage 1 is 物品仓库 and the one inserted here becomes storage 2 (the transfer test reads
    // "物品仓库>备件仓库" for IDs 1>2).
    void SetUp() override {
        AppFixture::SetUp();
        loginAsAdmin();
        // Negative stock is turned off so that the shortage refusals can happen. The default of 30
        // return days matches the loanDays that line() fills in.
        session().AllowNegativeStock = false;
        session().DefReturnDays = QStringLiteral("30");
        exec(s("insert into SStorage(SName, Remark, thePY) values('备件仓库', '', 'BJCK')"));
        exec(s("insert into UMerchant(MName, MPhone, MProson, MAddress, Remark, thePY) values('华兴商贸', '', '', '', '', 'HXSM')"));
        a1 = addArticle(s("0001"), s("签字笔"));
        a2 = addArticle(s("0002"), s("笔记本"));
        a3 = addArticle(s("0003"), s("复印纸"));
        // Each article starts with 5 in storage 1. That is the "可用库存：5" in the shortage messages.
        for (qlonglong a : {a1, a2, a3}) put(a, 1, 5);
    }

    // Opening stock, booked as an import.
    void put(qlonglong aid, int sid, double q) {
        const QString qt = QString::number(q);
        dm->SaveWare(QString::number(aid), qt, QString::number(sid));
        dm->mySaveUWList(s("物品导入"), QString(), QString::number(sid), QString::number(aid), qt, QStringLiteral("0"));
    }
    // Returns -9999 when there is no UWare row, so a missing row can be told from a stock of 0.
    // EachKindBooksStockLedgerAndRows expects -9999 for storage 2 of every kind except the
    // transfer.
    double stock(qlonglong aid, int sid) {
        const QVariant v = scalar(s("select WCount from UWare where AID=? and SID=?"), {aid, sid});
        return v.isValid() ? v.toDouble() : -9999;
    }

    // A document of the kind whose header passes every check.
    DocumentDraft draft(DocKind kind) {
        DocumentDraft d;
        d.kind = kind;
        d.date = QStringLiteral("2024-03-06");
        d.person = s("张三");
        d.department = s("办公室");
        d.approver = s("李四");
        d.handler = s("王五");
        d.remark = s("备注'引号");
        d.storageId = QStringLiteral("1");
        if (kind == DocKind::DB) d.storage2Id = QStringLiteral("2");
        d.supplierId = QStringLiteral("1");
        d.supplierName = s("华兴商贸");
        return d;
    }
    // Code and name are read from UArticle, so messages name the line as "0001 签字笔". The row stays
    // 0 until number() gives it its place.
    DraftLine line(qlonglong aid, const QString& qty, const QString& price = QStringLiteral("1")) {
        DraftLine l;
        l.row = 0;
        l.code = scalar(s("select theNum from UArticle where ID=?"), {aid}).toString();
        l.name = scalar(s("select AName from UArticle where ID=?"), {aid}).toString();
        l.price = price;
        l.quantity = qty;
        l.articleId = QString::number(aid);
        l.loanDays = QStringLiteral("30");
        return l;
    }
    // Return lines against the lines of a saved loan (or requisition).
    std::vector<DraftLine> sourceLines(const QString& table, const QString& number) {
        std::vector<DraftLine> out;
        QSqlQuery q = dm->db().query(QStringLiteral("select ID, AID, SID, theCount - GHCount from %1 where theNum=? order by myID").arg(table), {number});
        while (q.next()) {
            DraftLine l = line(q.value(1).toLongLong(), Money::text(q.value(3).toDouble()));
            l.outstanding = l.quantity;
            l.sourceStorageId = q.value(2).toString();
            l.sourceTable = table;
            l.sourceLineId = q.value(0).toString();
            out.push_back(l);
        }
        return out;
    }
    void number(DocumentDraft& d) {
        int r = 0;
        for (DraftLine& l : d.lines) l.row = ++r;
    }
    // Takes the draft by value, so the numbering never changes the caller's draft.
    SaveOutcome save(DocumentDraft d) {
        number(d);
        return saveDocument(*dm, d);
    }
    // A refusal fails the test with its message, but the function still returns whatever number
    // the outcome carries.
    QString saved(DocumentDraft d) {
        const SaveOutcome o = save(std::move(d));
        EXPECT_TRUE(o.saved) << o.message.toStdString();
        return o.number;
    }
    // A loan of the given quantities of a1, a2, a3 (as many as given).
    QString loan(std::initializer_list<const char*> qtys) {
        DocumentDraft d = draft(DocKind::JY);
        const qlonglong ids[] = {a1, a2, a3};
        int i = 0;
        for (const char* q : qtys) d.lines.push_back(line(ids[i++], QString::fromLatin1(q)));
        return saved(d);
    }
    // A document of the kind with one line per quantity, every check passing.
    DocumentDraft valid(DocKind kind, std::initializer_list<const char*> qtys) {
        DocumentDraft d = draft(kind);
        // Putting each quantity in first and then lending it leaves storage 1 where it was. With
        // {"2", "2"}, a1 and a2 go 5 → 7 → 5 before the return draft is built.
        if (kind == DocKind::GH) {
            // Lend what is first put into stock, so the storage keeps what it had.
            const qlonglong ids[] = {a1, a2, a3};
            int i = 0;
            for (const char* q : qtys) put(ids[i++], 1, QString::fromLatin1(q).toDouble());
            d.lines = sourceLines(QStringLiteral("UOut_JC_Bill"), loan(qtys));
            return d;
        }
        const qlonglong ids[] = {a1, a2, a3};
        int i = 0;
        for (const char* q : qtys) d.lines.push_back(line(ids[i++], QString::fromLatin1(q)));
        return d;
    }

    // Every table, row by row.
    QString dump() { return dumpEveryTable(dm->db()); }

    qlonglong a1 = 0, a2 = 0, a3 = 0;
};

// ---- Refusals --------------------------------------------------------------

struct Refusal {
    // The kind to save, a short label for failure output, the edit that breaks one check, and the
    // message, field and row the refusal must report.
    DocKind kind;
    const char* what;
    std::function<void(DocumentDraft&)> change;
    const char* message;
    // The field a window should put the cursor on for this refusal.
    DocField focus;
    // The 1-based line row for line refusals, and 0 for header refusals.
    int row;
};

TEST_F(Saves, EachKindRefusesInItsOrderAndWritesNothing) {
    // Builds an edit that empties one QString member through a pointer to member, e.g.
    // clear(&DocumentDraft::person).
    auto clear = [](QString DocumentDraft::*f) { return [f](DocumentDraft& d) { d.*f = QString(); }; };
    auto qty = [](const char* q) { return [q](DocumentDraft& d) { d.lines[0].quantity = QString::fromLatin1(q); }; };
    auto noLines = [](DocumentDraft& d) { d.lines.clear(); };
    const QString handler = s("经办人 不能为空！请选择 经办人！");
    // Within each kind the rows follow its order of checks. LY "storage first" empties both
    // storage and person but gets the storage message. TH reports the zero on row 2 before the
    // shortage on row 1, so it checks every quantity before stock. LY does the opposite. DB
    // reports the same storage even with no lines.
    const std::vector<Refusal> cases = {
        {DocKind::CG, "no supplier", [](DocumentDraft& d) { d.supplierId.clear(); d.supplierName.clear(); },
         "商家名称 不能为空！请录入 商家名称！", DocField::Supplier, 0},
        {DocKind::CG, "purchaser", clear(&DocumentDraft::person), "采购人 不能为空！请选择 采购人！", DocField::Person, 0},
        {DocKind::CG, "handler", clear(&DocumentDraft::handler), "经办人 不能为空！请选择 经办人！", DocField::Handler, 0},
        {DocKind::CG, "storage", clear(&DocumentDraft::storageId), "入库仓库 不能为空！请选择 入库仓库！", DocField::Storage, 0},
        {DocKind::CG, "no lines", noLines, "采购入库明细 不能为空！", DocField::Lines, 0},
        {DocKind::CG, "empty quantity", qty(""), "0001 数量 不能为空！", DocField::Lines, 1},
        {DocKind::CG, "zero quantity", qty("0"), "0001 签字笔 数量不能小于或等于0！", DocField::Lines, 1},
        {DocKind::CG, "empty price", [](DocumentDraft& d) { d.lines[0].price.clear(); }, "0001 单价 不能为空！", DocField::Lines, 1},
        {DocKind::TH, "supplier typed, not chosen", clear(&DocumentDraft::supplierId), "商家名称 不能为空！请选择 商家名称！", DocField::Supplier, 0},
        {DocKind::TH, "returner", clear(&DocumentDraft::person), "退货人 不能为空！请选择 退货人！", DocField::Person, 0},
        {DocKind::TH, "storage", clear(&DocumentDraft::storageId), "出库仓库 不能为空！请选择 出库仓库！", DocField::Storage, 0},
        {DocKind::TH, "quantity before stock", [](DocumentDraft& d) { d.lines[0].quantity = "6"; d.lines[1].quantity = "0"; },
         "0002 笔记本 数量不能小于或等于0！", DocField::Lines, 2},
        {DocKind::TH, "shortage", qty("6"), "0001 签字笔 的库存不足，不能退货！可用库存：5", DocField::Lines, 1},
        {DocKind::LY, "storage first", [](DocumentDraft& d) { d.storageId.clear(); d.person.clear(); },
         "出库仓库 不能为空！请选择 出库仓库！", DocField::Storage, 0},
        {DocKind::LY, "requisitioner", clear(&DocumentDraft::person), "领用人 不能为空！请选择 领用人！", DocField::Person, 0},
        {DocKind::LY, "typed, not chosen", clear(&DocumentDraft::department), "请按回车选择 领用人！", DocField::Person, 0},
        {DocKind::LY, "handler", clear(&DocumentDraft::handler), "经办人 不能为空！请选择 经办人！", DocField::Handler, 0},
        {DocKind::LY, "no lines", noLines, "领用出库明细 不能为空！", DocField::Lines, 0},
        {DocKind::LY, "stock before quantity", [](DocumentDraft& d) { d.lines[0].quantity = "0"; d.lines[1].quantity = "6"; },
         "0002 笔记本 的库存不足，不能领用！可用库存：5", DocField::Lines, 2},
        {DocKind::LY, "zero", qty("0"), "0001 签字笔 数量不能小于或等于0！", DocField::Lines, 1},
        {DocKind::JY, "borrower", clear(&DocumentDraft::person), "借用人 不能为空！请选择 借出人！", DocField::Person, 0},
        {DocKind::JY, "typed, not chosen", clear(&DocumentDraft::department), "请按回车选择 借用人！", DocField::Person, 0},
        {DocKind::JY, "approver", clear(&DocumentDraft::approver), "审批人 不能为空！请选择 审批人！", DocField::Approver, 0},
        {DocKind::JY, "no lines", noLines, "借出出库明细 不能为空！", DocField::Lines, 0},
        {DocKind::JY, "shortage", qty("5.0001"), "0001 签字笔 的库存不足，不能借用！可用库存：5", DocField::Lines, 1},
        {DocKind::BS, "storage", clear(&DocumentDraft::storageId), "出库仓库 不能为空！请选择 出库仓库！", DocField::Storage, 0},
        {DocKind::BS, "approver", clear(&DocumentDraft::approver), "审批人 不能为空！请选择 审批人！", DocField::Approver, 0},
        {DocKind::BS, "no lines", noLines, "报损明细 不能为空！", DocField::Lines, 0},
        {DocKind::BS, "shortage", qty("6"), "0001 签字笔 的库存不足，不能报损！可用库存：5", DocField::Lines, 1},
        {DocKind::BY, "storage", clear(&DocumentDraft::storageId), "入库仓库 不能为空！请选择 入库仓库！", DocField::Storage, 0},
        {DocKind::BY, "approver", clear(&DocumentDraft::approver), "审批人 不能为空！请选择 审批人！", DocField::Approver, 0},
        {DocKind::BY, "no lines", noLines, "报溢明细 不能为空！", DocField::Lines, 0},
        {DocKind::BY, "negative", qty("-1"), "0001 签字笔 数量不能小于或等于0！", DocField::Lines, 1},
        {DocKind::GH, "returner", clear(&DocumentDraft::person), "归还人 不能为空！请选择 归还人！", DocField::Person, 0},
        {DocKind::GH, "handler", clear(&DocumentDraft::handler), "经办人 不能为空！请选择 经办人！", DocField::Handler, 0},
        {DocKind::GH, "no lines", noLines, "归还明细 不能为空！", DocField::Lines, 0},
        {DocKind::GH, "zero", qty("0"), "0001 签字笔 数量不能小于或等于0！", DocField::Lines, 1},
        {DocKind::GH, "more than lent", qty("2.5"), "0001 签字笔 的归还数大于借用数！", DocField::Lines, 1},
        {DocKind::DB, "source", clear(&DocumentDraft::storageId), "调拨仓库 不能为空！请选择 调拨仓库！", DocField::Storage, 0},
        {DocKind::DB, "destination", clear(&DocumentDraft::storage2Id), "入库仓库 不能为空！请选择 入库仓库！", DocField::Storage2, 0},
        {DocKind::DB, "same storage before lines", [](DocumentDraft& d) { d.storage2Id = "1"; d.lines.clear(); },
         "调拨仓库 不能和 入库仓库 相同！", DocField::Storage, 0},
        {DocKind::DB, "handler", clear(&DocumentDraft::handler), "经办人 不能为空！请选择 经办人！", DocField::Handler, 0},
        {DocKind::DB, "no lines", noLines, "调拨物品明细 不能为空！", DocField::Lines, 0},
        {DocKind::DB, "empty quantity", qty(""), "0001 数量 不能为空！", DocField::Lines, 1},
        {DocKind::DB, "zero: code only", qty("0"), "0001 数量不能小于或等于0！", DocField::Lines, 1},
        {DocKind::DB, "shortage", qty("6"), "0001 签字笔 的库存不足，不能调拨！可用库存：5", DocField::Lines, 1},
        {DocKind::SQ, "applicant", clear(&DocumentDraft::person), "申请人 不能为空！请选择 申请人！", DocField::Person, 0},
        {DocKind::SQ, "typed, not chosen", clear(&DocumentDraft::department), "请按回车选择 申请人！", DocField::Person, 0},
        {DocKind::SQ, "handler", clear(&DocumentDraft::handler), "经办人 不能为空！请选择 经办人！", DocField::Handler, 0},
        {DocKind::SQ, "no lines", noLines, "申请物品明细 不能为空！", DocField::Lines, 0},
        {DocKind::SQ, "empty quantity", qty(""), "0001 数量 不能为空！", DocField::Lines, 1},
        {DocKind::SQ, "zero", qty("0"), "0001 签字笔 数量不能小于或等于0！", DocField::Lines, 1},
    };
    for (const Refusal& c : cases) {
        // Each case starts from two lines of 2. For GH this books the puts and a loan of 2 + 2
        // first, so "more than lent" (2.5) goes over an outstanding 2.
        DocumentDraft d = valid(c.kind, {"2", "2"});
        c.change(d);
        // Taken after valid(), because for GH valid() already writes, and only the save itself
        // must leave nothing behind.
        const QString before = dump();
        const SaveOutcome o = save(d);
        // The window class plus the label names the failing case in the output.
        const std::string name = docKind(c.kind).windowClass.toStdString() + ": " + c.what;
        EXPECT_FALSE(o.saved) << name;
        EXPECT_EQ(o.message, s(c.message)) << name;
        EXPECT_EQ(o.focus, c.focus) << name;
        EXPECT_EQ(o.row, c.row) << name;
        EXPECT_EQ(dump(), before) << name;
    }
}

// ---- What a save writes ------------------------------------------------------

TEST_F(Saves, EachKindBooksStockLedgerAndRows) {
    // s1 and s2 are the stock of a1 expected in storages 1 and 2 afterwards (-9999: no row). types
    // lists the expected ledger theType values, comma-joined, with "" when nothing is ledgered.
    struct Case { DocKind kind; double s1, s2; const char* types; };
    const Case cases[] = {
        {DocKind::CG, 7, -9999, "采购入库"},   {DocKind::TH, 3, -9999, "退货出库"}, {DocKind::LY, 3, -9999, "领用出库"},
        {DocKind::JY, 3, -9999, "借用出库"},   {DocKind::BS, 3, -9999, "报损出库"}, {DocKind::BY, 7, -9999, "报溢入库"},
        {DocKind::DB, 3, 2, "调拨出库,调拨入库"}, {DocKind::SQ, 5, -9999, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(docKind(c.kind).windowClass.toStdString());
        // Every table a save writes is emptied, so each kind starts from 5 of a1 and gets the
        // day's first number. GH is not listed, since its valid() would book a loan under the
        // day's number before the return.
        exec(s("delete from UWare"));
        exec(s("delete from UWList"));
        for (const DocKindInfo& k : docKinds()) {
            exec(QStringLiteral("delete from %1").arg(k.headerTable));
            exec(QStringLiteral("delete from %1").arg(k.linesTable));
        }
        exec(s("delete from UBBSum"));  // the reports' totals of the documents gone
        // From 5, a save of 2 gives 7 for the inbound kinds and 3 for the outbound ones. A request
        // leaves 5. A transfer leaves 3 and makes a row of 2 in storage 2.
        put(a1, 1, 5);
        DocumentDraft d = valid(c.kind, {"2"});
        const SaveOutcome o = save(d);
        ASSERT_TRUE(o.saved) << o.message.toStdString();
        EXPECT_EQ(o.message, docKind(c.kind).successText);
        // The number is yyMMdd of the login date 2024-03-07 followed by the day's counter 0001.
        // The draft's date 2024-03-06 goes to myDate, not into the number.
        EXPECT_EQ(o.number, QStringLiteral("2403070001"));
        const DocKindInfo& k = docKind(c.kind);
        // The remark contains a quote, and finding it stored verbatim shows that it reaches the
        // database intact.
        EXPECT_EQ(count(QStringLiteral("select * from %1 where theNum=? and myDate='2024-03-06' and theDate='2024-03-07' and theDel=0 "
                                       "and theUser='系统管理员' and theBGPro='王五' and Remark=?").arg(k.headerTable),
                        {o.number, s("备注'引号")}), 1);
        EXPECT_EQ(count(QStringLiteral("select * from %1 where theNum=? and AID=? and theCount=2 and myID=1 and theDel=0").arg(k.linesTable),
                        {o.number, a1}), 1);
        EXPECT_DOUBLE_EQ(stock(a1, 1), c.s1);
        EXPECT_DOUBLE_EQ(stock(a1, 2), c.s2);
        EXPECT_EQ(rowsText(dm->db(), s("select theType from UWList where theNum=? order by ID"), {o.number}), s(c.types));
        // An empty list means the document checks found no broken rule after this kind's save.
        EXPECT_EQ(DocumentInvariants::all(dm->db()), QStringList());
    }
}

TEST_F(Saves, LendTenReturnFourThenSixSettlesTheLine) {
    put(a1, 1, 5);  // 10 in all
    // Lends all 10, which leaves 0 in storage 1.
    const QString lent = loan({"10"});
    EXPECT_DOUBLE_EQ(stock(a1, 1), 0);
    DocumentDraft first = draft(DocKind::GH);
    first.lines = sourceLines(QStringLiteral("UOut_JC_Bill"), lent);
    first.lines[0].quantity = QStringLiteral("4");
    saved(first);
    EXPECT_DOUBLE_EQ(scalar(s("select GHCount from UOut_JC_Bill where theNum=?"), {lent}).toDouble(), 4);
    // A second window still shows the outstanding 10 it picked; the source is read again.
    DocumentDraft stale = first;
    stale.lines[0].quantity = QStringLiteral("7");
    stale.lines[0].outstanding = QStringLiteral("10");
    EXPECT_EQ(save(stale).message, s("0001 签字笔 的归还数大于借用数！"));
    stale.lines[0].quantity = QStringLiteral("6");
    saved(stale);
    EXPECT_DOUBLE_EQ(scalar(s("select GHCount from UOut_JC_Bill where theNum=?"), {lent}).toDouble(), 10);
    EXPECT_DOUBLE_EQ(stock(a1, 1), 10);
    // Settled: nothing more comes back, and the return lines name their source.
    stale.lines[0].quantity = QStringLiteral("0.0001");
    EXPECT_FALSE(save(stale).saved);
    // Both return lines name the loan's lines table and the loan's storage 1.
    EXPECT_EQ(count(s("select * from UIn_GH_Bill where JYT='UOut_JC_Bill' and SID=1")), 2);
    EXPECT_EQ(DocumentInvariants::all(dm->db()), QStringList());
}

TEST_F(Saves, ReturnRefusesACancelledOrForeignSource) {
    const QString lent = loan({"2"});
    DocumentDraft d = draft(DocKind::GH);
    d.lines = sourceLines(QStringLiteral("UOut_JC_Bill"), lent);
    struct Case { const char* what; std::function<void(DocumentDraft&)> change; const char* ending; };
    // Each case breaks one line of an otherwise valid return, and the refusal must end with the
    // given text and leave every table unchanged.
    const Case cases[] = {
        {"table spliced into the statement", [](DocumentDraft& x) { x.lines[0].sourceTable = "UOut_JC_Bill; delete from UWare"; },
         " 的借用来源不正确，请重新选择！"},
        {"a lines table that is no source", [](DocumentDraft& x) { x.lines[0].sourceTable = "UIn_CG_Bill"; }, " 的借用来源不正确，请重新选择！"},
        {"another article's line", [this](DocumentDraft& x) { x.lines[0].articleId = QString::number(a2); }, " 的归还数大于借用数！"},
        {"two lines against one source", [](DocumentDraft& x) { x.lines.push_back(x.lines[0]); x.lines[1].quantity = "0.5"; },
         " 的归还数大于借用数！"},
    };
    for (const Case& c : cases) {
        DocumentDraft x = d;
        c.change(x);
        const QString before = dump();
        const SaveOutcome o = save(x);
        EXPECT_FALSE(o.saved) << c.what;
        EXPECT_TRUE(o.message.endsWith(s(c.ending))) << c.what << ": " << o.message.toStdString();
        EXPECT_EQ(dump(), before) << c.what;
    }
    // Once the loan line is marked deleted, the same valid return is refused as more than lent.
    exec(s("update UOut_JC_Bill set theDel=1"));
    EXPECT_EQ(save(d).message, s("0001 签字笔 的归还数大于借用数！"));
}

TEST_F(Saves, ReturningRequisitionedGoodsRaisesTheirStorage) {
    // Storage 2 gets 4. The requisition takes 3 (leaving 1), and the return of 1 brings it back to
    // 2, even though the return draft names storage 1: the return goes to the source line's
    // storage.
    put(a1, 2, 4);
    DocumentDraft ly = valid(DocKind::LY, {"3"});
    ly.storageId = QStringLiteral("2");
    const QString num = saved(ly);
    DocumentDraft gh = draft(DocKind::GH);
    gh.lines = sourceLines(QStringLiteral("UOut_LY_Bill"), num);
    gh.lines[0].quantity = QStringLiteral("1");
    saved(gh);
    EXPECT_DOUBLE_EQ(stock(a1, 2), 2);
    EXPECT_DOUBLE_EQ(scalar(s("select GHCount from UOut_LY_Bill")).toDouble(), 1);
    EXPECT_EQ(scalar(s("select JYT from UIn_GH_Bill")).toString(), QStringLiteral("UOut_LY_Bill"));
}

// The stock is checked now, in the storage chosen now, adding up lines of the same article.
TEST_F(Saves, StockIsCheckedCumulativelyAgainstTheCurrentStock) {
    struct Case { const char* what; std::vector<std::pair<const char*, const char*>> lines; bool saves; int refusedRow; const char* message; };
    // Case 1: row 2 is refused because 5 - 3 = 2 remain. Case 2 saves 3 + 2 and leaves 0. Case 3
    // shows the line's stock cell ("50") is ignored: the check reads the database, which now holds
    // 0.
    const Case cases[] = {
        {"pack with the article twice: 3 + 4 of 5", {{"3", ""}, {"4", ""}}, false, 2,
         "0001 签字笔 的库存不足，不能领用！可用库存：2（库存 5，本单前面的明细已用 3）"},
        {"3 + 2 of 5", {{"3", ""}, {"2", ""}}, true, 0, ""},
        {"stock cell picked in another storage says 50 (5 taken by the case before)", {{"6", "50"}}, false, 1,
         "0001 签字笔 的库存不足，不能领用！可用库存：0"},
    };
    for (const Case& c : cases) {
        DocumentDraft d = draft(DocKind::LY);
        for (const auto& [q, cell] : c.lines) {
            DraftLine l = line(a1, QString::fromLatin1(q));
            l.stock = QString::fromLatin1(cell);
            d.lines.push_back(l);
        }
        const QString before = dump();
        const SaveOutcome o = save(d);
        EXPECT_EQ(o.saved, c.saves) << c.what;
        if (!c.saves) {
            EXPECT_EQ(o.message, s(c.message)) << c.what;
            EXPECT_EQ(o.row, c.refusedRow) << c.what;
            EXPECT_EQ(dump(), before) << c.what;
        }
    }
    // Only case 2 was booked: 5 - 3 - 2 = 0.
    EXPECT_DOUBLE_EQ(stock(a1, 1), 0);
    // With negative stock allowed the same pack goes through and leaves -2.
    put(a1, 1, 5);
    session().AllowNegativeStock = true;
    DocumentDraft d = draft(DocKind::LY);
    d.lines = {line(a1, "3"), line(a1, "4")};
    saved(d);
    EXPECT_DOUBLE_EQ(stock(a1, 1), -2);
    // A surplus of 3 into a stock of -2 leaves 1.
    DocumentDraft by = valid(DocKind::BY, {"3"});
    saved(by);
    EXPECT_DOUBLE_EQ(stock(a1, 1), 1);
}

TEST_F(Saves, NumbersAreReadStrictlyNamingTheRow) {
    // column is the line column the refusal points at: 5 is price, 6 is quantity, anything else is
    // loan days (9 in the table).
    struct Case { DocKind kind; int column; const char* text; const char* expected; };
    // Only plain decimals are accepted: "1..2", "abc", "1e3" and "2,5" are all refused, and a loan
    // day count must be whole.
    const Case cases[] = {
        {DocKind::LY, 6, "1..2", "第2行 0002 笔记本 的数量“1..2”不是有效的数字！"},
        {DocKind::CG, 5, "abc", "第2行 0002 笔记本 的单价“abc”不是有效的数字！"},
        {DocKind::TH, 5, "1e3", "第2行 0002 笔记本 的单价“1e3”不是有效的数字！"},
        {DocKind::JY, 9, "1.5", "第2行 0002 笔记本 的归还天数“1.5”不是有效的天数！"},
        {DocKind::SQ, 6, "2,5", "第2行 0002 笔记本 的数量“2,5”不是有效的数字！"},
        // Beyond the bounds that keep every amount exact to four places.
        {DocKind::CG, 6, "100000", "第2行 0002 笔记本 的数量不能超过 99999.9999！"},
        {DocKind::LY, 6, "999999999", "第2行 0002 笔记本 的数量不能超过 99999.9999！"},
        {DocKind::CG, 5, "1000000", "第2行 0002 笔记本 的单价不能超过 999999.9999！"},
        {DocKind::TH, 5, "99999999", "第2行 0002 笔记本 的单价不能超过 999999.9999！"},
    };
    for (const Case& c : cases) {
        DocumentDraft d = valid(c.kind, {"1", "1"});
        DraftLine& l = d.lines[1];
        (c.column == 5 ? l.price : c.column == 6 ? l.quantity : l.loanDays) = QString::fromUtf8(c.text);
        const QString before = dump();
        const SaveOutcome o = save(d);
        EXPECT_FALSE(o.saved);
        EXPECT_EQ(o.message, s(c.expected));
        EXPECT_EQ(o.row, 2);
        EXPECT_EQ(o.column, c.column);
        EXPECT_EQ(dump(), before);
    }
}

TEST_F(Saves, TransferIntoAStorageWithoutAStockRow) {
    // 3 of the 5 go from storage 1 (leaving 2) to storage 2, which had no UWare row and ends with
    // 3.
    DocumentDraft d = valid(DocKind::DB, {"3"});
    const QString num = saved(d);
    EXPECT_DOUBLE_EQ(stock(a1, 1), 2);
    EXPECT_DOUBLE_EQ(stock(a1, 2), 3);
    // The transfer writes two ledger rows in order: the outbound one on storage 1 with theOut 3,
    // then the inbound one on storage 2, whose KCCount is the stock after it, 3.
    QSqlQuery q = dm->db().query(s("select theType, SID, theIn, theOut, KCCount from UWList where theNum=? order by ID"), {num});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), s("调拨出库"));
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 3);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), s("调拨入库"));
    EXPECT_EQ(q.value(1).toInt(), 2);
    EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 3);
    EXPECT_EQ(scalar(s("select DBName || '>' || RKName from UDB")).toString(), s("物品仓库>备件仓库"));
    EXPECT_EQ(scalar(s("select DBID || '>' || RKID from UDB_Bill")).toString(), QStringLiteral("1>2"));
}

TEST_F(Saves, RequestCountersGrowWithThePurchasesRequisitionsAndLoansMadeFromIt) {
    DocumentDraft sq = valid(DocKind::SQ, {"3", "2"});
    // This request line is kept with price 0, as the APrice check below shows.
    sq.lines[1].price.clear();  // stored with price 0, not dropped
    const QString req = saved(sq);
    // A new request's lines start with every counter at 0, and a request writes no ledger rows.
    EXPECT_EQ(count(s("select * from USQ_Bill where theCG=0 and theLY=0 and theJY=0")), 2);
    EXPECT_DOUBLE_EQ(scalar(s("select APrice from USQ_Bill where myID=2")).toDouble(), 0);
    EXPECT_EQ(count(s("select * from UWList where theNum=?"), {req}), 0);
    EXPECT_EQ(scalar(s("select DName from USQ")).toString(), s("办公室"));

    struct Case { DocKind kind; const char* counter; };
    // Each kind is prefilled from the same request and booked with line quantities 1 and 2. After
    // each save that kind's counter reads "1,2", and the other kinds' counters are not moved by
    // it.
    for (const Case c : {Case{DocKind::CG, "theCG"}, Case{DocKind::LY, "theLY"}, Case{DocKind::JY, "theJY"}}) {
        const RequestPrefill pre = requestPrefill(*dm, c.kind, req, QStringLiteral("1"));
        ASSERT_TRUE(pre.found);
        EXPECT_EQ(pre.person, s("张三"));
        ASSERT_EQ(pre.lines.size(), 2u);
        EXPECT_EQ(pre.lines[0].amount, QStringLiteral("3"));
        // A purchase prefill leaves the stock empty, and only a loan prefill carries loan days.
        EXPECT_EQ(pre.lines[0].stock.isEmpty(), c.kind == DocKind::CG);
        EXPECT_EQ(pre.lines[0].loanDays, c.kind == DocKind::JY ? QStringLiteral("30") : QString());
        DocumentDraft d = draft(c.kind);
        d.lines = pre.lines;
        d.lines[0].quantity = QStringLiteral("1");
        d.lines[1].price = QStringLiteral("1");
        saved(d);
        EXPECT_EQ(rowsText(dm->db(), QStringLiteral("select %1 from USQ_Bill order by myID").arg(QString::fromLatin1(c.counter))),
                  QStringLiteral("1,2")) << c.counter;
    }
    EXPECT_EQ(DocumentInvariants::all(dm->db()), QStringList());
}

TEST_F(Saves, RequestAndPackLinesOfDeletedArticlesAreLeftOutAndCounted) {
    const qlonglong gone = addArticle(s("0009"), s("旧物品"));
    put(gone, 1, 5);
    DocumentDraft sq = valid(DocKind::SQ, {"3", "2"});
    // The request holds a1 3, the article later deleted 4, and a2 2, in that order.
    sq.lines.insert(sq.lines.begin() + 1, line(gone, QStringLiteral("4")));
    const QString req = saved(sq);
    // The pack 急救包 names the deleted article twice and a2 once, so its prefill keeps one line and
    // counts 2 left out.
    exec(s("insert into UAPList(theName, AID, APrice, theCount, Remark, myID) values('急救包', ?, 1, 1, '', 1)"), {gone});
    exec(s("insert into UAPList(theName, AID, APrice, theCount, Remark, myID) values('急救包', ?, 1, 2, '', 2)"), {a2});
    exec(s("insert into UAPList(theName, AID, APrice, theCount, Remark, myID) values('急救包', ?, 1, 3, '', 3)"), {gone});
    exec(s("delete from UArticle where ID=?"), {gone});

    // Each prefill skips the deleted article's line and reports 1 left out.
    for (const DocKind kind : {DocKind::CG, DocKind::LY, DocKind::JY}) {
        const RequestPrefill pre = requestPrefill(*dm, kind, req, QStringLiteral("1"));
        ASSERT_EQ(pre.lines.size(), 2u);
        EXPECT_EQ(pre.lines[0].code + pre.lines[1].code, s("00010002"));
        EXPECT_EQ(pre.deleted, 1);
    }
    int deleted = -1;
    const auto pack = packPrefill(*dm, DocKind::LY, s("急救包"), QStringLiteral("1"), &deleted);
    ASSERT_EQ(pack.size(), 1u);
    EXPECT_EQ(pack[0].name, s("笔记本"));
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(deletedLeftOutText(2), s("有 2 条明细的物品已被删除，未载入！"));
    // With negative stock allowed, the lines loaded book nothing for the deleted article.
    session().AllowNegativeStock = true;
    DocumentDraft d = draft(DocKind::LY);
    d.lines = requestPrefill(*dm, DocKind::LY, req, QStringLiteral("1")).lines;
    saved(d);
    EXPECT_EQ(count(s("select * from UWList where AID=? and theNum<>''"), {gone}), 0);
    EXPECT_EQ(count(s("select * from UOut_LY_Bill where AID=?"), {gone}), 0);
}

TEST_F(Saves, PackLinesTakeThePackPriceOrZero) {
    // The two pack lines are a1 at 2.5 × 4 and a1 at 1 × 1.
    exec(s("insert into UAPList(theName, AID, APrice, theCount, Remark, myID) values('急救包', ?, 2.5, 4, '', 1)"), {a1});
    exec(s("insert into UAPList(theName, AID, APrice, theCount, Remark, myID) values('急救包', ?, 1, 1, '', 2)"), {a1});
    auto lines = packPrefill(*dm, DocKind::LY, s("急救包"), QString());
    ASSERT_EQ(lines.size(), 2u);
    // The amount of 2.5 × 4 reads "10". With no storage given, the prefill leaves stock empty, and
    // pack lines have no request line.
    EXPECT_EQ(lines[0].amount, QStringLiteral("10"));
    EXPECT_EQ(lines[0].stock, QString());
    EXPECT_EQ(lines[0].requestLineId, QString());
    session().ZeroPriceJY = true;
    lines = packPrefill(*dm, DocKind::JY, s("急救包"), QStringLiteral("1"));
    // With ZeroPriceJY on, a loan's pack line reads price "0", amount "0", stock "5" (a1 in
    // storage 1) and 30 loan days, concatenated here.
    EXPECT_EQ(lines[0].price + lines[0].amount + lines[0].stock + lines[0].loanDays, QStringLiteral("00530"));
    EXPECT_EQ(leftOutText(3), s("单据最多 99 行，另有 3 条物品未载入！"));
}

// With the supplier ID empty, the typed name alone brings the supplier in.
TEST_F(Saves, PurchaseCreatesSupplierAndArticlesByName) {
    // A typed supplier is created before the checks and kept when a check refuses.
    DocumentDraft d = valid(DocKind::CG, {"2"});
    d.supplierId.clear();
    d.supplierName = s("新供应商");
    d.person.clear();
    // The supplier is created before the person check refuses the save, and it stays, with thePY
    // built as XGYS.
    SaveOutcome o = save(d);
    EXPECT_EQ(o.message, s("采购人 不能为空！请选择 采购人！"));
    EXPECT_FALSE(o.supplierId.isEmpty());
    EXPECT_EQ(count(s("select * from UMerchant where MName='新供应商' and thePY='XGYS'")), 1);
    d.person = s("张三");
    // The second save finds the supplier by its name, and the header's MID is that supplier's ID.
    o = save(d);  // the same name again: the same supplier
    EXPECT_TRUE(o.saved);
    EXPECT_EQ(count(s("select * from UMerchant where MName='新供应商'")), 1);
    EXPECT_EQ(scalar(s("select MID from UIn_CG where theNum=?"), {o.number}).toString(), o.supplierId);

    // Lines by code: an existing code books on its article, a new one creates it; prices follow the lines.
    DocumentDraft p = valid(DocKind::CG, {"2"});
    p.lines[0].price = QStringLiteral("3.5");
    // A typed code that exists books on that article (a2: 5 + 0.5 = 5.5). The typed name is not
    // taken (a2 stays 笔记本), but the price 7 is.
    DraftLine typed;
    typed.code = QStringLiteral("0002");
    typed.name = s("别的名字");
    typed.price = QStringLiteral("7");
    typed.quantity = QStringLiteral("0.5");
    // A new code creates the article from the line's name, model, unit and price, with thePY DH
    // and the login date as theDate.
    DraftLine fresh = typed;
    fresh.code = QStringLiteral("N-1");
    fresh.name = s("订书机");
    fresh.model = s("大号");
    fresh.unit = s("个");
    p.lines.push_back(typed);
    p.lines.push_back(fresh);
    saved(p);
    EXPECT_DOUBLE_EQ(scalar(s("select APrice from UArticle where ID=?"), {a1}).toDouble(), 3.5);
    EXPECT_EQ(rowsText(dm->db(), s("select AName, APrice from UArticle where ID=?"), {a2}), s("笔记本|7"));
    EXPECT_DOUBLE_EQ(stock(a2, 1), 5.5);
    EXPECT_EQ(rowsText(dm->db(), s("select AName, AStandard, AUnit, APrice, thePY, theDate from UArticle where theNum='N-1'")),
              s("订书机|大号|个|7|DH|2024-03-07"));
    EXPECT_EQ(DocumentInvariants::all(dm->db()), QStringList());
}

TEST_F(Saves, ALineNamesAnArticleThatExists) {
    // A code the register does not know creates the article: it needs its
    // name; a line picked before its article was deleted is refused.
    struct Case {
        const char* what;
        std::function<void(DocumentDraft&)> change;
        const char* message;
    };
    // The article is added and deleted again, so its ID no longer names a row.
    const qlonglong gone = addArticle(s("0009"), s("旧物品"));
    exec(s("delete from UArticle where ID=?"), {gone});
    const Case cases[] = {
        {"nameless new article", [](DocumentDraft& d) { d.lines[0].code = QStringLiteral("N-9"), d.lines[0].name.clear(); },
         "N-9 物品名称 不能为空！"},
        {"blank name", [](DocumentDraft& d) { d.lines[0].code = QStringLiteral("N-9"), d.lines[0].name = QStringLiteral("  "); },
         "N-9 物品名称 不能为空！"},
        {"deleted article", [&](DocumentDraft& d) { d.lines[0].articleId = QString::number(gone); }, "第1行 0001 签字笔 的物品已被删除，请重新选择！"},
    };
    for (const DocKind kind : {DocKind::CG, DocKind::LY}) {
        for (const Case& c : cases) {
            // Only a purchase creates articles from a code, so the name checks apply to CG alone
            // and are skipped for LY.
            if (kind != DocKind::CG && QString::fromUtf8(c.message).contains(s("不能为空"))) continue;
            SCOPED_TRACE(c.what);
            DocumentDraft d = valid(kind, {"2"});
            d.lines[0].unit = s("支");
            // For CG the article ID is cleared so the save looks the code up, finds none, and
            // needs the name.
            if (kind == DocKind::CG && QString::fromUtf8(c.message).contains(s("不能为空"))) d.lines[0].articleId.clear();
            c.change(d);
            // With negative stock allowed, the refusal can only come from the deleted-article
            // check, not from a shortage.
            session().AllowNegativeStock = true;  // the deleted article must not be booked even so
            const QString before = dump();
            const SaveOutcome o = save(d);
            EXPECT_FALSE(o.saved);
            EXPECT_EQ(o.message, QString::fromUtf8(c.message));
            EXPECT_EQ(dump(), before);
        }
    }
    // A known code needs no name: the line books on that article.
    DocumentDraft d = valid(DocKind::CG, {"2"});
    d.lines[0].articleId.clear();
    d.lines[0].name.clear();
    saved(d);
    EXPECT_DOUBLE_EQ(stock(a1, 1), 7);
}

// ---- Any failing statement leaves the database as it was ------------------------

// Another program saving a requisition at the same moment takes the number
// this save is about to draw. Whenever that happens during the save (its
// row appears before the statement the hook runs before), the save goes
// through: a number found taken is passed over, a number taken after it was
// drawn makes the unique index refuse the header and the save runs again
// with a fresh draw. Every day's numbers stay unique and the document
// complete under its own number.
TEST_F(Saves, ANumberTakenByAnotherSaveAtAnyMomentIsPassedOverOrDrawnAgain) {
    // 100 in stock, so the one-unit requisition of every loop never runs short.
    put(a1, 1, 100);
    bool passedOver = false, drawnAgain = false;
    // k picks the statement of the save that the hook runs before. The loop ends at the first k
    // beyond the save's statement count, where the hook never fires and the save simply draws the
    // day's first number.
    for (int k = 1;; ++k) {
        SCOPED_TRACE(k);
        // A new login date for each moment, so each starts the day's numbers afresh.
        const QDate day = QDate(2024, 4, 1).addDays(k);
        session().LoginDate = day.toString(QStringLiteral("yyyy-MM-dd"));
        const QString first = day.toString(QStringLiteral("yyMMdd")) + QStringLiteral("0001");
        int calls = 0;
        bool inHook = false, fired = false;
        dm->db().setStatementHook([&] {
            // The hook's own exec also passes through the statement hook. inHook stops that nested
            // call from counting or inserting again.
            if (inHook || ++calls != k) return;
            inHook = true;
            fired = true;
            // inHook is cleared when the scope ends, even if the exec throws.
            struct Reset { bool& b; ~Reset() { b = false; } } reset{inHook};
            // A competing requisition header that takes the number this save would draw first.
            dm->db().exec(s("INSERT INTO UOut_LY(theNum, myDate, theDate, theUser, theBGPro, Remark, theDel, theLYPro, DName, SName) "
                            "VALUES(?, ?, ?, '另一终端', '王五', '另一终端', 0, '赵六', '办公室', '物品仓库')"),
                          {first, session().LoginDate, session().LoginDate});
        });
        DocumentDraft d = draft(DocKind::LY);
        d.lines = {line(a1, QStringLiteral("1"))};
        const SaveOutcome o = saveDocument(*dm, d);
        dm->db().setStatementHook({});
        ASSERT_TRUE(o.saved) << o.message.toStdString();
        const QString day6 = session().LoginDate;
        // No number appears twice on the day, whichever branch was taken.
        EXPECT_EQ(count(s("select theNum from UOut_LY where theDate=? group by theNum having count(*) > 1"), {day6}), 0);
        EXPECT_EQ(count(s("select ID from UOut_LY_Bill where theNum=?"), {o.number}), 1);
        EXPECT_EQ(count(s("select ID from UWList where theNum=? and theType='领用出库'"), {o.number}), 1);
        const int headers = count(s("select ID from UOut_LY where theDate=?"), {day6});
        // The hook never fired, so this k is past the save's last statement.
        if (!fired) {
            EXPECT_EQ(o.number, first);
            break;
        }
        if (headers == 2) {
            // The other's row was there before this save drew.
            passedOver = true;
            EXPECT_EQ(o.number, day.toString(QStringLiteral("yyMMdd")) + QStringLiteral("0002"));
        } else {
            // The other's row came after: this save ran again (and the hook's
            // row went with the first run).
            drawnAgain = true;
            EXPECT_EQ(headers, 1);
            EXPECT_EQ(o.number, first);
        }
    }
    // Across all k, both outcomes must have happened at least once.
    EXPECT_TRUE(passedOver);
    EXPECT_TRUE(drawnAgain);
    EXPECT_EQ(DocumentInvariants::all(dm->db()), QStringList());
}

TEST_F(Saves, AFailingStatementAnywhereLeavesTheDatabaseAsItWas) {
    for (const DocKindInfo& k : docKinds()) {
        SCOPED_TRACE(k.windowClass.toStdString());
        // Adds 5 of each article again, since outbound kinds before this one took some.
        for (qlonglong a : {a1, a2, a3}) put(a, 1, 5);  // what the kinds before took out
        DocumentDraft d = valid(k.kind, {"1", "2", "1.5"});
        if (k.kind == DocKind::CG) {
            // One line creates its article inside the save.
            d.lines[2].articleId.clear();
            d.lines[2].code = QStringLiteral("NEW-1");
            d.lines[2].name = s("新物品");
        }
        // Numbered once here, because saveDocument is called directly on the same draft in every
        // attempt.
        number(d);
        const QString before = dump();
        int failures = 0;
        // Statement kth is made to throw DbError, for kth = 1, 2, … until a save runs with no
        // failure at all. After each failure the tables and the transaction depth must be back to
        // where they were.
        for (qint64 kth = 1;; ++kth) {
            dm->db().failAt(kth);
            bool threw = false;
            SaveOutcome o;
            try {
                o = saveDocument(*dm, d);
            } catch (const DbError&) {
                threw = true;
            }
            dm->db().failAt(0);
            if (!threw) {
                ASSERT_TRUE(o.saved) << o.message.toStdString();
                break;
            }
            ++failures;
            ASSERT_EQ(dump(), before) << "statement " << kth;
            EXPECT_EQ(dm->db().transactionDepth(), 0);
            // Bounds the loop if a save ever kept failing.
            ASSERT_LT(kth, 200);
        }
        // More than three failing points means the rollback was checked at several statements of
        // each save.
        EXPECT_GT(failures, 3);
        EXPECT_EQ(DocumentInvariants::all(dm->db()), QStringList());
    }
}

// A workstation's connection the server drops at any statement of a save
// (a restart of the server, a network gone): the save is told so, nothing of
// it stays, and the next save books on a new connection.
TEST_F(Saves, AConnectionDroppedAnywhereInASaveLeavesTheDatabaseAsItWas) {
    if (!onServer()) GTEST_SKIP() << "a file has no connection to lose";
    // A second connection that ends the save's session from outside.
    Db admin;
    openAnother(admin);
    for (qlonglong a : {a1, a2}) put(a, 1, 5);
    DocumentDraft d = valid(DocKind::LY, {"1", "2"});
    number(d);
    const QString before = dump();
    int drops = 0;
    for (qint64 kth = 1;; ++kth) {
        // The backend pid is read again on every attempt, because after a drop the save runs on a
        // new connection.
        const qlonglong pid = scalar(s("select pg_backend_pid()")).toLongLong();
        qint64 statements = 0;
        dm->db().setStatementHook([&] {
            // pg_terminate_backend with a 5000 ms timeout waits until the session has ended, so
            // the save's next statement meets a closed connection.
            if (++statements == kth) admin.scalar(s("select pg_terminate_backend(?, 5000)"), {pid});
        });
        bool lost = false;
        SaveOutcome o;
        try {
            o = saveDocument(*dm, d);
        } catch (const DbError& e) {
            lost = true;
            // 08006 is the SQLSTATE for a connection failure, and the message shown to the user
            // must begin with the text about the database server.
            EXPECT_EQ(e.engineCode(), s("08006")) << e.text().toStdString();
            EXPECT_TRUE(e.text().startsWith(s("与数据库服务器 "))) << e.text().toStdString();
        }
        dm->db().setStatementHook({});
        if (!lost) {
            ASSERT_TRUE(o.saved) << "statement " << kth << ": " << o.message.toStdString();
            // The completed save holds both of its lines.
            EXPECT_EQ(count(s("select ID from UOut_LY_Bill where theNum=?"), {o.number}), 2);
            break;
        }
        ++drops;
        ASSERT_EQ(dump(), before) << "statement " << kth;
        EXPECT_EQ(dm->db().transactionDepth(), 0);
        ASSERT_LT(kth, 200);
    }
    EXPECT_GT(drops, 3);
    EXPECT_EQ(DocumentInvariants::all(dm->db()), QStringList());
}

// ---- The command-line check ------------------------------------------------------

TEST_F(Saves, CheckNamesBrokenDocumentsAndHandDeletedStock) {
    // Sound data to start from: a loan of 2 with 1 returned, and a request of 1, which the check
    // must find free of problems.
    const QString lent = loan({"2"});
    DocumentDraft gh = draft(DocKind::GH);
    gh.lines = sourceLines(QStringLiteral("UOut_JC_Bill"), lent);
    gh.lines[0].quantity = QStringLiteral("1");
    saved(gh);
    saved(valid(DocKind::SQ, {"1"}));
    ASSERT_EQ(DocumentInvariants::all(dm->db()), QStringList());
    struct Case { const char* what; const char* breakIt; const char* mention; };
    // Each case breaks exactly one rule, so the expected text must come from that break. For
    // example, GHCount 3 against a loan of 2 is reported as "已归还数大于数量 2".
    const Case cases[] = {
        {"returned above lent", "update UOut_JC_Bill set GHCount=3", "已归还数大于数量 2"},
        {"returned without return lines", "update UIn_GH_Bill set theDel=1", "有效归还明细合计 0"},
        {"line without header", "update UOut_JC set theDel=1", "有效明细没有有效的单据头"},
        {"ledger row lost", "delete from UWList where theType='借用出库'", "流水合计 0"},
        {"request counter below 0", "update USQ_Bill set theLY=-1", "不能小于0"},
        {"stock row deleted by hand", "delete from UWare where AID=1", "库存记录已被手工删除"},
        {"ledger deleted by hand", "delete from UWList where AID=2", "流水已被手工删除"},
        {"unknown source table", "update UIn_GH_Bill set JYT='UIn_CG_Bill'", "不是借用或领用明细"},
    };
    for (const Case& c : cases) {
        // Each case's damage is undone before the next case, so each one checks only its own
        // break.
        Transaction tx(dm->db());
        exec(QString::fromUtf8(c.breakIt));
        const QStringList problems = DocumentInvariants::all(dm->db());
        EXPECT_TRUE(problems.join('\n').contains(s(c.mention))) << c.what << ":\n" << problems.join('\n').toStdString();
        // tx rolls the damage back
    }
    // A stock row deleted and then booked again is told at the ledger row that starts from nothing.
    exec(s("delete from UWare where AID=3"));
    // The surplus brings a3 back into a storage whose stock row was deleted, so its ledger row
    // starts from nothing, and the check names the article 0003 复印纸.
    saved(valid(DocKind::BY, {"1", "1", "1"}));
    const QString all = DocumentInvariants::all(dm->db()).join('\n');
    EXPECT_TRUE(all.contains(s("此前库存记录已被手工删除"))) << all.toStdString();
    EXPECT_TRUE(all.contains(s("0003 复印纸"))) << all.toStdString();
}

} // namespace
