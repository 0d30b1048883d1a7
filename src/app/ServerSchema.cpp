#include "app/ServerSchema.h"
#include "app/ServerUpgrade.h"
#include "app/ServerObjects.h"
#include "app/ServerAudit.h"

#include "app/DocKinds.h"
#include "app/Schema.h"
#include "app/SchemaTables.h"
#include "platform/Db.h"
#include "platform/PostgresDialect.h"
#include "platform/ServerConfig.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

#include <functional>

#include <libpq-fe.h>

namespace ServerSchema {

namespace {
// The advisory lock a transaction that fills an empty database holds ("KELV").
constexpr qint64 kFillLockKey = 0x4B454C56;

} // namespace

bool isFixedForm(const QString& table, const QString& column) {
    const TableDef* t = SchemaTables::find(table);
    const ColumnDef* c = t ? t->column(column) : nullptr;
    return c && c->fixedForm;
}

const QList<Table>& tables() { return SchemaTables::tables(); }

QStringList keyedColumns(const Table& t) {
    QStringList out;
    for (const Column& c : t.columns)
        if (c.gbkKey) out << c.name;
    return out;
}

namespace {
QString storedKeyColumn(const QString& column) { return PostgresDialect::storedGbkKeyDefinition(column); }
} // namespace

QStringList headCopyColumns() {
    QStringList out;
    for (const QString& d : headCopyColumnDefinitions()) out << d.section(QLatin1Char(' '), 0, 0);
    return out;
}

QStringList headCopyColumnDefinitions() { return PostgresDialect::headCopyColumnDefinitions(); }

QString headCopyIndex(const QString& linesTable) { return linesTable + QStringLiteral("_head"); }

bool keepsHeadCopy(const QString& table) {
    const TableDef* t = SchemaTables::find(table);
    return t && !t->linesOf.isEmpty();
}

QString bulkLoadSetting() { return QStringLiteral("kelvora.bulk_load"); }

namespace {
QString headCopyOf(const QString& lines) { return QStringLiteral("kelvora_head_of_") + lines.toLower(); }
QString headCopyTo(const QString& header) { return QStringLiteral("kelvora_head_to_") + header.toLower(); }
} // namespace

QStringList headCopyStatements() {
    QStringList out;
    const QString idle = QStringLiteral("  IF current_setting('%1', true) = 'on' THEN RETURN %2; END IF;\n");
    for (const DocKindInfo& k : docKinds()) {
        const QString& h = k.headerTable;
        const QString& l = k.linesTable;
        // A new line, or one moved to another document, takes its document's
        // date and mark. The document's row is held against change until
        // this transaction ends, so a date changed at the same moment by
        // another workstation reaches this line too (its update waits and
        // then sees the line).
        out << QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql "
                              "SET search_path FROM CURRENT AS $f$\nBEGIN\n%2"
                              "  SELECT myDate, theDel INTO NEW.theHeadDate, NEW.theHeadDel FROM %3 WHERE theNum = NEW.theNum FOR SHARE;\n"
                              "  RETURN NEW;\nEND\n$f$")
                   .arg(headCopyOf(l), idle.arg(bulkLoadSetting(), QStringLiteral("NEW")), h);
        // A document written, renumbered or deleted passes its date and mark
        // on to its lines (a deleted or renumbered one leaves its old lines none).
        out << QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql "
                              "SET search_path FROM CURRENT AS $f$\nBEGIN\n%2"
                              "  IF TG_OP = 'DELETE' THEN\n"
                              "    UPDATE %3 SET theHeadDate = NULL, theHeadDel = NULL WHERE theNum = OLD.theNum\n"
                              "      AND (theHeadDate IS NOT NULL OR theHeadDel IS NOT NULL);\n"
                              "    RETURN NULL;\n"
                              "  END IF;\n"
                              "  IF TG_OP = 'UPDATE' THEN\n"
                              "    IF OLD.theNum IS DISTINCT FROM NEW.theNum THEN\n"
                              "      UPDATE %3 SET theHeadDate = NULL, theHeadDel = NULL WHERE theNum = OLD.theNum\n"
                              "        AND (theHeadDate IS NOT NULL OR theHeadDel IS NOT NULL);\n"
                              "    END IF;\n"
                              "  END IF;\n"
                              "  UPDATE %3 SET theHeadDate = NEW.myDate, theHeadDel = NEW.theDel WHERE theNum = NEW.theNum\n"
                              "    AND (theHeadDate IS DISTINCT FROM NEW.myDate OR theHeadDel IS DISTINCT FROM NEW.theDel);\n"
                              "  RETURN NULL;\nEND\n$f$")
                   .arg(headCopyTo(h), idle.arg(bulkLoadSetting(), QStringLiteral("NULL")), l);
        out << QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(headCopyOf(l), l);
        out << QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT OR UPDATE OF theNum ON %2 FOR EACH ROW EXECUTE FUNCTION %1()")
                   .arg(headCopyOf(l), l);
        out << QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(headCopyTo(h), h);
        out << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT OR UPDATE OF theNum, myDate, theDel OR DELETE ON %2 "
                              "FOR EACH ROW EXECUTE FUNCTION %1()")
                   .arg(headCopyTo(h), h);
    }
    return out;
}

