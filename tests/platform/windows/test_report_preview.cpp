// The print preview's "导出PDF" button.
#include <gtest/gtest.h>

#include "Checkers.h"
#include "ReportFixture.h"
#include "TempFolder.h"
#include "platform/ScriptedUi.h"
#include "platform/windows/ReportPreview.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QToolBar>

// The export action is found by its object name and must sit on the preview dialog's toolbar.
TEST(Report, ThePreviewsPdfButtonWritesThePagesToTheChosenFile) {
    ScriptedUi ui;
    TempFolder dir;
    const Reports::Report r = listOf(45);
    QPrinter printer;
    QPrintPreviewDialog dialog(&printer);
    // addPdfExport gets the title and a callback that renders the report onto whichever paged
    // device it is handed.
    Reports::addPdfExport(&dialog, r.title, [&r](QPagedPaintDevice* p) { r.render(p); });
    auto* action = dialog.findChild<QAction*>(QStringLiteral("ExportPdf"));
    ASSERT_NE(action, nullptr);
    auto* bar = dialog.findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->actions().contains(action));

    // ScriptedUi answers the next file prompt with the queued name.
    ui.files.enqueue(QString());  // cancelled: nothing is written
    action->trigger();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // A name given without an extension gets .pdf appended.
    ui.files.enqueue(dir.file(QStringLiteral("导出")));  // ".pdf" is added
    action->trigger();
    EXPECT_GT(QFileInfo(dir.file(QStringLiteral("导出.pdf"))).size(), 0);
    // A successful export shows no message.
    EXPECT_TRUE(ui.messages.isEmpty());
}
