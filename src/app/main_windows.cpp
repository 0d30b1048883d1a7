/*
 * Gathers the window registration calls of the master, party query, exchange, document, printing,
 * query, view, maintenance, report and stocktake headers into one function.
 */
#include "app/Windows.h"

#include "documents/DocumentWindows.h"
#include "documents/QueryWindow.h"
#include "exchange/ExchangeWindows.h"
#include "maintenance/MaintenanceWindows.h"
#include "master/MasterWindows.h"
#include "master/PartyQueries.h"
#include "printing/PrintingWindows.h"
#include "views/ViewWindows.h"
#include "reports/ReportWindows.h"
#include "stocktake/StocktakeWindow.h"

// Calls each of the ten register functions exactly once, in the order listed, so a single call
// registers them all.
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
