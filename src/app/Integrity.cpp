#include "app/Integrity.h"

#include "platform/Db.h"

#include <QSqlError>
#include <QSqlQuery>

namespace Integrity {

QStringList problems(Db& db, bool full) {
    QStringList out;
    try {
        // At most 100 lines: a badly damaged file would otherwise list every page.
        QSqlQuery q = db.query(full ? QStringLiteral("PRAGMA integrity_check(100)") : QStringLiteral("PRAGMA quick_check(100)"));
        while (q.next()) {
            const QString line = q.value(0).toString();
            if (line.compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0)
                out << QStringLiteral("数据库文件损坏：%1").arg(line);
        }
        // The engine may stop the check itself at a page it cannot read.
        if (q.lastError().isValid() && out.isEmpty())
            out << QStringLiteral("数据库文件损坏：%1").arg(q.lastError().databaseText());
    } catch (const DbError& e) {
        out << QStringLiteral("数据库文件损坏：%1").arg(e.text());
    }
    return out;
}

} // namespace Integrity
