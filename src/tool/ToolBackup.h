#pragma once
// kelvora-tool backup [DIR] FOLDER: a consistent copy of the program
// folder's database as FOLDER/<today>.edb, also while the program runs (for
// scheduled backups). kelvora-tool restore [DIR] FILE: the database replaced
// by a backup. A folder whose Data/server.conf names a server backs up and
// restores the server's database, in the same file format.

#include <QStringList>

// 0: written (its path printed); 1: the folder or the database failed; 2: usage.
int toolBackup(const QStringList& args);
// 0: restored; 1: the file was refused or the restore failed (nothing
// changed); 2: usage.
int toolRestore(const QStringList& args);
