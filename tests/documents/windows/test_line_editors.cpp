// The line editors: quantity adjustments with their ledger pairs, the stock
// correction, price, remark and loan days, and every refusal writing nothing.
#include "test_queries_fixture.h"
#include "TableDump.h"

#include "documents/windows/AddJYTS.h"
#include "documents/windows/LineEditorDialogs.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class LineEditorsTest : public DocFixture {};

// One quantity edit on a freshly booked document line, with the stock and ledger rows it must
// leave behind.
struct AdjustCase {
    const char* header;
    const char* table;
    double opening;     // stock before the document
    // Quantity booked on the line, also passed to changeCount as the line's current quantity.
    double oldCount;
    // Raw editor text. LineEdits::parseAmount turns it into the count expected in theCount
    // afterwards.
    const char* typed;
    double stockAfter;  // stock after the change
    // Expected first four space-separated fields of each ledger row the edit writes, in order.
    QStringList ledger; // the adjustment rows: type in out KCCount
};

} // namespace

TEST_F(LineEditorsTest, QuantityChangeIsBookedAsAnAdjustmentPair) {
    const AdjustCase cases[] = {
        // A purchase of 10 changed to 7: back out 10, in 7.
        {"UIn_CG", "UIn_CG_Bill", 0, 10, "7", 7, {"采购调整 0 10 0", "采购调整 7 0 7"}},
        // A return to the supplier of 5 changed to 3: 5 back in, 3 out.
        {"UOut_TH", "UOut_TH_Bill", 20, 5, "3", 17, {"退货调整 5 0 20", "退货调整 0 3 17"}},
        // A requisition of 4 changed to 6: net -2.
        {"UOut_LY", "UOut_LY_Bill", 20, 4, "6", 14, {"领用调整 4 0 20", "领用调整 0 6 14"}},
        // A loan of 2 changed to 0.5.
        {"UOut_JC", "UOut_JC_Bill", 20, 2, "0.5", 19.5, {"借用调整 2 0 20", "借用调整 0 0.5 19.5"}},
        // Empty text counts as 0.
        {"UOut_LY", "UOut_LY_Bill", 20, 4, "", 20, {"领用调整 4 0 20", "领用调整 0 0 20"}},
    };
    // Each case empties UWare first so the opening stock from setStock is the only stock for a1.
    // For the purchase, booking 10 from 0 gives 10; the pair then backs out 10, leaving 0, and
    // books 7, leaving 7.
    for (const AdjustCase& c : cases) {
        SCOPED_TRACE(c.table);
        exec("delete from UWare");
        setStock(a1, c.opening);
        const QString num = book(c.header, {{.aid = a1, .count = c.oldCount}});
        // Row count taken before the edit, so ledger(before) returns only the rows this change
        // wrote.
        const int before = ledgerCount();
        const qlonglong id = lineId(c.table, num);
        // The target fields in order are the article name, article id, current count, a fixed "1",
        // the table, the line id and the document number.
        ASSERT_TRUE(LineEdits::changeCount({"签字笔", QString::number(a1), Money::text(c.oldCount), "1", c.table,
                                            QString::number(id), num},
                                           c.typed));
        EXPECT_DOUBLE_EQ(stock(a1), c.stockAfter);
        QStringList rows;
        // Keeps type, in, out and KCCount. The fifth field, the document number, is checked in the
        // following loop.
        for (const QString& r : ledger(before)) rows << r.section(' ', 0, 3);
        EXPECT_EQ(rows, c.ledger);
        for (const QString& r : ledger(before)) EXPECT_EQ(r.section(' ', 4, 4), num);
        // Parses the typed text the same way the editor does, so the empty case expects 0 stored
        // in theCount.
        double typed = 0;
        LineEdits::parseAmount(c.typed, &typed);
        EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select theCount from %1 where ID=?").arg(c.table), {id}).toDouble(), typed);
    }
}

// Request lines carry no stock, so the edit must touch only theCount.
TEST_F(LineEditorsTest, RequestQuantityChangesOnlyTheLine) {
    const QString num = book("USQ", {{.aid = a1, .count = 5}});
    const qlonglong id = lineId("USQ_Bill", num);
    // Nonzero values in the other quantity columns, so the check shows that they survive the edit.
    exec("update USQ_Bill set theCG=2, theLY=1, theJY=3 where ID=?", {id});
    ASSERT_TRUE(LineEdits::changeCount({"签字笔", QString::number(a1), "5", "0", "USQ_Bill", QString::number(id), num}, "8"));
    EXPECT_EQ(rowsText(dm->db(), "select theCount, theCG, theLY, theJY from USQ_Bill where ID=?", {id}), "8|2|1|3");
    EXPECT_EQ(ledgerCount(), 0);
    // No stock row may be created for a request.
    EXPECT_EQ(count("select ID from UWare"), 0);
}

