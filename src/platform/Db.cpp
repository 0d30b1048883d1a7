#include "platform/Db.h"

#include "platform/EngineText.h"
#include "platform/FileDriver.h"
#include "platform/PostgresDialect.h"
#include "platform/ServerDriver.h"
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

QString engineText(const QSqlError& err) {
    QString t = err.databaseText().trimmed();
    if (t.isEmpty()) t = err.driverText().trimmed();
    if (t.isEmpty()) t = err.text().trimmed();
    return t;
}
std::function<void()>& processHook() {
    static std::function<void()> hook;
    return hook;
}
} // namespace

QString DbDriverSupport::engineText(const QSqlError& err) { return ::engineText(err); }

DbError::DbError(const QString& text, const QString& engineCode)
    : std::runtime_error(text.toStdString()), text_(text), code_(engineCode) {}

namespace {
int busyLimitOverride = 0;
int idleTransactionLimitOverride = 0;

int idleCheckOverrideMs = -1;
// Ends the Ui's busy state when a statement is done, however it ended.
using WaitEnd = ScopeEnd;
} // namespace

int DbDriverSupport::busyLimitOverride() { return ::busyLimitOverride; }
int DbDriverSupport::idleTransactionLimitOverride() { return ::idleTransactionLimitOverride; }
int DbDriverSupport::idleCheckOverride() { return idleCheckOverrideMs; }

const ServerConfig& DbDriver::serverConfig() const {
    static const ServerConfig none;
    return none;
}

void DbDriver::failWith(const QString& engine, const QString& code) {
    if (db_.dialect_->failureOf(code) == SqlDialect::Failure::Busy) throw DbError(Db::busyText(), code);
    throw DbError(EngineText::explained(engine, where()), code);
}

void Db::setBusyLimitMs(int ms) { busyLimitOverride = ms; }
void Db::setIdleTransactionLimitMs(int ms) { idleTransactionLimitOverride = ms; }

QString Db::busyText() { return QStringLiteral("数据库正忙，请稍后再试。"); }

int Db::busyLimitMs() const { return busyLimitMs(*dialect_); }
int Db::busyLimitMs(const SqlDialect& dialect) { return busyLimitOverride > 0 ? busyLimitOverride : dialect.busyTimeoutMs(); }

Db::LockWait::LockWait(Db& db) : db_(db) {
    active_ = db.driver_->lockWaitRunsAgain() && db.transactionDepth() == 0 && !db.lockWait_;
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
    // Once the busy state shows, a run waits a slice at a time: between
    // slices the windows paint and the busy state's 取消 is taken.
    const qint64 rest = std::max<qint64>(1, limit - (QDateTime::currentMSecsSinceEpoch() - started_));
    return int(std::min<qint64>(rest, waitSliceMs));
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
    // The run gave up and rolled back: nothing of it is written.
    if (!Ui::get().busyGoOn()) throw DbError(cancelledText());
    return true;
}

QString Db::LockWait::cancelledText() {
    return QStringLiteral("已取消：另一台工作站正在写入同样的数据，本次操作没有等它写完，未保存任何内容。");
}

void Db::endWait() {
    if (!waiting_) return;
    waiting_ = false;
    Ui::get().busy(false);
}

