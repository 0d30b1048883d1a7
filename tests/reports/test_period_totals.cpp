// The period totals the daily, monthly and yearly reports read: kept by
// every booking in its own transaction, built once by the upgrade, and
// recounted from the documents by the check.

#include "AppFixture.h"
#include "SavedDocuments.h"
#include "TableDump.h"

#include "app/Schema.h"
#include "app/Session.h"
#include "documents/DocumentInvariants.h"
#include "documents/LineEditors.h"
#include "documents/QueryCancel.h"
#include "documents/QueryMembers.h"
#include "platform/Money.h"
#include "platform/SqlDialect.h"
#include "reports/PeriodicReport.h"

#include <functional>

namespace {

using PeriodicReport::Span;

// Rows as one text, a row a line, for readable failures.
std::string text(const QStringList& rows) { return rows.join(QLatin1Char('\n')).toStdString(); }

// Tests for the period totals in UBBSum, which PeriodicReport reads, and which
// DocumentInvariants::documents recounts from the documents. SetUp adds a second storage, a
// department, a person and two articles. book() saves a fully filled draft through
// SavedDocuments::save and returns the document number, which lineOf() turns into a line ID for
// the cancel and edit calls. report() flattens PeriodicReport::compute rows into "key figures…"
// text, so expected results can be written as literals. Every test ends by requiring an empty text
// from the check, meaning the stored totals equal the recount.
class PeriodTotalsTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        loginAsAdmin();
        // The second storage, whose totals the tests separate from storage 1 through the report's
        // storage filter.
        exec(QStringLiteral("INSERT INTO SStorage(SName, Remark, thePY) VALUES('二号仓库', '', 'EHCK')"));
        // Links user 1 to the second storage in SLW; the login that follows comes after this row
        // exists.
        exec(QStringLiteral("INSERT INTO SLW(UID, SName) VALUES(1, '二号仓库')"));
        loginAsAdmin();
        // The department and person that book() puts on every draft, so they must exist before the
        // first booking.
        exec(QStringLiteral("INSERT INTO SDepartment(DName, thePY) VALUES('办公室', 'BGS')"));
        exec(QStringLiteral("INSERT INTO SPerson(DName, PName, thePY) VALUES('办公室', '张三', 'ZS')"));
        // The article IDs of the two articles; the numbers in the expected rows are quantities and
        // amounts of these.
        pen = addArticle(QStringLiteral("A001"), QStringLiteral("签字笔"));
        ruler = addArticle(QStringLiteral("A002"), QStringLiteral("直尺"));
        // The second storage's ID as text, passed to book() as its storage argument.
        second = scalar(QStringLiteral("SELECT ID FROM SStorage WHERE SName = '二号仓库'")).toString();
    }

    // Fills every header field with fixed values so that only kind, date, lines and storage vary.
    // Requests (SQ) get an empty storage and purchases (CG) a supplier. The returned number
    // identifies the document for lineOf() and for the cancel calls.
    QString book(DocKind kind, const QString& date, std::vector<DraftLine> lines, const QString& storage = QStringLiteral("1")) {
        DocumentDraft d;
        d.kind = kind;
        d.date = date;
        d.handler = QStringLiteral("王经办");
        // A request carries no storage, which is why its figures still appear when the report is
        // filtered to 二号仓库.
        d.storageId = kind == DocKind::SQ ? QString() : storage;
        d.person = QStringLiteral("张三");
        d.department = QStringLiteral("办公室");
        d.approver = QStringLiteral("王五");
        if (kind == DocKind::CG) d.supplierName = QStringLiteral("华北文具");
        d.lines = std::move(lines);
        return SavedDocuments::save(*dm, d);
    }
    // Finds the line of a given article on a given document, as the cancel and edit functions take
    // a line ID rather than a number.
    QString lineOf(const QString& linesTable, const QString& number, qlonglong article) {
        return scalar(QStringLiteral("SELECT ID FROM %1 WHERE theNum = ? AND AID = ?").arg(linesTable), {number, article}).toString();
    }

    // The report's rows: key, then documents quantity amount of 申请 采购 领用 借用 归还 报损.
    QStringList report(Span s, const QDate& from, const QDate& to, const QString& storage = QString()) {
        QStringList out;
        // Each figure goes through Money::text, so amounts print as in the expected literals, e.g.
        // 9.5 and 0.
        for (const PeriodicReport::Row& r : PeriodicReport::compute(dm->db(), s, from, to, storage)) {
            QStringList cells{r.key};
            for (double v : r.figures) cells << Money::text(v);
            out << cells.join(QLatin1Char(' '));
        }
        return out;
    }
    // Two month rows, February and March 2024; the steps below move figures between them by the
    // documents' dates.
    QStringList marchByMonth(const QString& storage = QString()) {
        return report(Span::Month, QDate(2024, 2, 1), QDate(2024, 3, 31), storage);
    }

    // Filled by SetUp; zero until then.
    qlonglong pen = 0, ruler = 0;
    QString second;
};

