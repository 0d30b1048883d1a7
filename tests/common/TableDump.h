#pragma once
// What a database holds, as texts for tests.
//
// Every table of a database, row by row, as one text: two such texts are
// equal when nothing was written in between. On the file this includes its
// ID counters (sqlite_sequence); a server's sequences are outside
// transactions (an undone insert leaves a gap in the IDs, never a row), so
// they are not part of its state here, nor is its schema version table.

#include "platform/Db.h"
#include "platform/Money.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

inline QString dumpEveryTable(Db& db) {
    QStringList tables;
    QSqlQuery t = db.query(db.isServer() ? QStringLiteral("select table_name from information_schema.tables where table_schema = "
                                                          "current_schema() and table_name <> 'kelvora_version' order by 1")
                                         : QStringLiteral("select name from sqlite_master where type='table' order by name"));
    while (t.next()) tables << t.value(0).toString();
    QString out;
    for (const QString& name : tables) {
        out += QStringLiteral("# %1\n").arg(name);
        QSqlQuery q = db.query(QStringLiteral("select * from \"%1\" order by 1, 2").arg(name));
        while (q.next()) {
            QStringList cells;
            for (int c = 0; c < q.record().count(); ++c) cells << q.value(c).toString();
            out += cells.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
    }
    return out;
}

// The rows of a select as one text: the cells of a row joined by columnSep,
// the rows by rowSep, numbers without binary noise (7 and 7.0 both "7"),
// null as "", so that a figure reads the same on every engine.
inline QString rowsText(Db& db, const QString& sql, const QVariantList& params = {},
                        const QString& columnSep = QStringLiteral("|"), const QString& rowSep = QStringLiteral(",")) {
    QStringList rows;
    QSqlQuery q = db.query(sql, params);
    while (q.next()) {
        QStringList cells;
        for (int c = 0; c < q.record().count(); ++c) {
            const QVariant v = q.value(c);
            const int type = v.typeId();
            cells << (!v.isNull() && (type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int)
                          ? Money::text(v.toDouble())
                          : v.toString());
        }
        rows << cells.join(columnSep);
    }
    return rows.join(rowSep);
}
