#include "platform/FileDriver.h"

#include "platform/Os.h"

#include "platform/EngineText.h"
#include "platform/Gbk.h"
#include "platform/SqliteDialect.h"
#include "platform/Ui.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

using DbDriverSupport::engineText;

namespace {
// The engine reports a write the disk had no room for as an I/O error where
// the file it wrote was its shared memory or a temporary: the system's
// error tells a full disk, and the engine's text then says so.
QString withFullDisk(sqlite3* h, const QString& engine) {
    const int system = sqlite3_system_errno(h);
    if ((sqlite3_extended_errcode(h) & 0xff) == SQLITE_IOERR && Os::diskFullError(system))
        return QStringLiteral("database or disk is full (%1)").arg(engine);
    return engine;
}

// Chinese text in GBK byte order, which orders the common characters by their
// pinyin, ASCII letters without regard to case (as the columns' NOCASE); ties (texts equal in GBK, such as two characters without a GBK form)
// fall back to the UTF-8 bytes so the order is total.
//
// Sorting calls this a million times for a large list, so it allocates
// nothing: every character of the basic plane has its GBK form read once into
// a table (one byte below 0x80, else the two bytes as one number from 0x8140),
// and comparing those numbers one character after the other orders the texts
// as their GBK bytes do. A character without a GBK form counts as '?', as
// Gbk::encode writes it.
// The next character of UTF-8 text as its GBK key; advances i.
inline quint16 nextKey(const unsigned char* s, int len, int& i, const quint16* keys) {
    const unsigned char b = s[i];
    if (b < 0x80) { ++i; return keys[b]; }
    char32_t c = 0;
    int extra = 0;
    if ((b & 0xE0) == 0xC0) { c = b & 0x1F; extra = 1; }
    else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; extra = 2; }
    else if ((b & 0xF8) == 0xF0) { c = b & 0x07; extra = 3; }
    else { ++i; return quint16('?'); }
    ++i;
    for (int k = 0; k < extra && i < len; ++k, ++i) c = (c << 6) | (s[i] & 0x3F);
    return c < 0x10000 ? keys[c] : quint16('?');
}

int gbkCompare(void*, int lenA, const void* a, int lenB, const void* b) {
    const quint16* keys = Gbk::sortKeyTable();
    const auto* sa = static_cast<const unsigned char*>(a);
    const auto* sb = static_cast<const unsigned char*>(b);
    int i = 0, j = 0;
    while (i < lenA && j < lenB) {
        const quint16 ka = nextKey(sa, lenA, i, keys);
        const quint16 kb = nextKey(sb, lenB, j, keys);
        if (ka != kb) return ka < kb ? -1 : 1;
    }
    if (i < lenA) return 1;
    if (j < lenB) return -1;
    const int n = std::min(lenA, lenB);
    const int r = n > 0 ? memcmp(a, b, static_cast<size_t>(n)) : 0;
    return r != 0 ? r : lenA - lenB;
}

void registerCollations(void* handle) {
    if (!handle) return;
    sqlite3_create_collation_v2(static_cast<sqlite3*>(handle), "GBK", SQLITE_UTF8, nullptr, gbkCompare, nullptr);
}

// Tells a connection that the engine committed, whichever statement did it.
int noteCommit(void* committed) {
    *static_cast<bool*>(committed) = true;
    return 0;  // let the commit go on
}

QVariant columnValue(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: return static_cast<qlonglong>(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT: return sqlite3_column_double(st, i);
    case SQLITE_BLOB: return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());  // a row holding NULL: valid, null
    default:
        return QString::fromUtf16(static_cast<const char16_t*>(sqlite3_column_text16(st, i)), sqlite3_column_bytes16(st, i) / 2);
    }
}
} // namespace

QVariant DbDriverSupport::fileColumn(sqlite3_stmt* st, int i) { return columnValue(st, i); }

FileDriver::FileDriver(Db& db) : DbDriver(db) { db_.dialect_ = &sqliteDialect(); }

FileDriver::~FileDriver() { forgetStatements(); }

QString FileDriver::where() const { return QDir::toNativeSeparators(file_); }

void* FileDriver::handle() const {
    QVariant v = db_.db_.driver() ? db_.db_.driver()->handle() : QVariant();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0) return *static_cast<sqlite3* const*>(v.data());
    return nullptr;
}

