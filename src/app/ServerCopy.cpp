#include "app/ServerCopy.h"

#include "app/Schema.h"
#include "platform/Db.h"
#include "platform/Money.h"
#include "platform/ServerConfig.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace ServerCopy {

QSqlDatabase& End::conn() const { return server ? *server : file->raw(); }

namespace {

using Column = ServerSchema::Column;

// A value as both engines write it into the checksum: numbers through
// Money::text after rounding to four places (so 12.5 stored as REAL and as
// numeric 12.5000 read the same), whole numbers as integers, nulls marked.
QByteArray canonical(const QVariant& v, Column::Kind k) {
    if (v.isNull()) return QByteArrayLiteral("\\N");
    switch (k) {
    case Column::Text: return v.toString().toUtf8();
    case Column::Number: return Money::text(Money::round4(v.toDouble())).toUtf8();
    default: {
        const double d = v.toDouble();
        if (d != std::floor(d)) return Money::text(Money::round4(d)).toUtf8();
        return QByteArray::number(v.toLongLong());
    }
    }
}

QString selectAll(const ServerSchema::Table& t) {
    QStringList cols;
    for (const auto& c : t.columns) cols << c.name;
    return QStringLiteral("SELECT %1 FROM %2 ORDER BY ID").arg(cols.join(QStringLiteral(", ")), t.name);
}

QSqlQuery read(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.exec(sql)) throw DbError(QStringLiteral("读取失败：%1\n%2").arg(q.lastError().text(), sql));
    return q;
}

// One source row as the target takes it; a whole number column holding a
// fraction is refused rather than cut.
void convertRow(const QSqlQuery& q, const ServerSchema::Table& t, bool toServer, QVariantList& row) {
    for (int i = 0; i < t.columns.size(); ++i) {
        const auto& c = t.columns.at(i);
        const QVariant v = q.value(i);
        // A null stays null on both engines (an untyped null: a typed null
        // text would be written into a file as the empty text).
        if (v.isNull()) { row << QVariant(); continue; }
        switch (c.kind) {
        case Column::Text: row << v.toString(); break;
        case Column::Number: {
            const double d = Money::round4(v.toDouble());
            // The server takes the number as its decimal text: no binary noise reaches numeric.
            if (toServer) row << QString::number(d, 'f', 4);
            else row << d;
            break;
        }
        default: {
            const double d = v.toDouble();
            if (d != std::floor(d))
                throw DbError(QStringLiteral("表 %1 的 %2 列（ID=%3）存的是小数 %4，这一列只能存整数；请先改正这个值。")
                                  .arg(t.name, c.name).arg(q.value(0).toLongLong()).arg(v.toString()));
            row << v.toLongLong();
        }
        }
    }
}

void copyTable(const End& from, const End& to, const ServerSchema::Table& t) {
    const int cols = int(t.columns.size());
    QStringList names;
    for (const auto& c : t.columns) names << c.name;
    QSqlQuery q = read(from.conn(), selectAll(t));
    if (to.isServer()) {
        ServerConnection::copyIn(*to.server, t.name, names, [&](QVariantList& row) {
            if (!q.next()) return false;
            convertRow(q, t, true, row);
            return true;
        });
        return;
    }
    // Several rows per statement into a file.
    const int perStatement = std::max(1, std::min(250, 30000 / cols));
    const QString head = QStringLiteral("INSERT INTO %1(%2) VALUES").arg(t.name, names.join(QStringLiteral(", ")));
    QVariantList batch;
    int rows = 0;
    auto flush = [&] {
        if (rows == 0) return;
        to.file->bulkExec(head + Db::placeholders(cols, rows), batch);
        batch.clear();
        rows = 0;
    };
    while (q.next()) {
        convertRow(q, t, false, batch);
        if (++rows == perStatement) flush();
    }
    flush();
}

void setNextId(const End& to, const QString& table, qint64 floor) {
    if (to.isServer()) {
        ServerSchema::setNextId(*to.server, table, floor);
        return;
    }
    const qint64 largest =
        std::max(floor, to.file->scalar(QStringLiteral("SELECT coalesce(max(ID), 0) FROM %1").arg(table)).toLongLong());
    to.file->exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"), {table});
    if (largest <= 0) return;
    to.file->exec(QStringLiteral("INSERT INTO sqlite_sequence(name, seq) VALUES(?, ?)"), {table, largest});
}

} // namespace

void beginSnapshot(QSqlDatabase& server, const ServerConfig& where) {
    ServerSchema::checkOpenable(server, where);
    if (ServerSchema::version(server) != Schema::latestVersion())
        throw DbError(QStringLiteral("%1 的版本（%2）与本程序（%3）不同，请先用本程序升级它。")
                          .arg(where.where()).arg(ServerSchema::version(server)).arg(Schema::latestVersion()));
    ServerConnection::run(server, QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
}

void createFileTables(Db& db) {
    for (const auto& t : Schema::tableDefinitions()) db.exec(t.second);
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(Schema::latestVersion()));
}

void createFileIndexes(Db& db) {
    for (const QString& st : Schema::indexDefinitions()) db.exec(st);
}

qint64 lastId(const End& end, const QString& table) {
    if (end.isServer()) return ServerSchema::lastId(*end.server, table);
    return end.file->scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ? COLLATE NOCASE"), {table}).toLongLong();
}

void copyRows(const End& from, const End& to, const TableStep& step) {
    for (const ServerSchema::Table& t : ServerSchema::tables()) {
        if (step) step(t.name);
        copyTable(from, to, t);
        setNextId(to, t.name, lastId(from, t.name));
    }
}

Digest digest(const End& end, const ServerSchema::Table& t) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    QSqlQuery q = read(end.conn(), selectAll(t));
    Digest d;
    while (q.next()) {
        ++d.rows;
        for (int i = 0; i < t.columns.size(); ++i) {
            h.addData(canonical(q.value(i), t.columns.at(i).kind));
            h.addData(QByteArrayView("\x1f", 1));
        }
        h.addData(QByteArrayView("\x1e", 1));
    }
    d.sum = QString::fromLatin1(h.result().toHex().left(16));
    return d;
}

QList<TableDigests> compare(const End& from, const End& to) {
    QList<TableDigests> lines;
    for (const ServerSchema::Table& t : ServerSchema::tables()) lines.append({t.name, digest(from, t), digest(to, t)});
    return lines;
}

bool same(const QList<TableDigests>& lines) {
    for (const TableDigests& l : lines)
        if (l.from != l.to) return false;
    return true;
}

} // namespace ServerCopy
