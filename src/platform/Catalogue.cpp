// The catalogue of a connection's database: its objects, the statements that
// made them and the autonumbers of its tables, each engine's from its own
// system tables (a file's sqlite_master and sqlite_sequence, a server's
// information_schema and pg_indexes).

#include "platform/DbDriver.h"
#include "platform/FileDriver.h"
#include "platform/ServerDriver.h"

#include <QSqlQuery>

// ---- on every engine -----------------------------------------------------

QList<Db::StoredObject> Db::storedObjects() { return driver_->storedObjects(); }

QString Db::tableStatement(const QString& table) { return driver_->tableStatement(table); }

QList<Db::Autonumber> Db::autonumbers() { return driver_->autonumbers(); }

qint64 Db::autonumber(const QString& table) {
    for (const Autonumber& a : driver_->autonumbers())
        if (a.table.compare(table, Qt::CaseInsensitive) == 0) return a.last.toLongLong();
    return 0;
}

void Db::raiseAutonumber(const QString& table, qint64 last) { driver_->setAutonumber(table, last, true); }

void Db::setAutonumber(const QString& table, qint64 last) { driver_->setAutonumber(table, last, false); }

QList<Db::Autonumber> DbDriver::autonumbers() {
    throw DbError(QStringLiteral("%1 的数据库不按表记自动编号").arg(where()));
}

void DbDriver::setAutonumber(const QString&, qint64, bool) {
    throw DbError(QStringLiteral("%1 的数据库不按表记自动编号").arg(where()));
}

// ---- a file ----------------------------------------------------------------

QList<Db::StoredObject> FileDriver::storedObjects() {
    QList<Db::StoredObject> out;
    QSqlQuery q = db_.query(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"));
    while (q.next()) {
        Db::StoredObject o{q.value(0).toString(), q.value(1).toString(), q.value(2)};
        const QString lower = o.name.toLower();
        // The engine's own tables: the autonumbers, and the statistics ANALYZE keeps.
        if (o.type == QLatin1String("table") &&
            (lower == QLatin1String("sqlite_sequence") || lower.startsWith(QLatin1String("sqlite_stat"))))
            continue;
        // The engine's own index of a constraint has no statement.
        if (o.type == QLatin1String("index") && o.statement.isNull() && lower.startsWith(QLatin1String("sqlite_autoindex_")))
            continue;
        out << o;
    }
    return out;
}

QString FileDriver::tableStatement(const QString& table) {
    return db_.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {table}).toString();
}

QList<Db::Autonumber> FileDriver::autonumbers() {
    QList<Db::Autonumber> out;
    // The engine makes its table of autonumbers with the first table that has one.
    if (db_.count(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_sequence'")) == 0) return out;
    QSqlQuery q = db_.query(QStringLiteral("SELECT name, seq FROM sqlite_sequence"));
    while (q.next()) out << Db::Autonumber{q.value(0).toString(), q.value(1)};
    return out;
}

void FileDriver::setAutonumber(const QString& table, qint64 last, bool raiseOnly) {
    if (!raiseOnly) {
        db_.exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"), {table});
        if (last > 0) db_.exec(QStringLiteral("INSERT INTO sqlite_sequence(name, seq) VALUES(?, ?)"), {table, last});
        return;
    }
    if (db_.count(QStringLiteral("SELECT 1 FROM sqlite_sequence WHERE lower(name) = lower(?)"), {table}) > 0)
        db_.exec(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE lower(name) = lower(?)"), {last, table});
    else  // No ID handed out yet: the table's row, under the table's own spelling.
        db_.exec(QStringLiteral("INSERT INTO sqlite_sequence(name, seq) "
                                "SELECT name, ? FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?)"),
                 {last, table});
}

// ---- a server --------------------------------------------------------------

QList<Db::StoredObject> ServerDriver::storedObjects() {
    QList<Db::StoredObject> out;
    QSqlQuery t = db_.query(QStringLiteral("SELECT table_name, table_type FROM information_schema.tables "
                                           "WHERE table_schema = current_schema() ORDER BY table_name"));
    while (t.next())
        out << Db::StoredObject{t.value(1).toString() == QLatin1String("BASE TABLE") ? QStringLiteral("table") : QStringLiteral("view"),
                                t.value(0).toString(), QVariant()};
    QSqlQuery i = db_.query(QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() ORDER BY indexname"));
    while (i.next()) {
        const QString name = i.value(0).toString();
        // The server's own index of a table's primary key.
        if (name.endsWith(QLatin1String("_pkey"))) continue;
        out << Db::StoredObject{QStringLiteral("index"), name, QVariant()};
    }
    return out;
}