// The engine's busy handler: sleeps a little longer each time up to 5 ms
// (a writer that is done should not leave the file idle while the others
// sleep), shows the busy state after busyCursorAfterMs and gives
// up (0) past the limit.
int FileDriver::busyWait(void* self, int tries) {
    Db* db = static_cast<Db*>(self);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (tries == 0) db->waitStarted_ = now;
    const qint64 waited = now - db->waitStarted_;
    const int limit = db->busyLimitMs();
    if (waited >= limit) return 0;
    if (!db->waiting_ && waited >= Db::busyCursorAfterMs) {
        db->waiting_ = true;
        Ui::get().busy(true);
    }
    static const int steps[] = {1, 1, 2, 2, 3, 4};
    const int step = tries < 6 ? steps[tries] : 5;
    QThread::msleep(static_cast<unsigned long>(std::min<qint64>(step, limit - waited)));
    return 1;
}

// The connection's handle as Qt's SQLite driver's, taking the name over
// from another driver's handle the connection had before.
QSqlDatabase& FileDriver::sqliteHandle() {
    QSqlDatabase& q = db_.db_;
    const QString& name = db_.name_;
    if (QSqlDatabase::contains(name) && QSqlDatabase::database(name, false).driverName() != QLatin1String("QSQLITE")) {
        q = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    q = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false) : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    return q;
}

