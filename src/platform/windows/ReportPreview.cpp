/*
 * Adds a PDF export action to a print preview dialog, on its toolbar after a separator, or on the
 * dialog itself when it has no toolbar child. When triggered, the action asks for a file name
 * through Ui, appends ".pdf" if it is missing, and paints the pages into a high-resolution
 * full-page PDF printer with the same callback the preview uses.
 */
#include "platform/windows/ReportPreview.h"

#include "platform/Ui.h"

#include <QAction>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

namespace Reports {

void addPdfExport(QPrintPreviewDialog* dialog, const QString& title, const std::function<void(QPagedPaintDevice*)>& paint) {
    auto* bar = dialog->findChild<QToolBar*>();
    auto* action = new QAction(QStringLiteral("导出PDF"), dialog);
    action->setObjectName(QStringLiteral("ExportPdf"));
    action->setToolTip(QStringLiteral("导出为 PDF 文件"));
    // title and paint are captured by value, because the action fires long after this function has
    // returned.
    QObject::connect(action, &QAction::triggered, dialog, [title, paint] {
        QString file = Ui::get().saveFileName(QStringLiteral("导出PDF"), QStringLiteral("PDF 文件 (*.pdf)"),
                                              title + QStringLiteral(".pdf"));
        if (file.isEmpty()) return;
        if (!file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) file += QStringLiteral(".pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setDocName(title);
        printer.setFullPage(true);
        paint(&printer);
        // Painting reports no error itself, so a file that does not exist afterwards is treated as
        // a failed write.
        if (!QFile::exists(file)) showError(QStringLiteral("无法写入文件：") + file);
    });
    if (bar) {
        bar->addSeparator();
        bar->addAction(action);
    } else {
        dialog->addAction(action);
    }
}

} // namespace Reports
