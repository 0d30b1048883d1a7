#include "app/Windows.h"

#include "exchange/ExchangeWindows.h"
#include "maintenance/MaintenanceWindows.h"
#include "master/MasterWindows.h"
#include "master/PartyQueries.h"

void registerAllWindows() {
    registerMasterWindows();
    registerPartyQueryWindows();
    registerExchangeWindows();
    registerMaintenanceWindows();
}