void FileDriver::connect(const QString& mode) {
    QSqlDatabase& q = sqliteHandle();
    // A file: URI with mode=rw or mode=ro opens an existing file only; SQLite never creates it.
    // immutable=1: the engine reads the file alone and leaves no file beside it.
    const QString extra = immutable_ && mode == QLatin1String("ro") ? QStringLiteral("&immutable=1") : QString();
    q.setDatabaseName(QUrl::fromLocalFile(file_).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=") + mode + extra);
    // Waiting for another writer is the busy handler's (busyWait).
    QString options = QStringLiteral("QSQLITE_OPEN_URI");
    if (mode == QLatin1String("ro")) options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    q.setConnectOptions(options);
    if (!q.open()) {
        const QString text = engineText(q.lastError());
        throw DbError(QStringLiteral("无法打开数据库文件 %1：%2").arg(QDir::toNativeSeparators(file_), text));
    }
    registerCollations(handle());
    if (mode != QLatin1String("ro")) watchCommits();
    if (void* h = handle()) sqlite3_busy_handler(static_cast<sqlite3*>(h), &FileDriver::busyWait, &db_);
}

void FileDriver::watchCommits() {
    committed_ = false;
    if (auto* h = static_cast<sqlite3*>(handle())) sqlite3_commit_hook(h, noteCommit, &committed_);
}

void FileDriver::afterWrite() {
    // A write outside a transaction committed on its own without the mark:
    // the mark follows at once, in a commit of its own.
    if (!committed_ || db_.depth_ > 0) return;
    committed_ = false;
    if (stamp_.isEmpty()) return;
    QSqlQuery q(db_.db_);
    q.exec(db_.dialect_->logStamp(db_));
    committed_ = false;
}

namespace {
// The file engine refuses a database on a network share: its locks are not
// to be trusted there.
QString networkProblem(const QString& file) {
    if (!Os::onNetworkShare(file)) return QString();
    return QStringLiteral("数据库文件在网络驱动器或网络路径上：%1\n"
                          "单机版的数据库只能放在本机的磁盘上：网络上的文件锁不可靠，几台电脑同时记账会损坏数据。"
                          "几台电脑共用一套账，请使用网络版（数据库服务器），或把数据文件夹移到本机磁盘。")
        .arg(QDir::toNativeSeparators(file));
}
} // namespace

void FileDriver::validate(const QString& file, const Db::OpenCheck& check) {
    const QString shown = QDir::toNativeSeparators(file);
    if (const QString problem = networkProblem(file); !problem.isEmpty()) throw DbError(problem);
    QFileInfo fi(file);
    if (!fi.exists()) throw DbError(QStringLiteral("数据库文件不存在：%1").arg(shown));
    if (!fi.isFile()) throw DbError(QStringLiteral("不是数据库文件：%1").arg(shown));
    // The engine would take an empty file for a new database and write one into it.
    if (fi.size() == 0) throw DbError(QStringLiteral("数据库文件是空的（0 字节），不是本程序的数据库：%1").arg(shown));
    // Before the engine opens the file, which would merge a foreign log into
    // it; a file read as it is written ignores its log.
    if (!immutable_) sqliteDialect().checkLog(file);
    Db probe;
    FileDriver& p = probe.use(std::make_unique<FileDriver>(probe));
    p.file_ = file;
    p.readOnly_ = true;
    p.immutable_ = immutable_;
    try {
        p.connect(QStringLiteral("ro"));
        // Reading the schema proves the file is a database whose first page is sound.
        probe.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        if (check) check(probe);
    } catch (const DbError& e) {
        probe.close();
        if (e.text().contains(shown) || e.text().contains(file)) throw;
        throw DbError(QStringLiteral("无法打开数据库文件 %1：%2").arg(shown, e.text()), e.engineCode());
    }
    probe.close();
}

void FileDriver::openExisting(const QString& file, const Db::OpenCheck& check, const std::function<void(Db&)>& afterOpen) {
    db_.close();
    file_ = QFileInfo(file).absoluteFilePath();
    check_ = check;
    afterOpen_ = afterOpen;
    readOnly_ = false;
    immutable_ = false;
    // Nothing is written before the file has been read and found to be ours.
    validate(file_, check_);
    connect(QStringLiteral("rw"));
    {
        QSqlQuery setup(db_.db_);
        for (const QString& st : db_.dialect_->writableSetup()) setup.exec(st);
    }
    stamp_ = db_.dialect_->logStamp(db_);
    committed_ = false;
    db_.endWait();
    if (afterOpen_) {
        try {
            afterOpen_(db_);
        } catch (...) {
            db_.close();
            throw;
        }
    }
}

void FileDriver::openReadOnly(const QString& file, bool immutable) {
    db_.close();
    file_ = QFileInfo(file).absoluteFilePath();
    check_ = {};
    afterOpen_ = {};
    readOnly_ = true;
    immutable_ = immutable;
    validate(file_, {});
    connect(QStringLiteral("ro"));
}

void FileDriver::reopen() {
    if (file_.isEmpty()) throw DbError(QStringLiteral("数据库未打开"));
    if (readOnly_) openReadOnly(file_, immutable_);
    else openExisting(file_, check_, afterOpen_);
}

void FileDriver::createNew(const QString& file) {
    db_.close();
    if (const QString problem = networkProblem(file); !problem.isEmpty()) throw DbError(problem);
    QFileInfo fi(file);
    if (fi.exists()) throw DbError(QStringLiteral("文件已存在，不会覆盖：%1").arg(fi.absoluteFilePath()));
    file_ = fi.absoluteFilePath();
    check_ = {};
    afterOpen_ = {};
    readOnly_ = false;
    QSqlDatabase& q = sqliteHandle();
    q.setDatabaseName(QUrl::fromLocalFile(file_).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rwc"));
    q.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
    if (!q.open()) throw DbError(QStringLiteral("%1: %2").arg(engineText(q.lastError()), file_));
    registerCollations(handle());
    watchCommits();
    if (void* h = handle()) sqlite3_busy_handler(static_cast<sqlite3*>(h), &FileDriver::busyWait, &db_);
    QSqlQuery setup(q);
    // As an existing file is opened (foreign keys are off by default).
    for (const QString& st : db_.dialect_->writableSetup()) setup.exec(st);
    // A new file carries its mark from the start.
    stamp_ = db_.dialect_->logStamp(db_);
    if (!stamp_.isEmpty()) db_.exec(stamp_);
    committed_ = false;
}

void FileDriver::forgetStatements() {
    for (sqlite3_stmt* st : std::as_const(bulk_)) sqlite3_finalize(st);
    bulk_.clear();
}

void FileDriver::beforeClose() {
    if (auto* h = static_cast<sqlite3*>(handle())) sqlite3_commit_hook(h, nullptr, nullptr);
}

void FileDriver::afterClose() {
    stamp_.clear();
    committed_ = false;
}

void FileDriver::fail(const QSqlError& err) {
    // SQLite's extended code tells a unique index from a CHECK; the driver
    // gives the primary one.
    QString code = err.nativeErrorCode();
    QString engine = engineText(err);
    if (void* h = handle()) {
        auto* s = static_cast<sqlite3*>(h);
        code = QString::number(sqlite3_extended_errcode(s));
        engine = withFullDisk(s, engine);
    }
    failWith(engine, code);
}

QSqlQuery FileDriver::run(const QString& sql, const QVariantList& params, bool forwardOnly, bool) {
    QSqlQuery q(db_.db_);
    q.setForwardOnly(forwardOnly);
    if (!q.prepare(sql)) fail(q.lastError());
    for (const QVariant& p : params) {
        // Text is never stored as NULL: an empty box is the empty text.
        if (p.typeId() == QMetaType::QString && p.toString().isNull()) q.addBindValue(QStringLiteral(""));
        else q.addBindValue(p);
    }
    if (!q.exec()) fail(q.lastError());
    return q;
}

QSqlQuery& FileDriver::cached(const QString& sql, const QVariantList& params) {
    auto& cache = db_.cache_;
    auto it = cache.find(sql);
    if (it == cache.end()) {
        if (cache.size() > 256) cache.clear();
        QSqlQuery q(db_.db_);
        q.setForwardOnly(true);
        if (!q.prepare(sql)) fail(q.lastError());
        it = cache.insert(sql, q);
    }
    QSqlQuery& q = it.value();
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& p = params[i];
        if (p.typeId() == QMetaType::QString && p.toString().isNull()) q.bindValue(i, QStringLiteral(""));
        else q.bindValue(i, p);
    }
    if (!q.exec()) {
        QSqlError err = q.lastError();
        q.finish();
        fail(err);
    }
    return q;
}

sqlite3_stmt* FileDriver::bulk(const QString& sql, const QVariantList& params, bool* row) {
    db_.countStatement();
    const ScopeEnd done{[this] { db_.endWait(); }};
    db_.ensureOpen();
    auto* h = static_cast<sqlite3*>(handle());
    if (!h) throw DbError(QStringLiteral("数据库未打开"));
    sqlite3_stmt* st = bulk_.value(sql, nullptr);
    if (!st) {
        // Batches of every size would each keep a statement: a few dozen are
        // kept at most (one still handing out rows stays).
        if (bulk_.size() >= 32) {
            for (auto it = bulk_.begin(); it != bulk_.end();) {
                if (sqlite3_stmt_busy(it.value())) {
                    ++it;
                } else {
                    sqlite3_finalize(it.value());
                    it = bulk_.erase(it);
                }
            }
        }
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v3(h, text.constData(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(h));
            const QString code = QString::number(sqlite3_extended_errcode(h));
            sqlite3_finalize(st);
            failWith(why, code);
        }
        bulk_.insert(sql, st);
    }
    if (sqlite3_bind_parameter_count(st) != params.size()) {
        throw DbError(QStringLiteral("参数个数不符：%1").arg(sql));
    }
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& p = params[i];
        int rc = SQLITE_OK;
        switch (p.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float: rc = sqlite3_bind_double(st, i + 1, p.toDouble()); break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Long:
        case QMetaType::Short:
        case QMetaType::Bool: rc = sqlite3_bind_int64(st, i + 1, p.toLongLong()); break;
        case QMetaType::UnknownType: rc = sqlite3_bind_null(st, i + 1); break;
        default: {
            if (p.isNull() && p.typeId() != QMetaType::QString) {
                rc = sqlite3_bind_null(st, i + 1);
                break;
            }
            // Text is never stored as NULL: an empty box is the empty text.
            const QString t = p.toString();
            rc = sqlite3_bind_text16(st, i + 1, t.isNull() ? static_cast<const void*>(u"") : t.utf16(), static_cast<int>(t.size() * 2), SQLITE_TRANSIENT);
            break;
        }
        }
        if (rc != SQLITE_OK) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(h));
            const QString code = QString::number(sqlite3_extended_errcode(h));
            sqlite3_reset(st);
            failWith(why, code);
        }
    }
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        // The engine's own text (a failed CHECK names its column).
        const QString why = QString::fromUtf8(sqlite3_errmsg(h));
        const QString code = QString::number(sqlite3_extended_errcode(h));
        sqlite3_reset(st);
        failWith(why, code);
    }
    *row = rc == SQLITE_ROW;
    return st;
}

