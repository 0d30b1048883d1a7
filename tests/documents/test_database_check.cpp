// The check of a whole database reads one committed state: documents saved
// by another connection between its statements neither show up half nor
// count as damage.

#include "AppFixture.h"

#include "app/Session.h"
#include "app/PeriodTotals.h"
#include "documents/DatabaseCheck.h"
#include "documents/DocumentInvariants.h"
#include "documents/DocumentSave.h"
#include "SavedDocuments.h"
#include "platform/AppPaths.h"
#include "platform/Db.h"

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

class DatabaseCheck : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        loginAsAdmin();
        exec(s("insert into UMerchant(MName, MPhone, MProson, MAddress, Remark, thePY) values('华兴商贸', '', '', '', '', 'HXSM')"));
        article = addArticle(s("0001"), s("签字笔"));
    }
    // A purchase of one article, saved through the program's own save.
    void purchase() {
        DocumentDraft d;
        d.kind = DocKind::CG;
        d.date = s("2024-03-07");
        d.person = s("张三");
        d.handler = s("王五");
        d.storageId = s("1");
        d.supplierId = s("1");
        d.supplierName = s("华兴商贸");
        DraftLine l;
        l.row = 1;
        l.code = s("0001");
        l.name = s("签字笔");
        l.price = s("2");
        l.quantity = s("3");
        l.articleId = QString::number(article);
        d.lines.push_back(l);
        const SaveOutcome o = saveDocument(*dm, d);
        ASSERT_TRUE(o.saved) << o.message.toStdString();
    }
    qlonglong article = 0;
};

} // namespace

TEST_F(DatabaseCheck, DocumentsSavedWhileItReadsAreNotTakenForDamage) {
    purchase();
    Db reader;
    if (dm->db().isServer()) reader.openServer(dm->db().serverConfig(), {}, {}, true);
    else reader.openReadOnly(AppPaths::databaseFile());
    int saves = 0;
    // Another writer saves a purchase before every statement of the check.
    reader.setStatementHook([&] {
        if (saves < 40) {
            ++saves;
            purchase();
        }
    });
    EXPECT_EQ(::DatabaseCheck::run(reader, false), QStringList());
    EXPECT_GT(saves, 5);
    reader.setStatementHook({});
    // The next check sees them all, and they add up.
    EXPECT_EQ(::DatabaseCheck::run(reader, true), QStringList());
    EXPECT_EQ(reader.scalar(s("select WCount from UWare where AID = ?"), {article}).toDouble(), 3.0 * (saves + 1));
}

// Document numbers meet as the columns compare them: ASCII letters without
// regard to case, and digits as text ("0012" is not "12"). The purchase's
// header, line and ledger row are renumbered by hand.
TEST_F(DatabaseCheck, DocumentNumbersMeetAsTheColumnsCompareThem) {
    struct NumberCase {
        const char* name;
        const char *header, *line, *ledger;
        QStringList expected;  // %1: the article's ID
    };
    const QList<NumberCase> cases = {
        {"letters in another case", "CG-1", "cg-1", "Cg-1", {}},
        {"the ledger under another number", "CG-1", "CG-1", "CG-2",
         {s("采购入库单 CG-1 物品ID=%1 仓库ID=1：有效明细合计 3，流水合计 0"), s("采购入库单 CG-2 物品ID=%1 仓库ID=1：有效明细合计 0，流水合计 3")}},
        {"a leading zero", "0012", "0012", "12",
         {s("采购入库单 0012 物品ID=%1 仓库ID=1：有效明细合计 3，流水合计 0"), s("采购入库单 12 物品ID=%1 仓库ID=1：有效明细合计 0，流水合计 3")}},
        {"the line under another header", "CG-9", "CG-1", "CG-1", {s("采购入库单 CG-1 明细 ID=1：有效明细没有有效的单据头")}},
    };
    purchase();
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.name);
        exec(s("update UIn_CG set theNum = ?"), {s(c.header)});
        exec(s("update UIn_CG_Bill set theNum = ?"), {s(c.line)});
        exec(s("update UWList set theNum = ?"), {s(c.ledger)});
        // The reports' totals follow the documents as they now stand: only the numbers' findings remain.
        PeriodTotals::rebuild(dm->db());
        QStringList expected;
        for (const QString& e : c.expected) expected << e.arg(article);
        EXPECT_EQ(DocumentInvariants::all(dm->db()), expected);
    }
}

// A loan line with more returned than lent, where everything else adds up:
// the returns' lines sum to what the line says was returned, and the
// ledger and stock follow the lent quantity as it now stands (the loan
// lowered by hand from 3 to 2 after all 3 came back). Only the rule that a
// line never has more returned than lent names it.
TEST_F(DatabaseCheck, AReturnAboveTheLentQuantityIsNamedWhenEverythingElseAddsUp) {
    purchase();
    DocumentDraft loan;
    loan.kind = DocKind::JY;
    loan.date = s("2024-03-07");
    loan.person = s("张三");
    loan.department = s("办公室");
    loan.approver = s("李四");
    loan.handler = s("王五");
    loan.storageId = s("1");
    loan.lines.push_back(SavedDocuments::line(article, 3, 2));
    const QString lent = SavedDocuments::save(*dm, loan);
    const qlonglong line = scalar(s("select ID from UOut_JC_Bill where theNum = ?"), {lent}).toLongLong();
    DocumentDraft back;
    back.kind = DocKind::GH;
    back.date = s("2024-03-07");
    back.person = s("张三");
    back.handler = s("王五");
    back.lines.push_back(SavedDocuments::returnLine(article, 3, s("UOut_JC_Bill"), line));
    SavedDocuments::save(*dm, back);
    ASSERT_EQ(DocumentInvariants::all(dm->db()), QStringList());
    ASSERT_EQ(rowsText(s("select theType, theIn, theOut, KCCount from UWList order by ID")),
              s("采购入库|3|0|3,借用出库|0|3|0,归还入库|3|0|3"));

    // The loan lowered to 2, its ledger row and every stock after it with it.
    exec(s("update UOut_JC_Bill set theCount = 2 where ID = ?"), {line});
    exec(s("update UWList set theOut = 2, KCCount = 1 where theType = '借用出库'"));
    exec(s("update UWList set KCCount = 4 where theType = '归还入库'"));
    exec(s("update UWare set WCount = 4 where AID = ?"), {article});
    exec(s("update UBBSum set theCount = 2, theAmount = 4 where theKind = 'JY'"));
    EXPECT_EQ(DocumentInvariants::all(dm->db()),
              QStringList{s("借用出库单 %1 明细 ID=%2：已归还数 3，已归还数大于数量 2").arg(lent).arg(line)});
}
