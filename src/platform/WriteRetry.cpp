/*
 * Decides which failed database writes are worth running again, and how long to wait before each
 * new run. WriteRetry::run calls repeatable after a failure and then pauseBefore.
 */
#include "platform/WriteRetry.h"

#include "platform/SqlDialect.h"

#include <QRandomGenerator>

#include <algorithm>
#include <QThread>

namespace WriteRetry {

bool repeatable(const Db& db, const DbError& e) {
    if (dynamic_cast<const WriteConflict*>(&e)) return true;
    const SqlDialect::Failure f = dialectOf(db).failureOf(e.engineCode());
    return f == SqlDialect::Failure::Conflict || f == SqlDialect::Failure::Duplicate;
}

void pauseBefore(int attempt) {
    const int most = std::min(2 * attempt, 20);
    // bounded(most + 1) draws from 0 to most milliseconds, so attempt 3 waits up to 6 ms and
    // attempt 10 or later waits up to 20 ms.
    QThread::msleep(static_cast<unsigned long>(QRandomGenerator::global()->bounded(most + 1)));
}

} // namespace WriteRetry
