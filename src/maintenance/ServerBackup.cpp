#include "maintenance/ServerBackup.h"

#include "app/Schema.h"
#include "app/ServerSchema.h"
#include "maintenance/Maintenance.h"
#include "platform/Db.h"
#include "platform/PostgresDialect.h"
#include "platform/ServerConfig.h"
#include "platform/SqlDialect.h"
#include "platform/TempFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace ServerBackup {

namespace {

void removeWithCompanions(const QString& file) {
    QFile::remove(file);
    for (const QString& suffix : sqlDialect().companionSuffixes()) QFile::remove(file + suffix);
}

// A connection of its own for one backup or restore, closed on every way out.
class OwnConnection {
public:
    OwnConnection(const ServerConfig& where, const char* what)
        : name_(QStringLiteral("kelvora-%1-%2").arg(QLatin1String(what)).arg(++serial())) {
        db_ = ServerConnection::open(where, name_);
    }
    ~OwnConnection() {
        db_ = QSqlDatabase();
        ServerConnection::close(name_);
    }
    QSqlDatabase& db() { return db_; }

private:
    static int& serial() {
        static int n = 0;
        return n;
    }
    QString name_;
    QSqlDatabase db_;
};

// Ends the server's transaction however the work inside it ended.
class ServerTransactionEnd {
public:
    explicit ServerTransactionEnd(QSqlDatabase& db) : db_(db) {}
    ~ServerTransactionEnd() {
        if (!done_) {
            QSqlQuery q(db_);
            q.exec(QStringLiteral("ROLLBACK"));
        }
    }
    void commit() {
        ServerConnection::run(db_, QStringLiteral("COMMIT"));
        done_ = true;
    }

private:
    QSqlDatabase& db_;
    bool done_ = false;
};

QString differing(const QList<ServerCopy::TableDigests>& lines) {
    QStringList names;
    for (const auto& l : lines)
        if (l.from != l.to) names << l.table;
    return names.join(QStringLiteral("、"));
}

} // namespace

void writeFile(QSqlDatabase& server, const ServerConfig& where, const QString& newFile) {
    ServerCopy::beginSnapshot(server, where);
    ServerTransactionEnd snapshot(server);
    Db copy;
    copy.createNew(newFile);
    // One self-contained file, as the embedded backup writes it.
    dialectOf(copy).keepNoLog(copy);
    copy.begin();
    ServerCopy::createFileTables(copy);
    ServerCopy::copyRows(ServerCopy::End::ofServer(server), ServerCopy::End::ofFile(copy));
    // The file must hold what the snapshot holds, table by table (the
    // server is read again while the file's indexes are built).
    const auto lines = ServerCopy::compare(ServerCopy::End::ofServer(server), ServerCopy::End::ofFile(copy),
                                           [&copy] { ServerCopy::createFileIndexes(copy); });
    if (!ServerCopy::same(lines))
        throw DbError(QStringLiteral("备份文件中的数据与服务器上的不一致（%1），备份未写入。").arg(differing(lines)));
    copy.commit();
    copy.close();
}

void installBackupWriter() {
    PostgresDialect::setBackupWriter([](Db& source, const QString& newFile) {
        if (source.transactionDepth() > 0) throw DbError(QStringLiteral("数据库正在写入，请稍后再备份"));
        writeFile(source.raw(), source.serverConfig(), newFile);
    });
}

void backupTo(QSqlDatabase& server, const ServerConfig& where, const QString& target) {
    const QFileInfo ti(target);
    const QString problem = Maintenance::folderProblem(ti.absolutePath());
    if (!problem.isEmpty()) throw DbError(problem);
    if (ti.isDir()) throw DbError(QStringLiteral("备份文件的名字已被一个文件夹占用：%1").arg(QDir::toNativeSeparators(target)));
    const QString file = ti.absoluteFilePath();
    // What killed backups left beside this one goes first.
    TempFiles::removeStale(file);
    const QString tmp = TempFiles::beside(file, QStringLiteral("backup"));
    removeWithCompanions(tmp);
    try {
        // The backup is its owner's alone from its first byte.
        const TempFiles::PrivateFiles mine;
        writeFile(server, where, tmp);
    } catch (...) {
        removeWithCompanions(tmp);
        throw;
    }
    // A -wal left beside an older file of the same name would be read into the new one.
    for (const QString& suffix : sqlDialect().companionSuffixes()) QFile::remove(file + suffix);
    QString err;
    if (!TempFiles::replace(tmp, file, &err)) {
        removeWithCompanions(tmp);
        throw DbError(QStringLiteral("备份文件无法写入：%1（%2）").arg(QDir::toNativeSeparators(target), err));
    }
    Maintenance::syncFolder(ti.absolutePath());
}