// Edits the UWare row itself, with no current count and no document number.
TEST_F(LineEditorsTest, StockCorrectionWritesOneRowForTheDifference) {
    setStock(a1, 12);
    const QString id = scalar("select ID from UWare where AID=?", {a1}).toString();
    struct Step { const char* typed; double stock; QStringList rows; };
    // Steps share one row, each starting from the previous result. 12 to 9 writes 3 out; 9 again
    // and 9.00001 both round to the same stock and write nothing; 9 to 12.5 writes 3.5 in; 12.5 to
    // 0 writes 12.5 out. The double space is the empty document-number field.
    const Step steps[] = {
        {"9", 9, {"库存调整 0 3 9  1"}},          // 3 out, no document number
        {"9", 9, {}},                             // the same again: nothing
        {"9.00001", 9, {}},                       // rounds to the same stock: nothing
        {"12.5", 12.5, {"库存调整 3.5 0 12.5  1"}},
        {"0", 0, {"库存调整 0 12.5 0  1"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed);
        const int before = ledgerCount();
        ASSERT_TRUE(LineEdits::changeCount({"签字笔", QString::number(a1), "", "1", "UWare", id, ""}, s.typed));
        EXPECT_DOUBLE_EQ(stock(a1), s.stock);
        EXPECT_EQ(ledger(before), s.rows);
    }
}

TEST_F(LineEditorsTest, RefusalsWriteNothing) {
    setStock(a1, 20);
    const QString cg = book("UIn_CG", {{.aid = a1, .count = 10}});
    const QString jc = book("UOut_JC", {{.aid = a1, .count = 5}});
    const qlonglong cgLine = lineId("UIn_CG_Bill", cg), jcLine = lineId("UOut_JC_Bill", jc);
    // Marks 3 of the loan as returned, which sets the lowest count the loan line may be changed
    // to.
    exec("update UOut_JC_Bill set GHCount=3 where ID=?", {jcLine});
    const QString cancelled = book("UIn_CG", {{.aid = a2, .count = 1}});
    // theDel=1 cancels this purchase, so its line must be treated as deleted.
    exec("update UIn_CG_Bill set theDel=1 where theNum=?", {cancelled});
    const QString ware = scalar("select ID from UWare where AID=?", {a1}).toString();
    struct Refusal { QString table; QString row; const char* typed; const char* message; };
    const Refusal cases[] = {
        {"UIn_CG_Bill", QString::number(cgLine), "1..2", "数量必须是数字"},
        {"UIn_CG_Bill", QString::number(cgLine), "7a", "数量必须是数字"},
        {"UIn_CG_Bill", QString::number(cgLine), "-3", "数量必须是数字"},
        {"UIn_CG_Bill", QString::number(cgLine), "1e3", "数量必须是数字"},
        // Beyond the bound that keeps every amount exact.
        {"UIn_CG_Bill", QString::number(cgLine), "100000", "数量不能超过 99999.9999，请重新输入！"},
        {"UWare", ware, "..", "数量必须是数字"},
        {"UIn_CG_Bill", "999", "7", "该明细已删除或不存在"},
        {"UIn_CG_Bill", QString::number(lineId("UIn_CG_Bill", cancelled)), "7", "该明细已删除或不存在"},
        {"UWare", "999", "7", "该库存记录已不存在"},
        // Below what was already returned.
        {"UOut_JC_Bill", QString::number(jcLine), "2.9999", "不能小于已归还数量 3"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.typed);
        // Whole-database snapshot; any write made during a refused change would make it differ.
        const QString before = snapshot();
        // Cleared so that lastText comes from this attempt only.
        ui->clear();
        // The document number is always cg and the count "10" even for loan and stock rows. The
        // refusal must come from the row named by the table and id.
        EXPECT_FALSE(LineEdits::changeCount({"签字笔", QString::number(a1), "10", "1", c.table, c.row, cg}, c.typed));
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(ui->lastText().contains(QString::fromUtf8(c.message))) << ui->lastText().toStdString();
    }
    // Exactly the returned quantity is allowed.
    EXPECT_TRUE(LineEdits::changeCount({"电钻", "", "5", "1", "UOut_JC_Bill", QString::number(jcLine), jc}, "3"));
    // A count equal to the returned quantity is accepted and stored.
    EXPECT_EQ(scalar("select theCount from UOut_JC_Bill where ID=?", {jcLine}).toDouble(), 3.0);
}

TEST_F(LineEditorsTest, AFailingStatementLeavesTheAdjustmentUndone) {
    const QString num = book("UIn_CG", {{.aid = a1, .count = 10}});
    const CountTarget t{"签字笔", QString::number(a1), "10", "1", "UIn_CG_Bill",
                        QString::number(lineId("UIn_CG_Bill", num)), num};
    // Statement k of the change fails, for every k: the database is as before.
    int k = 1;
    // failAt(k) makes statement k throw DbError. The loop ends at the first k that runs cleanly,
    // that is, one past the last statement of the change. Every failing run must leave the
    // snapshot unchanged, so no partial write may remain.
    for (;; ++k) {
        SCOPED_TRACE(k);
        const QString start = snapshot();
        dm->db().failAt(k);
        bool threw = false;
        try {
            LineEdits::changeCount(t, "7");
        } catch (const DbError&) {
            threw = true;
        }
        // Injection is turned off before snapshot and the next iteration run any statements of
        // their own.
        dm->db().failAt(0);
        if (!threw) break;
        EXPECT_EQ(snapshot(), start);
    }
    // The change needed at least five statements, so at least five failure points were exercised.
    EXPECT_GT(k, 5);
    // The last, unfailed run applied 10 to 7.
    EXPECT_DOUBLE_EQ(stock(a1), 7);
}

TEST_F(LineEditorsTest, PriceChangesOnlyTheLinePrice) {
    const QString num = book("UIn_CG", {{.aid = a1, .count = 4, .price = 5}});
    const qlonglong id = lineId("UIn_CG_Bill", num);
    const QString before = snapshot();
    const double articlePrice = scalar("select APrice from UArticle where ID=?", {a1}).toDouble();
    // Malformed, negative and too-large prices are each refused without writing.
    for (const char* bad : {"5..1", "x", "-1", "1000000"}) {
        EXPECT_FALSE(LineEdits::changePrice("UIn_CG_Bill", QString::number(id), bad));
        EXPECT_EQ(snapshot(), before);
    }
    ASSERT_TRUE(LineEdits::changePrice("UIn_CG_Bill", QString::number(id), "6"));
    // New line price 6 times count 4 gives 24.
    EXPECT_EQ(scalar("select APrice * theCount from UIn_CG_Bill where ID=?", {id}).toDouble(), 24.0);
    // The article's own price is untouched.
    EXPECT_EQ(scalar("select APrice from UArticle where ID=?", {a1}).toDouble(), articlePrice);
    EXPECT_DOUBLE_EQ(stock(a1), 4);
    // Still one ledger row, so the price change wrote none.
    EXPECT_EQ(ledgerCount(), 1);
    // A lone point is accepted and stored as 0.
    ASSERT_TRUE(LineEdits::changePrice("UIn_CG_Bill", QString::number(id), "."));
    EXPECT_EQ(scalar("select APrice from UIn_CG_Bill where ID=?", {id}).toDouble(), 0.0);
    // An id paired with a table it was not booked in throws DbError rather than returning false.
    EXPECT_THROW(LineEdits::changePrice("UOut_LY_Bill", QString::number(id), "6"), DbError);
}

TEST_F(LineEditorsTest, RemarkIsStoredAsTyped) {
    setStock(a1, 10);  // the real save refuses to take out more than the stock
    const QString num = book("UOut_LY", {{.aid = a1, .count = 1}});
    const qlonglong id = lineId("UOut_LY_Bill", num);
    // Quotes and mixed scripts must be stored verbatim.
    ASSERT_TRUE(LineEdits::changeRemark("UOut_LY_Bill", QString::number(id), "O'Neil 的 \"笔\""));
    EXPECT_EQ(scalar("select Remark from UOut_LY_Bill where ID=?", {id}).toString(), "O'Neil 的 \"笔\"");
    // 51 single-byte characters exceed the 50-byte limit.
    EXPECT_FALSE(LineEdits::changeRemark("UOut_LY_Bill", QString::number(id), QString(51, 'x')));
    // Counted in GBK bytes, and said so: 26 Chinese characters are 52.
    ui->clear();
    // Each of the 26 characters takes two GBK bytes, making 52.
    EXPECT_FALSE(LineEdits::changeRemark("UOut_LY_Bill", QString::number(id), QString(26, QChar(0x7B14))));
    EXPECT_EQ(ui->texts(), QStringList{"备注 不能超过 25 个汉字（50 个字节）！"});
    // A missing line is refused, and the remark saved earlier stays.
    EXPECT_FALSE(LineEdits::changeRemark("UOut_LY_Bill", "999", "x"));
    EXPECT_EQ(scalar("select Remark from UOut_LY_Bill where ID=?", {id}).toString(), "O'Neil 的 \"笔\"");
}

TEST_F(LineEditorsTest, LoanDaysAreAdded) {
    setStock(a1, 10);  // the real save refuses to take out more than the stock
    const QString num = book("UOut_JC", {{.aid = a1, .count = 1, .days = 30}});
    const QString id = QString::number(lineId("UOut_JC_Bill", num));
    struct Step { const char* typed; bool ok; int days; };
    // Steps run in order from 30 days. 10 gives 40; empty adds nothing; "1a" and "-2" are refused;
    // 5 gives 45; 10000 and the eleven-digit text exceed 9999 and are refused; 9999 gives 10044.
    const Step steps[] = {{"10", true, 40}, {"", true, 40},     {"1a", false, 40},       {"-2", false, 40},
                          {"5", true, 45},  {"10000", false, 45}, {"10000060000", false, 45}, {"9999", true, 10044}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed);
        EXPECT_EQ(LineEdits::addLoanDays(id, s.typed), s.ok);
        EXPECT_EQ(scalar("select theGH from UOut_JC_Bill where ID=?", {id}).toInt(), s.days);
    }
}

