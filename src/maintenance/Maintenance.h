#pragma once
// The database file as a whole: backup, restore and clearing, without windows.
//
// A backup is read through SQLite's online backup API from a connection to the
// live database, so it is one consistent snapshot of what was committed when
// it began, whatever other connections are writing at the time; it is
// written beside its target and renamed over it, so a failed backup never
// leaves a half-written file under the backup's name.
//
// A restore first copies the chosen file, in one read, to a private file
// beside the live database, and proves that copy to be a database of this
// program (it passes the integrity check, holds RUser and SUnit, is of no
// newer version than this program, holds no object this program would
// refuse); the file is not read again, so a file replaced meanwhile is never
// installed unchecked. The copy is then opened as the program opens its
// database and brought up to this program's schema; its autonumbers never go
// back: each ends at the larger of the copy's and the live database's, so a
// new article never takes the ID (and with it the pictures and files) of one
// added after the backup. Last the copy is written into the live database
// through the engine's online backup, under the database's write lock and
// through its log: another program that has the database open waits, or
// reads the restored data with its next save, and never saves into a file
// that is gone. When anything fails the live database stays as it was.
//
// Clearing empties the chosen groups of tables in one transaction. Rows are
// deleted, the autonumbers of the tables are kept, so a new article never
// takes the ID (and with it the pictures and files) of an old one. What the
// documents and the ledger that stay lose with it (the stock effect of the
// cleared documents' lines, the quantities of cleared returns, the ledger's
// net per document) is recorded in UClean first, so the data checks still
// find every document and the ledger adding up after any clearing.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class Db;
class TfrmDM;

namespace Maintenance {

// ---- backup --------------------------------------------------------------

// folder/<date>.edb, a doubled separator (from a root folder) reduced to one.
QString backupFileName(const QString& folder, const QString& date);

// Writes a consistent copy of the database open on source to target,
// replacing a file of that name. The copy is a single self-contained file
// (rollback journal, no -wal beside it). Throws DbError with the reason; on
// failure target is untouched. Refuses while source has a transaction of its
// own open (the copy would hold its uncommitted rows).
void backupTo(Db& source, const QString& target);

// Makes the renames in folder durable (best effort: some file systems refuse).
void syncFolder(const QString& folder);

// The reason a folder cannot take a backup ("" when it can): missing, not a
// folder, not writable.
QString folderProblem(const QString& folder);

// ---- restore -------------------------------------------------------------

// The reason file cannot be restored over the database open on current (""
// when it can): missing, the open database itself, not a database, damaged,
// not of this program, of a newer version. Reads the file only; without
// content, only what the name tells (missing, not a file, empty).
QString restoreProblem(const QString& file, const QString& currentDatabase, bool content = true);

// Replaces the database open in dm by a copy of file and reopens it. Throws
// DbError with the reason when file is refused or anything fails; the old
// database is then in place and open again.
void restore(TfrmDM& dm, const QString& file);
// The same for a database file the program refuses to open (a definition
// changed, ...), which is then replaced as a whole by the checked backup:
// a good backup can always be restored. Throws DbError.
void restoreOver(const QString& database, const QString& file);
// Tests: runs in restore (into a file or onto a server) just after the
// chosen file has been read.
void setRestoreReadHook(std::function<void()> hook);
void restoreRead();

// After a restore: reloads what the run holds of the database (the defaults,
// the organisation's name, the picture folder, and the rights and storages
// of the user with the logged-in name when the restored database has one).
void reloadSession(Db& db);

// ---- clearing ------------------------------------------------------------

struct CleanGroup {
    QString caption;      // the check box: "申请单"
    QString group;        // "业务数据" or "基础数据"
    QStringList tables;   // emptied in this order
};

// The groups in the order they are processed.
const QList<CleanGroup>& cleanGroups();

// Empties the tables of the groups named by caption, in the order of
// cleanGroups(), all in one transaction: a failure leaves every table as it
// was and throws DbError.
void clean(Db& db, const QStringList& captions);

// ---- ending the program -------------------------------------------------

// Ends the run (after clearing or a saved setting). Tests install a hook.
void endProgram();
void setEndProgramHook(std::function<void()> hook);

} // namespace Maintenance