// Each booking changes the totals of its document's date at once: the
// reports show it and the check's recount agrees.
TEST_F(PeriodTotalsTest, EveryBookingChangesTheTotalsOfItsDocumentsDate) {
    using SavedDocuments::line;
    // Numbers of documents saved by earlier steps; later lambdas capture them by reference, so the
    // steps must run in array order.
    QString purchase, request, requisition;
    struct Step {
        const char* what;
        std::function<void()> act;
        QStringList months;  // February, March; all storages
        QString marchInSecond;  // March, 二号仓库 only
    };
    // Worked figures: the purchase is 10 pens at 1.5 plus 4 rulers at 2, giving 14 pieces and 15 +
    // 8 = 23. The request's line prices of 9 are ignored: 5 pens × 1.5 + 1 ruler × 2 = 9.5. A pen
    // bought at 3 later gives 5 × 3 + 2 = 17. The March purchases become 2 documents, 15 pieces
    // and 26, and the second storage shows only that 1 1 3.
    const Step steps[] = {
        {"a purchase: the articles' prices become the purchase's",
         [&] { purchase = book(DocKind::CG, QStringLiteral("2024-03-05"), {line(pen, 10, 1.5), line(ruler, 4, 2)}); },
         {"2024-02 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", "2024-03 0 0 0 1 14 23 0 0 0 0 0 0 0 0 0 0 0 0"},
         "2024-03 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"},
        {"a request, valued at the articles' prices",
         [&] { request = book(DocKind::SQ, QStringLiteral("2024-03-05"), {line(pen, 5, 9), line(ruler, 1, 9)}); },
         {"2024-02 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", "2024-03 1 6 9.5 1 14 23 0 0 0 0 0 0 0 0 0 0 0 0"},
         "2024-03 1 6 9.5 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"},
        {"a requisition entered late, dated in February",
         [&] { requisition = book(DocKind::LY, QStringLiteral("2024-02-10"), {line(pen, 2, 1.5)}); },
         {"2024-02 0 0 0 0 0 0 1 2 3 0 0 0 0 0 0 0 0 0", "2024-03 1 6 9.5 1 14 23 0 0 0 0 0 0 0 0 0 0 0 0"},
         "2024-03 1 6 9.5 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"},
        {"a purchase into the second storage at a new price revalues the request",
         [&] { book(DocKind::CG, QStringLiteral("2024-03-06"), {line(pen, 1, 3)}, second); },
         {"2024-02 0 0 0 0 0 0 1 2 3 0 0 0 0 0 0 0 0 0", "2024-03 1 6 17 2 15 26 0 0 0 0 0 0 0 0 0 0 0 0"},
         "2024-03 1 6 17 1 1 3 0 0 0 0 0 0 0 0 0 0 0 0"},
        {"the requisition's only line cancelled: no document of February any more",
         [&] {
             // The requisition's one line was February's only figure (2 × 1.5 = 3). After the
             // cancel, February shows zeros and no document.
             ASSERT_TRUE(Query::cancelLine(*Query::member(QStringLiteral("UOut_LY")), lineOf(QStringLiteral("UOut_LY_Bill"), requisition, pen)));
         },
         {"2024-02 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", "2024-03 1 6 17 2 15 26 0 0 0 0 0 0 0 0 0 0 0 0"},
         "2024-03 1 6 17 1 1 3 0 0 0 0 0 0 0 0 0 0 0 0"},
        {"a request line's quantity changed",
         [&] {
             // Lowering the pen count from 5 to 4 takes one pen at the current price of 3 off the
             // request: 6 pieces and 17 become 5 and 14. No storage is set here, matching a
             // request's empty storage.
             CountTarget t;
             t.table = QStringLiteral("USQ_Bill");
             t.rowId = lineOf(t.table, request, pen);
             t.articleId = QString::number(pen);
             t.oldCount = QStringLiteral("5");
             t.number = request;
             ASSERT_TRUE(LineEdits::changeCount(t, QStringLiteral("4")));
         },
         {"2024-02 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", "2024-03 1 5 14 2 15 26 0 0 0 0 0 0 0 0 0 0 0 0"},
         "2024-03 1 5 14 1 1 3 0 0 0 0 0 0 0 0 0 0 0 0"},
        {"a purchase line's price changed",
         [&] {
             // Pen price 1.5 → 2.5 on 10 pens adds 10 to the purchases: 26 → 36, and 23 → 33 on
             // 2024-03-05. The request's 14 does not move.
             ASSERT_TRUE(LineEdits::changePrice(QStringLiteral("UIn_CG_Bill"), lineOf(QStringLiteral("UIn_CG_Bill"), purchase, pen),
                                                QStringLiteral("2.5")));
         },
         {"2024-02 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", "2024-03 1 5 14 2 15 36 0 0 0 0 0 0 0 0 0 0 0 0"},
         "2024-03 1 5 14 1 1 3 0 0 0 0 0 0 0 0 0 0 0 0"},
        {"the requisition's header cancelled too: nothing changes",
         [&] { ASSERT_TRUE(Query::cancelDocument(*Query::member(QStringLiteral("UOut_LY")), requisition)); },
         {"2024-02 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", "2024-03 1 5 14 2 15 36 0 0 0 0 0 0 0 0 0 0 0 0"},
         "2024-03 1 5 14 1 1 3 0 0 0 0 0 0 0 0 0 0 0 0"},
    };
    // After each step, three readings must hold: the all-storage months, March for the second
    // storage only, and an empty check.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(text(marchByMonth()), text(s.months));
        EXPECT_EQ(text(report(Span::Month, QDate(2024, 3, 1), QDate(2024, 3, 31), QStringLiteral("二号仓库"))), text({s.marchInSecond}));
        // An empty text from the check means every stored total equals its recount from the
        // document lines.
        EXPECT_EQ(text(DocumentInvariants::documents(dm->db())), "");
    }
    // The days and the year of the same documents.
    EXPECT_EQ(text(report(Span::Day, QDate(2024, 3, 5), QDate(2024, 3, 6))),
              text({"2024-03-05 1 5 14 1 14 33 0 0 0 0 0 0 0 0 0 0 0 0", "2024-03-06 0 0 0 1 1 3 0 0 0 0 0 0 0 0 0 0 0 0"}));
    // The year row sums the March figures; the cancelled requisition of February adds nothing.
    EXPECT_EQ(text(report(Span::Year, QDate(2024, 1, 1), QDate(2024, 12, 31))),
              text({"2024 1 5 14 2 15 36 0 0 0 0 0 0 0 0 0 0 0 0"}));
}

