#include "platform/SqliteDialect.h"

#include "platform/Db.h"
#include "platform/EngineText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>

QString SqlDialect::gbkOrder(const QStringList& exprs, const QString& separator) const {
    QStringList terms;
    terms.reserve(exprs.size());
    for (const QString& e : exprs) terms << gbkOrder(e);
    return terms.join(separator);
}

QString SqlDialect::gbkOrderStored(const QStringList& tableColumns, const QString& separator) const {
    QStringList terms;
    terms.reserve(tableColumns.size());
    for (const QString& c : tableColumns) terms << gbkOrderStored(c);
    return terms.join(separator);
}

QString SqlDialect::likeAny(const QStringList& exprs) const {
    QStringList terms;
    terms.reserve(exprs.size());
    for (const QString& e : exprs) terms << QLatin1Char('(') + likeNoCase(e) + QLatin1Char(')');
    return QLatin1Char('(') + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

QString SqlDialect::createTable(const TableDef& table) const {
    QStringList columns;
    columns.reserve(table.columns.size());
    for (const ColumnDef& c : table.columns) columns << columnDefinition(c);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, columns.join(QStringLiteral(", ")));
}

QString SqlDialect::createIndex(const IndexDef& index, bool ifNotExists) const {
    return QStringLiteral("CREATE %1INDEX %2%3 ON %4(%5)")
        .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), ifNotExists ? QStringLiteral("IF NOT EXISTS ") : QString(),
             index.name, index.table, index.columns.join(QStringLiteral(", ")));
}

QString SqliteDialect::widthCheck(const ColumnDef& c) const {
    return c.kind == ColumnDef::Text && c.width > 0 ? QStringLiteral("length(%1) <= %2").arg(c.name).arg(c.width) : QString();
}

QString SqliteDialect::columnDefinition(const ColumnDef& c) const {
    QString s = c.name;
    switch (c.kind) {
    case ColumnDef::Key: return s + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
    case ColumnDef::Text: s += QStringLiteral(" TEXT COLLATE NOCASE"); break;
    case ColumnDef::Integer: s += QStringLiteral(" INTEGER"); break;
    case ColumnDef::Number: s += QStringLiteral(" REAL"); break;
    }
    if (!c.defaultValue.isEmpty()) s += QStringLiteral(" DEFAULT ") + c.defaultValue;
    const QString width = widthCheck(c);
    if (!width.isEmpty()) s += QStringLiteral(" CHECK (%1)").arg(width);
    if (c.kind == ColumnDef::Integer || c.kind == ColumnDef::Number)
        s += QStringLiteral(" CHECK (typeof(%1) IN ('integer', 'real', 'null'))").arg(c.name);
    return s;
}

QString SqlDialect::limited(const QString& select, qint64 limit, qint64 offset) const {
    return select + (offset > 0 ? QStringLiteral(" LIMIT %1 OFFSET %2").arg(limit).arg(offset) : QStringLiteral(" LIMIT %1").arg(limit));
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

QString SqliteDialect::returning(const QString& write, const QStringList& columns) const { return write + returning(columns); }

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

// Writers wait for each other (the write lock is held only while a save
// writes); a wait this long means something holds the file far longer.
int SqliteDialect::busyTimeoutMs() const { return 30000; }

SqlDialect::Failure SqliteDialect::failureOf(const QString& engineCode) const {
    // The extended result code: its low byte is the primary code.
    bool ok = false;
    const int code = engineCode.toInt(&ok);
    if (!ok) return Failure::Other;
    if (code == SQLITE_BUSY_SNAPSHOT) return Failure::Conflict;
    if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY) return Failure::Duplicate;
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Failure::Busy;
    default: return Failure::Other;
    }
}

QStringList SqliteDialect::bulkLoadSetup(int cacheKiB, bool durable) const {
    QStringList s = {QStringLiteral("PRAGMA cache_size = -%1").arg(cacheKiB)};
    if (!durable) s << QStringLiteral("PRAGMA synchronous = OFF");
    return s;
}

QStringList SqliteDialect::scanSetup(int cacheKiB) const {
    // The file mapped into memory (up to 1 GiB): pages are read in place, not copied.
    return {QStringLiteral("PRAGMA cache_size = -%1").arg(cacheKiB), QStringLiteral("PRAGMA mmap_size = 1073741824")};
}

int SqliteDialect::schemaVersion(Db& db) const { return db.scalar(QStringLiteral("PRAGMA user_version")).toInt(); }

