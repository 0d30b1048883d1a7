#pragma once
// The engine's own check of a database file: every page, every index entry,
// every constraint. Reads only.

#include <QStringList>

class Db;

namespace Integrity {

// One line per problem the engine finds (page-level damage, an index that
// disagrees with its table, a value its column refuses); empty when the file
// is sound. A file so damaged that the check cannot run gives one line with
// the engine's text.
QStringList problems(Db& db);

} // namespace Integrity