// A difference between the totals and the documents is named by the check:
// the report, the period, the kind, the storage or article, and both figures.
TEST_F(PeriodTotalsTest, TheCheckNamesEveryTotalThatDiffersFromTheDocuments) {
    using SavedDocuments::line;
    // One purchase, one requisition and one request, all on 2024-03-05, so each span has exactly
    // one row per kind.
    book(DocKind::CG, QStringLiteral("2024-03-05"), {line(pen, 10, 1.5)});
    book(DocKind::LY, QStringLiteral("2024-03-05"), {line(pen, 2, 1.5)});
    // The ruler has no purchase, and the expected messages give this request an amount of 0.
    book(DocKind::SQ, QStringLiteral("2024-03-05"), {line(ruler, 3, 0)});
    // The check must be empty before planting, so any message below comes from the plant alone.
    ASSERT_EQ(text(DocumentInvariants::documents(dm->db())), "");
    struct Case {
        const char* what;
        const char* plant;
        QStringList found;
    };
    // Spans 1, 2 and 3 are day, month and year. Rows with AID = 0 are document totals, and spans
    // 11–13 hold per-article rows (AID <> 0). A deleted row is reported as a stored 0 0 0, and the
    // planted requisition count of 3 is set against the recount of 2.
    const Case cases[] = {
        {"a day's quantity",
         "UPDATE UBBSum SET theCount = 3 WHERE theSpan = 1 AND theKind = 'LY'",
         {"日报汇总与单据不一致：2024-03-05 领用出库单（仓库 物品仓库） 汇总为单数 1、数量 3、金额 3，按单据明细应为单数 1、数量 2、金额 3"}},
        {"a month's row gone",
         "DELETE FROM UBBSum WHERE theSpan = 2 AND theKind = 'CG'",
         {"月报汇总与单据不一致：2024-03 采购入库单（仓库 物品仓库） 汇总为单数 0、数量 0、金额 0，按单据明细应为单数 1、数量 10、金额 15"}},
        {"a year's document count",
         "UPDATE UBBSum SET theDocs = 2 WHERE theSpan = 3 AND theKind = 'SQ' AND AID = 0",
         {"年报汇总与单据不一致：2024 物品申请单 汇总为单数 2、数量 3、金额 0，按单据明细应为单数 1、数量 3、金额 0"}},
        {"an article's quantity of requests",
         "UPDATE UBBSum SET theCount = 4 WHERE theSpan = 11 AND theKind = 'SQ' AND AID <> 0",
         {QStringLiteral("日报汇总与单据不一致：2024-03-05 物品申请单 物品ID=%1 汇总为数量 4，按单据明细应为数量 3").arg(ruler)}},
    };
    // Each plant runs inside its own transaction and is rolled back. The check sees only that one
    // difference, and the cases do not pile up.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dm->db().begin();
        exec(QString::fromUtf8(c.plant));
        // The check runs inside the still-open transaction, so it reads the planted value.
        EXPECT_EQ(text(DocumentInvariants::documents(dm->db())), text(c.found));
        dm->db().rollback();
    }
}

