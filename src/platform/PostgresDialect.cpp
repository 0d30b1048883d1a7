#include "platform/PostgresDialect.h"

#include "platform/Db.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace {
PostgresDialect::BackupWriter& backupWriter() {
    static PostgresDialect::BackupWriter w;
    return w;
}
const QString kUpper = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
const QString kLower = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
} // namespace

const SqlDialect& postgresDialect() {
    static const PostgresDialect d;
    return d;
}

QString PostgresDialect::name() const { return QStringLiteral("PostgreSQL"); }

QString PostgresDialect::rowsInKeyOrder(const QString& table, const QString& from, const QString& keys) const {
    // The keys as one array, numbered in their order: each row is then found
    // by its primary key, and the rows come in that number's order, instead
    // of a pass over every row of the table to match them and a sort of the
    // wide rows again by the names.
    if (from != table && !from.startsWith(table + QLatin1Char(' '))) return {};
    return QStringLiteral("unnest(ARRAY(%1)) WITH ORDINALITY AS kelvora_first(kelvora_key, kelvora_place) "
                          "INNER JOIN %2 ON %2.ID = kelvora_first.kelvora_key%3 order by kelvora_first.kelvora_place")
        .arg(keys, table, from.mid(table.size()));
}

QStringList PostgresDialect::gbkKeyFunctions() {
    // The key is the text's GBK bytes after folding ASCII capitals (and only
    // those) to small letters. NULL stays NULL.
    //
    // kelvora_gbk_key is a plain SQL expression, which the planner copies
    // into the statement instead of calling a function per row (a sorted
    // list of 35,000 lines takes the key of three names on each): the usual
    // texts, ASCII and the common Chinese characters (U+4E00 to U+9FA5, every
    // one of them in GBK), are converted right there. It is STABLE because
    // the conversion it uses is; a copied expression must not claim more.
    //
    // Any other text goes to kelvora_gbk_key_any, which converts it character
    // by character, a character GBK lacks (or one outside the basic plane)
    // as '?', so that the key never fails. Its exception blocks each start a
    // subtransaction, which cannot happen while a statement runs in parallel
    // (in its workers nor in the leading process), so it is PARALLEL UNSAFE,
    // and so is every statement using the key: marked safe, a large sorted
    // statement the planner splits over workers fails.
    const QString any = QStringLiteral(
        "CREATE OR REPLACE FUNCTION kelvora_gbk_key_any(t text) RETURNS bytea "
        "LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL UNSAFE AS $f$\n"
        "DECLARE\n"
        "  s text := translate(t, '%1', '%2');\n"
        "  r bytea := '\\x'::bytea;\n"
        "  c text;\n"
        "BEGIN\n"
        "  BEGIN\n"
        "    RETURN convert_to(s, 'GBK');\n"
        "  EXCEPTION WHEN others THEN\n"
        "    NULL;\n"
        "  END;\n"
        "  FOREACH c IN ARRAY regexp_split_to_array(s, '') LOOP\n"
        "    BEGIN\n"
        "      IF ascii(c) > 65535 THEN r := r || '\\x3f'::bytea;\n"
        "      ELSE r := r || convert_to(c, 'GBK'); END IF;\n"
        "    EXCEPTION WHEN others THEN\n"
        "      r := r || '\\x3f'::bytea;\n"
        "    END;\n"
        "  END LOOP;\n"
        "  RETURN r;\n"
        "END\n"
        "$f$")
                              .arg(kUpper, kLower);
    // No capitals: the text as it is; with capitals: folded first.
    const QString key = QStringLiteral(
        "CREATE OR REPLACE FUNCTION kelvora_gbk_key(t text) RETURNS bytea "
        "LANGUAGE sql STABLE PARALLEL UNSAFE AS $f$\n"
        "SELECT CASE WHEN t ~ '^[\\x01-\\x40\\x5b-\\x7f\u4e00-\u9fa5]*$' THEN convert_to(t, 'GBK')\n"
        "            WHEN t ~ '^[\\x01-\\x7f\u4e00-\u9fa5]*$' THEN convert_to(translate(t, '%1', '%2'), 'GBK')\n"
        "            ELSE kelvora_gbk_key_any(t) END\n"
        "$f$")
                              .arg(kUpper, kLower);
    // The same key as a value a table keeps (a generated column must be
    // IMMUTABLE; the key depends only on the database's encoding, which a
    // database never changes). It keeps the search path it is made with
    // (the caller makes it with the database's schema alone): pg_restore
    // loads the tables with an empty path, and the key must still find the
    // functions it calls.
    const QString stored = QStringLiteral(
        "CREATE OR REPLACE FUNCTION kelvora_gbk_key_stored(t text) RETURNS bytea "
        "LANGUAGE sql IMMUTABLE PARALLEL UNSAFE SET search_path FROM CURRENT AS $f$SELECT kelvora_gbk_key(t)$f$");
    return {any, key, stored};
}

