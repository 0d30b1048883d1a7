// The periodic report's window.

#include "PeriodicFixture.h"

#include "app/Session.h"
#include "app/windows/DataGrid.h"
#include "reports/windows/TfrmPeriodicReport.h"

#include <QDateEdit>
#include <QProgressBar>
#include <QPushButton>

using namespace PeriodicReport;

namespace {

// Parses an ISO "yyyy-MM-dd" date; text in any other form gives an invalid QDate.
QDate d(const char* text) { return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd")); }

} // namespace

// With login date 2024-01-16 and a monthly span, the pickers open on the twelve whole months
// ending with the login month, 2023-02-01 to 2024-01-31, so one run yields twelve rows.
TEST_F(PeriodicFigures, ReportWindowComputesAndRefusesAReversedPeriod) {
    session().LoginDate = QStringLiteral("2024-01-16");
    TfrmPeriodicReport w(Span::Month);
    EXPECT_EQ(w.DateTimePicker1->date(), d("2023-02-01"));
    EXPECT_EQ(w.DateTimePicker2->date(), d("2024-01-31"));
    EXPECT_EQ(w.grid()->rowCount(), 0);
    // The button stays disabled until a run has filled the grid.
    EXPECT_FALSE(w.BitBtn3->isEnabled());
    w.BitBtn1->click();
    ASSERT_EQ(w.grid()->rowCount(), 12);
    EXPECT_EQ(w.grid()->fieldName(0), QStringLiteral("操作月份"));
    EXPECT_EQ(w.grid()->text(11, QStringLiteral("采购数量")), QStringLiteral("7"));
    EXPECT_EQ(w.ProgressBar1->value(), w.ProgressBar1->maximum());
    EXPECT_TRUE(w.BitBtn3->isEnabled());

    // From after to: the message, and the table keeps the last result.
    w.DateTimePicker1->setDate(d("2024-02-01"));
    w.BitBtn1->click();
    EXPECT_EQ(ui->lastText(), QStringLiteral("日期选择错误，请重新选择日期！"));
    // UBB still holds the twelve rows of the first run, so a refused run leaves the stored result
    // untouched.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM UBB")), 12);
}

TEST_F(PeriodicFigures, ReportWindowRefusesAPeriodOverTenYearsOfPeriods) {
    TfrmPeriodicReport w(Span::Year);
    w.DateTimePicker1->setDate(d("0001-01-01"));
    w.DateTimePicker2->setDate(d("9999-12-31"));
    w.BitBtn1->click();
    // Year 1 to year 9999 spans 9999 yearly periods, above the 3660 the message names, so nothing
    // is computed.
    EXPECT_EQ(ui->lastText(), QStringLiteral("日期范围太长：年报表最多统计 3660 年，请缩短日期范围！"));
    EXPECT_EQ(w.grid()->rowCount(), 0);
}