void backupTo(const ServerConfig& where, const QString& target) {
    OwnConnection c(where, "backup");
    backupTo(c.db(), where, target);
}

void restoreFrom(const QString& file, QSqlDatabase& server, const ServerConfig& where, const ServerCopy::TableStep& step) {
    // The chosen file's name: a file, not empty.
    const QString named = Maintenance::restoreProblem(file, QString(), false);
    if (!named.isEmpty()) throw DbError(named);
    // The server must hold this program's database of this program's version.
    ServerSchema::checkOpenable(server, where);
    if (ServerSchema::version(server) != Schema::latestVersion())
        throw DbError(QStringLiteral("%1 的版本（%2）与本程序（%3）不同，请先用本程序升级它。")
                          .arg(where.where()).arg(ServerSchema::version(server)).arg(Schema::latestVersion()));

    // A private copy of the file as it is written, read once: the checks
    // and the restore read this copy (the chosen file may change after it
    // was read), brought up to this program's schema when it is older.
    QTemporaryDir work;
    if (!work.isValid()) throw DbError(QStringLiteral("无法建立临时文件夹：%1").arg(work.errorString()));
    const QString copyFile = work.filePath(QStringLiteral("restore.edb"));
    try {
        Db src;
        src.openImmutable(file);
        dialectOf(src).backup(src, copyFile);
    } catch (const DbError&) {
        // A file that cannot even be copied: the check tells why.
        const QString why = Maintenance::restoreProblem(file, QString());
        if (!why.isEmpty()) throw DbError(why);
        throw;
    }
    Maintenance::restoreRead();
    // The same checks as a restore into a file: only a sound database of this program comes in.
    const QString problem = Maintenance::restoreProblem(copyFile, QString());
    if (!problem.isEmpty()) throw DbError(problem);
    Db source;
    source.openExisting(copyFile, Schema::checkOpenable, [](Db& db) { Schema::upgrade(db); });
    // What the next opening (of the upgraded copy) would refuse.
    Schema::checkOpenable(source);
    source.begin();

    ServerConnection::run(server, QStringLiteral("BEGIN"));
    ServerTransactionEnd tx(server);
    try {
        // Nobody books into a table half restored: the tables are locked
        // against writing until the commit; a lock held elsewhere for long
        // ends the restore instead of waiting without end. Readers go on
        // reading the old rows meanwhile: the rows are deleted, not
        // truncated, since a truncated table looks empty to a snapshot taken
        // before (a backup running at the same time would come out empty).
        ServerConnection::run(server, QStringLiteral("SET LOCAL lock_timeout = %1").arg(Db::busyLimitMs(postgresDialect())));
        QStringList tables;
        for (const ServerSchema::Table& t : ServerSchema::tables()) tables << t.name;
        ServerConnection::run(server, QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(tables.join(QStringLiteral(", "))));
        // The autonumbers never go back: a row added after the backup and gone
        // with the restore keeps its ID to itself (pictures and files are
        // named by the ID and outlive the row). Read under the lock, so no
        // ID is handed out between the reading and the commit.
        QHash<QString, qint64> handedOut;
        for (const QString& t : tables) handedOut.insert(t, ServerSchema::lastId(server, t));
        // The lines' copies of their documents' dates are filled once after the rows.
        ServerCopy::beginBulkLoad(server);
        for (const QString& t : tables) ServerConnection::run(server, QStringLiteral("DELETE FROM ") + t);
        const ServerCopy::End from = ServerCopy::End::ofFile(source);
        const ServerCopy::End to = ServerCopy::End::ofServer(server);
        ServerCopy::copyRows(from, to, step, handedOut);
        const auto lines = ServerCopy::compare(from, to);
        if (!ServerCopy::same(lines))
            throw DbError(QStringLiteral("恢复到服务器的数据与备份文件不一致（%1）").arg(differing(lines)));
        tx.commit();
        ServerCopy::refreshStatistics(server);
    } catch (const DbError& e) {
        const QString why = e.text().contains(QLatin1String("lock timeout"))
                                ? QStringLiteral("数据库正忙，请稍后再试。")
                                : e.text();
        throw DbError(QStringLiteral("%1\n恢复未完成，%2 未做任何改动。").arg(why, where.where()));
    }
    source.rollback();
}

void restoreFrom(const QString& file, const ServerConfig& where, const ServerCopy::TableStep& step) {
    OwnConnection c(where, "restore");
    restoreFrom(file, c.db(), where, step);
}

} // namespace ServerBackup
