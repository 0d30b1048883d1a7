#include "app/Windows.h"

#include "documents/QueryWindow.h"
#include "exchange/ExchangeWindows.h"
#include "master/MasterWindows.h"
#include "master/PartyQueries.h"
#include "views/ViewWindows.h"

void registerAllWindows() {
    registerMasterWindows();
    registerPartyQueryWindows();
    registerExchangeWindows();
    registerQueryWindows();
    registerViewWindows();
}