void SqliteDialect::setSchemaVersion(Db& db, int version) const {
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

QList<SqlDialect::Column> SqliteDialect::columns(Db& db, const QString& table) const {
    QList<Column> out;
    QSqlQuery q = db.query(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
    while (q.next())
        out.append({q.value(1).toString(), q.value(2).toString().toUpper(), q.value(4).isNull() ? QVariant() : q.value(4),
                    q.value(5).toInt() != 0});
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

bool SqliteDialect::cannotWrite(Db& db) const {
    auto* handle = static_cast<sqlite3*>(db.handle());
    return handle && sqlite3_db_readonly(handle, "main") == 1;
}

void SqliteDialect::writeBackLog(Db& db) const {
    if (auto* h = static_cast<sqlite3*>(db.handle()))
        sqlite3_wal_checkpoint_v2(h, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

void SqliteDialect::keepNoLog(Db& db) const { db.exec(QStringLiteral("PRAGMA journal_mode = DELETE")); }

int SqliteDialect::pageSize(Db& db) const { return db.scalar(QStringLiteral("PRAGMA page_size")).toInt(); }

void SqliteDialect::changePageSize(Db& db, int bytes) const {
    // The new size takes effect when the file is written anew.
    db.exec(QStringLiteral("PRAGMA page_size = %1").arg(bytes));
    db.exec(QStringLiteral("VACUUM"));
}

qint64 SqliteDialect::databaseMark(Db& db) const { return db.scalar(QStringLiteral("PRAGMA application_id")).toLongLong(); }

void SqliteDialect::setDatabaseMark(Db& db, qint64 mark) const {
    db.exec(QStringLiteral("PRAGMA application_id = %1").arg(mark));
}

QStringList SqliteDialect::beginSnapshot() const {
    // A transaction takes its snapshot with its first read.
    return {QStringLiteral("BEGIN"), QStringLiteral("SELECT count(*) FROM sqlite_master")};
}

QStringList SqliteDialect::companionSuffixes() const {
    return {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};
}

// ---- the log beside the file ---------------------------------------------------
//
// The write-ahead log ("<file>-wal") is a 32-byte header (magic, format,
// page size, checkpoint sequence, two salts, a checksum of the first 24
// bytes) and frames, each a 24-byte header (page number, the file's size in
// pages after the commit on a commit frame, else 0, the header's two salts,
// a running checksum) and the page. The engine replays the frames up to the
// last commit frame whose salts and checksums hold, whatever file the log
// came from. The file's own header holds its page size (offset 16), its
// change counter (24) and a four-byte application id (68).
//
// The mark: every write transaction of this program writes the file's first
// page with an application id of its own, so each commit in a log carries
// the id and the change counter the engine writes with that page. Its upper
// half is random per database; its lower half is drawn anew whenever a write
// begins an empty log, so two copies of one database, written apart, carry
// different marks with the same counter. A log continues the file when the
// file is the state the log began from (its counter just before the log's
// first) or the state one of the log's commits wrote (the same mark and
// counter).

namespace {

quint32 bigEndian(const uchar* p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]); }
quint32 word(const uchar* p, bool big) { return big ? bigEndian(p) : quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | quint32(p[0]); }

// The log's running checksum over n bytes (a multiple of 8).
void addChecksum(const uchar* p, qsizetype n, bool big, quint32& s0, quint32& s1) {
    for (qsizetype i = 0; i + 8 <= n; i += 8) {
        s0 += word(p + i, big) + s1;
        s1 += word(p + i + 4, big) + s0;
    }
}

QByteArray readStart(const QString& file, qint64 n) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.read(n);
}

// What the committed part of a log holds: its page size and the application
// id and change counter of every copy of the first page in it.
struct LogContent {
    bool valid = false;       // a header the engine accepts
    quint32 pageSize = 0;
    bool committed = false;   // at least one commit the engine would replay
    QList<quint32> ids, counters;
};

LogContent readLog(QFile& log) {
    LogContent c;
    const QByteArray head = log.read(32);
    if (head.size() < 32) return c;
    const auto* h = reinterpret_cast<const uchar*>(head.constData());
    const quint32 magic = bigEndian(h);
    if (magic != 0x377f0682 && magic != 0x377f0683) return c;
    const bool big = magic & 1;
    const quint32 pageSize = bigEndian(h + 8);
    if (bigEndian(h + 4) != 3007000 || pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1))) return c;
    quint32 s0 = 0, s1 = 0;
    addChecksum(h, 24, big, s0, s1);
    if (s0 != bigEndian(h + 24) || s1 != bigEndian(h + 28)) return c;
    c.valid = true;
    c.pageSize = pageSize;
    // Frames up to the first one the engine would stop at; the first page's
    // copies count once their commit frame has been read.
    QList<quint32> ids, counters;
    QByteArray frame;
    frame.resize(qsizetype(24 + pageSize));
    auto* f = reinterpret_cast<uchar*>(frame.data());
    for (;;) {
        if (log.read(frame.data(), frame.size()) != frame.size()) break;
        if (bigEndian(f + 8) != bigEndian(h + 16) || bigEndian(f + 12) != bigEndian(h + 20)) break;
        addChecksum(f, 8, big, s0, s1);
        addChecksum(f + 24, pageSize, big, s0, s1);
        if (s0 != bigEndian(f + 16) || s1 != bigEndian(f + 20)) break;
        if (bigEndian(f) == 1) {
            ids << bigEndian(f + 24 + 68);
            counters << bigEndian(f + 24 + 24);
        }
        if (bigEndian(f + 4) != 0) {
            c.committed = true;
            c.ids += ids;
            c.counters += counters;
            ids.clear();
            counters.clear();
        }
    }
    return c;
}

// Why the log does not belong to the file with that header; empty when it does.
QString foreignLog(const QByteArray& fileHead, const LogContent& log) {
    if (!log.valid || !log.committed) return {};  // the engine replays nothing of it
    const auto* h = reinterpret_cast<const uchar*>(fileHead.constData());
    const quint32 pageSize = (quint32(h[16]) << 8 | h[17]) == 1 ? 65536 : (quint32(h[16]) << 8 | h[17]);
    if (pageSize != log.pageSize)
        return QStringLiteral("日志的页大小 %1 字节与数据库的 %2 字节不同").arg(log.pageSize).arg(pageSize);
    const quint32 id = bigEndian(h + 68);
    // A file of an earlier build takes its mark with its first write, which
    // may still be in the log: it cannot be told apart.
    if (id == 0) return {};
    const auto database = [](quint32 mark) { return mark >> 16; };
    for (const quint32 logId : log.ids)
        if (database(logId) != database(id)) return QStringLiteral("日志是另一个数据库的（标识 %1，本数据库 %2）").arg(logId).arg(id);
    // Every commit of this program that writes rows marks its log.
    if (log.ids.isEmpty()) return QStringLiteral("日志中没有本数据库的标识");
    // The file holds the first page as the log began or as one of the log's
    // commits wrote it: a file changed less or more than that is another state.
    const quint32 counter = bigEndian(h + 24);
    const quint32 first = *std::min_element(log.counters.begin(), log.counters.end());
    const quint32 last = *std::max_element(log.counters.begin(), log.counters.end());
    if (counter + 1 < first || counter > last)
        return QStringLiteral("日志记录的是这个文件另一时刻的状态（文件修改计数 %1，日志 %2–%3）").arg(counter).arg(first).arg(last);
    if (counter + 1 == log.counters.first()) return {};
    for (qsizetype i = 0; i < log.ids.size(); ++i)
        if (log.ids.at(i) == id && log.counters.at(i) == counter) return {};
    return QStringLiteral("日志是这个数据库另一个副本的（本文件标识 %1、修改计数 %2 的状态不在日志中）").arg(id).arg(counter);
}

} // namespace