// A database from before the totals gets them from its documents at the
// upgrade, once; the reports then show what they showed before.
TEST_F(PeriodTotalsTest, TheUpgradeBuildsTheTotalsOfAnOlderDatabase) {
    using SavedDocuments::line;
    // Documents spread over two storages, February and March, and a loan with a partial return.
    // There is also a 2023 write-off, so the rebuild must produce rows for every kind and both
    // years.
    book(DocKind::CG, QStringLiteral("2024-03-05"), {line(pen, 10, 1.5), line(ruler, 4, 2)});
    book(DocKind::CG, QStringLiteral("2024-02-05"), {line(pen, 1, 1)}, second);
    // The loan is 3 pens at 1 and 1 ruler at 2: JY 1 4 5 in March.
    const QString loan = book(DocKind::JY, QStringLiteral("2024-03-06"), {line(pen, 3, 1), line(ruler, 1, 2)});
    // The return points at the loan's pen line by its ID in UOut_JC_Bill.
    book(DocKind::GH, QStringLiteral("2024-03-07"),
         {SavedDocuments::returnLine(pen, 1, QStringLiteral("UOut_JC_Bill"), lineOf(QStringLiteral("UOut_JC_Bill"), loan, pen).toLongLong())});
    book(DocKind::BS, QStringLiteral("2023-12-31"), {line(ruler, 1, 2)});
    const QStringList months = {"2024-02 0 0 0 1 1 1 0 0 0 0 0 0 0 0 0 0 0 0", "2024-03 0 0 0 1 14 23 0 0 0 1 4 5 1 1 1 0 0 0"};
    ASSERT_EQ(text(marchByMonth()), text(months));
    ASSERT_EQ(text(report(Span::Year, QDate(2023, 1, 1), QDate(2024, 12, 31))),
              text({"2023 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 1 2", "2024 0 0 0 2 15 24 0 0 0 1 4 5 1 1 1 0 0 0"}));
    // A snapshot of every total as the bookings kept it, ordered by all key columns, so the
    // rebuild can be compared row for row.
    const QString totals = rowsText(QStringLiteral("SELECT theSpan, myDate, theKind, SName, AID, theDocs, theCount, theAmount FROM UBBSum "
                                                   "ORDER BY theSpan, myDate, theKind, SName, AID"));
    // As the program before the totals left it.
    exec(QStringLiteral("DROP TABLE UBBSum"));
    // Setting version 8 with the table dropped makes the database look like one from before the
    // totals.
    dialectOf(dm->db()).setSchemaVersion(dm->db(), 8);
    // The upgrade returns true here because it had work to do. The second call at the end returns
    // false, showing the build happens once.
    EXPECT_TRUE(Schema::upgrade(dm->db()));
    EXPECT_EQ(Schema::version(dm->db()), Schema::latestVersion());
    // The built table must equal the booked one exactly, and not just yield the same report.
    EXPECT_EQ(rowsText(QStringLiteral("SELECT theSpan, myDate, theKind, SName, AID, theDocs, theCount, theAmount FROM UBBSum "
                                      "ORDER BY theSpan, myDate, theKind, SName, AID")),
              totals);
    EXPECT_EQ(text(marchByMonth()), text(months));
    EXPECT_EQ(text(DocumentInvariants::documents(dm->db())), "");
    EXPECT_FALSE(Schema::upgrade(dm->db()));
}