QString PostgresDialect::storedGbkKey(const QString& tableColumn) { return tableColumn + QStringLiteral("_gbk"); }

bool PostgresDialect::keepsGbkKey(const QString& tableColumn) {
    const qsizetype dot = tableColumn.indexOf(QLatin1Char('.'));
    if (dot < 0) return false;
    const TableDef* t = TableDefs::find(tableColumn.left(dot));
    const ColumnDef* c = t ? t->column(tableColumn.mid(dot + 1)) : nullptr;
    return c && c->gbkKey;
}

QString PostgresDialect::storedGbkKeyDefinition(const QString& column) {
    return QStringLiteral("%1 bytea GENERATED ALWAYS AS (kelvora_gbk_key_stored(%2)) STORED").arg(storedGbkKey(column), column);
}

QStringList PostgresDialect::headCopyColumnDefinitions() {
    return {QStringLiteral("theHeadDate text COLLATE \"C\""), QStringLiteral("theHeadDel bigint")};
}

QString PostgresDialect::widthCheck(const ColumnDef& c) const {
    return c.kind == ColumnDef::Text && c.width > 0 ? QStringLiteral("char_length(%1) <= %2").arg(c.name).arg(c.width) : QString();
}

QString PostgresDialect::columnDefinition(const ColumnDef& c) const {
    QString s = c.name;
    switch (c.kind) {
    case ColumnDef::Key: s += QStringLiteral(" bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"); break;
    case ColumnDef::Text: s += c.fixedForm ? QStringLiteral(" text COLLATE \"C\"") : QStringLiteral(" citext"); break;
    case ColumnDef::Integer: s += QStringLiteral(" bigint"); break;
    case ColumnDef::Number: s += QStringLiteral(" numeric(18,4)"); break;
    }
    if (!c.defaultValue.isEmpty()) s += QStringLiteral(" DEFAULT ") + c.defaultValue;
    const QString width = widthCheck(c);
    if (!width.isEmpty()) s += QStringLiteral(" CHECK (%1)").arg(width);
    return s;
}

QString PostgresDialect::createTable(const TableDef& t) const {
    QStringList cols;
    for (const ColumnDef& c : t.columns) cols << columnDefinition(c);
    for (const ColumnDef& c : t.columns)
        if (c.gbkKey) cols << storedGbkKeyDefinition(c.name);
    if (!t.linesOf.isEmpty()) cols << headCopyColumnDefinitions();
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(t.name, cols.join(QStringLiteral(", ")));
}

QString PostgresDialect::gbkOrderStored(const QString& tableColumn) const {
    if (!keepsGbkKey(tableColumn)) return gbkOrder(tableColumn);
    return QStringLiteral("%1 NULLS FIRST, (%2)::text COLLATE \"C\"").arg(storedGbkKey(tableColumn), tableColumn);
}

QString PostgresDialect::gbkGroupKeys(const QStringList& tableColumns) const {
    QString out;
    for (const QString& c : tableColumns)
        if (keepsGbkKey(c)) out += QStringLiteral(", ") + storedGbkKey(c);
    return out;
}

QString PostgresDialect::quoteName(const QString& name) const {
    QString folded = name;
    for (QChar& ch : folded)
        if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) ch = QChar(ch.unicode() + 32);
    return SqlDialect::quoteName(folded);
}

QString PostgresDialect::gbkOrder(const QString& expr) const {
    // As SQLite orders: NULL first, then the GBK key, texts equal in it by
    // their UTF-8 bytes (code point order).
    return QStringLiteral("kelvora_gbk_key((%1)::text) NULLS FIRST, (%1)::text COLLATE \"C\"").arg(expr);
}

QString PostgresDialect::round4(const QString& expr) const { return QStringLiteral("round((%1)::numeric, 4)").arg(expr); }

QString PostgresDialect::daysBetween(const QString& from, const QString& to) const {
    // An empty date is no date (NULL), as julianday('') is on the file.
    return QStringLiteral("(nullif((%1)::text, '')::date - nullif((%2)::text, '')::date)").arg(to, from);
}

QString PostgresDialect::ifNull(const QString& expr, const QString& fallback) const {
    return QStringLiteral("coalesce(%1, %2)").arg(expr, fallback);
}

QString PostgresDialect::likeNoCase(const QString& expr, const QString& pattern) const {
    return QStringLiteral("(%1)::text ILIKE %2 ESCAPE '\\'").arg(expr, pattern);
}