void SqliteDialect::checkLog(const QString& file) const {
    const QString logFile = file + QStringLiteral("-wal");
    // A program that has the file open may write back and restart its log
    // while it is read: read until the file's header and the log's header
    // stay the same around a whole reading.
    for (int attempt = 0; attempt < 5; ++attempt) {
        QFile log(logFile);
        if (!log.exists() || !log.open(QIODevice::ReadOnly)) return;  // no log, or one the engine cannot read either
        const QByteArray before = readStart(file, 100);
        if (before.size() < 100) return;  // the engine refuses such a file by itself
        const QByteArray logHead = readStart(logFile, 32);
        const LogContent content = readLog(log);
        if (before != readStart(file, 100) || logHead != readStart(logFile, 32)) continue;
        const QString why = foreignLog(before, content);
        if (why.isEmpty()) return;
        throw DbError(QStringLiteral("数据库文件旁的日志文件 %1 不属于这个数据库：%2。若把日志并入，数据会被改乱，"
                                     "程序不打开这个文件，数据库文件和日志文件都未做任何改动：%3")
                          .arg(QDir::toNativeSeparators(logFile), why, QDir::toNativeSeparators(file)));
    }
    // Still changing after every reading: a program writes it right now, as its own log.
}

QString SqliteDialect::logStamp(Db& db, bool newState) const {
    // A file of an earlier build has none: it gets one with its first write
    // (opening alone changes nothing).
    const quint32 id = quint32(db.scalar(QStringLiteral("PRAGMA application_id")).toLongLong());
    quint32 mark = id;
    if (id == 0) {
        mark = quint32(QRandomGenerator::system()->bounded(1, 0x7fffffff));
    } else if (newState) {
        // The database's part stays, the state's part is drawn anew (never the same, never 0 in all).
        quint32 state;
        do state = QRandomGenerator::system()->bounded(1u, 0x10000u);
        while (state == (id & 0xffff));
        mark = (id & 0x7fff0000u) | state;
    }
    return QStringLiteral("PRAGMA application_id = %1").arg(mark);
}