QStringList headCopyIndexes() {
    // The copies first, then what the reports and lists read of a line, so
    // that a year's lines are read from the index alone.
    QStringList out;
    for (const DocKindInfo& k : docKinds()) {
        QStringList include{QStringLiteral("theNum"), QStringLiteral("ID")};
        for (const Table& t : tables()) {
            if (t.name.compare(k.linesTable, Qt::CaseInsensitive) != 0) continue;
            for (const Column& c : t.columns)
                for (const char* read : {"AID", "theCount", "APrice", "thePrice", "GHCount"})
                    if (c.name.compare(QLatin1String(read), Qt::CaseInsensitive) == 0) include << c.name;
        }
        out << QStringLiteral("CREATE INDEX %1 ON %2(theHeadDate, theHeadDel, theDel) INCLUDE (%3)")
                   .arg(headCopyIndex(k.linesTable), k.linesTable, include.join(QStringLiteral(", ")));
    }
    return out;
}

void fillHeadCopies(QSqlDatabase& db) {
    for (const DocKindInfo& k : docKinds()) {
        ServerConnection::run(db, QStringLiteral("UPDATE %1 l SET theHeadDate = h.myDate, theHeadDel = h.theDel FROM %2 h "
                                                 "WHERE h.theNum = l.theNum AND (l.theHeadDate IS DISTINCT FROM h.myDate "
                                                 "OR l.theHeadDel IS DISTINCT FROM h.theDel)")
                                      .arg(k.linesTable, k.headerTable));
        // Lines without a document keep none (a line moved off it by hand).
        ServerConnection::run(db, QStringLiteral("UPDATE %1 l SET theHeadDate = NULL, theHeadDel = NULL "
                                                 "WHERE (l.theHeadDate IS NOT NULL OR l.theHeadDel IS NOT NULL) "
                                                 "AND NOT EXISTS (SELECT 1 FROM %2 h WHERE h.theNum = l.theNum)")
                                      .arg(k.linesTable, k.headerTable));
    }
}

QStringList headCopyMismatches(QSqlDatabase& db) {
    QStringList out;
    for (const DocKindInfo& k : docKinds()) {
        QSqlQuery q = ServerConnection::run(
            db, QStringLiteral("SELECT count(*) FROM %1 l LEFT JOIN %2 h ON h.theNum = l.theNum "
                               "WHERE l.theHeadDate IS DISTINCT FROM h.myDate OR l.theHeadDel IS DISTINCT FROM h.theDel")
                    .arg(k.linesTable, k.headerTable));
        const qint64 n = q.next() ? q.value(0).toLongLong() : 0;
        if (n > 0)
            out << QStringLiteral("表 %1 中有 %2 行明细为报表保存的单据日期或作废标记与其单据的不一致").arg(k.linesTable).arg(n);
    }
    return out;
}

QString createTable(const Table& t) { return postgresDialect().createTable(t); }

QString createIndex(const IndexDef& index) {
    // The index as the file has it, without "IF NOT EXISTS": made once, with the tables.
    return postgresDialect().createIndex(index, false);
}

QString versionTable() { return QStringLiteral("kelvora_version"); }