// The table holds a row only where the reports count something: the
// documents' rows under the spans 1 to 3, the requests' and returns' rows
// per article under 11 to 13. Cancelling a period's last document takes
// its rows away in the same transaction, and the check reads the missing
// rows as zeros.
TEST_F(PeriodTotalsTest, RowsThatFallToZeroAreRemoved) {
    using SavedDocuments::line;
    // A January purchase gives the pen a price of 1.5 without adding February rows.
    book(DocKind::CG, QStringLiteral("2024-01-05"), {line(pen, 10, 1.5)});
    const QString request = book(DocKind::SQ, QStringLiteral("2024-02-10"), {line(pen, 5, 9)});
    const QString requisition = book(DocKind::LY, QStringLiteral("2024-02-12"), {line(pen, 2, 1.5)});
    // Lists UBBSum rows with space-separated columns, one per line. A request's empty storage name
    // shows as two spaces.
    auto rows = [&](const char* where) {
        return rowsText(QStringLiteral("SELECT theSpan, myDate, theKind, SName, AID, theDocs, theCount, theAmount FROM UBBSum WHERE %1 "
                                       "ORDER BY theSpan, myDate, theKind, SName, AID")
                            .arg(QString::fromUtf8(where)),
                        {}, QStringLiteral(" "), QStringLiteral("\n"));
    };
    const QString a = QString::number(pen);
    // As text, '2024-01-05' and the year key '2024' both sort before '2024-02', so this selects
    // only February's day, month and per-article rows. Per-article rows carry 0 documents.
    ASSERT_EQ(rows("myDate >= '2024-02'"),
              QStringLiteral("1 2024-02-10 SQ  0 1 5 0\n1 2024-02-12 LY 物品仓库 0 1 2 3\n"
                             "2 2024-02 LY 物品仓库 0 1 2 3\n2 2024-02 SQ  0 1 5 0\n"
                             "11 2024-02-10 SQ  %1 0 5 0\n12 2024-02 SQ  %1 0 5 0")
                  .arg(a));
    struct Step {
        const char* what;
        std::function<bool()> act;
        QString february;  // the rows of February and its days after it
        QString year;      // the rows of 2024
    };
    // Cancelling the requisition removes its LY rows from the day, the month and the year.
    // Cancelling the request then leaves no February rows at all (an empty text) and only the
    // purchase in 2024.
    const Step steps[] = {
        {"the requisition's line cancelled",
         [&] { return Query::cancelLine(*Query::member(QStringLiteral("UOut_LY")), lineOf(QStringLiteral("UOut_LY_Bill"), requisition, pen)); },
         QStringLiteral("1 2024-02-10 SQ  0 1 5 0\n2 2024-02 SQ  0 1 5 0\n11 2024-02-10 SQ  %1 0 5 0\n12 2024-02 SQ  %1 0 5 0").arg(a),
         QStringLiteral("3 2024 CG 物品仓库 0 1 10 15\n3 2024 SQ  0 1 5 0\n13 2024 SQ  %1 0 5 0").arg(a)},
        {"the request's line cancelled",
         [&] { return Query::cancelLine(*Query::member(QStringLiteral("USQ")), lineOf(QStringLiteral("USQ_Bill"), request, pen)); },
         QString(),
         QStringLiteral("3 2024 CG 物品仓库 0 1 10 15")},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_TRUE(s.act());
        EXPECT_EQ(rows("myDate >= '2024-02'"), s.february);
        EXPECT_EQ(rows("myDate = '2024'"), s.year);
        // No row with all three figures at zero may remain after any cancel.
        EXPECT_EQ(rowsText(QStringLiteral("SELECT count(*) FROM UBBSum WHERE theDocs = 0 AND theCount = 0 AND theAmount = 0")), QStringLiteral("0"));
        EXPECT_EQ(text(DocumentInvariants::documents(dm->db())), "");
    }
    // The day report still lists all three days, with zeros for the days that no longer have rows.
    EXPECT_EQ(text(report(Span::Day, QDate(2024, 2, 10), QDate(2024, 2, 12))),
              text({"2024-02-10 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", "2024-02-11 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0",
                    "2024-02-12 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"}));
}

