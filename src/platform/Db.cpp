#include "platform/Db.h"

#include "platform/EngineText.h"
#include "platform/Gbk.h"
#include "platform/Os.h"
#include "platform/PostgresDialect.h"
#include "platform/SqliteDialect.h"
#include "platform/Ui.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QThread>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QUrl>

#include <sqlite3.h>
#include <libpq-fe.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

namespace {
std::set<Db*>& liveConnections() {
    static std::set<Db*> s;
    return s;
}
QAtomicInt counter;

// The engine reports a write the disk had no room for as an I/O error where
// the file it wrote was its shared memory or a temporary: the system's
// error tells a full disk, and the engine's text then says so.
QString withFullDisk(sqlite3* h, const QString& engine) {
    const int system = sqlite3_system_errno(h);
    if ((sqlite3_extended_errcode(h) & 0xff) == SQLITE_IOERR && (system == ENOSPC || system == EDQUOT))
        return QStringLiteral("database or disk is full (%1)").arg(engine);
    return engine;
}

QString engineText(const QSqlError& err) {
    QString t = err.databaseText().trimmed();
    if (t.isEmpty()) t = err.driverText().trimmed();
    if (t.isEmpty()) t = err.text().trimmed();
    return t;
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

// The engine code a lost server connection is told by (connection_failure).
const QLatin1String lostCode("08006");

std::function<void()>& processHook() {
    static std::function<void()> hook;
    return hook;
}
} // namespace

DbError::DbError(const QString& text, const QString& engineCode)
    : std::runtime_error(text.toStdString()), text_(text), code_(engineCode) {}

namespace {
int busyLimitOverride = 0;
int idleTransactionLimitOverride = 0;

// Ends the Ui's busy state when a statement is done, however it ended.
struct WaitEnd {
    std::function<void()> end;
    ~WaitEnd() { end(); }
};
} // namespace

void Db::setBusyLimitMs(int ms) { busyLimitOverride = ms; }
void Db::setIdleTransactionLimitMs(int ms) { idleTransactionLimitOverride = ms; }

QString Db::busyText() { return QStringLiteral("数据库正忙，请稍后再试。"); }

int Db::busyLimitMs() const { return busyLimitMs(*dialect_); }
int Db::busyLimitMs(const SqlDialect& dialect) { return busyLimitOverride > 0 ? busyLimitOverride : dialect.busyTimeoutMs(); }

Db::LockWait::LockWait(Db& db) : db_(db) {
    active_ = db.isServer() && db.transactionDepth() == 0 && !db.lockWait_;
    if (active_) db.lockWait_ = this;
}

Db::LockWait::~LockWait() {
    if (!active_) return;
    db_.lockWait_ = nullptr;
    if (shown_) Ui::get().busy(false);
}

int Db::LockWait::timeoutMs() const {
    const int limit = db_.busyLimitMs();
    if (started_ == 0) return std::min(busyCursorAfterMs, limit);
    return int(std::max<qint64>(1, limit - (QDateTime::currentMSecsSinceEpoch() - started_)));
}

bool Db::LockWait::again(const DbError& e) {
    if (!active_ || dialectOf(db_).failureOf(e.engineCode()) != SqlDialect::Failure::Busy) return false;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The run that gave up had waited its whole lock timeout.
    if (started_ == 0) started_ = now - std::min(busyCursorAfterMs, db_.busyLimitMs());
    if (now - started_ >= db_.busyLimitMs()) return false;
    if (!shown_) {
        shown_ = true;
        Ui::get().busy(true);
    }
    return true;
}

// The engine's busy handler: sleeps a little longer each time up to 5 ms
// (a writer that is done should not leave the file idle while the others
// sleep), shows the busy state after busyCursorAfterMs and gives
// up (0) past the limit.
int Db::busyWait(void* self, int tries) {
    Db* db = static_cast<Db*>(self);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (tries == 0) db->waitStarted_ = now;
    const qint64 waited = now - db->waitStarted_;
    const int limit = db->busyLimitMs();
    if (waited >= limit) return 0;
    if (!db->waiting_ && waited >= busyCursorAfterMs) {
        db->waiting_ = true;
        Ui::get().busy(true);
    }
    static const int steps[] = {1, 1, 2, 2, 3, 4};
    const int step = tries < 6 ? steps[tries] : 5;
    QThread::msleep(static_cast<unsigned long>(std::min<qint64>(step, limit - waited)));
    return 1;
}

void Db::endWait() {
    if (!waiting_) return;
    waiting_ = false;
    Ui::get().busy(false);
}

Db::Db() : name_(QStringLiteral("kelvora-%1").arg(counter.fetchAndAddRelaxed(1))), dialect_(&sqliteDialect()) {
    liveConnections().insert(this);
}

Db::~Db() {
    liveConnections().erase(this);
    close();
    db_ = QSqlDatabase();
    if (QSqlDatabase::contains(name_)) QSqlDatabase::removeDatabase(name_);
    for (const QString& name : std::as_const(retired_))
        if (QSqlDatabase::contains(name)) QSqlDatabase::removeDatabase(name);
}

void Db::openConnection(const QString& mode) {
    server_ = false;
    dialect_ = &sqliteDialect();
    if (QSqlDatabase::contains(name_) && QSqlDatabase::database(name_, false).driverName() != QLatin1String("QSQLITE")) {
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
    db_ = QSqlDatabase::contains(name_) ? QSqlDatabase::database(name_, false)
                                        : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    // A file: URI with mode=rw or mode=ro opens an existing file only; SQLite never creates it.
    // immutable=1: the engine reads the file alone and leaves no file beside it.
    const QString extra = immutable_ && mode == QLatin1String("ro") ? QStringLiteral("&immutable=1") : QString();
    db_.setDatabaseName(QUrl::fromLocalFile(file_).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=") + mode + extra);
    // Waiting for another writer is the busy handler's (busyWait).
    QString options = QStringLiteral("QSQLITE_OPEN_URI");
    if (mode == QLatin1String("ro")) options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db_.setConnectOptions(options);
    if (!db_.open()) {
        const QString text = engineText(db_.lastError());
        throw DbError(QStringLiteral("无法打开数据库文件 %1：%2").arg(QDir::toNativeSeparators(file_), text));
    }
    registerCollations(handle());
    if (mode != QLatin1String("ro")) watchCommits();
    if (void* h = handle()) sqlite3_busy_handler(static_cast<sqlite3*>(h), &Db::busyWait, this);
}

void Db::watchCommits() {
    committed_ = false;
    if (auto* h = static_cast<sqlite3*>(handle())) sqlite3_commit_hook(h, noteCommit, &committed_);
}

void Db::stampAutocommit() {
    // A write outside a transaction committed on its own without the mark:
    // the mark follows at once, in a commit of its own.
    if (!committed_ || depth_ > 0) return;
    committed_ = false;
    if (stamp_.isEmpty()) return;
    QSqlQuery q(db_);
    q.exec(dialect_->logStamp(*this));
    committed_ = false;
}

void Db::setProcessStatementHook(std::function<void()> hook) { processHook() = std::move(hook); }

namespace {
// The file engine refuses a database on a network share.
QString networkProblem(const QString& file) {
    if (!Os::onNetworkShare(file)) return QString();
    return QStringLiteral("数据库文件在网络驱动器或网络路径上：%1\n"
                          "单机版的数据库只能放在本机的磁盘上：网络上的文件锁不可靠，几台电脑同时记账会损坏数据。"
                          "几台电脑共用一套账，请使用网络版（数据库服务器），或把数据文件夹移到本机磁盘。")
        .arg(QDir::toNativeSeparators(file));
}
} // namespace

void Db::validate(const QString& file, const OpenCheck& check) {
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
    probe.file_ = file;
    probe.readOnly_ = true;
    probe.immutable_ = immutable_;
    try {
        probe.openConnection(QStringLiteral("ro"));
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

void Db::openExisting(const QString& file, const OpenCheck& check, const std::function<void(Db&)>& afterOpen) {
    close();
    file_ = QFileInfo(file).absoluteFilePath();
    check_ = check;
    afterOpen_ = afterOpen;
    readOnly_ = false;
    immutable_ = false;
    // Nothing is written before the file has been read and found to be ours.
    validate(file_, check_);
    openConnection(QStringLiteral("rw"));
    {
        QSqlQuery setup(db_);
        for (const QString& st : dialect_->writableSetup()) setup.exec(st);
    }
    stamp_ = dialect_->logStamp(*this);
    committed_ = false;
    endWait();
    if (afterOpen_) {
        try {
            afterOpen_(*this);
        } catch (...) {
            close();
            throw;
        }
    }
}

void Db::openServerConnection() {
    // The statements kept for the connection before go with it.
    cache_.clear();
    if (QSqlDatabase::contains(name_) && QSqlDatabase::database(name_, false).driverName() == QLatin1String("QPSQL")) {
        // A window may still hold a query read on the connection before (a
        // grid's rows): that connection stays, closed, until this one goes,
        // so reading or dropping such a query does no harm. The new one gets
        // a name of its own.
        db_.close();
        db_ = QSqlDatabase();
        retired_ << name_;
        name_ = name_.section(QLatin1Char('.'), 0, 0) + QStringLiteral(".%1").arg(retired_.size());
    }
    db_ = QSqlDatabase();
    if (QSqlDatabase::contains(name_)) QSqlDatabase::removeDatabase(name_);
    dialect_ = &postgresDialect();
    db_ = ServerConnection::open(config_, name_);
    // numeric columns read as double, as the file's REAL columns read.
    db_.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    QSqlQuery setup(db_);
    for (const QString& st : dialect_->writableSetup()) setup.exec(st);
    // A limit of the tests or the tool: a statement outside a transaction waits as long.
    if (busyLimitOverride > 0) setup.exec(QStringLiteral("SET lock_timeout = %1").arg(busyLimitOverride));
    if (idleTransactionLimitOverride > 0)
        setup.exec(QStringLiteral("SET idle_in_transaction_session_timeout = %1").arg(idleTransactionLimitOverride));
    if (readOnly_)
        setup.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
    lastUsed_ = QDateTime::currentMSecsSinceEpoch();
}

void Db::openServer(const ServerConfig& config, const OpenCheck& check, const std::function<void(Db&)>& afterOpen, bool readOnly) {
    close();
    server_ = true;
    config_ = config;
    file_.clear();
    check_ = check;
    afterOpen_ = afterOpen;
    readOnly_ = readOnly;
    immutable_ = false;
    dialect_ = &postgresDialect();
    try {
        if (check_) {
            // Nothing is written before the database has been read and found to be ours.
            Db probe;
            probe.server_ = true;
            probe.config_ = config;
            probe.readOnly_ = true;
            probe.openServerConnection();
            probe.begin();
            check_(probe);
            probe.close();
        }
        openServerConnection();
        if (afterOpen_) afterOpen_(*this);
    } catch (...) {
        // A database refused (newer, foreign, not ours) or an open that failed
        // leaves nothing to connect to again: a later statement must never
        // reach that server past the checks.
        close();
        server_ = false;
        config_ = ServerConfig();
        check_ = {};
        afterOpen_ = {};
        throw;
    }
}

QString Db::where() const { return server_ ? config_.where() : QDir::toNativeSeparators(file_); }

QVariant Db::serverValue(const QVariant& p) {
    switch (p.typeId()) {
    case QMetaType::Bool: return p.toBool() ? 1 : 0;
    case QMetaType::QString: return p.toString().isNull() ? QVariant(QStringLiteral("")) : p;
    default: return p;
    }
}

void Db::openReadOnly(const QString& file) {
    close();
    file_ = QFileInfo(file).absoluteFilePath();
    check_ = {};
    afterOpen_ = {};
    readOnly_ = true;
    immutable_ = false;
    validate(file_, {});
    openConnection(QStringLiteral("ro"));
}

void Db::openImmutable(const QString& file) {
    close();
    file_ = QFileInfo(file).absoluteFilePath();
    check_ = {};
    afterOpen_ = {};
    readOnly_ = true;
    immutable_ = true;
    validate(file_, {});
    openConnection(QStringLiteral("ro"));
}

namespace {
int idleCheckOverride = -1;
}

void Db::setIdleCheckAfterMs(int ms) { idleCheckOverride = ms; }

void Db::ensureOpen() {
    if (isOpen() && server_ && depth_ == 0) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const int idle = idleCheckOverride >= 0 ? idleCheckOverride : idleCheckAfterMs;
        if (now - lastUsed_ >= idle) {
            // An empty statement runs nothing: it only finds whether the
            // connection still stands.
            PGconn* c = ServerConnection::handle(db_);
            PGresult* r = c ? PQexec(c, "") : nullptr;
            // A backend the server ended may answer with its FATAL before
            // libpq has seen the connection close.
            const QString state = r ? QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
            if (r) PQclear(r);
            if (connectionLost() || ServerConnection::lostBy(state)) {
                cache_.clear();
                db_.close();
            }
        }
        lastUsed_ = now;
    }
    if (isOpen()) return;
    // A transaction ends with the connection it ran on: its statements never
    // go on over a new one (they would each commit on their own).
    if (server_ && depth_ > 0) throw DbError(connectionLostText(false), lostCode);
    reopen();
}

bool Db::connectionLost() const { return server_ && ServerConnection::lost(db_); }

QString Db::connectionLostText(bool committing) const {
    if (committing)
        return QStringLiteral("与数据库%1 的连接在保存时中断了：无法确认本次操作是否已经保存。请检查网络，重新查询核对后再继续。").arg(where());
    if (depth_ > 0)
        return QStringLiteral("与数据库%1 的连接中断了：本次操作没有完成，它的修改都没有保存。请检查网络后再试一次，程序会重新连接。").arg(where());
    return QStringLiteral("与数据库%1 的连接中断了：本次操作没有完成。请检查网络后再试一次，程序会重新连接。").arg(where());
}

void Db::reopen() {
    if (server_) {
        // Only the connection is made again; the database was checked when it was opened.
        openServerConnection();
        return;
    }
    if (file_.isEmpty()) throw DbError(QStringLiteral("数据库未打开"));
    if (readOnly_ && immutable_) openImmutable(file_);
    else if (readOnly_) openReadOnly(file_);
    else openExisting(file_, check_, afterOpen_);
}

void Db::createNew(const QString& file) {
    close();
    if (const QString problem = networkProblem(file); !problem.isEmpty()) throw DbError(problem);
    QFileInfo fi(file);
    if (fi.exists()) throw DbError(QStringLiteral("文件已存在，不会覆盖：%1").arg(fi.absoluteFilePath()));
    file_ = fi.absoluteFilePath();
    check_ = {};
    afterOpen_ = {};
    readOnly_ = false;
    server_ = false;
    dialect_ = &sqliteDialect();
    if (QSqlDatabase::contains(name_) && QSqlDatabase::database(name_, false).driverName() != QLatin1String("QSQLITE")) {
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
    db_ = QSqlDatabase::contains(name_) ? QSqlDatabase::database(name_, false)
                                        : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    db_.setDatabaseName(QUrl::fromLocalFile(file_).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rwc"));
    db_.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
    if (!db_.open()) throw DbError(QStringLiteral("%1: %2").arg(engineText(db_.lastError()), file_));
    registerCollations(handle());
    watchCommits();
    if (void* h = handle()) sqlite3_busy_handler(static_cast<sqlite3*>(h), &Db::busyWait, this);
    QSqlQuery setup(db_);
    // As an existing file is opened (foreign keys are off by default).
    for (const QString& st : dialect_->writableSetup()) setup.exec(st);
    // A new file carries its mark from the start.
    stamp_ = dialect_->logStamp(*this);
    if (!stamp_.isEmpty()) exec(stamp_);
    committed_ = false;
}

void Db::forgetStatements() {
    for (sqlite3_stmt* st : std::as_const(bulk_)) sqlite3_finalize(st);
    bulk_.clear();
}

void Db::close() {
    finishReader();
    forgetStatements();
    cache_.clear();
    tables_.clear();
    if (db_.isValid() && db_.isOpen()) {
        while (depth_ > 0) rollback();
        if (auto* h = static_cast<sqlite3*>(handle())) sqlite3_commit_hook(h, nullptr, nullptr);
        db_.close();
    }
    depth_ = 0;
    stamp_.clear();
    committed_ = false;
}

void Db::forgetCached() {
    finishReader();
    forgetStatements();
    cache_.clear();
    tables_.clear();
}

bool Db::isOpen() const { return db_.isValid() && db_.isOpen(); }

void* Db::handle() const {
    QVariant v = db_.driver() ? db_.driver()->handle() : QVariant();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0) return *static_cast<sqlite3* const*>(v.data());
    return nullptr;
}

void Db::fail(const QSqlError& err, const QString& sql) {
    Q_UNUSED(sql);
    if (server_ && (connectionLost() || ServerConnection::lostBy(err.nativeErrorCode()))) {
        // The server or the network dropped the connection: the server undid
        // the open transaction. The user is told so; the statements kept for
        // the connection go, and the next statement outside a transaction
        // connects again.
        const QString text = connectionLostText(committing_);
        cache_.clear();
        db_.close();
        throw DbError(text, lostCode);
    }
    // SQLite's extended code tells a unique index from a CHECK; the driver
    // gives the primary one. A server's driver gives its SQLSTATE.
    QString code = err.nativeErrorCode();
    QString engine = engineText(err);
    if (void* h = handle()) {
        auto* s = static_cast<sqlite3*>(h);
        code = QString::number(sqlite3_extended_errcode(s));
        engine = withFullDisk(s, engine);
    }
    failWith(engine, code);
}

void Db::failWith(const QString& engine, const QString& code) {
    if (dialectOf(*this).failureOf(code) == SqlDialect::Failure::Busy) throw DbError(busyText(), code);
    // Another program's write and this one's waited for each other (or one
    // read what the other changed): the server undid this one.
    if (server_ && dialectOf(*this).failureOf(code) == SqlDialect::Failure::Conflict)
        throw DbError(QStringLiteral("另一个程序正在同时写入数据库，与本次写入冲突，本次写入已撤销。请等它写完后再试。（引擎信息：%1）")
                          .arg(engine.section(QLatin1Char('\n'), 0, 0).trimmed()),
                      code);
    throw DbError(EngineText::explained(engine, where()), code);
}

void Db::holdReader(const void* owner, std::function<void()> finish) {
    if (readerOwner_ != owner) finishReader();
    readerOwner_ = owner;
    readerFinish_ = std::move(finish);
}

void Db::releaseReader(const void* owner) {
    if (readerOwner_ != owner) return;
    readerOwner_ = nullptr;
    readerFinish_ = nullptr;
}

void Db::finishReader() {
    if (!readerFinish_) return;
    const std::function<void()> finish = std::move(readerFinish_);
    readerFinish_ = nullptr;
    readerOwner_ = nullptr;
    finish();
}

void Db::countStatement() {
    // Nothing runs beside a scan (on a server it would end the stream part way).
    if (scanning_) throw DbError(QStringLiteral("逐行读取表时不能执行其他语句"));
    // Transaction control too: nothing runs beside a held read.
    finishReader();
    if (control_) return;
    if (processHook()) processHook()();
    if (statementHook_) statementHook_();
    ++statements_;
    if (failAt_ > 0 && statements_ == failAt_) {
        failAt_ = 0;
        throw DbError(QStringLiteral("注入的故障（第 %1 条语句）").arg(statements_));
    }
}

void Db::failAt(qint64 k) {
    statements_ = 0;
    failAt_ = k;
}

QSqlQuery Db::prepare(const QString& sql, const QVariantList& params, bool forwardOnly, bool stream) {
    countStatement();
    const WaitEnd done{[this] { endWait(); }};
    ensureOpen();
    QSqlQuery q(db_);
    // On the server a forward-only query streams its rows, and the next
    // statement on the connection would drop those not yet read: the whole
    // result is fetched instead, so loops may run statements as they read.
    q.setForwardOnly(forwardOnly && (!server_ || stream));
    if (server_) {
        // The server prepares only queries and writes: other statements
        // (schema, settings) and those without parameters go as they are.
        bool ok;
        if (params.isEmpty()) {
            ok = q.exec(sql);
        } else {
            ok = q.prepare(sql);
            if (ok) {
                for (const QVariant& p : params) q.addBindValue(serverValue(p));
                ok = q.exec();
            }
        }
        if (!ok) fail(q.lastError(), sql);
        if (!q.isSelect()) changes_ = q.numRowsAffected();
        return q;
    }
    if (!q.prepare(sql)) fail(q.lastError(), sql);
    for (const QVariant& p : params) {
        // Text is never stored as NULL: an empty box is the empty text.
        if (p.typeId() == QMetaType::QString && p.toString().isNull()) q.addBindValue(QStringLiteral(""));
        else q.addBindValue(p);
    }
    if (!q.exec()) fail(q.lastError(), sql);
    return q;
}

QSqlQuery& Db::cached(const QString& sql, const QVariantList& params) {
    countStatement();
    const WaitEnd done{[this] { endWait(); }};
    // The connection opens on demand; a file that cannot be opened fails here.
    ensureOpen();
    if (server_ && params.isEmpty()) {
        // Run as it stands (see prepare); kept so the caller can read it.
        QSqlQuery q(db_);
        if (!q.exec(sql)) fail(q.lastError(), sql);
        if (!q.isSelect()) changes_ = q.numRowsAffected();
        auto slot = cache_.insert(QStringLiteral("\x01") + sql, q);
        return slot.value();
    }
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
        if (cache_.size() > 256) cache_.clear();
        QSqlQuery q(db_);
        q.setForwardOnly(!server_);
        if (!q.prepare(sql)) fail(q.lastError(), sql);
        it = cache_.insert(sql, q);
    }
    QSqlQuery& q = it.value();
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& p = params[i];
        if (server_) q.bindValue(i, serverValue(p));
        else if (p.typeId() == QMetaType::QString && p.toString().isNull()) q.bindValue(i, QStringLiteral(""));
        else q.bindValue(i, p);
    }
    if (!q.exec()) {
        QSqlError err = q.lastError();
        q.finish();
        fail(err, sql);
    }
    if (server_ && !q.isSelect()) changes_ = q.numRowsAffected();
    return q;
}

void Db::exec(const QString& sql, const QVariantList& params) {
    const QString head = sql.trimmed().left(6).toUpper();
    if (head == QLatin1String("CREATE") || head.startsWith(QLatin1String("DROP")) || head.startsWith(QLatin1String("ALTER"))) {
        // The schema changes: forget what was read of it.
        forgetStatements();
        cache_.clear();
        tables_.clear();
        QSqlQuery q = prepare(sql, params);
        q.finish();
        stampAutocommit();
        return;
    }
    cached(sql, params).finish();
    stampAutocommit();
}

sqlite3_stmt* Db::bulk(const QString& sql, const QVariantList& params, bool* row) {
    countStatement();
    const WaitEnd done{[this] { endWait(); }};
    ensureOpen();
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

void Db::bulkExec(const QString& sql, const QVariantList& params) {
    if (server_) {
        // The server's driver prepares and binds itself: the cached statement.
        cached(sql, params).finish();
        return;
    }
    bool row = false;
    sqlite3_stmt* st = bulk(sql, params, &row);
    // A write with RETURNING has made all its changes at its first row.
    sqlite3_reset(st);
    stampAutocommit();
}

namespace {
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

namespace {
// A value of the server's row as the file's bulk rows give it (NULL as a null text).
QVariant serverColumn(const QSqlQuery& q, int i) {
    return q.isNull(i) ? QVariant(QMetaType::fromType<QString>()) : q.value(i);
}
} // namespace

QVariant Db::bulkScalar(const QString& sql, const QVariantList& params) {
    if (server_) {
        QSqlQuery& q = cached(sql, params);
        const QVariant v = q.next() ? serverColumn(q, 0) : QVariant();
        q.finish();
        return v;
    }
    bool row = false;
    sqlite3_stmt* st = bulk(sql, params, &row);
    const QVariant v = row ? columnValue(st, 0) : QVariant();
    sqlite3_reset(st);
    stampAutocommit();
    return v;
}

void Db::bulkRows(const QString& sql, const QVariantList& params, const std::function<void(const QVariantList& row)>& each) {
    if (server_) {
        // The cached prepared statement (a query of its own would be prepared
        // and freed again, two more round trips); its rows are taken out
        // before each runs, which may run statements of its own meanwhile.
        QSqlQuery& q = cached(sql, params);
        std::vector<QVariantList> rows;
        const int n = q.record().count();
        while (q.next()) {
            QVariantList values;
            values.reserve(n);
            for (int i = 0; i < n; ++i) values << serverColumn(q, i);
            rows.push_back(std::move(values));
        }
        q.finish();
        for (const QVariantList& row : rows) each(row);
        return;
    }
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

QString Db::statementSpelling(const QString& sql, const QString& name) {
    // Only a name the server folded can differ from the statement's spelling.
    if (name.isEmpty() || name != name.toLower()) return name;
    const auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    const int n = static_cast<int>(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"') {  // a literal, or a quoted name the server keeps as written
            const int end = sql.indexOf(c, i + 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (!isWordChar(c)) {
            ++i;
            continue;
        }
        int j = i;
        while (j < n && isWordChar(sql.at(j))) ++j;
        if (j - i == name.size() && QStringView(sql).mid(i, j - i).compare(name, Qt::CaseInsensitive) == 0)
            return sql.mid(i, j - i);
        i = j;
    }
    return name;
}

QStringList Db::fieldNames(const QSqlQuery& query) {
    const QSqlRecord rec = query.record();
    QStringList names;
    names.reserve(rec.count());
    const bool folded = query.driver() && query.driver()->dbmsType() == QSqlDriver::PostgreSQL;
    const QString sql = folded ? query.lastQuery() : QString();
    for (int c = 0; c < rec.count(); ++c)
        names.append(folded ? statementSpelling(sql, rec.fieldName(c)) : rec.fieldName(c));
    return names;
}

bool Db::Row::isNull(int i) const {
    if (q_) return q_->isNull(i);
    return sqlite3_column_type(st_, i) == SQLITE_NULL;
}
bool Db::Row::isText(int i) const {
    if (q_) {
        // The driver gives a null text column as a null QString: no text.
        if (q_->isNull(i)) return false;
        const int t = q_->value(i).typeId();
        return t == QMetaType::QString || t == QMetaType::QByteArray;
    }
    const int t = sqlite3_column_type(st_, i);
    return t == SQLITE_TEXT || t == SQLITE_BLOB;
}
qint64 Db::Row::integer(int i) const {
    if (q_) {
        // As the file's engine reads a number as an integer: its whole part.
        const QVariant v = q_->value(i);
        return v.typeId() == QMetaType::Double ? qint64(v.toDouble()) : v.toLongLong();
    }
    return sqlite3_column_int64(st_, i);
}
double Db::Row::number(int i) const {
    if (q_) return q_->value(i).toDouble();
    return sqlite3_column_double(st_, i);
}
QByteArrayView Db::Row::text(int i) const {
    if (q_) {
        if (!made_[i]) {
            texts_[i] = q_->isNull(i) ? QByteArray("") : q_->value(i).toString().toUtf8();
            made_[i] = true;
        }
        return QByteArrayView(texts_[i]);
    }
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
    return p ? QByteArrayView(p, sqlite3_column_bytes(st_, i)) : QByteArrayView("", 0);
}
QVariant Db::Row::value(int i) const { return q_ ? serverColumn(*q_, i) : columnValue(st_, i); }

void Db::Row::next() const {
    const int n = q_->record().count();
    if (made_.size() != n) {
        texts_.resize(n);
        made_.resize(n);
    }
    made_.fill(false);
}

void Db::scan(const QString& sql, const QVariantList& params, const std::function<void(const Row& row)>& each) {
    if (server_) {
        // Streamed row by row (a forward-only query): a table of a million
        // rows is never held whole.
        QSqlQuery q = prepare(sql, params, true, true);
        const Row r(&q);
        scanning_ = true;
        try {
            while (q.next()) {
                r.next();
                each(r);
            }
        } catch (...) {
            scanning_ = false;
            throw;
        }
        scanning_ = false;
        if (q.lastError().isValid()) fail(q.lastError(), sql);
        return;
    }
    bool row = false;
    sqlite3_stmt* st = bulk(sql, params, &row);
    auto* h = static_cast<sqlite3*>(handle());
    const Row r(st);
    scanning_ = true;
    try {
        while (row) {
            each(r);
            const int rc = sqlite3_step(st);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE)
                throw DbError(EngineText::explained(withFullDisk(h, QString::fromUtf8(sqlite3_errmsg(h))), file_));
            row = rc == SQLITE_ROW;
        }
    } catch (...) {
        scanning_ = false;
        sqlite3_reset(st);
        throw;
    }
    scanning_ = false;
    sqlite3_reset(st);
}

QString Db::likePattern(const QString& text) {
    QString p;
    p.reserve(text.size() + 2);
    p += QLatin1Char('%');
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) p += QLatin1Char('\\');
        p += c;
    }
    p += QLatin1Char('%');
    return p;
}

QString Db::placeholders(int columns, int rows) {
    QString one = QStringLiteral("(");
    for (int c = 0; c < columns; ++c) one += c == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    one += QLatin1Char(')');
    QString all;
    all.reserve((one.size() + 1) * rows);
    for (int r = 0; r < rows; ++r) {
        if (r > 0) all += QLatin1Char(',');
        all += one;
    }
    return all;
}

QSqlQuery Db::query(const QString& sql, const QVariantList& params) { return prepare(sql, params); }
QSqlQuery Db::modelQuery(const QString& sql, const QVariantList& params) { return prepare(sql, params, false); }

QVariant Db::scalar(const QString& sql, const QVariantList& params) {
    QSqlQuery& q = cached(sql, params);
    QVariant v = q.next() ? q.value(0) : QVariant();
    q.finish();
    return v;
}

int Db::count(const QString& sql, const QVariantList& params) {
    QSqlQuery& q = cached(sql, params);
    int n = 0;
    while (q.next()) ++n;
    q.finish();
    return n;
}

QStringList Db::tables() {
    if (tables_.isEmpty() && server_) {
        QSqlQuery q = prepare(QStringLiteral("SELECT table_name FROM information_schema.tables "
                                             "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE' ORDER BY table_name"), {});
        while (q.next()) tables_ << q.value(0).toString();
    } else if (tables_.isEmpty()) {
        QSqlQuery q = prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"), {});
        while (q.next()) tables_ << q.value(0).toString();
    }
    return tables_;
}

bool Db::hasTable(const QString& name) { return tables().contains(name, Qt::CaseInsensitive); }

qint64 Db::lastInsertId() {
    if (server_) return scalar(QStringLiteral("SELECT lastval()")).toLongLong();
    return scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
}

int Db::changes() const {
    if (server_) return changes_;
    void* h = handle();
    return h ? sqlite3_changes(static_cast<sqlite3*>(h)) : 0;
}

void Db::begin() {
    control_ = true;
    try {
        if (depth_ == 0 && server_) {
            // The transaction's wait for a lock: the rest of a write's wait
            // that runs again (LockWait), else the whole limit. One round
            // trip: the server takes both statements as one text, run as it
            // stands and not kept with the statements (the rest of a wait
            // differs from one run to the next).
            const int wait = lockWait_ ? lockWait_->timeoutMs() : busyLimitMs();
            const QString sql = dialect_->beginWrite() + QStringLiteral("; SET LOCAL lock_timeout = %1").arg(wait);
            countStatement();
            ensureOpen();
            QSqlQuery q(db_);
            if (!q.exec(sql)) fail(q.lastError(), sql);
        } else if (depth_ == 0) {
            exec(dialect_->beginWrite());
            auto* h = static_cast<sqlite3*>(handle());
            changesAtBegin_ = h ? sqlite3_total_changes64(h) : 0;
            // The write lock is held: no other program adds to the log now.
            if (!stamp_.isEmpty()) {
                const QFileInfo log(file_ + QStringLiteral("-wal"));
                logEmptyAtBegin_ = !log.exists() || log.size() == 0;
            }
        }
        else exec(dialect_->savepoint(QStringLiteral("sp%1").arg(depth_)));
    } catch (...) {
        control_ = false;
        throw;
    }
    control_ = false;
    ++depth_;
}

void Db::commit() {
    if (depth_ <= 0) return;
    control_ = true;
    try {
        if (depth_ == 1) {
            // The mark rides in a transaction that wrote rows: its log pages
            // carry it (only a file connection has a mark).
            auto* h = static_cast<sqlite3*>(handle());
            if (!stamp_.isEmpty() && h && sqlite3_total_changes64(h) != changesAtBegin_)
                exec(dialect_->logStamp(*this, logEmptyAtBegin_));
            committing_ = true;
            exec(dialect_->commit());
            committing_ = false;
            committed_ = false;
        }
        else exec(dialect_->releaseSavepoint(QStringLiteral("sp%1").arg(depth_ - 1)));
    } catch (...) {
        control_ = false;
        committing_ = false;
        // A commit that fails leaves nothing half done: the whole level is undone.
        rollback();
        throw;
    }
    control_ = false;
    --depth_;
}

void Db::rollback() {
    finishReader();
    if (depth_ <= 0) return;
    --depth_;
    const WaitEnd done{[this] { endWait(); }};
    // A connection that was lost took its transaction with it.
    if (!isOpen()) return;
    QSqlQuery q(db_);
    if (depth_ == 0) {
        q.exec(dialect_->rollback());
    } else {
        const QString name = QStringLiteral("sp%1").arg(depth_);
        q.exec(dialect_->rollbackToSavepoint(name));
        q.exec(dialect_->releaseSavepoint(name));
    }
}

void Db::attempt(const std::function<void()>& statements) {
    // A transaction begun by a statement of the caller's (a check's BEGIN)
    // counts as well as one of begin().
    bool inTransaction = depth_ > 0;
    if (server_ && !inTransaction) {
        if (PGconn* c = ServerConnection::handle(db_)) inTransaction = PQtransactionStatus(c) != PQTRANS_IDLE;
    }
    if (!server_ || !inTransaction) {
        statements();
        return;
    }
    const auto control = [this](const QString& sql) {
        control_ = true;
        try {
            exec(sql);
        } catch (...) {
            control_ = false;
            throw;
        }
        control_ = false;
    };
    const QString name = QStringLiteral("attempt%1").arg(depth_);
    control(dialect_->savepoint(name));
    try {
        statements();
    } catch (...) {
        finishReader();
        if (isOpen()) {
            QSqlQuery q(db_);
            q.exec(dialect_->rollbackToSavepoint(name));
            q.exec(dialect_->releaseSavepoint(name));
        }
        throw;
    }
    control(dialect_->releaseSavepoint(name));
}

void Db::rollbackEverything() {
    for (Db* db : liveConnections())
        while (db->depth_ > 0) db->rollback();
}

Transaction::Transaction(Db& db) : db_(db) { db_.begin(); }

Transaction::~Transaction() {
    if (!done_) db_.rollback();
}

void Transaction::commit() {
    if (done_) return;
    done_ = true;
    db_.commit();
}