int tableCount(QSqlDatabase& db) {
    QSqlQuery q = ServerConnection::run(db, QStringLiteral(
        "SELECT count(*) FROM information_schema.tables "
        "WHERE table_schema NOT IN ('pg_catalog', 'information_schema') AND table_schema NOT LIKE 'pg\\_%'"));
    return q.next() ? q.value(0).toInt() : 0;
}

namespace {
bool hasTable(QSqlDatabase& db, const QString& name) {
    QSqlQuery q = ServerConnection::run(db, QStringLiteral("SELECT to_regclass(?) IS NOT NULL"), {name.toLower()});
    return q.next() && q.value(0).toBool();
}
} // namespace

int version(QSqlDatabase& db) {
    if (!hasTable(db, versionTable())) return 0;
    QSqlQuery q = ServerConnection::run(db, QStringLiteral("SELECT max(version) FROM %1").arg(versionTable()));
    return q.next() ? q.value(0).toInt() : 0;
}

void checkOpenable(QSqlDatabase& db, const ServerConfig& where) {
    QStringList missing;
    for (const QString& t : Schema::requiredTables())
        if (!hasTable(db, t)) missing << t;
    if (!hasTable(db, versionTable())) missing << versionTable();
    if (!missing.isEmpty())
        throw DbError(QStringLiteral("无法连接数据库服务器 %1:%2 上的数据库 %3：它不是本程序的数据库（缺少表 %4）。")
                          .arg(where.host).arg(where.port).arg(where.database, missing.join(QStringLiteral("、"))));
    checkVersion(version(db), Schema::latestVersion(), where);
    ServerUpgrade::checkBuild(db, ServerUpgrade::ownBuild(), where);
}

void checkVersion(int v, int latest, const ServerConfig& where) {
    if (v > latest)
        throw DbError(QStringLiteral("无法连接数据库服务器 %1:%2 上的数据库 %3：它由较新版本的程序创建（版本 %4，本程序支持到版本 %5），请使用新版本的程序。")
                          .arg(where.host).arg(where.port).arg(where.database).arg(v).arg(latest),
                      QString::fromLatin1(Schema::kNewerDatabaseCode));
    if (v < Schema::firstServerVersion())
        throw DbError(QStringLiteral("无法连接数据库服务器 %1:%2 上的数据库 %3：它的版本（%4）早于任何服务器上的数据库（最早为版本 %5），"
                                     "数据库可能已损坏；程序没有打开它，也未做任何改动。")
                          .arg(where.host).arg(where.port).arg(where.database).arg(v).arg(Schema::firstServerVersion()));
}

namespace {
// The identity sequence of a table's ID, as the server names it ("" when none).
QString sequenceOf(QSqlDatabase& db, const QString& table) {
    QSqlQuery q = ServerConnection::run(db, QStringLiteral("SELECT pg_get_serial_sequence(?, 'id')"), {table.toLower()});
    if (!q.next() || q.value(0).isNull()) return QString();
    return q.value(0).toString();
}
} // namespace

qint64 lastId(QSqlDatabase& db, const QString& table) {
    const QString seq = sequenceOf(db, table);
    if (seq.isEmpty()) return 0;
    QSqlQuery s = ServerConnection::run(db, QStringLiteral("SELECT last_value, is_called FROM %1").arg(seq));
    if (!s.next()) return 0;
    // Not yet called, last_value is the next ID itself (1 for a sequence never used).
    return s.value(1).toBool() ? s.value(0).toLongLong() : s.value(0).toLongLong() - 1;
}

void setNextId(QSqlDatabase& db, const QString& table, qint64 floor) {
    const QString seq = sequenceOf(db, table);
    if (seq.isEmpty()) return;
    QSqlQuery m = ServerConnection::run(db, QStringLiteral("SELECT coalesce(max(ID), 0) FROM %1").arg(table));
    const qint64 largest = std::max<qint64>(m.next() ? m.value(0).toLongLong() : 0, floor);
    // RESTART, unlike setval, belongs to the transaction: a rollback puts the
    // sequence back as it was (a failed restore or copy leaves no counter moved).
    ServerConnection::run(db, QStringLiteral("ALTER SEQUENCE %1 RESTART WITH %2").arg(seq).arg(std::max<qint64>(largest, 0) + 1));
}

