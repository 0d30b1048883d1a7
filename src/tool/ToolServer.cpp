/*
 * Implements two commands: setting up a PostgreSQL database for a folder (`toolInitServer`), and
 * copying all data between database files and servers (`toolCopy`). `toolInitServer` validates the
 * URI, builds the schema on the server, and only then writes the server.conf file. `toolCopy`
 * opens the source as one consistent read and the target as a new, empty store inside an open
 * transaction. It then copies the rows, builds the indexes while the checksums are compared, and
 * prints each table's row counts and sums. It commits only when every table matches; otherwise the
 * server transaction is rolled back or the new file is deleted.
 */
#include "tool/ToolServer.h"
#include "tool/ToolCommon.h"

#include "app/Schema.h"
#include "app/ServerCopy.h"
#include "app/ServerSchema.h"
#include "platform/Db.h"
#include "platform/SqlDialect.h"
#include "platform/ServerConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <memory>

namespace {

using Tool::err;
using Tool::out;

// One side of a copy: a database file (through Db) or a server database.
struct Side {
    // `server` decides which fields are live: `config`, `connection` and `pg` for a server side;
    // `file` and `db` for a file side.
    bool server = false;
    ServerConfig config;
    QString file;
    QString connection;
    std::unique_ptr<Db> db;
    QSqlDatabase pg;

    ServerCopy::End end() { return server ? ServerCopy::End::ofServer(pg) : ServerCopy::End::ofFile(*db); }
    QString label() const { return server ? config.where() : QDir::toNativeSeparators(file); }
    // Releases this handle to the named connection before closing it, so no copy of the connection
    // is still held when it goes.
    ~Side() {
        pg = QSqlDatabase();
        if (server && !connection.isEmpty() && QSqlDatabase::contains(connection)) ServerConnection::close(connection);
    }
};

// A server source starts its snapshot at once. A file source must be at exactly this program's
// schema version, is read inside one snapshot transaction, and is refused if any value could not
// be copied exactly.
void openSource(Side& s, const QString& arg) {
    if (ServerConfig::isUri(arg)) {
        s.server = true;
        s.config = ServerConfig::parse(arg);
        s.connection = QStringLiteral("kelvora-copy-source");
        s.pg = ServerConnection::open(s.config, s.connection);
        ServerCopy::beginSnapshot(s.pg, s.config);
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
    bool begun = true;
    // Once one statement fails, `begun` stays false and the `&&` skips the remaining statements.
    for (const QString& st : dialectOf(*s.db).beginSnapshot()) begun = begun && q.exec(st);
    if (!begun)
        throw DbError(QStringLiteral("无法读取数据库文件：%1").arg(s.label()));
    // Values the other engine could not take exactly are refused before anything is written.
    const QStringList values = Schema::textInNumberColumns(*s.db, 5) + Schema::valueProblems(*s.db, 5);
    if (!values.isEmpty())
        throw DbError(QStringLiteral("数据库文件中有不能原样复制的数据，没有复制：%1。请先改正这些数据（kelvora-tool check 列出全部）：%2")
                          .arg(values.mid(0, 5).join(QStringLiteral("；")), s.label()));
}

// Every step on a server target runs inside one transaction: requiring an empty database, locking,
// and creating the schema. A rollback therefore leaves the server as it was. A file target is
// never an existing file and gets its tables only after its transaction has begun.
void openTarget(Side& s, const QString& arg) {
    if (ServerConfig::isUri(arg)) {
        s.server = true;
        s.config = ServerConfig::parse(arg);
        s.connection = QStringLiteral("kelvora-copy-target");
        s.pg = ServerConnection::open(s.config, s.connection);
        ServerSchema::requireEmpty(s.pg, s.config);
        ServerConnection::begin(s.pg);
        ServerSchema::lockEmptyDatabase(s.pg, s.config);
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
    ServerCopy::createFileTables(*s.db);
}

// Also removes the side files the database engine may leave beside the file; a name that does not
// exist is simply not removed.
void removeFile(const QString& file) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) QFile::remove(file + QString::fromLatin1(suffix));
}

} // namespace