Db::Db() : name_(QStringLiteral("kelvora-%1").arg(counter.fetchAndAddRelaxed(1))), dialect_(&sqliteDialect()) {
    driver_ = std::make_unique<FileDriver>(*this);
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

void Db::setProcessStatementHook(std::function<void()> hook) { processHook() = std::move(hook); }

bool Db::isServer() const { return driver_->isServer(); }

const ServerConfig& Db::serverConfig() const { return driver_->serverConfig(); }

QString Db::fileName() const { return driver_->fileName(); }

void Db::openExisting(const QString& file, const OpenCheck& check, const std::function<void(Db&)>& afterOpen) {
    close();
    use(std::make_unique<FileDriver>(*this)).openExisting(file, check, afterOpen);
}

void Db::openReadOnly(const QString& file) {
    close();
    use(std::make_unique<FileDriver>(*this)).openReadOnly(file, false);
}

void Db::openImmutable(const QString& file) {
    close();
    use(std::make_unique<FileDriver>(*this)).openReadOnly(file, true);
}

void Db::createNew(const QString& file) {
    close();
    use(std::make_unique<FileDriver>(*this)).createNew(file);
}

void Db::openServer(const ServerConfig& config, const OpenCheck& check, const std::function<void(Db&)>& afterOpen, bool readOnly) {
    close();
    ServerDriver& server = use(std::make_unique<ServerDriver>(*this, config, readOnly));
    try {
        if (check) {
            // Nothing is written before the database has been read and found to be ours.
            Db probe;
            probe.use(std::make_unique<ServerDriver>(probe, config, true)).connect();
            probe.begin();
            check(probe);
            probe.close();
        }
        server.connect();
        if (afterOpen) afterOpen(*this);
    } catch (...) {
        // A database refused (newer, foreign, not ours) or an open that failed
        // leaves nothing to connect to again: a later statement must never
        // reach that server past the checks.
        close();
        use(std::make_unique<FileDriver>(*this));
        throw;
    }
}

QString Db::where() const { return driver_->where(); }

void Db::setIdleCheckAfterMs(int ms) { idleCheckOverrideMs = ms; }

void Db::ensureOpen() {
    if (isOpen() && depth_ == 0) driver_->checkIdle();
    if (isOpen()) return;
    driver_->reopen();
}

void Db::close() {
    finishReader();
    driver_->forgetStatements();
    cache_.clear();
    tables_.clear();
    if (db_.isValid() && db_.isOpen()) {
        while (depth_ > 0) rollback();
        driver_->beforeClose();
        db_.close();
    }
    depth_ = 0;
    driver_->afterClose();
}

void Db::forgetCached() {
    finishReader();
    driver_->forgetStatements();
    cache_.clear();
    tables_.clear();
}

bool Db::isOpen() const { return db_.isValid() && db_.isOpen(); }

void* Db::handle() const { return driver_->handle(); }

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
    return driver_->run(sql, params, forwardOnly, stream);
}

QSqlQuery& Db::cached(const QString& sql, const QVariantList& params) {
    countStatement();
    const WaitEnd done{[this] { endWait(); }};
    // The connection opens on demand; a file that cannot be opened fails here.
    ensureOpen();
    return driver_->cached(sql, params);
}

void Db::exec(const QString& sql, const QVariantList& params) {
    const QString head = sql.trimmed().left(6).toUpper();
    if (head == QLatin1String("CREATE") || head.startsWith(QLatin1String("DROP")) || head.startsWith(QLatin1String("ALTER"))) {
        // The schema changes: forget what was read of it.
        driver_->forgetStatements();
        cache_.clear();
        tables_.clear();
        QSqlQuery q = prepare(sql, params);
        q.finish();
        driver_->afterWrite();
        return;
    }
    cached(sql, params).finish();
    driver_->afterWrite();
}

void Db::bulkExec(const QString& sql, const QVariantList& params) { driver_->bulkExec(sql, params); }

QVariant Db::bulkScalar(const QString& sql, const QVariantList& params) { return driver_->bulkScalar(sql, params); }

void Db::bulkRows(const QString& sql, const QVariantList& params, const std::function<void(const QVariantList& row)>& each) {
    driver_->bulkRows(sql, params, each);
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
QVariant Db::Row::value(int i) const { return q_ ? DbDriverSupport::serverColumn(*q_, i) : DbDriverSupport::fileColumn(st_, i); }

void Db::Row::next() const {
    const int n = q_->record().count();
    if (made_.size() != n) {
        texts_.resize(n);
        made_.resize(n);
    }
    made_.fill(false);
}

void Db::scan(const QString& sql, const QVariantList& params, const std::function<void(const Row& row)>& each) {
    driver_->scan(sql, params, each);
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
    if (tables_.isEmpty()) tables_ = driver_->readTables();
    return tables_;
}

bool Db::hasTable(const QString& name) { return tables().contains(name, Qt::CaseInsensitive); }

QStringList Db::indexes() { return driver_->readIndexes(); }

void Db::copyInto(Db& target) { driver_->copyInto(target); }

void DbDriver::copyInto(Db&) {
    throw DbError(QStringLiteral("%1 的数据库不能这样整库复制").arg(where()));
}

qint64 Db::lastInsertId() { return driver_->lastInsertId(); }

int Db::changes() const { return driver_->changes(); }

void Db::begin() {
    control_ = true;
    try {
        if (depth_ == 0) driver_->beginOutermost();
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
            driver_->beforeCommit();
            committing_ = true;
            exec(dialect_->commit());
            committing_ = false;
            driver_->afterCommit();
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
    if (!driver_->failureEndsTransaction()) {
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
