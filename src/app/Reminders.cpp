/*
 * Counts the start-up reminders by building SQL over the loan and stock tables, narrowing each to
 * the user's storages through TfrmDM::storageClause, and returning DM().myRetCount's count;
 * overdueLoans adds the shared overdueCondition.
 */
#include "app/Reminders.h"

#include "app/DocKinds.h"
#include "app/TfrmDM.h"
#include "platform/SqlDialect.h"
#include "platform/Clock.h"

namespace Reminders {

int overdueLoans() {
    QVariantList p;
    const DocKindInfo& loans = docKind(DocKind::JY);
    QString sql = QStringLiteral(
                      "select %2.theNum from (UArticle INNER JOIN %2 ON UArticle.ID=%2.AID) "
                      "INNER JOIN %1 ON %2.theNum=%1.theNum Where (%1.theDel=0) AND (%2.theDel=0) ")
                      .arg(loans.headerTable, loans.linesTable);
    sql += TfrmDM::storageClause(loans.headerTable + QStringLiteral(".SName"), p);
    // Appended after the storage clause so that p lists the storage clause's parameters before
    // today, in the order of their placeholders.
    sql += overdueCondition(dialectOf(DM().db()), Clock::todayText(), p);
    return DM().myRetCount(sql, p);
}

QString overdueCondition(const SqlDialect& d, const QString& today, QVariantList& params) {
    params << today;
    // The dialect counts the whole days from myDate to the bound today; a line whose theCount
    // equals GHCount is fully returned and never counts.
    return QStringLiteral(" AND (%1 > theGH) AND (theCount<>GHCount) ").arg(d.daysBetween(QStringLiteral("myDate"), QStringLiteral("?")));
}

static int stockOutside(const QString& condition) {
    QVariantList p;
    QString sql = QStringLiteral(
        "select AID,SID from (UWare INNER JOIN SStorage ON UWare.SID = SStorage.ID) INNER JOIN UArticle ON "
        "UWare.AID = UArticle.ID WHERE (UWare.ID > 0) ");
    sql += TfrmDM::storageClause(QStringLiteral("SStorage.SName"), p);
    sql += condition;
    return DM().myRetCount(sql, p);
}

int belowMinimum() { return stockOutside(QStringLiteral("AND (WCount < YJMin) AND (theYJ = '是') ")); }
int aboveMaximum() { return stockOutside(QStringLiteral("AND (WCount > YJMax) AND (theYJ = '是') ")); }

} // namespace Reminders