QString PostgresDialect::upsert(const QString& table, const QStringList& columns, const QString& values,
                                const QStringList& conflictColumns, const QString& assignments) const {
    // The server takes a bare column in an assignment's value for ambiguous
    // (the row's or the proposed one's): the row's columns are named with
    // the table, the assigned columns stay bare.
    QString set = assignments;
    static const QRegularExpression word(QStringLiteral("(?<![.\\w])([A-Za-z_]\\w*)(?!\\w|\\s*\\()"));
    QString qualified;
    qsizetype last = 0;
    auto it = word.globalMatch(set);
    while (it.hasNext()) {
        const auto m = it.next();
        qualified += set.mid(last, m.capturedStart() - last);
        const QString w = m.captured(1);
        bool column = false;
        for (const QString& c : columns)
            if (c.compare(w, Qt::CaseInsensitive) == 0) column = true;
        // An assigned column: at the start or after a comma, followed by "=".
        const QString before = set.left(m.capturedStart()).trimmed();
        const QString after = set.mid(m.capturedEnd()).trimmed();
        const bool assigned = (before.isEmpty() || before.endsWith(QLatin1Char(','))) && after.startsWith(QLatin1Char('='))
                              && !after.startsWith(QLatin1String("=="));
        qualified += column && !assigned ? table + QLatin1Char('.') + w : w;
        last = m.capturedEnd();
    }
    qualified += set.mid(last);
    return QStringLiteral("INSERT INTO %1(%2) VALUES%3 ON CONFLICT(%4) DO UPDATE SET %5")
        .arg(table, columns.join(QStringLiteral(", ")), values, conflictColumns.join(QStringLiteral(", ")), qualified);
}

QString PostgresDialect::excluded(const QString& column) const { return QStringLiteral("excluded.") + column; }

QString PostgresDialect::returning(const QStringList& columns) const {
    return QStringLiteral(" RETURNING ") + columns.join(QStringLiteral(", "));
}

QString PostgresDialect::returning(const QString& write, const QStringList& columns) const { return write + returning(columns); }