void requireEmpty(QSqlDatabase& db, const ServerConfig& where) {
    // The program's schema made by someone else beforehand would be theirs.
    QSqlQuery s = ServerConnection::run(db, QStringLiteral("SELECT to_regnamespace(?) IS NOT NULL"), {ServerConnection::programSchema()});
    if (s.next() && s.value(0).toBool())
        throw DbError(QStringLiteral("数据库服务器 %1:%2 上的数据库 %3 中已有模式 %4，不是空数据库；未做任何改动。"
                                     "请指定一个新建的空数据库。")
                          .arg(where.host).arg(where.port).arg(where.database, ServerConnection::programSchema()));
    const int existing = tableCount(db);
    if (existing > 0)
        throw DbError(QStringLiteral("数据库服务器 %1:%2 上的数据库 %3 中已有 %4 个数据表，不是空数据库；未做任何改动。"
                                     "请指定一个新建的空数据库。")
                          .arg(where.host).arg(where.port).arg(where.database).arg(existing));
}

void lockEmptyDatabase(QSqlDatabase& db, const ServerConfig& where) {
    // One key of this program's own for filling a database; held until the
    // transaction ends.
    QSqlQuery q = ServerConnection::run(db, QStringLiteral("SELECT pg_try_advisory_xact_lock(%1)").arg(kFillLockKey));
    if (!q.next() || !q.value(0).toBool())
        throw DbError(QStringLiteral("数据库服务器 %1:%2 上的数据库 %3 正由另一个程序（kelvora-tool copy 或 init）写入本程序的数据表；"
                                     "未做任何改动。请等它结束后再试。")
                          .arg(where.host).arg(where.port).arg(where.database));
    requireEmpty(db, where);
}

void createIndexes(QSqlDatabase& db) {
    for (const IndexDef& i : SchemaTables::indexes()) ServerConnection::run(db, createIndex(i));
    for (const QString& st : headCopyIndexes()) ServerConnection::run(db, st);
}

namespace {
// Whether every function of the statements is in the database once, as the
// statement makes it (ServerObjects: by its whole definition).
bool functionsCurrent(QSqlDatabase& db, const QStringList& statements, const QRegularExpression&) {
    return ServerObjects::functionsCurrent(db, statements);
}

} // namespace

// Creates (or replaces) the key functions, inside the caller's transaction,
// with the search path narrowed to the database's schema while they are
// made: the stored key's function keeps that path, so that it finds the
// key wherever it runs (pg_restore loads the tables with an empty path).
// The path is put back after them.
void createInSchemaPath(QSqlDatabase& db, const QStringList& statements) {
    QSqlQuery p = ServerConnection::run(db, QStringLiteral("SELECT current_setting('search_path'), quote_ident(current_schema())"));
    if (!p.next() || p.value(1).isNull())
        throw DbError(QStringLiteral("数据库中没有可用的模式（search_path 中的模式都不存在），无法建立排序函数。"));
    const QString path = p.value(0).toString();
    ServerConnection::run(db, QStringLiteral("SELECT set_config('search_path', ?, true)"), {p.value(1).toString()});
    for (const QString& st : statements) ServerConnection::run(db, st);
    ServerConnection::run(db, QStringLiteral("SELECT set_config('search_path', ?, true)"), {path});
}

