/*
 * Registers the printing services: the document print hook, and the article query's three label
 * printers, the QR one discarding its result.
 */
#include "printing/windows/PrintingWindows.h"

#include "app/PrintHook.h"
#include "master/windows/ArticleQuery.h"
#include "printing/DocumentPrint.h"
#include "printing/Labels.h"

void registerPrintingWindows() {
    PrintHook::install(&DocumentPrint::show);
    ArticleQuery::installLabelPrinting({&Labels::PrintWPTM, &Labels::PrintWPTMA4,
                                        [](const QString& code, const QString& text) { Labels::printQrLabel(code, text); }});
}