QStringList PostgresDialect::beginSnapshot() const {
    // A repeatable-read transaction takes its snapshot with its first statement.
    return {QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"), QStringLiteral("SELECT 1")};
}

QString PostgresDialect::beginWrite() const { return QStringLiteral("BEGIN"); }
QString PostgresDialect::commit() const { return QStringLiteral("COMMIT"); }
QString PostgresDialect::rollback() const { return QStringLiteral("ROLLBACK"); }
QString PostgresDialect::savepoint(const QString& name) const { return QStringLiteral("SAVEPOINT ") + name; }
QString PostgresDialect::releaseSavepoint(const QString& name) const { return QStringLiteral("RELEASE SAVEPOINT ") + name; }
QString PostgresDialect::rollbackToSavepoint(const QString& name) const {
    return QStringLiteral("ROLLBACK TO SAVEPOINT ") + name;
}

QStringList PostgresDialect::writableSetup() const {
    // A lock held by another workstation is waited for as long as the file's
    // busy timeout; dates and numbers in the server's text are ISO and plain.
    // A statistics of a year groups some 27,000 rows of eight columns: with
    // the server's usual 4 MB for a sort or hash it spills to disk and sorts
    // instead (3 times as long); a workstation's statements get 64 MB each.
    // The program's tables, a decade of a storekeeper's work, stay in the
    // server's memory: reading a row through an index costs little more than
    // reading it in a scan, and with that cost the server joins a year of
    // lines to their documents through the lines' index instead of reading
    // every line of the decade (statistics of a year a third quicker).
    // A workstation frozen inside a transaction (a suspended laptop, a cut
    // cable) is ended by the server after 30 s idle, its locks released; no
    // action of the program waits for the user inside a transaction, and a
    // save's statements follow each other within milliseconds. Its own next
    // statement then finds the connection gone and says so.
    return {QStringLiteral("SET lock_timeout = %1").arg(busyTimeoutMs()), QStringLiteral("SET statement_timeout = 0"),
            QStringLiteral("SET idle_in_transaction_session_timeout = 30000"),
            QStringLiteral("SET work_mem = '64MB'"), QStringLiteral("SET random_page_cost = 1.1"),
            QStringLiteral("SET DateStyle = ISO, YMD"), QStringLiteral("SET standard_conforming_strings = on"),
            QStringLiteral("SET client_min_messages = warning")};
}

int PostgresDialect::busyTimeoutMs() const { return 30000; }

SqlDialect::Failure PostgresDialect::failureOf(const QString& engineCode) const {
    // SQLSTATE: lock_not_available (the lock_timeout ran out), query_canceled
    // (a statement_timeout); serialization_failure, deadlock_detected;
    // unique_violation.
    if (engineCode == QLatin1String("55P03") || engineCode == QLatin1String("57014")) return Failure::Busy;
    if (engineCode == QLatin1String("40001") || engineCode == QLatin1String("40P01")) return Failure::Conflict;
    if (engineCode == QLatin1String("23505")) return Failure::Duplicate;
    return Failure::Other;
}

QStringList PostgresDialect::bulkLoadSetup(int cacheKiB, bool durable) const {
    // Batch work may compute between its statements as long as it needs.
    QStringList s = {QStringLiteral("SET work_mem = '%1kB'").arg(std::max(4096, cacheKiB)),
                     QStringLiteral("SET idle_in_transaction_session_timeout = 0")};
    if (!durable) s << QStringLiteral("SET synchronous_commit = off");
    return s;
}

QStringList PostgresDialect::scanSetup(int cacheKiB) const {
    return {QStringLiteral("SET work_mem = '%1kB'").arg(std::max(4096, cacheKiB)),
            QStringLiteral("SET idle_in_transaction_session_timeout = 0")};
}

int PostgresDialect::schemaVersion(Db& db) const {
    return db.scalar(QStringLiteral("SELECT coalesce(max(version), 0) FROM kelvora_version")).toInt();
}

void PostgresDialect::setSchemaVersion(Db& db, int version) const {
    // The one row keeps what else it records (the build that wrote it).
    db.exec(QStringLiteral("UPDATE kelvora_version SET version = ?"), {version});
    if (db.changes() == 0) db.exec(QStringLiteral("INSERT INTO kelvora_version(version) VALUES(?)"), {version});
}

QList<SqlDialect::Column> PostgresDialect::columns(Db& db, const QString& table) const {
    QList<Column> out;
    QSqlQuery q = db.query(QStringLiteral("SELECT column_name, data_type, udt_name, column_default, is_identity FROM information_schema.columns "
                                          "WHERE table_schema = current_schema() AND table_name = lower(?) AND is_generated = 'NEVER' "
                                          // The lines' copies of their documents' dates are the server's own.
                                          "AND column_name NOT IN ('theheaddate', 'theheaddel') "
                                          "ORDER BY ordinal_position"),
                           {table});
    while (q.next()) {
        const QString type = q.value(1).toString();
        const QString udt = q.value(2).toString();
        QString mapped;
        if (type == QLatin1String("bigint") || type == QLatin1String("integer") || type == QLatin1String("smallint"))
            mapped = QStringLiteral("INTEGER");
        else if (type == QLatin1String("numeric") || type == QLatin1String("double precision") || type == QLatin1String("real"))
            mapped = QStringLiteral("REAL");
        else if (udt == QLatin1String("citext") || type == QLatin1String("text") || type.contains(QLatin1String("char")))
            mapped = QStringLiteral("TEXT");
        else
            mapped = type.toUpper();
        QVariant def;
        const QString d = q.value(3).toString();
        // An identity column has none; a literal default reads "0" or "'0'::numeric".
        if (!q.value(3).isNull() && !d.contains(QLatin1String("nextval"))) {
            QString lit = d.section(QStringLiteral("::"), 0, 0);
            if (lit.startsWith(QLatin1Char('(')) && lit.endsWith(QLatin1Char(')'))) lit = lit.mid(1, lit.size() - 2);
            if (lit.startsWith(QLatin1Char('\'')) && lit.endsWith(QLatin1Char('\''))) lit = lit.mid(1, lit.size() - 2);
            def = lit;
        }
        out.append({q.value(0).toString(), mapped, def, q.value(4).toString() == QLatin1String("YES")});
    }
    return out;
}

QStringList PostgresDialect::integrityCheck(Db& db, int limit, bool full) const {
    Q_UNUSED(full);
    QStringList out;
    for (const QString& t : db.tables()) {
        try {
            // Under a savepoint: the next tables are read after a refusal.
            db.attempt([&] { db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(t)); });
        } catch (const DbError& e) {
            out << QStringLiteral("表 %1 无法读取：%2").arg(t, e.text());
            if (limit > 0 && out.size() >= limit) break;
        }
    }
    if (out.isEmpty()) out << QStringLiteral("ok");
    return out;
}

void PostgresDialect::setBackupWriter(BackupWriter writer) { backupWriter() = std::move(writer); }

void PostgresDialect::backup(Db& source, const QString& newFile) const {
    if (!backupWriter())
        throw DbError(QStringLiteral("本程序未能备份服务器上的数据库：缺少把服务器数据写成数据库文件的功能。"));
    backupWriter()(source, newFile);
}

void PostgresDialect::writeBackLog(Db&) const {}

QStringList PostgresDialect::companionSuffixes() const { return {}; }

void PostgresDialect::checkLog(const QString&) const {}

QString PostgresDialect::logStamp(Db&, bool) const { return {}; }