void FileDriver::bulkExec(const QString& sql, const QVariantList& params) {
    bool row = false;
    sqlite3_stmt* st = bulk(sql, params, &row);
    // A write with RETURNING has made all its changes at its first row.
    sqlite3_reset(st);
    afterWrite();
}

QVariant FileDriver::bulkScalar(const QString& sql, const QVariantList& params) {
    bool row = false;
    sqlite3_stmt* st = bulk(sql, params, &row);
    const QVariant v = row ? columnValue(st, 0) : QVariant();
    sqlite3_reset(st);
    afterWrite();
    return v;
}

void FileDriver::bulkRows(const QString& sql, const QVariantList& params, const std::function<void(const QVariantList& row)>& each) {
    bool row = false;
    sqlite3_stmt* st = bulk(sql, params, &row);
    auto* h = static_cast<sqlite3*>(handle());
    QVariantList values;
    try {
        while (row) {
            values.clear();
            for (int i = 0, n = sqlite3_column_count(st); i < n; ++i) values << columnValue(st, i);
            each(values);
            const int rc = sqlite3_step(st);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) failWith(QString::fromUtf8(sqlite3_errmsg(h)), QString::number(sqlite3_extended_errcode(h)));
            row = rc == SQLITE_ROW;
        }
    } catch (...) {
        sqlite3_reset(st);
        throw;
    }
    sqlite3_reset(st);
}

