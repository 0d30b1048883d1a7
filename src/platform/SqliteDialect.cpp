#include "platform/SqliteDialect.h"

#include "platform/Db.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <sqlite3.h>

QString SqlDialect::gbkOrder(const QStringList& exprs, const QString& separator) const {
    QStringList terms;
    terms.reserve(exprs.size());
    for (const QString& e : exprs) terms << gbkOrder(e);
    return terms.join(separator);
}

QString SqlDialect::likeAny(const QStringList& exprs) const {
    QStringList terms;
    terms.reserve(exprs.size());
    for (const QString& e : exprs) terms << QLatin1Char('(') + likeNoCase(e) + QLatin1Char(')');
    return QLatin1Char('(') + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

QString SqlDialect::limitRows(qint64 limit, qint64 offset) const {
    return offset > 0 ? QStringLiteral(" LIMIT %1 OFFSET %2").arg(limit).arg(offset) : QStringLiteral(" LIMIT %1").arg(limit);
}

QString SqlDialect::numberedRows(const QString& sql, const QString& position) const {
    // The numbering reads the subquery alone and has no ORDER BY of its own,
    // so the subquery's ORDER BY stays in force and the rows arrive in it.
    return QStringLiteral("SELECT numbered_rows.*, ROW_NUMBER() OVER () AS %1 FROM (%2) AS numbered_rows").arg(position, sql);
}

QString SqlDialect::quoteName(const QString& name) const {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString SqlDialect::orderedFirstBy(const QString& sql, const QString& field, bool text, bool ascending) const {
    const QString name = quoteName(field);
    return QStringLiteral("SELECT * FROM (%1) AS ordered_rows ORDER BY %2 %3, ordered_place")
        .arg(numberedRows(sql, QStringLiteral("ordered_place")), text ? gbkOrder(name) : name,
             ascending ? QStringLiteral("ASC") : QStringLiteral("DESC"));
}

qsizetype SqlDialect::closingOrderBy(const QString& sql, qsizetype* terms) {
    static const QRegularExpression orderBy(QStringLiteral("order\\s+by\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression limit(QStringLiteral("limit\\b"), QRegularExpression::CaseInsensitiveOption);
    int depth = 0;
    QChar quote;
    qsizetype order = -1, termsAt = -1;
    bool limited = false;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar ch = sql[i];
        if (!quote.isNull()) {
            if (ch == quote) quote = QChar();
            continue;
        }
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            quote = ch;
        } else if (ch == QLatin1Char('(')) {
            ++depth;
        } else if (ch == QLatin1Char(')')) {
            --depth;
        } else if (depth == 0 && (i == 0 || !sql[i - 1].isLetterOrNumber())) {
            const QChar low = ch.toLower();
            if (low != QLatin1Char('o') && low != QLatin1Char('l')) continue;
            const QRegularExpressionMatch m =
                (low == QLatin1Char('o') ? orderBy : limit)
                    .match(sql, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (!m.hasMatch()) continue;
            if (low == QLatin1Char('o')) {
                order = i;
                termsAt = m.capturedEnd();
                limited = false;
            } else {
                limited = true;
            }
        }
    }
    if (order < 0 || limited) return -1;
    if (terms) *terms = termsAt;
    return order;
}

namespace {
const SqlDialect* programDialect = nullptr;
}

const SqlDialect& sqlDialect() { return programDialect ? *programDialect : sqliteDialect(); }

void setProgramDialect(const SqlDialect& dialect) { programDialect = &dialect; }

const SqlDialect& dialectOf(const Db& db) { return db.dialect(); }

const SqlDialect& sqliteDialect() {
    static const SqliteDialect d;
    return d;
}

QString SqliteDialect::name() const { return QStringLiteral("SQLite"); }

QString SqliteDialect::gbkOrder(const QString& expr) const { return expr + QStringLiteral(" COLLATE GBK"); }

QString SqliteDialect::round4(const QString& expr) const { return QStringLiteral("round(%1, 4)").arg(expr); }

QString SqliteDialect::daysBetween(const QString& from, const QString& to) const {
    return QStringLiteral("(julianday(%1) - julianday(%2))").arg(to, from);
}

QString SqliteDialect::ifNull(const QString& expr, const QString& fallback) const {
    return QStringLiteral("ifnull(%1, %2)").arg(expr, fallback);
}

QString SqliteDialect::likeNoCase(const QString& expr, const QString& pattern) const {
    // SQLite's LIKE ignores the case of ASCII letters (and only of those).
    return QStringLiteral("%1 like %2 ESCAPE '\\'").arg(expr, pattern);
}

QString SqliteDialect::orderedFirstBy(const QString& sql, const QString& field, bool text, bool ascending) const {
    // A field named by an alias comes first in the statement's own ORDER BY
    // (SQLite resolves an alias there, also under COLLATE): one sort, and
    // one that a LIMIT makes a top-N sort. Otherwise the numbered rows.
    qsizetype terms = -1;
    const qsizetype order = closingOrderBy(sql, &terms);
    const QRegularExpression alias(QStringLiteral("\\bAS\\s+(%1|%2)(?![\\w\"])")
                                       .arg(QRegularExpression::escape(field), QRegularExpression::escape(quoteName(field))),
                                   QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    if (order < 0 || !alias.match(sql.left(order)).hasMatch()) return SqlDialect::orderedFirstBy(sql, field, text, ascending);
    const QString name = quoteName(field);
    return sql.left(order) + QStringLiteral("ORDER BY %1 %2, ").arg(text ? gbkOrder(name) : name,
                                                                   ascending ? QStringLiteral("ASC") : QStringLiteral("DESC")) +
           sql.mid(terms).trimmed();
}

QString SqliteDialect::upsert(const QString& table, const QStringList& columns, const QString& values,
                              const QStringList& conflictColumns, const QString& assignments) const {
    return QStringLiteral("INSERT INTO %1(%2) VALUES%3 ON CONFLICT(%4) DO UPDATE SET %5")
        .arg(table, columns.join(QStringLiteral(", ")), values, conflictColumns.join(QStringLiteral(", ")), assignments);
}

QString SqliteDialect::excluded(const QString& column) const { return QStringLiteral("excluded.") + column; }

QString SqliteDialect::returning(const QStringList& columns) const {
    return QStringLiteral(" RETURNING ") + columns.join(QStringLiteral(", "));
}

QString SqliteDialect::beginWrite() const { return QStringLiteral("BEGIN IMMEDIATE"); }
QString SqliteDialect::commit() const { return QStringLiteral("COMMIT"); }
QString SqliteDialect::rollback() const { return QStringLiteral("ROLLBACK"); }
QString SqliteDialect::savepoint(const QString& name) const { return QStringLiteral("SAVEPOINT ") + name; }
QString SqliteDialect::releaseSavepoint(const QString& name) const { return QStringLiteral("RELEASE SAVEPOINT ") + name; }
QString SqliteDialect::rollbackToSavepoint(const QString& name) const {
    return QStringLiteral("ROLLBACK TO SAVEPOINT ") + name;
}

QStringList SqliteDialect::writableSetup() const {
    // The write-ahead log, flushed at every commit: a save reported as done survives a power cut.
    return {QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA synchronous=FULL"),
            QStringLiteral("PRAGMA foreign_keys=OFF")};
}

int SqliteDialect::busyTimeoutMs() const { return 5000; }

QStringList SqliteDialect::bulkLoadSetup(int cacheKiB, bool durable) const {
    QStringList s = {QStringLiteral("PRAGMA cache_size = -%1").arg(cacheKiB)};
    if (!durable) s << QStringLiteral("PRAGMA synchronous = OFF");
    return s;
}

int SqliteDialect::schemaVersion(Db& db) const { return db.scalar(QStringLiteral("PRAGMA user_version")).toInt(); }

void SqliteDialect::setSchemaVersion(Db& db, int version) const {
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

QList<SqlDialect::Column> SqliteDialect::columns(Db& db, const QString& table) const {
    QList<Column> out;
    QSqlQuery q = db.query(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
    while (q.next())
        out.append({q.value(1).toString(), q.value(2).toString().toUpper(), q.value(4).isNull() ? QVariant() : q.value(4)});
    return out;
}

QStringList SqliteDialect::integrityCheck(Db& db, int limit, bool full) const {
    QStringList out;
    const QString pragma = full ? QStringLiteral("integrity_check") : QStringLiteral("quick_check");
    QSqlQuery q = db.query(limit > 0 ? QStringLiteral("PRAGMA %1(%2)").arg(pragma).arg(limit)
                                     : QStringLiteral("PRAGMA %1").arg(pragma));
    while (q.next()) out << q.value(0).toString();
    // The engine may stop the check itself at a page it cannot read.
    if (q.lastError().isValid() && out.isEmpty()) out << q.lastError().databaseText();
    return out;
}

namespace {

void removeWithCompanions(const QString& file, const QStringList& suffixes) {
    QFile::remove(file);
    for (const QString& s : suffixes) QFile::remove(file + s);
}

QString engineText(sqlite3* h) { return QString::fromUtf8(sqlite3_errmsg(h)); }

// Runs sql on h, reading and dropping its rows; the engine's text when it fails.
QString run(sqlite3* h, const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK) return engineText(h);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    const QString err = rc == SQLITE_DONE ? QString() : engineText(h);
    sqlite3_finalize(st);
    return err;
}

} // namespace

void SqliteDialect::backup(Db& source, const QString& newFile) const {
    auto* src = static_cast<sqlite3*>(source.handle());
    if (!source.isOpen() || !src) throw DbError(QStringLiteral("数据库未打开"));
    const QStringList suffixes = companionSuffixes();
    removeWithCompanions(newFile, suffixes);
    QString failure;
    sqlite3* dst = nullptr;
    const QString uri = QUrl::fromLocalFile(QFileInfo(newFile).absoluteFilePath()).toString(QUrl::FullyEncoded) +
                        QStringLiteral("?mode=rwc");
    const int rc0 = sqlite3_open_v2(uri.toUtf8().constData(), &dst,
                                    SQLITE_OPEN_URI | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc0 != SQLITE_OK) {
        failure = dst ? engineText(dst) : QString::fromUtf8(sqlite3_errstr(rc0));
        sqlite3_close_v2(dst);
        removeWithCompanions(newFile, suffixes);
        throw DbError(failure + QStringLiteral(": ") + newFile);
    }
    sqlite3_busy_timeout(dst, busyTimeoutMs());
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
    if (!b) {
        failure = engineText(dst);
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
    // The copy keeps a rollback journal: one self-contained file.
    if (failure.isEmpty()) failure = run(dst, "PRAGMA journal_mode=DELETE");
    sqlite3_close_v2(dst);
    if (!failure.isEmpty()) {
        removeWithCompanions(newFile, suffixes);
        throw DbError(failure);
    }
}

void SqliteDialect::writeBackLog(Db& db) const {
    if (auto* h = static_cast<sqlite3*>(db.handle()))
        sqlite3_wal_checkpoint_v2(h, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

QStringList SqliteDialect::companionSuffixes() const {
    return {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};
}
