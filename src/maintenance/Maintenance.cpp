#include "maintenance/Maintenance.h"
#include "maintenance/ServerBackup.h"

#include "app/DocKinds.h"
#include "app/LoginService.h"
#include "app/PeriodTotals.h"
#include "app/Schema.h"
#include "app/Session.h"
#include "app/TfrmDM.h"
#include "documents/DocumentInvariants.h"
#include "platform/Clock.h"
#include "platform/Db.h"
#include "platform/EngineText.h"
#include "platform/Os.h"
#include "platform/SqlDialect.h"
#include "platform/TempFiles.h"
#include "platform/WriteRetry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>

#include <cstdio>

namespace Maintenance {

namespace {

void removeFile(const QString& file) {
    if (QFileInfo::exists(file)) QFile::remove(file);
}

void removeCompanions(const QString& database) {
    for (const QString& suffix : sqlDialect().companionSuffixes()) removeFile(database + suffix);
}

// Replaces to by from in one step (rename(2) overwrites atomically; QFile::rename would refuse).
bool replaceFile(const QString& from, const QString& to, QString* err) { return TempFiles::replace(from, to, err); }

// Copies the committed state of src into a new file tmp (which must not be in
// use): one read of src, so the copy is one consistent snapshot, and one
// self-contained file. The engine's reason comes explained, naming shown.
void snapshot(Db& src, const QString& tmp, const QString& shown) {
    // A server's database is written into the file by the server backup.
    static const bool serverWriter = (ServerBackup::installBackupWriter(), true);
    Q_UNUSED(serverWriter);
    try {
        dialectOf(src).backup(src, tmp);
    } catch (const DbError& e) {
        throw DbError(EngineText::explained(e.text(), shown));
    }
}

QString tempBeside(const QString& file, const char* what) { return TempFiles::beside(file, QLatin1String(what)); }

// The last ID each table's autonumber handed out, by the table's name in lower case.
QHash<QString, qint64> autonumbersOf(Db& db) {
    QHash<QString, qint64> last;
    for (const Db::Autonumber& a : db.autonumbers()) last.insert(a.table.toLower(), a.last.toLongLong());
    return last;
}

// Raises every autonumber of db that is below its value in floor, in one
// transaction; none is lowered.
void keepAutonumbersAbove(Db& db, const QHash<QString, qint64>& floor) {
    WriteRetry::run(db, [&] {
        Transaction tx(db);
        const QHash<QString, qint64> now = autonumbersOf(db);
        for (auto it = floor.cbegin(); it != floor.cend(); ++it) {
            if (it.value() <= now.value(it.key(), 0)) continue;
            db.raiseAutonumber(it.key(), it.value());
        }
        tx.commit();
    });
}

std::function<void()>& restoreReadHook() {
    static std::function<void()> h;
    return h;
}

std::function<void()>& endHook() {
    static std::function<void()> h;
    return h;
}

} // namespace

void syncFolder(const QString& folder) { Os::syncFolder(folder); }

// ---- backup --------------------------------------------------------------

QString backupFileName(const QString& folder, const QString& date) {
    return QDir::cleanPath(folder + QLatin1Char('/') + date + QStringLiteral(".edb"));
}

QString folderProblem(const QString& folder) {
    if (folder.trimmed().isEmpty()) return QStringLiteral("没有指定备份文件夹");
    const QFileInfo fi(folder);
    if (!fi.exists()) return QStringLiteral("备份文件夹不存在：%1").arg(folder);
    if (!fi.isDir()) return QStringLiteral("不是文件夹：%1").arg(folder);
    if (!Os::folderWritable(fi.absoluteFilePath()))
        return QStringLiteral("备份文件夹不可写入：%1").arg(folder);
    return QString();
}

void backupTo(Db& source, const QString& target) {
    if (!source.isOpen()) throw DbError(QStringLiteral("数据库未打开"));
    if (source.transactionDepth() > 0) throw DbError(QStringLiteral("数据库正在写入，请稍后再备份"));
    const QFileInfo ti(target);
    const QString problem = folderProblem(ti.absolutePath());
    if (!problem.isEmpty()) throw DbError(problem);
    if (ti.exists() && Os::sameFile(ti.absoluteFilePath(), source.fileName()))
        throw DbError(QStringLiteral("备份文件不能是正在使用的数据库本身：%1").arg(target));
    // What killed backups left beside this one goes first.
    TempFiles::removeStale(ti.absoluteFilePath());
    const QString tmp = tempBeside(ti.absoluteFilePath(), "backup");
    {
        // The backup is its owner's alone from its first byte.
        const TempFiles::PrivateFiles mine;
        snapshot(source, tmp, ti.absoluteFilePath());
    }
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

namespace {

// What the name of the chosen file alone tells against it ("" when nothing).
QString pathProblem(const QString& file, const QString& currentDatabase) {
    const QFileInfo fi(file);
    if (!fi.exists()) return QStringLiteral("备份文件不存在：%1").arg(file);
    if (!fi.isFile()) return QStringLiteral("不是文件：%1").arg(file);
    if (!currentDatabase.isEmpty() && QFileInfo::exists(currentDatabase) &&
        Os::sameFile(fi.absoluteFilePath(), currentDatabase))
        return QStringLiteral("所选文件就是正在使用的数据库，不能用它恢复！");
    // An empty file holds no tables at all.
    if (fi.size() == 0) return QStringLiteral("所选文件不是本软件的数据备份文件（缺少 RUser 表）。");
    return QString();
}

// The engine's reason a file cannot be opened, without the file's name.
QString openingProblem(const DbError& e, const QString& file) {
    QString why = e.text();
    const QString opening = QStringLiteral("无法打开数据库文件 %1：").arg(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
    if (why.startsWith(opening)) why = why.mid(opening.size());
    return QStringLiteral("所选文件不是有效的数据库文件：%1").arg(why);
}

// What the content of a database file tells against restoring it ("" when nothing). Reads only.
QString contentProblem(const QString& file) {
    // Read only. A file the engine cannot read is refused on opening; the
    // engine's reason is told as the integrity check would tell it.
    Db c;
    try {
        // As the file is written: a -wal beside it is neither read nor created.
        c.openImmutable(file);
    } catch (const DbError& e) {
        return openingProblem(e, file);
    }
    const SqlDialect& d = dialectOf(c);
    QStringList rows;
    try {
        rows = d.integrityCheck(c, 0);
    } catch (const DbError& e) {
        return QStringLiteral("所选文件不是有效的数据库文件：%1").arg(e.text());
    }
    if (rows != QStringList{QStringLiteral("ok")})
        return QStringLiteral("所选文件已损坏：%1").arg(rows.value(0));
    QStringList tables;
    try {
        for (const QString& t : c.tables()) tables << t.toLower();
    } catch (const DbError& e) {
        return QStringLiteral("所选文件不是有效的数据库文件：%1").arg(e.text());
    }
    for (const char* required : {"ruser", "sunit"})
        if (!tables.contains(QLatin1String(required)))
            return QStringLiteral("所选文件不是本软件的数据备份文件（缺少 %1 表）。")
                .arg(QLatin1String(required) == QLatin1String("ruser") ? QStringLiteral("RUser") : QStringLiteral("SUnit"));
    try {
        if (d.schemaVersion(c) > Schema::latestVersion())
            return QStringLiteral("所选备份文件来自更新版本的软件，本程序不能使用它。");
        // Only what this program builds may come in: a trigger or view would run inside its saves.
        const QStringList foreign = Schema::foreignObjects(c);
        if (!foreign.isEmpty())
            return QStringLiteral("所选文件中有本程序不会建立的对象：%1。不能用它恢复，数据库未做任何改动。")
                .arg(foreign.join(QStringLiteral("、")));
        const QStringList lacking = Schema::missingObjects(c);
        if (!lacking.isEmpty())
            return QStringLiteral("所选文件缺少本程序的%1。不能用它恢复，数据库未做任何改动。").arg(lacking.join(QStringLiteral("、")));
        // Values the engine's check never looks at, which the program would stumble on later.
        // (Files before version 3 may hold numbers as text: the upgrade turns them into numbers.)
        QStringList values = Schema::valueProblems(c, 5);
        if (d.schemaVersion(c) >= 3) values = Schema::textInNumberColumns(c, 5) + values;
        if (!values.isEmpty())
            return QStringLiteral("所选文件中有本程序不能使用的数据：%1。不能用它恢复，数据库未做任何改动。")
                .arg(values.mid(0, 5).join(QStringLiteral("；")));
    } catch (const DbError& e) {
        return QStringLiteral("所选文件不是有效的数据库文件：%1").arg(e.text());
    }
    return QString();
}

} // namespace

QString restoreProblem(const QString& file, const QString& currentDatabase, bool content) {
    const QString path = pathProblem(file, currentDatabase);
    return path.isEmpty() && content ? contentProblem(file) : path;
}

namespace {

// Restores file over the database file opened, read on db (the run's
// connection, or one of restoreOver's own).
void restoreFile(Db& db, const QString& opened, const QString& file) {
    if (opened.isEmpty()) throw DbError(QStringLiteral("数据库未打开"));
    if (db.transactionDepth() > 0) throw DbError(QStringLiteral("数据库正在写入，请稍后再恢复"));
    const QString problem = pathProblem(file, opened);
    if (!problem.isEmpty()) throw DbError(problem);
    // A database reached through a symbolic link: its temporaries lie beside the file itself.
    const QString current = TempFiles::linkTarget(opened);
    TempFiles::removeStale(current);

    // 1. A private copy beside the database, read from the chosen file in one
    // go as it is written (a -wal or -shm beside it, which may belong to
    // another file, is neither read nor created). What is checked and what is
    // installed is this copy: the chosen file may change after it was read.
    const QString tmp = tempBeside(current, "restore");
    auto dropCopy = [&] {
        removeFile(tmp);
        removeCompanions(tmp);
    };
    try {
        Db src;
        src.openImmutable(file);
        snapshot(src, tmp, current);
    } catch (const DbError& e) {
        // A file that cannot even be copied: the check tells why.
        const QString why = contentProblem(file);
        if (!why.isEmpty()) throw DbError(why);
        throw;
    }
    restoreRead();
    try {
        // 2. The copy is checked as the chosen file would be.
        const QString refused = contentProblem(tmp);
        if (!refused.isEmpty()) throw DbError(refused);
        // 3. The copy is opened as the program opens its database (what the
        // next opening would refuse is refused now) and brought up to this
        // program's schema. The autonumbers never go back: each ends at the
        // larger of the copy's and the live database's. The copy's state gets
        // a mark of its own, and the live file's page size.
        const QHash<QString, qint64> handedOut = autonumbersOf(db);
        const int pageSize = dialectOf(db).pageSize(db);
        const qint64 liveMark = dialectOf(db).databaseMark(db);
        {
            Db c;
            c.openExisting(tmp, Schema::checkOpenable, [](Db& d) { Schema::upgrade(d); });
            // What the next opening (of the upgraded file) would refuse.
            Schema::checkOpenable(c);
            keepAutonumbersAbove(c, handedOut);
            if (liveMark != 0) dialectOf(c).setDatabaseMark(c, liveMark);
            c.exec(dialectOf(c).logStamp(c, true));
            dialectOf(c).writeBackLog(c);
            dialectOf(c).keepNoLog(c);
            if (dialectOf(c).pageSize(c) != pageSize) dialectOf(c).changePageSize(c, pageSize);
            c.close();
        }
    } catch (const DbError& e) {
        dropCopy();
        // The copy is the chosen file as far as the user is concerned.
        throw DbError(QString(e.text()).replace(QDir::toNativeSeparators(tmp), QDir::toNativeSeparators(file)));
    }
    // 4. Written into the live database through the engine, on a connection
    // of its own, under the database's write lock and through its log:
    // another program that has it open reads the restored data with its next
    // save, and a save of its that is under way ends first (or the restore is
    // refused after the wait and the database stays as it was). The run's
    // own connection stays open and reads the restored data from its next
    // statement on; what it kept of the old schema goes.
    db.forgetCached();
    try {
        Db src;
        src.openImmutable(tmp);
        Db live;
        live.openExisting(opened);
        src.copyInto(live);
    } catch (const DbError& e) {
        dropCopy();
        throw DbError(e.text());
    }
    dropCopy();
}


} // namespace

void restore(TfrmDM& dm, const QString& file) {
    Db& db = dm.db();
    if (db.isServer()) {
        // The server's data replaced in one transaction, on a connection of
        // its own; the program's connection goes on with the restored rows.
        if (db.transactionDepth() > 0) throw DbError(QStringLiteral("数据库正在写入，请稍后再恢复"));
        ServerBackup::restoreFrom(file, db.serverConfig());
        return;
    }
    restoreFile(db, db.fileName(), file);
}

void restoreOver(const QString& database, const QString& file) {
    Db db;
    // Read without the program's checks: they are what refuses it.
    db.openExisting(database);
    restoreFile(db, db.fileName(), file);
}

void setRestoreReadHook(std::function<void()> hook) { restoreReadHook() = std::move(hook); }

void restoreRead() {
    if (restoreReadHook()) restoreReadHook()();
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
        const QList<QPair<QString, DocKind>> documents = {
            {QStringLiteral("申请单"), DocKind::SQ}, {QStringLiteral("采购单"), DocKind::CG},
            {QStringLiteral("退货单"), DocKind::TH}, {QStringLiteral("领用单"), DocKind::LY},
            {QStringLiteral("借用单"), DocKind::JY}, {QStringLiteral("归还单"), DocKind::GH},
            {QStringLiteral("调拨单"), DocKind::DB}, {QStringLiteral("报损单"), DocKind::BS},
            {QStringLiteral("报溢单"), DocKind::BY}};
        // The lines before their documents: on a server a document's deletion
        // then finds no line left to pass its date on to (its trigger).
        for (const auto& [caption, kind] : documents)
            g.append({caption, business, {docKind(kind).linesTable, docKind(kind).headerTable}});
        g.append({QStringLiteral("库存"), base, {QStringLiteral("SStorage"), QStringLiteral("UWare"), QStringLiteral("UWList")}});
        g.append({QStringLiteral("物品"), base, {QStringLiteral("UAType"), QStringLiteral("UArticle"), QStringLiteral("UAFiles")}});
        g.append({QStringLiteral("供应商"), base, {QStringLiteral("UMerchant")}});
        g.append({QStringLiteral("人员"), base, {QStringLiteral("SDepartment"), QStringLiteral("SPerson")}});
        return g;
    }();
    return groups;
}

void clean(Db& db, const QStringList& captions) {
    WriteRetry::run(db, [&] {
        Transaction tx(db);
        for (const CleanGroup& g : cleanGroups()) {
            if (!captions.contains(g.caption)) continue;
            // What the documents and the ledger lose is recorded first, so that
            // what stays still adds up (the data checks count it as it was).
            QStringList headers;
            for (const QString& t : g.tables)
                if (Schema::documentTables().contains(t)) headers << t;
            const bool ledger = g.tables.contains(QStringLiteral("UWList"));
            if (!headers.isEmpty() || ledger) DocumentInvariants::recordClearing(db, Clock::todayText(), headers, ledger);
            // The table names come from the list above, never from input.
            for (const QString& t : g.tables) db.exec(QStringLiteral("DELETE FROM ") + t);
            // The reports' totals of the kinds whose documents went go with them.
            for (const QString& t : headers)
                if (const DocKindInfo* k = docKindByHeader(t)) PeriodTotals::forget(db, k->kind);
        }
        tx.commit();
    });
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