namespace {
void createKeyFunctions(QSqlDatabase& db) { createInSchemaPath(db, PostgresDialect::gbkKeyFunctions()); }

// The database's columns, and which of them are citext.
struct ServerColumns {
    QSet<QString> present, citext;  // "table.column" in lower case
    static QString name(const QString& table, const QString& column) { return (table + QLatin1Char('.') + column).toLower(); }
    bool has(const QString& table, const QString& column) const { return present.contains(name(table, column)); }
    bool isCitext(const QString& table, const QString& column) const { return citext.contains(name(table, column)); }
};
ServerColumns serverColumns(QSqlDatabase& db) {
    ServerColumns out;
    QSqlQuery q = ServerConnection::run(db, QStringLiteral(
        "SELECT table_name, column_name, udt_name FROM information_schema.columns WHERE table_schema = current_schema()"));
    while (q.next()) {
        const QString name = ServerColumns::name(q.value(0).toString(), q.value(1).toString());
        out.present.insert(name);
        if (q.value(2).toString() == QLatin1String("citext")) out.citext.insert(name);
    }
    return out;
}

// What the database lacks of this program's column types, per table as
// "ALTER COLUMN"/"ADD COLUMN" clauses: the columns of fixed form it still
// keeps as citext, the stored GBK keys it does not have.
QMap<QString, QStringList> columnsToRefresh(QSqlDatabase& db) {
    const ServerColumns have = serverColumns(db);
    QMap<QString, QStringList> out;
    for (const Table& t : tables()) {
        for (const Column& c : t.columns)
            if (c.fixedForm && have.isCitext(t.name, c.name))
                out[t.name] << QStringLiteral("ALTER COLUMN %1 TYPE text COLLATE \"C\"").arg(c.name);
        for (const QString& c : keyedColumns(t))
            if (have.has(t.name, c) && !have.has(t.name, PostgresDialect::storedGbkKey(c)))
                out[t.name] << QStringLiteral("ADD COLUMN ") + storedKeyColumn(c);
    }
    return out;
}

// Runs change(db) in one transaction holding the lock the schema upgrade
// takes, when needed(db) says so before and again under the lock: a second
// workstation opening at once waits for the first and finds the work done.
bool underVersionLock(QSqlDatabase& db, const std::function<bool(QSqlDatabase&)>& needed,
                      const std::function<void(QSqlDatabase&)>& change) {
    if (!needed(db)) return false;
    // Inside the caller's transaction (an upgrade, which holds the lock): part of it.
    if (PGconn* c = ServerConnection::handle(db); c && PQtransactionStatus(c) != PQTRANS_IDLE) {
        change(db);
        return true;
    }
    ServerConnection::begin(db);
    try {
        ServerConnection::run(db, QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(versionTable()));
        const bool run = needed(db);
        if (run) change(db);
        ServerConnection::commit(db);
        return run;
    } catch (...) {
        db.rollback();
        throw;
    }
}
} // namespace

bool refreshFunctions(QSqlDatabase& db) {
    static const QRegularExpression nameOf(QStringLiteral("FUNCTION (\\w+)\\("));
    const QStringList statements = PostgresDialect::gbkKeyFunctions();
    return underVersionLock(
        db, [&](QSqlDatabase& d) { return !functionsCurrent(d, statements, nameOf); },
        [&](QSqlDatabase& d) {
            createKeyFunctions(d);
            // The keys a table keeps were made by the earlier function: made again.
            const ServerColumns have = serverColumns(d);
            for (const Table& t : tables()) {
                QStringList clauses;
                for (const QString& c : keyedColumns(t)) {
                    const QString key = PostgresDialect::storedGbkKey(c);
                    if (!have.has(t.name, key)) continue;
                    clauses << QStringLiteral("DROP COLUMN %1").arg(key) << QStringLiteral("ADD COLUMN ") + storedKeyColumn(c);
                }
                if (!clauses.isEmpty())
                    ServerConnection::run(d, QStringLiteral("ALTER TABLE %1 %2").arg(t.name, clauses.join(QStringLiteral(", "))));
            }
        });
}

bool refreshColumnTypes(QSqlDatabase& db) {
    return underVersionLock(
        db, [](QSqlDatabase& d) { return !columnsToRefresh(d).isEmpty(); },
        [](QSqlDatabase& d) {
            const QMap<QString, QStringList> todo = columnsToRefresh(d);
            for (auto it = todo.cbegin(); it != todo.cend(); ++it)
                ServerConnection::run(d, QStringLiteral("ALTER TABLE %1 %2").arg(it.key(), it.value().join(QStringLiteral(", "))));
        });
}