void FileDriver::scan(const QString& sql, const QVariantList& params, const std::function<void(const Db::Row& row)>& each) {
    bool row = false;
    sqlite3_stmt* st = bulk(sql, params, &row);
    auto* h = static_cast<sqlite3*>(handle());
    const Db::Row r(st);
    db_.scanning_ = true;
    try {
        while (row) {
            each(r);
            const int rc = sqlite3_step(st);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE)
                throw DbError(EngineText::explained(withFullDisk(h, QString::fromUtf8(sqlite3_errmsg(h))), file_));
            row = rc == SQLITE_ROW;
        }
    } catch (...) {
        db_.scanning_ = false;
        sqlite3_reset(st);
        throw;
    }
    db_.scanning_ = false;
    sqlite3_reset(st);
}

QStringList FileDriver::readTables() {
    QStringList out;
    QSqlQuery q = db_.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"), {});
    while (q.next()) out << q.value(0).toString();
    return out;
}

QStringList FileDriver::readIndexes() {
    QStringList out;
    QSqlQuery q = db_.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"), {});
    while (q.next()) out << q.value(0).toString();
    return out;
}

void FileDriver::copyInto(Db& target) {
    Db& source = db_;
    auto* src = static_cast<sqlite3*>(source.handle());
    auto* dst = static_cast<sqlite3*>(target.handle());
    if (!source.isOpen() || !target.isOpen() || !src || !dst) throw DbError(QStringLiteral("数据库未打开"));
    if (target.transactionDepth() > 0) throw DbError(QStringLiteral("数据库正在写入，请稍后再恢复"));
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
    if (!b) throw DbError(QString::fromUtf8(sqlite3_errmsg(dst)), QString::number(sqlite3_extended_errcode(dst)));
    // Every page in one step: one write transaction of the target, which
    // waits (its busy handler) for another program's write to end.
    const int rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    if (rc == SQLITE_DONE) return;
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        throw DbError(QStringLiteral("另一个程序（其他工作站上的本程序，或 kelvora-tool）正在使用并写入这个数据库，"
                                     "没有恢复，数据库未做任何改动。请等它写完或退出后再恢复。"),
                      QString::number(rc));
    throw DbError(EngineText::explained(QString::fromUtf8(sqlite3_errstr(rc)), target.fileName()), QString::number(rc));
}

qint64 FileDriver::lastInsertId() { return db_.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong(); }

int FileDriver::changes() const {
    void* h = handle();
    return h ? sqlite3_changes(static_cast<sqlite3*>(h)) : 0;
}

void FileDriver::beginOutermost() {
    db_.exec(db_.dialect_->beginWrite());
    auto* h = static_cast<sqlite3*>(handle());
    changesAtBegin_ = h ? sqlite3_total_changes64(h) : 0;
    // The write lock is held: no other program adds to the log now.
    if (!stamp_.isEmpty()) {
        const QFileInfo log(file_ + QStringLiteral("-wal"));
        logEmptyAtBegin_ = !log.exists() || log.size() == 0;
    }
}

void FileDriver::beforeCommit() {
    // The mark rides in a transaction that wrote rows: its log pages carry it.
    auto* h = static_cast<sqlite3*>(handle());
    if (!stamp_.isEmpty() && h && sqlite3_total_changes64(h) != changesAtBegin_)
        db_.exec(db_.dialect_->logStamp(db_, logEmptyAtBegin_));
}

void FileDriver::afterCommit() { committed_ = false; }
