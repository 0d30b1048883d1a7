#pragma once
// Moving the program's tables between a database file and a PostgreSQL
// server, row by row with the same IDs, numbers and texts: what
// `kelvora-tool copy`, the backup of a server database into a file and the
// restore of a file into a server have in common.
//
// An end is either a file (an open Db) or a server connection. Reading runs
// in whatever transaction the caller opened on the source (one snapshot);
// writing runs in the caller's transaction on the target, so a failure in
// any table leaves the target as it was once the caller rolls back.

#include "app/ServerSchema.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>

class Db;
struct ServerConfig;

namespace ServerCopy {

// One end of a copy.
struct End {
    Db* file = nullptr;             // set for a database file
    QSqlDatabase* server = nullptr; // set for a server connection
    static End ofFile(Db& db) { return End{&db, nullptr}; }
    static End ofServer(QSqlDatabase& db) { return End{nullptr, &db}; }
    bool isServer() const { return server != nullptr; }
    QSqlDatabase& conn() const;
};

// Called with each table's name before its rows are copied (progress, and
// the point where a test makes a copy fail part way).
using TableStep = std::function<void(const QString& table)>;

// Starts the one read-only snapshot a whole server database is read from
// (whatever others write meanwhile), after refusing a database that is not
// this program's or not of this program's schema version.
void beginSnapshot(QSqlDatabase& server, const ServerConfig& where);

// The tables of a new file in the caller's transaction: every table and the
// schema version, without indexes (createFileIndexes after the rows: one
// sort each instead of a growing tree per insert).
void createFileTables(Db& db);
void createFileIndexes(Db& db);

// Idles the server's triggers that keep the lines' copies of their
// documents' dates for the rest of the transaction (on unset: wakes them
// again); copyRows fills the copies after its rows.
void beginBulkLoad(QSqlDatabase& server, bool on = true);

// Copies every table's rows from one end to the other (the target's tables
// empty) and sets each target autonumber past its largest ID, the last ID the
// source handed out and the table's value in floors (the target's own last
// IDs before a restore emptied it), so a new row never takes a deleted row's ID.
// A whole-number column holding a fraction is refused with table, column and
// ID, rather than cut. Indexes are the caller's. Into a server, the lines'
// copies of their documents' dates are filled after the rows.
void copyRows(const End& from, const End& to, const TableStep& step = {}, const QHash<QString, qint64>& floors = {});

// The last ID a table's autonumber handed out (0 when none).
qint64 lastId(const End& end, const QString& table);

// A table's row count and a checksum of its rows in ID order, value by value:
// numbers rounded to four places and written the same on both engines, so a
// table holds the same rows on both ends exactly when the two agree.
struct Digest {
    qint64 rows = 0;
    QString sum;  // 16 hex digits
    bool operator==(const Digest& o) const { return rows == o.rows && sum == o.sum; }
    bool operator!=(const Digest& o) const { return !(*this == o); }
};
Digest digest(const End& end, const ServerSchema::Table& table);

struct TableDigests {
    QString table;
    Digest from, to;
};
// Every table's digest on both ends, in the order of the definition. The
// source is read on a second thread meanwhile the target is: meanwhile (the
// target's indexes, say) runs first on the calling thread, then the target
// is read. Neither end may be used elsewhere until it returns.
QList<TableDigests> compare(const End& from, const End& to, const std::function<void()>& meanwhile = {});
// Whether every table agrees.
bool same(const QList<TableDigests>& lines);
// After rows were loaded into a server and committed: the planner's
// statistics of every table of the program taken afresh, so the first statements on the
// new data are planned for its real size (the server's own background
// analysis would come minutes later). A refusal is left unsaid: the data
// is committed and the statistics only speed statements up.
void refreshStatistics(QSqlDatabase& server);

} // namespace ServerCopy
