#pragma once
// The statistics ("统计"): the live lines of one document kind over a period,
// summed per group of article and price and, by member, person, storage or
// department. One design; the six members differ only by the data of
// Statistics::members(). They share the filters of the item lists; the
// requisition and loan members add the returned state and the lists of
// articles and persons that were not issued in the period.

#include "reports/ReportFilters.h"

#include <QPair>
#include <QString>
#include <QVariantList>

#include <vector>

namespace Statistics {

enum class Status { All, Unreturned, Returned };

struct Member {
    QString className;     // TfrmTJ_JY
    QString caption;
    QString groupCaption;
    QString header, bill;
    QString columns;       // the grouped columns and the sums, "expression AS alias, ..."
    QString from;
    QString groupBy;       // the grouped columns
    QString orderBy;       // the same columns, Chinese text in pinyin order: every
                           // group has a place of its own, the same each time
    std::vector<ReportFilters::Spec> filters;
    QString totals;        // the sums alone
    QList<QPair<QString, QString>> totalLabels;  // (alias, label)
    bool returnable = false;  // 未还/已还/全部 and the two viewers
    QString verb;          // "领用" or "借用": the viewers' captions
    bool articlesOnly = false;  // names nothing of the documents but their date and mark
};

const std::vector<Member>& members();
const Member* member(const QString& className);

struct Statement {
    QString sql;
    QVariantList params;
};

Statement listStatement(const Member& m, const std::vector<ReportFilters::Value>& filters, Status status);
Statement totalsStatement(const Member& m, const std::vector<ReportFilters::Value>& filters, Status status);

// The viewers' conditions: articles no live line of the kind names, and
// persons who received nothing in a live document, within the date filter
// when it is ticked (date: the date filter's value). A NULL article or
// person in the documents never empties the list.
Statement notIssuedArticles(const Member& m, const ReportFilters::Value& date);
Statement notIssuedPersons(const Member& m, const ReportFilters::Value& date);

int columnWidth(const QString& field);

} // namespace Statistics
