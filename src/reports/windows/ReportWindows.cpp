#include "reports/windows/ReportWindows.h"

#include "app/windows/WindowRegistry.h"
#include "reports/windows/TfrmItemList.h"
#include "reports/windows/TfrmPeriodicReport.h"
#include "reports/windows/TfrmStatistics.h"

void registerReportWindows() {
    // Windows are registered before the database is open; each takes its
    // member when it is made, with the statements of the engine then open.
    for (const ItemLists::Member& m : ItemLists::members()) {
        const QString cls = m.className;
        WindowRegistry::add(cls, WindowKind::Child, [cls](QWidget* parent, const QVariant& option) {
            return new TfrmItemList(*ItemLists::member(cls), parent, option);
        });
    }
    for (const Statistics::Member& m : Statistics::members()) {
        const QString cls = m.className;
        WindowRegistry::add(cls, WindowKind::Child, [cls](QWidget* parent, const QVariant&) {
            return new TfrmStatistics(*Statistics::member(cls), parent);
        });
    }
    for (PeriodicReport::Span s : {PeriodicReport::Span::Day, PeriodicReport::Span::Month, PeriodicReport::Span::Year})
        WindowRegistry::add(PeriodicReport::className(s), WindowKind::Child,
                            [s](QWidget* parent, const QVariant&) { return new TfrmPeriodicReport(s, parent); });
}
