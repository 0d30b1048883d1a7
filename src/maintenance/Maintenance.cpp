#include "maintenance/Maintenance.h"

#include "app/LoginService.h"
#include "app/Schema.h"
#include "app/Session.h"
#include "app/TfrmDM.h"
#include "documents/DocumentSaveChecks.h"
#include "platform/Clock.h"
#include "platform/Db.h"
#include "platform/EngineText.h"
#include "platform/TempFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QUrl>

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>

namespace Maintenance {

namespace {

QString engineText(sqlite3* h) { return QString::fromUtf8(sqlite3_errmsg(h)); }

// A connection of our own to a file, closed when it leaves scope.
class RawConnection {
public:
    // readOnly: the file is read as it is written, its -wal and -shm (which
    // may belong to another file) neither read nor created.
    RawConnection(const QString& file, bool readOnly) {
        const QString uri = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString(QUrl::FullyEncoded) +
                            (readOnly ? QStringLiteral("?mode=ro&immutable=1") : QStringLiteral("?mode=rwc"));
        const int flags = SQLITE_OPEN_URI | (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        rc_ = sqlite3_open_v2(uri.toUtf8().constData(), &h_, flags, nullptr);
        if (rc_ == SQLITE_OK) sqlite3_busy_timeout(h_, 5000);
    }
    ~RawConnection() { sqlite3_close_v2(h_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool ok() const { return rc_ == SQLITE_OK; }
    sqlite3* handle() const { return h_; }
    QString error() const { return h_ ? engineText(h_) : QString::fromUtf8(sqlite3_errstr(rc_)); }

    // The first column of every row of sql; false (and *err) when the engine refuses it.
    bool column(const char* sql, QStringList* out, QString* err) const {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h_, sql, -1, &st, nullptr) != SQLITE_OK) {
            *err = engineText(h_);
            return false;
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            *out << QString::fromUtf8(t ? reinterpret_cast<const char*>(t) : "");
        }
        if (rc != SQLITE_DONE) *err = engineText(h_);
        sqlite3_finalize(st);
        return rc == SQLITE_DONE;
    }

private:
    sqlite3* h_ = nullptr;
    int rc_ = SQLITE_OK;
};

void removeFile(const QString& file) {
    if (QFileInfo::exists(file)) QFile::remove(file);
}

void removeCompanions(const QString& database) {
    for (const char* suffix : {"-wal", "-shm", "-journal"}) removeFile(database + QLatin1String(suffix));
}

// Replaces to by from in one step (rename(2) overwrites atomically; QFile::rename would refuse).
bool replaceFile(const QString& from, const QString& to, QString* err) { return TempFiles::replace(from, to, err); }

// Makes the renames in folder durable (best effort: some file systems refuse).
void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Copies the committed state of src into a new file tmp (which must not be in
// use) through the online backup API: one read transaction on src, so the
// copy is one consistent snapshot. The copy is switched to a rollback journal
// so that it is one self-contained file.
void snapshot(sqlite3* src, const QString& tmp, const QString& shown) {
    removeFile(tmp);
    removeCompanions(tmp);
    QString failure;
    {
        RawConnection dst(tmp, false);
        if (!dst.ok()) throw DbError(EngineText::explained(dst.error(), shown));
        sqlite3_backup* b = sqlite3_backup_init(dst.handle(), "main", src, "main");
        if (!b) {
            failure = dst.error();
        } else {
            int rc;
            int waits = 0;
            // -1: every page in one step, so the source is read in one transaction.
            while ((rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                if (++waits > 100) break;
                sqlite3_sleep(50);
            }
            sqlite3_backup_finish(b);
            if (rc != SQLITE_DONE) failure = QString::fromUtf8(sqlite3_errstr(rc));
        }
        if (failure.isEmpty()) {
            QStringList mode;
            if (!dst.column("PRAGMA journal_mode=DELETE", &mode, &failure) && failure.isEmpty())
                failure = dst.error();
        }
    }
    if (!failure.isEmpty()) {
        removeFile(tmp);
        removeCompanions(tmp);
        throw DbError(EngineText::explained(failure, shown));
    }
}

QString tempBeside(const QString& file, const char* what) { return TempFiles::beside(file, QLatin1String(what)); }

std::function<void()>& endHook() {
    static std::function<void()> h;
    return h;
}

} // namespace

// ---- backup --------------------------------------------------------------

QString backupFileName(const QString& folder, const QString& date) {
    return QDir::cleanPath(folder + QLatin1Char('/') + date + QStringLiteral(".edb"));
}

QString folderProblem(const QString& folder) {
    if (folder.trimmed().isEmpty()) return QStringLiteral("没有指定备份文件夹");
    const QFileInfo fi(folder);
    if (!fi.exists()) return QStringLiteral("备份文件夹不存在：%1").arg(folder);
    if (!fi.isDir()) return QStringLiteral("不是文件夹：%1").arg(folder);
    if (!fi.isWritable() || ::access(QFile::encodeName(fi.absoluteFilePath()).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("备份文件夹不可写入：%1").arg(folder);
    return QString();
}

void backupTo(Db& source, const QString& target) {
    auto* src = static_cast<sqlite3*>(source.handle());
    if (!source.isOpen() || !src) throw DbError(QStringLiteral("数据库未打开"));
    if (source.transactionDepth() > 0) throw DbError(QStringLiteral("数据库正在写入，请稍后再备份"));
    const QFileInfo ti(target);
    const QString problem = folderProblem(ti.absolutePath());
    if (!problem.isEmpty()) throw DbError(problem);
    std::error_code ec;
    if (ti.exists() && std::filesystem::equivalent(QFile::encodeName(ti.absoluteFilePath()).constData(),
                                                   QFile::encodeName(source.fileName()).constData(), ec))
        throw DbError(QStringLiteral("备份文件不能是正在使用的数据库本身：%1").arg(target));
    // What killed backups left beside this one goes first.
    TempFiles::removeStale(ti.absoluteFilePath());
    const QString tmp = tempBeside(ti.absoluteFilePath(), "backup");
    snapshot(src, tmp, ti.absoluteFilePath());
    // A -wal left beside an older file of the same name would be read into the new one.
    removeCompanions(ti.absoluteFilePath());
    QString err;
    if (!replaceFile(tmp, ti.absoluteFilePath(), &err)) {
        removeFile(tmp);
        throw DbError(QStringLiteral("备份文件无法写入：%1（%2）").arg(QDir::toNativeSeparators(target), err));
    }
    syncFolder(ti.absolutePath());
}

// ---- restore -------------------------------------------------------------

QString restoreProblem(const QString& file, const QString& currentDatabase) {
    const QFileInfo fi(file);
    if (!fi.exists()) return QStringLiteral("备份文件不存在：%1").arg(file);
    if (!fi.isFile()) return QStringLiteral("不是文件：%1").arg(file);
    std::error_code ec;
    if (!currentDatabase.isEmpty() && QFileInfo::exists(currentDatabase) &&
        std::filesystem::equivalent(QFile::encodeName(fi.absoluteFilePath()).constData(),
                                    QFile::encodeName(currentDatabase).constData(), ec))
        return QStringLiteral("所选文件就是正在使用的数据库，不能用它恢复！");

    RawConnection c(file, true);
    if (!c.ok()) return QStringLiteral("备份文件无法打开：%1").arg(c.error());
    QStringList rows;
    QString err;
    if (!c.column("PRAGMA integrity_check", &rows, &err))
        return QStringLiteral("所选文件不是有效的数据库文件：%1").arg(err);
    if (rows != QStringList{QStringLiteral("ok")})
        return QStringLiteral("所选文件已损坏：%1").arg(rows.value(0));
    QStringList tables;
    if (!c.column("SELECT lower(name) FROM sqlite_master WHERE type='table'", &tables, &err))
        return QStringLiteral("所选文件不是有效的数据库文件：%1").arg(err);
    for (const char* required : {"ruser", "sunit"})
        if (!tables.contains(QLatin1String(required)))
            return QStringLiteral("所选文件不是本软件的数据备份文件（缺少 %1 表）。")
                .arg(QLatin1String(required) == QLatin1String("ruser") ? QStringLiteral("RUser") : QStringLiteral("SUnit"));
    QStringList version;
    if (!c.column("PRAGMA user_version", &version, &err)) return err;
    if (version.value(0).toInt() > Schema::latestVersion())
        return QStringLiteral("所选备份文件来自更新版本的软件，本程序不能使用它。");
    // Only what this program builds may come in: a trigger or view would run inside its saves.
    try {
        Db backup;
        backup.openImmutable(file);
        const QStringList foreign = Schema::foreignObjects(backup);
        if (!foreign.isEmpty())
            return QStringLiteral("所选文件中有本程序不会建立的对象：%1。不能用它恢复，数据库未做任何改动。")
                .arg(foreign.join(QStringLiteral("、")));
        const QStringList lacking = Schema::missingObjects(backup);
        if (!lacking.isEmpty())
            return QStringLiteral("所选文件缺少本程序的%1。不能用它恢复，数据库未做任何改动。").arg(lacking.join(QStringLiteral("、")));
    } catch (const DbError& e) {
        return QStringLiteral("所选文件不是有效的数据库文件：%1").arg(e.text());
    }
    return QString();
}

void restore(TfrmDM& dm, const QString& file) {
    Db& db = dm.db();
    const QString opened = db.fileName();
    if (opened.isEmpty()) throw DbError(QStringLiteral("数据库未打开"));
    if (db.transactionDepth() > 0) throw DbError(QStringLiteral("数据库正在写入，请稍后再恢复"));
    const QString problem = restoreProblem(file, opened);
    if (!problem.isEmpty()) throw DbError(problem);
    // A database reached through a symbolic link is replaced where it lies;
    // the link stays (a file renamed over the link would replace the link).
    const QString current = TempFiles::linkTarget(opened);
    TempFiles::removeStale(current);

    // 1. The copy beside the database, read from the chosen file as it is
    // written; the live database is not touched yet.
    const QString tmp = tempBeside(current, "restore");
    {
        RawConnection src(file, true);
        if (!src.ok()) throw DbError(EngineText::explained(src.error(), file));
        snapshot(src.handle(), tmp, current);
    }

    // 2. Close the live database with its log written back into the file.
    if (auto* h = static_cast<sqlite3*>(db.handle()))
        sqlite3_wal_checkpoint_v2(h, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    db.close();

    // 3. Keep the old file under a second name until the new one has opened.
    const QString previous = tempBeside(current, "previous");
    removeFile(previous);
    bool kept = ::link(QFile::encodeName(current).constData(), QFile::encodeName(previous).constData()) == 0;
    if (!kept) kept = QFile::copy(current, previous);
    QString err;
    // Until the swap the old file is still in place: drop the copies and reopen it.
    auto reopenOld = [&](const QString& reason) {
        removeFile(tmp);
        removeFile(previous);
        try {
            dm.open(opened);
        } catch (const DbError&) {
        }
        throw DbError(reason);
    };
    if (!kept) reopenOld(QStringLiteral("无法保留原数据库文件：%1").arg(current));

    // 4. Swap: the old log belongs to the old file and must not be read into the new one.
    removeCompanions(current);
    if (!replaceFile(tmp, current, &err)) {
        reopenOld(QStringLiteral("无法替换数据库文件：%1（%2）").arg(QDir::toNativeSeparators(current), err));
    }
    syncFolder(QFileInfo(current).absolutePath());

    // 5. Reopen (bringing an older backup up to this program's schema); when
    // that fails, the old file goes back.
    try {
        dm.open(opened);
    } catch (const DbError& e) {
        db.close();
        removeCompanions(current);
        QString back;
        if (replaceFile(previous, current, &back)) {
            syncFolder(QFileInfo(current).absolutePath());
            try {
                dm.open(opened);
            } catch (const DbError&) {
            }
        }
        throw DbError(e.text());
    }
    removeFile(previous);
}

void reloadSession(Db& db) {
    LoginService::loadDefaults();
    Session& s = session();
    if (s.UserName.isEmpty()) return;
    QSqlQuery q = db.query(QStringLiteral("select ID, theM, theD, theE from SUser where UName=?"), {s.UserName});
    if (!q.next()) return;
    s.UserID = q.value(0).toString();
    s.CanModify = q.value(1).toString();
    s.CanDelete = q.value(2).toString();
    s.CanExport = q.value(3).toString();
    QSqlQuery w = db.query(QStringLiteral("SELECT SName FROM SLW WHERE (UID = ?)"), {q.value(0).toLongLong()});
    QStringList names;
    while (w.next()) names << w.value(0).toString();
    s.UserStorageNames = names;
    s.UserStorages = names.join(QStringLiteral("','"));
}

// ---- clearing ------------------------------------------------------------

const QList<CleanGroup>& cleanGroups() {
    static const QList<CleanGroup> groups = [] {
        const QString business = QStringLiteral("业务数据");
        const QString base = QStringLiteral("基础数据");
        QList<CleanGroup> g;
        const QList<QPair<QString, QString>> documents = {
            {QStringLiteral("申请单"), QStringLiteral("USQ")},     {QStringLiteral("采购单"), QStringLiteral("UIn_CG")},
            {QStringLiteral("退货单"), QStringLiteral("UOut_TH")}, {QStringLiteral("领用单"), QStringLiteral("UOut_LY")},
            {QStringLiteral("借用单"), QStringLiteral("UOut_JC")}, {QStringLiteral("归还单"), QStringLiteral("UIn_GH")},
            {QStringLiteral("调拨单"), QStringLiteral("UDB")},     {QStringLiteral("报损单"), QStringLiteral("UOut_BS")},
            {QStringLiteral("报溢单"), QStringLiteral("UIn_BY")}};
        for (const auto& [caption, table] : documents) g.append({caption, business, {table, table + QStringLiteral("_Bill")}});
        g.append({QStringLiteral("库存"), base, {QStringLiteral("SStorage"), QStringLiteral("UWare"), QStringLiteral("UWList")}});
        g.append({QStringLiteral("物品"), base, {QStringLiteral("UAType"), QStringLiteral("UArticle"), QStringLiteral("UAFiles")}});
        g.append({QStringLiteral("供应商"), base, {QStringLiteral("UMerchant")}});
        g.append({QStringLiteral("人员"), base, {QStringLiteral("SDepartment"), QStringLiteral("SPerson")}});
        return g;
    }();
    return groups;
}

void clean(Db& db, const QStringList& captions) {
    Transaction tx(db);
    for (const CleanGroup& g : cleanGroups()) {
        if (!captions.contains(g.caption)) continue;
        // What the documents and the ledger lose is recorded first, so that
        // what stays still adds up (the data checks count it as it was).
        QStringList headers;
        for (const QString& t : g.tables)
            if (Schema::documentTables().contains(t)) headers << t;
        const bool ledger = g.tables.contains(QStringLiteral("UWList"));
        if (!headers.isEmpty() || ledger) Checks::recordClearing(db, Clock::todayText(), headers, ledger);
        // The table names come from the list above, never from input.
        for (const QString& t : g.tables) db.exec(QStringLiteral("DELETE FROM ") + t);
    }
    tx.commit();
}

// ---- ending the program -------------------------------------------------

void endProgram() {
    if (endHook()) {
        endHook()();
        return;
    }
    // Leaves every event loop, the modal dialogs' included; main() then returns.
    QCoreApplication::exit(0);
}

void setEndProgramHook(std::function<void()> hook) { endHook() = std::move(hook); }

} // namespace Maintenance
