#include "app/Integrity.h"

#include "platform/Db.h"

#include <QSqlQuery>

namespace Integrity {

QStringList problems(Db& db) {
    QStringList out;
    try {
        // At most 100 lines: a badly damaged file would otherwise list every page.
        QSqlQuery q = db.query(QStringLiteral("PRAGMA integrity_check(100)"));
        while (q.next()) {
            const QString line = q.value(0).toString();
            if (line.compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0)
                out << QStringLiteral("数据库文件损坏：%1").arg(line);
        }
    } catch (const DbError& e) {
        out << QStringLiteral("数据库文件损坏：%1").arg(e.text());
    }
    return out;
}

} // namespace Integrity
