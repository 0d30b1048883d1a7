#include "platform/WriteRetry.h"

#include "platform/SqlDialect.h"

namespace WriteRetry {

bool repeatable(const Db& db, const DbError& e) {
    if (dynamic_cast<const WriteConflict*>(&e)) return true;
    const SqlDialect::Failure f = dialectOf(db).failureOf(e.engineCode());
    return f == SqlDialect::Failure::Conflict || f == SqlDialect::Failure::Duplicate;
}

} // namespace WriteRetry