namespace {
QStringList headCopyFunctions() {
    QStringList out;
    for (const QString& st : headCopyStatements())
        if (st.startsWith(QLatin1String("CREATE OR REPLACE FUNCTION"))) out << st;
    return out;
}

// What of the copies the database lacks: columns, functions as this program
// writes them, triggers, indexes.
bool headCopiesCurrent(QSqlDatabase& db) {
    static const QRegularExpression nameOf(QStringLiteral("FUNCTION (\\w+)\\("));
    const ServerColumns have = serverColumns(db);
    for (const DocKindInfo& k : docKinds())
        for (const QString& c : headCopyColumns())
            if (!have.has(k.linesTable, c)) return false;
    if (!functionsCurrent(db, headCopyFunctions(), nameOf)) return false;
    // Ours by their whole definitions (ServerObjects), not by their names.
    if (ServerObjects::ownTriggers(db, headCopyStatements()) != 2 * int(docKinds().size())) return false;
    QStringList indexes;
    for (const DocKindInfo& k : docKinds()) indexes << headCopyIndex(k.linesTable).toLower();
    QSqlQuery i = ServerConnection::run(db, QStringLiteral("SELECT count(*) FROM pg_indexes WHERE schemaname = current_schema() "
                                                           "AND indexname = ANY(string_to_array(?, ','))"),
                                        {indexes.join(QLatin1Char(','))});
    return i.next() && i.value(0).toInt() == int(indexes.size());
}
} // namespace

bool needsRefresh(QSqlDatabase& db) {
    static const QRegularExpression nameOf(QStringLiteral("FUNCTION (\\w+)\\("));
    return !functionsCurrent(db, PostgresDialect::gbkKeyFunctions(), nameOf) || !columnsToRefresh(db).isEmpty() ||
           !headCopiesCurrent(db);
}

bool refreshHeadCopies(QSqlDatabase& db) {
    return underVersionLock(
        db, [](QSqlDatabase& d) { return !headCopiesCurrent(d); },
        [](QSqlDatabase& d) {
            const ServerColumns have = serverColumns(d);
            for (const DocKindInfo& k : docKinds()) {
                QStringList add;
                for (const QString& c : headCopyColumnDefinitions())
                    if (!have.has(k.linesTable, c.section(QLatin1Char(' '), 0, 0))) add << QStringLiteral("ADD COLUMN ") + c;
                if (!add.isEmpty())
                    ServerConnection::run(d, QStringLiteral("ALTER TABLE %1 %2").arg(k.linesTable, add.join(QStringLiteral(", "))));
            }
            createInSchemaPath(d, headCopyStatements());
            fillHeadCopies(d);
            for (QString st : headCopyIndexes())
                ServerConnection::run(d, st.replace(QStringLiteral("CREATE INDEX "), QStringLiteral("CREATE INDEX IF NOT EXISTS ")));
        });
}

void placeExtension(QSqlDatabase& db) {
    const QString schema = ServerConnection::programSchema();
    QSqlQuery q = ServerConnection::run(db, QStringLiteral("SELECT n.nspname FROM pg_extension e JOIN pg_namespace n ON n.oid = e.extnamespace "
                                                           "WHERE e.extname = 'citext'"));
    if (!q.next()) {
        ServerConnection::run(db, QStringLiteral("CREATE EXTENSION citext SCHEMA %1").arg(schema));
        return;
    }
    if (q.value(0).toString() == schema) return;
    // Elsewhere (an earlier program's public, or put in every new database
    // by the server's administrator): its types and operators must be on
    // the program's path, so it moves.
    try {
        ServerConnection::run(db, QStringLiteral("ALTER EXTENSION citext SET SCHEMA %1").arg(schema));
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("数据库中的扩展 citext 在模式 %1 中，本程序须把它移到模式 %2，但服务器拒绝了（%3）。"
                                     "请让数据库服务器的管理员执行 ALTER EXTENSION citext SET SCHEMA %2，或删除这个扩展后再试；未做任何改动。")
                          .arg(q.value(0).toString(), schema, e.text()));
    }
}

