#pragma once
// kelvora-tool backup [DIR] FOLDER: a consistent copy of DIR/Data/db.edb as
// FOLDER/<today>.edb, also while the program runs (for scheduled backups).

#include <QStringList>

// 0: written (its path printed); 1: the folder or the database failed; 2: usage.
int toolBackup(const QStringList& args);
