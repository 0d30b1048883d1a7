#pragma once
// The whole check of a database file, as `kelvora-tool check` runs it: the
// file's schema (objects this program never creates, tables and columns it
// lacks), the engine's integrity check, text in number columns, and the
// invariants of stock, ledger and documents.

#include <QStringList>

#include <functional>

class Db;

namespace DatabaseCheck {

// Every problem of the database open on db, one line each; empty when the
// file is sound. Everything is read in one read transaction, so the lines
// describe one committed state even while another program writes. The
// engine's quick check runs by default, its full check (every index entry
// against its table) with full. Throws DbError when the file is no database
// of this program (a required table missing, a newer version). more, when
// given, adds the checks of the parts built on the documents (the
// stocktakes), read in the same transaction.
QStringList run(Db& db, bool full, const std::function<QStringList(Db&)>& more = {});

} // namespace DatabaseCheck
