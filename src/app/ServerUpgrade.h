#pragma once
// Upgrades of a fleet of workstations that share one server database.
//
// A newer program meeting a database an earlier program left (an older
// schema version, or the objects of an earlier build: ServerSchema::
// needsRefresh) does not change it on opening. Only the administrator's
// login (the first user) or `kelvora-tool upgrade` brings it up, in one
// transaction under an advisory lock, and records the build that did it in
// the version table. Anyone else is told to let the administrator open it
// first. From then on a program of an earlier build is refused before the
// login, as a program meeting a newer schema version is: it would work on
// objects it does not know (or make its own again).

#include <QString>

class Db;
class QSqlDatabase;
struct ServerConfig;

namespace ServerUpgrade {

// The build that last upgraded (or made) the database; 0 when none is
// recorded (a database made before builds were recorded).
int recordedBuild(QSqlDatabase& db);
// This program's build number.
int ownBuild();
// Refuses, with the code Schema::kNewerDatabaseCode, a program of a build
// older than the recorded one (ownBuild: this program's). Reads only.
void checkBuild(QSqlDatabase& db, int ownBuild, const ServerConfig& where);
// Whether the database lacks something of this program's schema. Reads only.
bool behind(Db& db);
// Brings the database up to this program's schema in one transaction under
// the upgrade's advisory lock (a second upgrader waits, then finds it done)
// and records ownBuild; a failure anywhere leaves the database as it was.
// Returns whether it changed anything.
bool run(Db& db, int ownBuild);
// Whether the user of that ID is the administrator (the first user).
bool isAdministrator(Db& db, const QString& userId);
// At a login on a server: the administrator's upgrades a database that is
// behind; anyone else's is refused (DbError with adminFirstText). Nothing
// happens on a file or a database that is current.
void atLogin(Db& db, const QString& userId);
// What a user other than the administrator, or a command other than
// upgrade, is told about a database that is behind.
QString adminFirstText(const QString& where);
// Records build in the version table (its build column, part of the
// schema), inside the caller's transaction.
void recordBuild(QSqlDatabase& db, int build);

} // namespace ServerUpgrade
