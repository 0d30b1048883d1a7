/*
 * Builds a list report in memory for the report tests. It has a centred title header, a two-column
 * header, one detail band per requested row, a summary band and a page footer with page
 * placeholders.
 */
#pragma once
// A list report of n rows with a summary, for the report tests.
#include "platform/Report.h"

#include <QFont>

namespace {
Reports::Report listOf(int rows) {
    Reports::Report r;
    r.title = QStringLiteral("测试报表");
    const QFont f = Reports::Report::font(9);
    r.pageHeader.height = 10;
    r.pageHeader.text(QRectF(0, 0, r.bodyWidth(), 10), QStringLiteral("示范单位物品采购入库单"), Reports::Report::font(15.75, true),
                      Qt::AlignCenter);
    r.columnHeader.height = 6;
    r.columnHeader.text(QRectF(0, 0, 10, 6), QStringLiteral("序号"), f, Qt::AlignCenter, true);
    r.columnHeader.text(QRectF(10, 0, 50, 6), QStringLiteral("物品名称"), f, Qt::AlignCenter, true);
    // Each band reuses the header's x ranges, 0 to 10 and 10 to 60. With rows = 3 the details are
    // numbered 1 to 3, and zero or fewer rows leaves details empty.
    for (int i = 1; i <= rows; ++i) {
        Reports::Band b;
        b.height = 6;
        b.text(QRectF(0, 0, 10, 6), QString::number(i), f, Qt::AlignCenter, true);
        b.text(QRectF(10, 0, 50, 6), QStringLiteral("签字笔%1").arg(i), f, Qt::AlignLeft | Qt::AlignVCenter, true);
        r.details.push_back(b);
    }
    r.summary.height = 20;
    r.summary.text(QRectF(0, 0, 60, 6), QStringLiteral("合计"), f);
    r.pageFooter.height = 6;
    r.pageFooter.text(QRectF(0, 0, r.bodyWidth(), 6), QStringLiteral("第[Page#]页 共[TotalPages#]页"), f, Qt::AlignCenter);
    return r;
}
} // namespace
