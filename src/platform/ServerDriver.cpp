#include "platform/ServerDriver.h"

#include "platform/PostgresDialect.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <libpq-fe.h>

#include <vector>

namespace {
// The engine code a lost server connection is told by (connection_failure).
const QLatin1String lostCode("08006");
} // namespace

QVariant DbDriverSupport::serverColumn(const QSqlQuery& q, int i) {
    return q.isNull(i) ? QVariant(QMetaType::fromType<QString>()) : q.value(i);
}

using DbDriverSupport::serverColumn;

ServerDriver::ServerDriver(Db& db, const ServerConfig& config, bool readOnly)
    : DbDriver(db), config_(config), readOnly_(readOnly) {
    db_.dialect_ = &postgresDialect();
}

QString ServerDriver::where() const { return config_.where(); }

QVariant ServerDriver::serverValue(const QVariant& p) {
    switch (p.typeId()) {
    case QMetaType::Bool: return p.toBool() ? 1 : 0;
    case QMetaType::QString: return p.toString().isNull() ? QVariant(QStringLiteral("")) : p;
    default: return p;
    }
}

void ServerDriver::connect() {
    // The statements kept for the connection before go with it.
    db_.cache_.clear();
    QSqlDatabase& q = db_.db_;
    QString& name = db_.name_;
    if (QSqlDatabase::contains(name) && QSqlDatabase::database(name, false).driverName() == QLatin1String("QPSQL")) {
        // A window may still hold a query read on the connection before (a
        // grid's rows): that connection stays, closed, until this one goes,
        // so reading or dropping such a query does no harm. The new one gets
        // a name of its own.
        q.close();
        q = QSqlDatabase();
        db_.retired_ << name;
        name = name.section(QLatin1Char('.'), 0, 0) + QStringLiteral(".%1").arg(db_.retired_.size());
    }
    q = QSqlDatabase();
    if (QSqlDatabase::contains(name)) QSqlDatabase::removeDatabase(name);
    q = ServerConnection::open(config_, name);
    // numeric columns read as double, as the file's REAL columns read.
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    QSqlQuery setup(q);
    for (const QString& st : db_.dialect_->writableSetup()) setup.exec(st);
    // A limit of the tests or the tool: a statement outside a transaction waits as long.
    if (DbDriverSupport::busyLimitOverride() > 0)
        setup.exec(QStringLiteral("SET lock_timeout = %1").arg(DbDriverSupport::busyLimitOverride()));
    if (DbDriverSupport::idleTransactionLimitOverride() > 0)
        setup.exec(QStringLiteral("SET idle_in_transaction_session_timeout = %1").arg(DbDriverSupport::idleTransactionLimitOverride()));
    if (readOnly_)
        setup.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
    lastUsed_ = QDateTime::currentMSecsSinceEpoch();
}

void ServerDriver::checkIdle() {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const int idle = DbDriverSupport::idleCheckOverride() >= 0 ? DbDriverSupport::idleCheckOverride() : Db::idleCheckAfterMs;
    if (now - lastUsed_ >= idle) {
        // An empty statement runs nothing: it only finds whether the
        // connection still stands.
        PGconn* c = ServerConnection::handle(db_.db_);
        PGresult* r = c ? PQexec(c, "") : nullptr;
        // A backend the server ended may answer with its FATAL before
        // libpq has seen the connection close.
        const QString state = r ? QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
        if (r) PQclear(r);
        if (connectionLost() || ServerConnection::lostBy(state)) {
            db_.cache_.clear();
            db_.db_.close();
        }
    }
    lastUsed_ = now;
}

void ServerDriver::reopen() {
    // A transaction ends with the connection it ran on: its statements never
    // go on over a new one (they would each commit on their own).
    if (db_.depth_ > 0) throw DbError(connectionLostText(false), lostCode);
    // Only the connection is made again; the database was checked when it was opened.
    connect();
}

bool ServerDriver::connectionLost() const { return ServerConnection::lost(db_.db_); }

QString ServerDriver::connectionLostText(bool committing) const {
    if (committing)
        return QStringLiteral("与数据库%1 的连接在保存时中断了：无法确认本次操作是否已经保存。请检查网络，重新查询核对后再继续。").arg(where());
    if (db_.depth_ > 0)
        return QStringLiteral("与数据库%1 的连接中断了：本次操作没有完成，它的修改都没有保存。请检查网络后再试一次，程序会重新连接。").arg(where());
    return QStringLiteral("与数据库%1 的连接中断了：本次操作没有完成。请检查网络后再试一次，程序会重新连接。").arg(where());
}

void ServerDriver::fail(const QSqlError& err) {
    if (connectionLost() || ServerConnection::lostBy(err.nativeErrorCode())) {
        // The server or the network dropped the connection: the server undid
        // the open transaction. The user is told so; the statements kept for
        // the connection go, and the next statement outside a transaction
        // connects again.
        const QString text = connectionLostText(db_.committing_);
        db_.cache_.clear();
        db_.db_.close();
        throw DbError(text, lostCode);
    }
    // The server's driver gives its SQLSTATE.
    failWith(DbDriverSupport::engineText(err), err.nativeErrorCode());
}