// A table of the totals as the program before kept it (the per-article
// rows under the spans of the documents' rows, rows of zeros left by
// cancels) is brought to the present form by the upgrade, and then reads
// and checks as one built from the documents.
TEST_F(PeriodTotalsTest, TheUpgradeSeparatesThePerArticleRows) {
    using SavedDocuments::line;
    // A purchase and a two-line request in March; only the request's rows are reshaped below.
    book(DocKind::CG, QStringLiteral("2024-03-05"), {line(pen, 10, 1.5), line(ruler, 4, 2)});
    book(DocKind::SQ, QStringLiteral("2024-03-05"), {line(pen, 5, 9), line(ruler, 1, 9)});
    const QStringList months = {"2024-02 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", "2024-03 1 6 9.5 1 14 23 0 0 0 0 0 0 0 0 0 0 0 0"};
    ASSERT_EQ(text(marchByMonth()), text(months));
    // Only SQ rows, ordered so that document rows (AID 0) come before per-article rows within a
    // span.
    const QString select = QStringLiteral("SELECT theSpan, myDate, theKind, AID, theDocs, theCount FROM UBBSum WHERE theKind = 'SQ' "
                                          "ORDER BY theSpan, myDate, AID");
    const QString present = rowsText(select);
    // Rebuilds the earlier layout: per-article rows 11–13 move into spans 1–3, beside the document
    // rows.
    exec(QStringLiteral("UPDATE UBBSum SET theSpan = theSpan - 10 WHERE theSpan > 10"));
    // Adds zero rows of the kind a cancel used to leave behind; the upgrade must delete them.
    exec(QStringLiteral("INSERT INTO UBBSum(theSpan, myDate, theKind, SName, AID, theDocs, theCount, theAmount, theAmountRest) "
                        "VALUES(1, '2024-02-12', 'LY', '物品仓库', 0, 0, 0, 0, 0), (2, '2024-02', 'LY', '物品仓库', 0, 0, 0, 0, 0)"));
    // Version 10 makes the upgrade run its step that separates the per-article rows and removes
    // zero rows.
    dialectOf(dm->db()).setSchemaVersion(dm->db(), 10);
    EXPECT_TRUE(Schema::upgrade(dm->db()));
    const QString p = QString::number(pen), r = QString::number(ruler);
    // Pins the snapshot itself: the document rows are 1 6, and the per-article rows are 0 5 for
    // the pen and 0 1 for the ruler under spans 11–13.
    EXPECT_EQ(present, QStringLiteral("1|2024-03-05|SQ|0|1|6,2|2024-03|SQ|0|1|6,3|2024|SQ|0|1|6,"
                                      "11|2024-03-05|SQ|%1|0|5,11|2024-03-05|SQ|%2|0|1,12|2024-03|SQ|%1|0|5,12|2024-03|SQ|%2|0|1,"
                                      "13|2024|SQ|%1|0|5,13|2024|SQ|%2|0|1")
                           .arg(p, r));
    EXPECT_EQ(rowsText(select), present);
    // The planted LY rows held only zeros and no LY document exists, so none may survive.
    EXPECT_EQ(rowsText(QStringLiteral("SELECT count(*) FROM UBBSum WHERE theKind = 'LY'")), QStringLiteral("0"));
    EXPECT_EQ(text(marchByMonth()), text(months));
    EXPECT_EQ(text(DocumentInvariants::documents(dm->db())), "");
}

