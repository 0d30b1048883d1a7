#pragma once
// The start-up reminders: overdue loans and stock outside its limits, within
// the user's storages.

#include <QString>
#include <QVariantList>

class SqlDialect;

namespace Reminders {

// The one rule of an overdue loan line, as a condition on a statement over
// the loan lines (theGH, theCount, GHCount) and their documents (myDate):
// more whole days between the document date and today than the line
// allows, and not fully returned. today ("yyyy-mm-dd") is appended to params.
QString overdueCondition(const SqlDialect& d, const QString& today, QVariantList& params);

// Live loan lines not fully returned whose document date lies more than
// theGH days before today.
int overdueLoans();
// Stock rows of articles with warnings switched on, below their minimum.
int belowMinimum();
// ... above their maximum.
int aboveMaximum();

} // namespace Reminders