void moveIntoProgramSchema(QSqlDatabase& db) {
    const QString schema = ServerConnection::programSchema();
    QSqlQuery here = ServerConnection::run(db, QStringLiteral("SELECT current_schema()"));
    const QString from = here.next() ? here.value(0).toString() : QString();
    if (from == schema || from.isEmpty()) return;
    ServerConnection::run(db, QStringLiteral("CREATE SCHEMA %1").arg(schema));
    // The program's tables, with their indexes, constraints, triggers and
    // identity sequences; anything else of the schema stays where it is.
    QStringList moving{versionTable(), ServerAudit::table()};
    for (const Table& t : tables()) moving << t.name.toLower();
    QSqlQuery t = ServerConnection::run(db, QStringLiteral("SELECT c.relname FROM pg_class c WHERE c.relnamespace = to_regnamespace(?) "
                                                           "AND c.relkind = 'r' AND c.relname = ANY(string_to_array(?, ','))"),
                                        {from, moving.join(QLatin1Char(','))});
    QStringList found;
    while (t.next()) found << t.value(0).toString();
    for (const QString& name : found)
        ServerConnection::run(db, QStringLiteral("ALTER TABLE %1.%2 SET SCHEMA %3").arg(from, name, schema));
    // The program's functions (the order keys, the copies' triggers'),
    // which look in the schema they were made in: in the new one from now on.
    QStringList functions;
    static const QRegularExpression nameOf(QStringLiteral("FUNCTION (\\w+)\\("));
    for (const QString& st : ServerObjects::functionStatements()) functions << nameOf.match(st).captured(1).toLower();
    QSqlQuery f = ServerConnection::run(db, QStringLiteral("SELECT p.proname, pg_get_function_identity_arguments(p.oid), p.proconfig IS NOT NULL "
                                                           "FROM pg_proc p WHERE p.pronamespace = to_regnamespace(?) "
                                                           "AND p.proname = ANY(string_to_array(?, ',')) "
                                                           "AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_proc'::regclass "
                                                           "AND d.objid = p.oid AND d.deptype = 'e')"),
                                        {from, functions.join(QLatin1Char(','))});
    struct Fn { QString name, args; bool path; };
    QList<Fn> fns;
    while (f.next()) fns.append({f.value(0).toString(), f.value(1).toString(), f.value(2).toBool()});
    for (const Fn& fn : fns) {
        ServerConnection::run(db, QStringLiteral("ALTER FUNCTION %1.%2(%3) SET SCHEMA %4").arg(from, fn.name, fn.args, schema));
        if (fn.path) ServerConnection::run(db, QStringLiteral("ALTER FUNCTION %1.%2(%3) SET search_path = %1").arg(schema, fn.name, fn.args));
    }
    placeExtension(db);
    // This connection looks in the new schema alone from now on (undone
    // with the transaction if it fails).
    ServerConnection::run(db, QStringLiteral("SELECT set_config('search_path', ?, false)"), {schema});
}

void createSchema(QSqlDatabase& db, bool initialRows, const QString& unitName, bool withIndexes) {
    // Every object of the program in its own schema (the connection's path
    // names it, so that everything below lands there).
    ServerConnection::run(db, QStringLiteral("CREATE SCHEMA %1").arg(ServerConnection::programSchema()));
    placeExtension(db);
    // Names are ordered by this key (the server has no GBK collation).
    createKeyFunctions(db);
    for (const Table& t : tables()) ServerConnection::run(db, createTable(t));
    createInSchemaPath(db, headCopyStatements());
    // The record of changes, before the first row (the initial rows are its first entries).
    ServerAudit::install(db);
    if (withIndexes) createIndexes(db);
    ServerConnection::run(db, QStringLiteral("CREATE TABLE %1 (version integer NOT NULL, build integer)").arg(versionTable()));
    ServerConnection::run(db, QStringLiteral("INSERT INTO %1(version) VALUES(?)").arg(versionTable()), {Schema::latestVersion()});
    ServerUpgrade::recordBuild(db, ServerUpgrade::ownBuild());
    if (initialRows) {
        Schema::insertInitialRows([&db](const QString& sql, const QVariantList& params) { ServerConnection::run(db, sql, params); },
                                  unitName);
        // The rows written with their ID (the settings row) leave the sequence behind.
        for (const Table& t : tables()) setNextId(db, t.name);
    }
}

void create(QSqlDatabase& db, const ServerConfig& where, bool initialRows, const QString& unitName) {
    requireEmpty(db, where);
    ServerConnection::begin(db);
    try {
        lockEmptyDatabase(db, where);
        createSchema(db, initialRows, unitName);
        ServerConnection::commit(db);
    } catch (...) {
        db.rollback();
        throw;
    }
}

} // namespace ServerSchema
