#pragma once
// The record of every change on a server database: one row appended for each
// insert, update and delete of the program's tables (those marked audited in
// SchemaTables), with the time, the program user, the server role
// (session_user), the client's address, the connection's application_name,
// the table, the row's ID and its values before and after (jsonb). The rows
// are written by a trigger function owned by the database's owner; nobody
// updates or deletes them (a trigger refuses it, and no role but the owner
// holds any privilege on the table). A file database has no record: the
// file's own permissions are its boundary.
//
// A bulk load (copy into a server, restore) writes no row per loaded row but
// one mark per table ("LOAD"): every row the load wrote is older than its
// mark. The check (unattributed) finds a stock or ledger row whose last
// change is neither a recorded change nor covered by such a mark.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class Db;
class QSqlDatabase;

namespace ServerAudit {

// The table of the record.
QString table();
// The function naming the program user of a change. It is the one place that
// says who a session works for: the user the session states
// (ServerConnection::stateUser: the setting kelvora.user, else the user whose
// ID is in application_name "kelvora ID@HOST").
QString userFunction();

// The statements making the record's table, its indexes, functions and
// triggers (run them with the search path narrowed to the database's
// schema, see ServerSchema::createInSchemaPath); run again they replace the
// functions and triggers.
QStringList tableStatements();
QStringList functionStatements();
QStringList triggerStatements();
// The names of the record's own indexes on the server.
QStringList indexNames();

// Makes the record in the caller's transaction (a new database, the upgrade)
// and marks every audited table as loaded: what the database holds now is
// where the record starts.
void install(QSqlDatabase& db);
// Whether the database has the record's table.
bool installed(QSqlDatabase& db);
// Writes the mark of a bulk load for every audited table, in the load's
// transaction, after its rows.
void markLoad(QSqlDatabase& db);

// The stock and ledger rows whose last change the record does not hold, one
// Chinese line per table with such rows (naming up to five IDs); empty when
// every change is recorded. Reads only.
QStringList unattributed(QSqlDatabase& db);

// What the window and the tool filter the record by. An empty date or text
// does not filter; from and to are whole days, both included.
struct Filter {
    QDate from, to;
    QString user;   // the program user, exactly (ignoring case)
    QString table;  // the table's name (ignoring case)
};
struct Entry {
    QString xact;  // the transaction, and the row's place in it
    int n = 0;
    QString at;  // "yyyy-MM-dd hh:mm:ss" in the server's time zone
    QString user, role, client, application, table, action;
    qint64 key = 0;
    QString oldValues, newValues;
};
// The action of a row as the window and the tool show it ("新增", "修改",
// "删除", "载入").
QString actionText(const QString& action);
// Up to limit entries of the filter, newest first, older than the entry
// olderThan (null: from the newest): one page, read through the index on time.
QList<Entry> page(Db& db, const Filter& filter, const Entry* olderThan, int limit);
// Every entry of the filter, oldest first, handed to each one by one.
void each(Db& db, const Filter& filter, const std::function<void(const Entry&)>& each);
// The program's users and the audited tables, for the filter's lists.
QStringList users(Db& db);
QStringList tables();

} // namespace ServerAudit