// A booking that fails at any of its statements leaves the totals (and
// everything else) as they were; the one that gets through keeps them.
TEST_F(PeriodTotalsTest, ABookingFailingAnywhereLeavesTheTotalsAsTheyWere) {
    using SavedDocuments::line;
    // The documents whose lines the cases cancel and edit; the purchase is March's 1 14 23.
    const QString purchase = book(DocKind::CG, QStringLiteral("2024-03-05"), {line(pen, 10, 1.5), line(ruler, 4, 2)});
    const QString requisition = book(DocKind::LY, QStringLiteral("2024-03-05"), {line(pen, 2, 1.5)});
    struct Case {
        const char* what;
        std::function<bool()> act;
        // Each expected month includes the effects of the earlier cases, because each case ends
        // with its act succeeding.
        const char* march;  // the month after it
    };
    // Worked march rows: the write-off adds BS 1 1 1.5, and the cancel empties LY. Then ruler 4 →
    // 5 at 2 makes 15 pieces and 25, and pen 1.5 → 2 on 10 pens makes 30.
    const Case cases[] = {
        {"a save",
         [&] {
             DocumentDraft d;
             d.kind = DocKind::BS;
             d.date = QStringLiteral("2024-03-04");
             d.handler = QStringLiteral("王经办");
             d.storageId = QStringLiteral("1");
             d.approver = QStringLiteral("王五");
             d.lines = {line(pen, 1, 1.5)};
             d.lines[0].row = 1;
             // Saves through saveDocument rather than book(), so a failure shows up through its
             // saved flag.
             return saveDocument(*dm, d).saved;
         },
         "2024-03 0 0 0 1 14 23 1 2 3 0 0 0 0 0 0 1 1 1.5"},
        {"a cancelled line",
         [&] {
             return Query::cancelLine(*Query::member(QStringLiteral("UOut_LY")), lineOf(QStringLiteral("UOut_LY_Bill"), requisition, pen));
         },
         "2024-03 0 0 0 1 14 23 0 0 0 0 0 0 0 0 0 1 1 1.5"},
        {"a changed quantity",
         [&] {
             CountTarget t;
             t.table = QStringLiteral("UIn_CG_Bill");
             t.rowId = lineOf(t.table, purchase, ruler);
             t.articleId = QString::number(ruler);
             t.storageId = QStringLiteral("1");
             t.oldCount = QStringLiteral("4");
             t.number = purchase;
             return LineEdits::changeCount(t, QStringLiteral("5"));
         },
         "2024-03 0 0 0 1 15 25 0 0 0 0 0 0 0 0 0 1 1 1.5"},
        {"a changed price",
         [&] {
             return LineEdits::changePrice(QStringLiteral("UIn_CG_Bill"), lineOf(QStringLiteral("UIn_CG_Bill"), purchase, pen),
                                           QStringLiteral("2"));
         },
         "2024-03 0 0 0 1 15 30 0 0 0 0 0 0 0 0 0 1 1 1.5"},
    };
    // For k = 1, 2, …, statement k of the act is made to throw DbError, and every table must equal
    // its state before the attempt. The loop ends at the first k that reaches no failure, where
    // the act must then have succeeded.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int failures = 0;
        for (qint64 k = 1;; ++k) {
            const QString before = dumpEveryTable(dm->db());
            // Must be reset to 0 before any assertion, or the fixture's own queries would fail as
            // well.
            dm->db().failAt(k);
            bool threw = false, done = false;
            try {
                done = c.act();
            } catch (const DbError&) {
                threw = true;
            }
            dm->db().failAt(0);
            if (!threw) {
                ASSERT_TRUE(done);
                break;
            }
            ++failures;
            ASSERT_EQ(dumpEveryTable(dm->db()), before) << "statement " << k;
            // Bounds the loop should an act never run through.
            ASSERT_LT(k, 200);
        }
        // More than three failed attempts means the act ran more than three statements, so
        // failures in its later statements were exercised too.
        EXPECT_GT(failures, 3);
        EXPECT_EQ(text(report(Span::Month, QDate(2024, 3, 1), QDate(2024, 3, 31))), c.march);
        EXPECT_EQ(text(DocumentInvariants::documents(dm->db())), "");
    }
}

} // namespace