// Typed days that do not fit are refused with a message, never cut to a
// number nobody typed.
TEST_F(LineEditorsTest, LoanDaysDialogRefusesAFifthDigit) {
    setStock(a1, 10);
    const QString jc = book("UOut_JC", {{.aid = a1, .count = 1, .days = 30}});
    const QString jcId = QString::number(lineId("UOut_JC_Bill", jc));
    // Dialog default, replaced here by selectAll and the typed text.
    session().DefReturnDays = "7";
    TfrmAddJYTS days(jcId, jc, {});
    days.show();
    days.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&days));
    days.Edit1->setFocus();
    days.Edit1->selectAll();
    // The field keeps the first four digits, "1000", and shows exactly one message for the
    // rejected fifth.
    QTest::keyClicks(days.Edit1, "10000060000");
    QCoreApplication::processEvents();
    EXPECT_EQ(days.Edit1->text(), "1000");
    EXPECT_EQ(ui->texts(), QStringList{"增加借用天数 必须是 0 到 9999 之间的整数！"});
    days.BitBtn1->click();
    // 30 existing days plus 1000 typed gives 1030.
    EXPECT_EQ(scalar("select theGH from UOut_JC_Bill where ID=?", {jcId}).toInt(), 1030);
}

TEST_F(LineEditorsTest, DialogsSaveReloadAndClose) {
    setStock(a1, 20);
    const QString num = book("UOut_LY", {{.aid = a1, .count = 4}});
    const QString id = QString::number(lineId("UOut_LY_Bill", num));
    int reloads = 0;
    // The callback counts reloads; a successful save calls it once.
    TfrmMCount count({"签字笔", QString::number(a1), "4", "1", "UOut_LY_Bill", id, num}, [&] { ++reloads; });
    EXPECT_EQ(count.windowTitle(), "签字笔 修改数量");
    EXPECT_EQ(count.Edit1->text(), "4");
    count.Edit1->clear();
    // Letters and minus signs are dropped as typed.
    QTest::keyClicks(count.Edit1, "6x-");  // only digits and the point are taken
    EXPECT_EQ(count.Edit1->text(), "6");
    count.BitBtn1->click();
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(count.result(), QDialog::Accepted);
    // Requisition raised from 4 to 6 takes 2 more from 20, leaving 14.
    EXPECT_DOUBLE_EQ(stock(a1), 14);

    // The remark target fields are the title, table, line id, current remark and document number.
    TfrmMRemark remark({"领用明细备注", "UOut_LY_Bill", id, "旧", num}, [&] { ++reloads; });
    EXPECT_EQ(remark.Edit1->text(), "旧");
    remark.Edit1->setText("新");
    remark.BitBtn1->click();
    EXPECT_EQ(reloads, 2);
    EXPECT_EQ(scalar("select Remark from UOut_LY_Bill where ID=?", {id}).toString(), "新");

    session().DefReturnDays = "7";
    const QString jc = book("UOut_JC", {{.aid = a1, .count = 1, .days = 30}});
    const QString jcId = QString::number(lineId("UOut_JC_Bill", jc));
    TfrmAddJYTS days(jcId, jc, [&] { ++reloads; });
    // Pre-filled from DefReturnDays; saving adds 7 to 30, giving 37.
    EXPECT_EQ(days.Edit1->text(), "7");
    days.BitBtn1->click();
    EXPECT_EQ(reloads, 3);
    EXPECT_EQ(scalar("select theGH from UOut_JC_Bill where ID=?", {jcId}).toInt(), 37);

    // A refused quantity keeps the dialog open and reloads nothing.
    TfrmMCount again({"签字笔", QString::number(a1), "6", "1", "UOut_LY_Bill", id, num}, [&] { ++reloads; });
    // A malformed count is refused.
    again.Edit1->setText("1..");
    again.BitBtn1->click();
    EXPECT_EQ(reloads, 3);
    EXPECT_NE(again.result(), QDialog::Accepted);
}

