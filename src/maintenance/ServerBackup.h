#pragma once
// Backup and restore of a database on a PostgreSQL server, in the same file
// format as the embedded edition's backup: a database file (".edb") that the
// embedded edition opens as it is, with the same schema version, IDs,
// numbers and texts.
//
// A backup reads the whole server database from one read-only snapshot
// (REPEATABLE READ), so it holds what was committed when it began whatever
// others book meanwhile; the file is built beside its target under a
// temporary name, checked against the server table by table, and renamed
// into place, as the embedded backup is.
//
// A restore accepts exactly the files the embedded restore accepts
// (Maintenance::restoreProblem: a database of this program, undamaged, no
// foreign schema objects, no missing columns, no newer version; read as the
// file is written). An older backup is brought up to this program's schema
// in a private copy first. Then, in one transaction on the server, every
// table is locked against writing, emptied and loaded from the file (readers
// see the old rows until the commit), the autonumbers are set past
// the largest IDs, the file's own and the server's before the restore (they
// never go back) and the result is checked against the file table by table;
// anything that fails rolls the transaction back, so the server keeps its
// data and its autonumbers.

#include "app/ServerCopy.h"

#include <QSqlDatabase>
#include <QString>

struct ServerConfig;

namespace ServerBackup {

// Writes the server database of connection server (no transaction of its
// own open) into newFile, which must not exist: one snapshot, compared with
// the file table by table. Throws DbError; the caller removes what is left.
void writeFile(QSqlDatabase& server, const ServerConfig& where, const QString& newFile);
// Makes writeFile the server dialect's backup, so Maintenance::backupTo on a
// server's Db writes this file (under its temporary name and rename).
void installBackupWriter();

// Writes the server database of connection server (no transaction of its
// own open) to target, replacing a file of that name; where names the
// server in messages. Throws DbError with the reason; on failure target is
// untouched and no temporary is left.
void backupTo(QSqlDatabase& server, const ServerConfig& where, const QString& target);
// The same on a connection of its own to the server named by where.
void backupTo(const ServerConfig& where, const QString& target);

// Replaces the data of the server database by the backup file. Throws
// DbError with the reason when the file is refused or anything fails, the
// server's data then unchanged. step is called with each table's name
// before it is loaded.
void restoreFrom(const QString& file, QSqlDatabase& server, const ServerConfig& where,
                 const ServerCopy::TableStep& step = {});
// The same on a connection of its own to the server named by where.
void restoreFrom(const QString& file, const ServerConfig& where, const ServerCopy::TableStep& step = {});

} // namespace ServerBackup
