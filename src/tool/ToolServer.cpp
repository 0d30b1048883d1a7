#include "tool/ToolServer.h"
#include "tool/ToolCommon.h"

#include "app/Schema.h"
#include "app/ServerSchema.h"
#include "platform/Db.h"
#include "platform/Money.h"
#include "platform/ServerConfig.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <cmath>
#include <memory>

namespace {

using Tool::err;
using Tool::out;

// One side of a copy: a database file (through Db) or a server database.
struct Side {
    bool server = false;
    ServerConfig config;
    QString file;
    QString connection;
    std::unique_ptr<Db> db;
    QSqlDatabase pg;

    QSqlDatabase& conn() { return server ? pg : db->raw(); }
    QString label() const { return server ? config.where() : QDir::toNativeSeparators(file); }
    ~Side() {
        pg = QSqlDatabase();
        if (server && !connection.isEmpty() && QSqlDatabase::contains(connection)) ServerConnection::close(connection);
    }
};

QVariant nullOf(ServerSchema::Column::Kind k) {
    switch (k) {
    case ServerSchema::Column::Text: return QVariant(QMetaType(QMetaType::QString));
    case ServerSchema::Column::Number: return QVariant(QMetaType(QMetaType::Double));
    default: return QVariant(QMetaType(QMetaType::LongLong));
    }
}

// A value as both engines write it into the checksum: numbers through
// Money::text after rounding to four places (so 12.5 stored as REAL and as
// numeric 12.5000 read the same), whole numbers as integers, nulls marked.
QByteArray canonical(const QVariant& v, ServerSchema::Column::Kind k) {
    if (v.isNull()) return QByteArrayLiteral("\\N");
    switch (k) {
    case ServerSchema::Column::Text: return v.toString().toUtf8();
    case ServerSchema::Column::Number: return Money::text(Money::round4(v.toDouble())).toUtf8();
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

struct Digest {
    qint64 rows = 0;
    QString sum;
};

// The rows of a table in ID order, hashed value by value.
Digest digest(QSqlDatabase& db, const ServerSchema::Table& t) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    QSqlQuery q = read(db, selectAll(t));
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

// The last ID a table's autonumber handed out (above the largest ID when rows were deleted).
qint64 lastId(Side& s, const ServerSchema::Table& t) {
    if (s.server) return ServerSchema::lastId(s.pg, t.name);
    return s.db->scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ? COLLATE NOCASE"), {t.name}).toLongLong();
}

void openSource(Side& s, const QString& arg) {
    if (ServerConfig::isUri(arg)) {
        s.server = true;
        s.config = ServerConfig::parse(arg);
        s.connection = QStringLiteral("kelvora-copy-source");
        s.pg = ServerConnection::open(s.config, s.connection);
        ServerSchema::checkOpenable(s.pg, s.config);
        if (ServerSchema::version(s.pg) != Schema::latestVersion())
            throw DbError(QStringLiteral("%1 的版本（%2）与本程序（%3）不同，请先用本程序升级它。")
                              .arg(s.label()).arg(ServerSchema::version(s.pg)).arg(Schema::latestVersion()));
        // One snapshot for the whole copy, whatever others write meanwhile.
        ServerConnection::run(s.pg, QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        return;
    }
    s.file = QFileInfo(arg).absoluteFilePath();
    s.db = std::make_unique<Db>();
    s.db->openReadOnly(s.file);
    Schema::checkOpenable(*s.db);
    if (Schema::version(*s.db) != Schema::latestVersion())
        throw DbError(QStringLiteral("数据库文件的版本（%1）与本程序（%2）不同，请先用本程序打开它以升级：%3")
                          .arg(Schema::version(*s.db)).arg(Schema::latestVersion()).arg(s.label()));
    // A read transaction: every table from the same moment.
    QSqlQuery q(s.db->raw());
    if (!q.exec(QStringLiteral("BEGIN")) || !q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        throw DbError(QStringLiteral("无法读取数据库文件：%1").arg(s.label()));
}

void openTarget(Side& s, const QString& arg) {
    if (ServerConfig::isUri(arg)) {
        s.server = true;
        s.config = ServerConfig::parse(arg);
        s.connection = QStringLiteral("kelvora-copy-target");
        s.pg = ServerConnection::open(s.config, s.connection);
        ServerSchema::requireEmpty(s.pg, s.config);
        ServerConnection::begin(s.pg);
        // Memory for the index sorts after the bulk load, for this transaction only.
        ServerConnection::run(s.pg, QStringLiteral("SET LOCAL maintenance_work_mem = '256MB'"));
        ServerSchema::createSchema(s.pg, false, QString(), false);
        return;
    }
    s.file = QFileInfo(arg).absoluteFilePath();
    if (QFileInfo::exists(s.file))
        throw DbError(QStringLiteral("目标文件已存在，不会覆盖：%1").arg(s.label()));
    if (!QDir().mkpath(QFileInfo(s.file).absolutePath()))
        throw DbError(QStringLiteral("无法创建文件夹：%1").arg(QDir::toNativeSeparators(QFileInfo(s.file).absolutePath())));
    s.db = std::make_unique<Db>();
    s.db->createNew(s.file);
    s.db->begin();
    for (const auto& t : Schema::tableDefinitions()) s.db->exec(t.second);
    s.db->exec(QStringLiteral("PRAGMA user_version = %1").arg(Schema::latestVersion()));
}

void removeFile(const QString& file) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) QFile::remove(file + QString::fromLatin1(suffix));
}

// One source row as the target takes it; a whole number column holding a
// fraction is refused rather than cut.
void convertRow(const QSqlQuery& q, const ServerSchema::Table& t, bool toServer, QVariantList& row) {
    const qlonglong id = q.value(0).toLongLong();
    for (int i = 0; i < t.columns.size(); ++i) {
        const auto& c = t.columns.at(i);
        const QVariant v = q.value(i);
        if (v.isNull()) { row << nullOf(c.kind); continue; }
        switch (c.kind) {
        case ServerSchema::Column::Text: row << v.toString(); break;
        case ServerSchema::Column::Number: {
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
                                  .arg(t.name, c.name).arg(id).arg(v.toString()));
            row << v.toLongLong();
        }
        }
    }
}

// Copies one table's rows: the server's bulk load there, several rows per
// statement into a file.
void copyRows(Side& from, Side& to, const ServerSchema::Table& t) {
    const int cols = int(t.columns.size());
    QStringList names;
    for (const auto& c : t.columns) names << c.name;
    QSqlQuery q = read(from.conn(), selectAll(t));
    if (to.server) {
        ServerConnection::copyIn(to.pg, t.name, names, [&](QVariantList& row) {
            if (!q.next()) return false;
            convertRow(q, t, true, row);
            return true;
        });
        return;
    }
    const int perStatement = std::max(1, std::min(250, 30000 / cols));
    const QString head = QStringLiteral("INSERT INTO %1(%2) VALUES").arg(t.name, names.join(QStringLiteral(", ")));
    QVariantList batch;
    int rows = 0;
    auto flush = [&] {
        if (rows == 0) return;
        to.db->bulkExec(head + Db::placeholders(cols, rows), batch);
        batch.clear();
        rows = 0;
    };
    while (q.next()) {
        convertRow(q, t, false, batch);
        if (++rows == perStatement) flush();
    }
    flush();
}

void setNextId(Side& to, const ServerSchema::Table& t, qint64 floor) {
    if (to.server) {
        ServerSchema::setNextId(to.pg, t.name, floor);
        return;
    }
    const qint64 largest = std::max(floor, to.db->scalar(QStringLiteral("SELECT coalesce(max(ID), 0) FROM %1").arg(t.name)).toLongLong());
    if (largest <= 0) return;
    to.db->exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"), {t.name});
    to.db->exec(QStringLiteral("INSERT INTO sqlite_sequence(name, seq) VALUES(?, ?)"), {t.name, largest});
}

} // namespace

int toolInitServer(const QString& dir, const QString& uri) {
    const QString conf = ServerConfig::fileOf(dir);
    try {
        const ServerConfig c = ServerConfig::parse(uri);
        if (QFileInfo::exists(conf)) {
            err() << "服务器连接文件已存在，未做任何改动：" << QDir::toNativeSeparators(conf) << "\n";
            return 1;
        }
        if (!QDir().mkpath(QFileInfo(conf).absolutePath())) {
            err() << "无法创建文件夹：" << QDir::toNativeSeparators(QFileInfo(conf).absolutePath()) << "\n";
            return 1;
        }
        {
            const QString name = QStringLiteral("kelvora-init");
            QSqlDatabase db = ServerConnection::open(c, name);
            try {
                ServerSchema::create(db, c);
            } catch (...) {
                db = QSqlDatabase();
                ServerConnection::close(name);
                throw;
            }
            db = QSqlDatabase();
            ServerConnection::close(name);
        }
        // A password written in the URI stays in a file only its owner can read.
        QSaveFile f(conf);
        if (!f.open(QIODevice::WriteOnly)) {
            err() << "数据库已在" << c.where() << "创建，但无法写入服务器连接文件：" << QDir::toNativeSeparators(conf) << "\n";
            return 1;
        }
        const QString line = c.password.isEmpty() ? c.uri() : uri.trimmed();
        f.write(QByteArrayLiteral("# 本程序文件夹的数据在 PostgreSQL 服务器上（密码放在 ~/.pgpass 中）\n"));
        f.write(line.toUtf8() + '\n');
        f.setPermissions(c.password.isEmpty()
                             ? (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther)
                             : (QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        if (!f.commit()) {
            err() << "数据库已在" << c.where() << "创建，但无法写入服务器连接文件：" << QDir::toNativeSeparators(conf) << "\n";
            return 1;
        }
        out() << "已在" << c.where() << "中建好本程序的数据表，连接文件：" << QDir::toNativeSeparators(conf) << "\n";
        return 0;
    } catch (const DbError& e) {
        err() << e.text() << "\n";
        return 1;
    }
}

int toolCopy(const QStringList& args) {
    if (args.size() != 2) {
        err() << "用法：kelvora-tool copy 源 目标（各为数据库文件或 postgresql://用户@主机:端口/数据库名）\n";
        return 2;
    }
    Side source, target;
    bool targetOpened = false;
    try {
        openSource(source, args.at(0));
        if (!ServerConfig::isUri(args.at(1)) && !source.server
            && QFileInfo(args.at(1)).absoluteFilePath() == source.file)
            throw DbError(QStringLiteral("源和目标是同一个文件：%1").arg(source.label()));
        openTarget(target, args.at(1));
        targetOpened = true;

        struct Line { QString table; Digest from, to; };
        QList<Line> lines;
        for (const ServerSchema::Table& t : ServerSchema::tables()) {
            copyRows(source, target, t);
            setNextId(target, t, lastId(source, t));
        }
        // Indexes after the rows: one sort each instead of a growing tree per insert.
        if (target.server) ServerSchema::createIndexes(target.pg);
        else
            for (const QString& st : Schema::indexDefinitions()) target.db->exec(st);
        bool same = true;
        qint64 total = 0;
        for (const ServerSchema::Table& t : ServerSchema::tables()) {
            Line l{t.name, digest(source.conn(), t), digest(target.conn(), t)};
            if (l.from.rows != l.to.rows || l.from.sum != l.to.sum) same = false;
            total += l.to.rows;
            lines.append(l);
        }
        out() << "表\t源行数\t源校验和\t目标行数\t目标校验和\n";
        for (const Line& l : lines)
            out() << l.table << '\t' << l.from.rows << '\t' << l.from.sum << '\t' << l.to.rows << '\t' << l.to.sum
                  << (l.from.rows != l.to.rows || l.from.sum != l.to.sum ? "\t不一致" : "") << '\n';
        if (!same)
            throw DbError(QStringLiteral("复制后的数据与源不一致，已撤销复制，目标未做任何改动。"));
        if (target.server) ServerConnection::commit(target.pg);
        else target.db->commit();
        out() << "已复制 " << lines.size() << " 个表、" << total << " 行：" << source.label() << " → " << target.label() << "\n";
        return 0;
    } catch (const DbError& e) {
        if (targetOpened || target.db || target.server) {
            if (target.server && target.pg.isOpen()) target.pg.rollback();
            if (target.db) {
                target.db->close();
                removeFile(target.file);
            }
        }
        out().flush();
        err() << e.text() << "\n";
        return 1;
    }
}
