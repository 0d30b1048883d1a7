/*
 * Gathers each subsystem's own window registration into one call, so that every module window can
 * be looked up by name in the window registry.
 */
#include "main/AllWindows.h"

#include "documents/windows/DocumentWindows.h"
#include "documents/windows/QueryWindow.h"
#include "exchange/windows/ExchangeWindows.h"
#include "maintenance/windows/MaintenanceWindows.h"
#include "master/windows/MasterWindows.h"
#include "master/windows/PartyQueries.h"
#include "printing/windows/PrintingWindows.h"
#include "views/windows/ViewWindows.h"
#include "reports/windows/ReportWindows.h"
#include "stocktake/windows/StocktakeWindow.h"

// main calls this once, before the data module and the main window are built, so that any window
// they open by name is already registered.
void registerAllWindows() {
    registerMasterWindows();
    registerPartyQueryWindows();
    registerExchangeWindows();
    registerDocumentWindows();
    registerPrintingWindows();
    registerQueryWindows();
    registerViewWindows();
    registerMaintenanceWindows();
    registerReportWindows();
    registerStocktakeWindows();
}