// The quantity dialog with negative stock not allowed: a change that would
// take more than the storage holds is refused before anything is booked,
// with the message naming the article, the dialog stays open and nothing
// is written; with negative stock allowed the same change goes through.
TEST_F(LineEditorsTest, TheQuantityDialogTellsAShortageAndObeysTheNegativeStockSwitch) {
    struct Case {
        const char* what;
        const char* header;
        const char* table;
        double count;
        const char* typed;
        // Expected stock once negative stock is allowed.
        double stockAfter;  // allowed
    };
    const Case cases[] = {
        {"a requisition of 4 raised to 9", "UOut_LY", "UOut_LY_Bill", 4, "9", -1},
        {"a loan of 4 raised to 8.0001", "UOut_JC", "UOut_JC_Bill", 4, "8.0001", -0.0001},
        {"a return to the supplier of 4 raised to 12", "UOut_TH", "UOut_TH_Bill", 4, "12", -4},
        {"a purchase of 10 lowered to 1 after 6 were issued", "UIn_CG", "UIn_CG_Bill", 10, "1", -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from empty stock, stock-list and document tables.
        for (const char* t : {"UWare", "UWList", "UIn_CG", "UIn_CG_Bill", "UOut_LY", "UOut_LY_Bill", "UOut_JC", "UOut_JC_Bill",
                              "UOut_TH", "UOut_TH_Bill"})
            exec(QStringLiteral("delete from %1").arg(QString::fromLatin1(t)));
        session().AllowNegativeStock = false;
        // 4 left in the storage once the line is booked.
        const bool in = QByteArray(c.header) == "UIn_CG";
        // An outgoing line takes 4 from 8, leaving 4. The purchase adds 10 to 0 and the
        // requisition of 6 leaves 4. Then 4 to 9 leaves -1; 4 to 8.0001 leaves -0.0001; a return
        // of 4 to 12 leaves -4; and 10 to 1 backs out 9, leaving -5.
        setStock(a1, in ? 0 : 8);
        const QString num = book(c.header, {{.aid = a1, .count = c.count}});
        if (in) book("UOut_LY", {{.aid = a1, .count = 6}});
        ASSERT_DOUBLE_EQ(stock(a1), 4);
        const QString id = QString::number(lineId(c.table, num));
        const QString before = snapshot();
        int reloads = 0;
        {
            TfrmMCount dialog({"签字笔", QString::number(a1), Money::text(c.count), "1", c.table, id, num}, [&] { ++reloads; });
            dialog.Edit1->setText(c.typed);
            ui->clear();
            dialog.BitBtn1->click();
            // 4 are left in the storage in every case.
            EXPECT_EQ(ui->texts(), QStringList{"A001 签字笔 的库存不足，不能修改数量！可用库存：4"});
            // The refused dialog stays open, with no reload and no write.
            EXPECT_NE(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(reloads, 0);
            EXPECT_EQ(snapshot(), before);
        }
        // The same change is repeated with negative stock allowed, against the unchanged database.
        session().AllowNegativeStock = true;
        {
            TfrmMCount dialog({"签字笔", QString::number(a1), Money::text(c.count), "1", c.table, id, num}, [&] { ++reloads; });
            dialog.Edit1->setText(c.typed);
            ui->clear();
            dialog.BitBtn1->click();
            EXPECT_TRUE(ui->texts().isEmpty()) << ui->texts().join('\n').toStdString();
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(reloads, 1);
            // The stock goes below zero by exactly the shortage.
            EXPECT_DOUBLE_EQ(stock(a1), c.stockAfter);
        }
    }
}
