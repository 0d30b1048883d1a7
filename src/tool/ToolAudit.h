#pragma once
#include <QStringList>

// kelvora-tool audit [DIR] --from YYYY-MM-DD --to YYYY-MM-DD [--user NAME] [--table NAME]
// Prints the server's record of changes of those days (both included),
// oldest first, tab-separated: a line of titles, then one line per change
// (time, program user, server role, client address, application, table,
// row ID, action, values before, values after). A file database keeps no
// record: the command says so.
int toolAudit(const QStringList& args);
