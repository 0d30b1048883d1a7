#pragma once
// The print preview's part of a report: the "导出PDF" button.

#include <QString>

#include <functional>

class QPagedPaintDevice;
class QPrintPreviewDialog;

namespace Reports {

// Adds an "导出PDF" button to a print preview: it asks for a file through the
// Ui seam and paints the pages into it with the same callback.
void addPdfExport(QPrintPreviewDialog* dialog, const QString& title, const std::function<void(QPagedPaintDevice*)>& paint);

} // namespace Reports
