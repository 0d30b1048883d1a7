#pragma once
// The engine's own check of a database file. Reads only.

#include <QStringList>

class Db;

namespace Integrity {

// One line per problem the engine finds (page-level damage, an index that
// disagrees with its table, a value its column refuses); empty when the file
// is sound. A file so damaged that the check cannot run gives one line with
// the engine's text. The quick check reads every page and every row against
// its column's constraints; the full one (full) also compares every index
// entry with its table, which takes several times as long on a large file.
QStringList problems(Db& db, bool full = true);

} // namespace Integrity
