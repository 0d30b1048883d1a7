#include "app/Integrity.h"

#include "platform/Db.h"
#include "platform/SqlDialect.h"

namespace Integrity {

QStringList problems(Db& db, bool full) {
    QStringList out;
    try {
        // At most 100 lines: a badly damaged file would otherwise list every
        // page. The checks that follow go on after a refusal.
        db.attempt([&] {
            for (const QString& line : dialectOf(db).integrityCheck(db, 100, full))
                if (line.compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0)
                    out << QStringLiteral("数据库文件损坏：%1").arg(line);
        });
    } catch (const DbError& e) {
        out << QStringLiteral("数据库文件损坏：%1").arg(e.text());
    }
    return out;
}

} // namespace Integrity
