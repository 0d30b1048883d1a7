#pragma once
// The selects of the document query windows, built from the member table:
// the header list for the ticked filters, the lines of one document, the
// totals over the date pair, and the request counters of the conversions.

#include "documents/QueryMembers.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariantList>

namespace Query {

struct Statement {
    QString sql;
    QVariantList params;
};

// The ticked filters. A filter that is not ticked is not listed.
struct Conditions {
    bool numberOn = false;
    QString number;                     // 编号: contained in theNum
    bool dateOn = false;
    QString from, to;                   // "yyyy-mm-dd", both ends included
    QList<QPair<int, QString>> filters; // index into Member::filters, the text typed or the name chosen
};

// The documents not cancelled that meet every ticked filter (and lie in the
// user's storages where the member says so), newest number first.
Statement headerList(const Member& m, const Conditions& c);
// The live lines of one document in line order.
Statement lines(const Member& m, const QString& number);
// The sums of quantity (数量) and amount (金额) over all live lines whose
// document date lies in the pair, whatever the other filters.
Statement totals(const Member& m, const QString& from, const QString& to);

// The request's counter of a conversion target ("theCG", "theLY", "theJY"):
// whether any live line of the request has it above 0.
bool requestConverted(const QString& number, const QString& counter);

} // namespace Query