int toolInitServer(const QString& dir, const QString& uri) {
    const QString conf = ServerConfig::fileOf(dir);
    try {
        // A relative sslrootcert is the certificate beside the server.conf being written.
        const ServerConfig c = ServerConfig::parse(uri, QFileInfo(conf).absolutePath());
        if (QFileInfo::exists(conf)) {
            err() << "服务器连接文件已存在，未做任何改动：" << QDir::toNativeSeparators(conf) << "\n";
            return 1;
        }
        // The address goes into server.conf, which holds no password.
        if (!c.password.isEmpty()) {
            err() << "连接地址中写有密码，而它要写进服务器连接文件 " << QDir::toNativeSeparators(conf)
                  << "，连接文件中不能写密码。请删去连接地址中用户名后的“:密码”，把密码写进本账户的 ~/.pgpass"
                     "（或 PGPASSFILE 指定的文件），每行“主机:端口:数据库:用户:密码”，再执行 chmod 600 ~/.pgpass。未做任何改动。\n";
            return 1;
        }
        if (!QDir().mkpath(QFileInfo(conf).absolutePath())) {
            err() << "无法创建文件夹：" << QDir::toNativeSeparators(QFileInfo(conf).absolutePath()) << "\n";
            return 1;
        }
        {
            // The connection is closed on both the failure path and the normal path, so a failed
            // schema creation leaves no named connection behind.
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
        // `QSaveFile` replaces `conf` only at `commit()`, so a failed write leaves no partial
        // connection file. The server tables made above stay in place.
        QSaveFile f(conf);
        if (!f.open(QIODevice::WriteOnly)) {
            err() << "已在" << c.where() << " 中建好本程序的数据表，但无法写入服务器连接文件：" << QDir::toNativeSeparators(conf) << "\n";
            return 1;
        }
        const QString line = c.uri();
        f.write(QByteArrayLiteral("# 本程序文件夹的数据在 PostgreSQL 服务器上（密码放在 ~/.pgpass 中）\n"));
        f.write(line.toUtf8() + '\n');
        // Only its owner may change it (see TrustedPath).
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        if (!f.commit()) {
            err() << "已在" << c.where() << " 中建好本程序的数据表，但无法写入服务器连接文件：" << QDir::toNativeSeparators(conf) << "\n";
            return 1;
        }
        out() << "已在" << c.where() << " 中建好本程序的数据表，连接文件：" << QDir::toNativeSeparators(conf) << "\n";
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
        // Only when both sides are files are their absolute paths compared, which stops a file
        // from being copied onto itself.
        if (!ServerConfig::isUri(args.at(1)) && !source.server
            && QFileInfo(args.at(1)).absoluteFilePath() == source.file)
            throw DbError(QStringLiteral("源和目标是同一个文件：%1").arg(source.label()));
        openTarget(target, args.at(1));
        targetOpened = true;

        ServerCopy::copyRows(source.end(), target.end());
        // Indexes after the rows: one sort each instead of a growing tree per
        // insert, built while the source's checksums are computed.
        const QList<ServerCopy::TableDigests> lines = ServerCopy::compare(source.end(), target.end(), [&] {
            if (target.server) ServerSchema::createIndexes(target.pg);
            else ServerCopy::createFileIndexes(*target.db);
        });
        const bool same = ServerCopy::same(lines);
        qint64 total = 0;
        out() << "表\t源行数\t源校验和\t目标行数\t目标校验和\n";
        for (const auto& l : lines) {
            // The total printed at the end counts target rows, summed over every table.
            total += l.to.rows;
            out() << l.table << '\t' << l.from.rows << '\t' << l.from.sum << '\t' << l.to.rows << '\t' << l.to.sum
                  << (l.from != l.to ? "\t不一致" : "") << '\n';
        }
        if (!same)
            throw DbError(QStringLiteral("复制后的数据与源不一致，已撤销复制，目标未做任何改动。"));
        if (target.server) {
            ServerConnection::commit(target.pg);
            // Statistics are refreshed only after the commit, once the copied rows are visible.
            ServerCopy::refreshStatistics(target.pg);
        } else {
            target.db->commit();
        }
        out() << "已复制 " << lines.size() << " 个表、" << total << " 行：" << source.label() << " → " << target.label() << "\n";
        return 0;
    } catch (const DbError& e) {
        // `openTarget` may throw after setting `db` or `server` but before `targetOpened` is set.
        // Testing those fields too lets a half-made file be deleted, or a server transaction be
        // rolled back, even then.
        if (targetOpened || target.db || target.server) {
            if (target.server && target.pg.isOpen()) target.pg.rollback();
            if (target.db) {
                target.db->close();
                removeFile(target.file);
            }
        }
        // Flushes the printed table before the error text, so the reason appears after the rows on
        // a shared terminal.
        out().flush();
        err() << e.text() << "\n";
        return 1;
    }
}
