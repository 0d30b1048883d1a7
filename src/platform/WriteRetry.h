#pragma once
// A write that another connection got in the way of runs again, whole.
//
// Two saves at once may meet: the engine gives one transaction up so that
// the other goes on (a serialization failure, a deadlock), a unique index
// refuses the number the other took a moment before, or a conditional change
// finds that the other took what the checks had just found (WriteConflict).
// None of these is the user's fault, and nothing of the write stays: it is
// simply run again, from its first read, up to `attempts` times; then the
// last error stands. The write must be whole in itself (it opens its own
// transaction and starts from the user's input each time). Between runs it
// pauses a moment of a length drawn at random, growing with the runs, so
// that writes which met do not meet again in step. Inside an outer
// transaction it runs once and the error goes up, so that the outermost
// write repeats.
//
// On a server a write that waited past a moment for another's lock runs
// again as well, showing the busy state, until the wait's limit
// (Db::LockWait); those runs do not count as attempts.
//
//   return WriteRetry::run(db, [&] {
//       Transaction tx(db);
//       ...                    // checks, writes
//       tx.commit();
//       return outcome;
//   });

#include "platform/Db.h"

// Raised by a write that found, at the moment of changing a row, that
// another write changed it since it was checked.
class WriteConflict : public DbError {
public:
    using DbError::DbError;
};

namespace WriteRetry {

constexpr int attempts = 20;

// Whether the failure is one that running the write again can get past.
bool repeatable(const Db& db, const DbError& e);
// The pause before run attempt + 1.
void pauseBefore(int attempt);

template <class F>
auto run(Db& db, F&& write) -> decltype(write()) {
    Db::LockWait wait(db);
    for (int attempt = 1;; ++attempt) {
        try {
            return write();
        } catch (const DbError& e) {
            if (wait.again(e)) {
                --attempt;
                continue;
            }
            if (db.transactionDepth() > 0 || attempt >= attempts || !repeatable(db, e)) throw;
        }
        pauseBefore(attempt);
    }
}

} // namespace WriteRetry
