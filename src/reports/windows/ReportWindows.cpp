#include "reports/windows/ReportWindows.h"

#include "app/windows/WindowRegistry.h"
#include "reports/windows/TfrmItemList.h"
#include "reports/windows/TfrmPeriodicReport.h"
#include "reports/windows/TfrmStatistics.h"

void registerReportWindows() {
    for (const ItemLists::Member& m : ItemLists::members()) {
        const ItemLists::Member* member = &m;
        WindowRegistry::add(m.className, WindowKind::Child, [member](QWidget* parent, const QVariant& option) {
            return new TfrmItemList(*member, parent, option);
        });
    }
    for (const Statistics::Member& m : Statistics::members()) {
        const Statistics::Member* member = &m;
        WindowRegistry::add(m.className, WindowKind::Child,
                            [member](QWidget* parent, const QVariant&) { return new TfrmStatistics(*member, parent); });
    }
    for (PeriodicReport::Span s : {PeriodicReport::Span::Day, PeriodicReport::Span::Month, PeriodicReport::Span::Year})
        WindowRegistry::add(PeriodicReport::className(s), WindowKind::Child,
                            [s](QWidget* parent, const QVariant&) { return new TfrmPeriodicReport(s, parent); });
}