void ServerDriver::failWith(const QString& engine, const QString& code) {
    // Another program's write and this one's waited for each other (or one
    // read what the other changed): the server undid this one.
    if (db_.dialect_->failureOf(code) == SqlDialect::Failure::Conflict)
        throw DbError(QStringLiteral("另一个程序正在同时写入数据库，与本次写入冲突，本次写入已撤销。请等它写完后再试。（引擎信息：%1）")
                          .arg(engine.section(QLatin1Char('\n'), 0, 0).trimmed()),
                      code);
    DbDriver::failWith(engine, code);
}

QSqlQuery ServerDriver::run(const QString& sql, const QVariantList& params, bool forwardOnly, bool stream) {
    QSqlQuery q(db_.db_);
    // On the server a forward-only query streams its rows, and the next
    // statement on the connection would drop those not yet read: the whole
    // result is fetched instead, so loops may run statements as they read.
    q.setForwardOnly(forwardOnly && stream);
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
    if (!ok) fail(q.lastError());
    if (!q.isSelect()) changes_ = q.numRowsAffected();
    return q;
}

QSqlQuery& ServerDriver::cached(const QString& sql, const QVariantList& params) {
    auto& cache = db_.cache_;
    if (params.isEmpty()) {
        // Run as it stands (see run); kept so the caller can read it.
        QSqlQuery q(db_.db_);
        if (!q.exec(sql)) fail(q.lastError());
        if (!q.isSelect()) changes_ = q.numRowsAffected();
        auto slot = cache.insert(QStringLiteral("\x01") + sql, q);
        return slot.value();
    }
    auto it = cache.find(sql);
    if (it == cache.end()) {
        if (cache.size() > 256) cache.clear();
        QSqlQuery q(db_.db_);
        q.setForwardOnly(false);
        if (!q.prepare(sql)) fail(q.lastError());
        it = cache.insert(sql, q);
    }
    QSqlQuery& q = it.value();
    for (int i = 0; i < params.size(); ++i) q.bindValue(i, serverValue(params[i]));
    if (!q.exec()) {
        QSqlError err = q.lastError();
        q.finish();
        fail(err);
    }
    if (!q.isSelect()) changes_ = q.numRowsAffected();
    return q;
}

void ServerDriver::bulkExec(const QString& sql, const QVariantList& params) {
    // The server's driver prepares and binds itself: the cached statement.
    db_.cached(sql, params).finish();
}

QVariant ServerDriver::bulkScalar(const QString& sql, const QVariantList& params) {
    QSqlQuery& q = db_.cached(sql, params);
    const QVariant v = q.next() ? serverColumn(q, 0) : QVariant();
    q.finish();
    return v;
}

void ServerDriver::bulkRows(const QString& sql, const QVariantList& params, const std::function<void(const QVariantList& row)>& each) {
    // The cached prepared statement (a query of its own would be prepared
    // and freed again, two more round trips); its rows are taken out
    // before each runs, which may run statements of its own meanwhile.
    QSqlQuery& q = db_.cached(sql, params);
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
}

void ServerDriver::scan(const QString& sql, const QVariantList& params, const std::function<void(const Db::Row& row)>& each) {
    // Streamed row by row (a forward-only query): a table of a million
    // rows is never held whole.
    QSqlQuery q = db_.prepare(sql, params, true, true);
    const Db::Row r(&q);
    db_.scanning_ = true;
    try {
        while (q.next()) {
            r.next();
            each(r);
        }
    } catch (...) {
        db_.scanning_ = false;
        throw;
    }
    db_.scanning_ = false;
    if (q.lastError().isValid()) fail(q.lastError());
}

QStringList ServerDriver::readTables() {
    QStringList out;
    QSqlQuery q = db_.prepare(QStringLiteral("SELECT table_name FROM information_schema.tables "
                                             "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE' ORDER BY table_name"), {});
    while (q.next()) out << q.value(0).toString();
    return out;
}

QStringList ServerDriver::readIndexes() {
    QStringList out;
    QSqlQuery q = db_.prepare(QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()"), {});
    while (q.next()) out << q.value(0).toString();
    return out;
}

qint64 ServerDriver::lastInsertId() { return db_.scalar(QStringLiteral("SELECT lastval()")).toLongLong(); }

void ServerDriver::beginOutermost() {
    // The transaction's wait for a lock: the rest of a write's wait that
    // runs again (LockWait), else the whole limit. One round trip: the
    // server takes both statements as one text, run as it stands and not
    // kept with the statements (the rest of a wait differs from one run to
    // the next).
    const int wait = db_.lockWait_ ? db_.lockWait_->timeoutMs() : db_.busyLimitMs();
    const QString sql = db_.dialect_->beginWrite() + QStringLiteral("; SET LOCAL lock_timeout = %1").arg(wait);
    db_.countStatement();
    db_.ensureOpen();
    QSqlQuery q(db_.db_);
    if (!q.exec(sql)) fail(q.lastError());
}

bool ServerDriver::failureEndsTransaction() const {
    // A transaction begun by a statement of the caller's (a check's BEGIN)
    // counts as well as one of begin().
    if (db_.depth_ > 0) return true;
    PGconn* c = ServerConnection::handle(db_.db_);
    return c && PQtransactionStatus(c) != PQTRANS_IDLE;
}
