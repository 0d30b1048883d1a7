#include "app/ServerAudit.h"

#include "app/SchemaTables.h"
#include "app/ServerSchema.h"
#include "platform/Db.h"
#include "platform/PostgresDialect.h"
#include "platform/ServerConfig.h"

#include <QSqlQuery>

namespace ServerAudit {

namespace {

// The record's columns as the server keeps them. The defaults are what a
// row is given when the trigger function writes it: the time of the change,
// the transaction, the login role of the session. A row is known by its
// transaction and its place in it (n): no sequence is drawn from, so the
// session's last drawn value (lastval(), the ID of the row it has just
// inserted) stays the program's own.
struct AuditColumn {
    const char* name;
    const char* definition;
};
const AuditColumn kColumns[] = {
    {"at", "timestamptz NOT NULL DEFAULT clock_timestamp()"},
    {"xact", "xid8 NOT NULL DEFAULT pg_current_xact_id()"},
    {"n", "integer NOT NULL"},
    {"program_user", "text NOT NULL DEFAULT ''"},
    {"server_role", "text NOT NULL DEFAULT session_user"},
    {"client_addr", "text"},
    {"application", "text NOT NULL DEFAULT ''"},
    {"table_name", "text NOT NULL"},
    {"row_key", "bigint"},
    {"action", "text NOT NULL"},
    {"old_values", "jsonb"},
    {"new_values", "jsonb"},
};

// The place of the transaction's last row in the record (reset with each transaction).
const QString kCounter = QStringLiteral("kelvora.audit_n");
const QString kRowFunction = QStringLiteral("kelvora_audit_row");
const QString kRefuseFunction = QStringLiteral("kelvora_audit_refuse");
const QString kTrigger = QStringLiteral("kelvora_audit");
const QString kRefuseTrigger = QStringLiteral("kelvora_audit_refuse");

// Every table of the schema is recorded but those the program derives from
// the others and makes again at will: the reports' work table and their
// period totals.
const QStringList& unrecorded() {
    static const QStringList t = {QStringLiteral("UBB"), QStringLiteral("UBBSum")};
    return t;
}

QList<const TableDef*> audited() {
    QList<const TableDef*> out;
    for (const TableDef& t : SchemaTables::tables())
        if (!unrecorded().contains(t.name, Qt::CaseInsensitive)) out << &t;
    return out;
}

// The columns of a table the server keeps beside the program's own (the
// stored GBK keys, the lines' copies of their documents' date and mark):
// left out of the recorded values, and a change of them alone is no change.
QStringList serverOnlyColumns(const TableDef& t) {
    QStringList out;
    for (const ColumnDef& c : t.columns)
        if (c.gbkKey) out << PostgresDialect::storedGbkKey(c.name).toLower();
    if (!t.linesOf.isEmpty())
        for (const QString& c : ServerSchema::headCopyColumns()) out << c.toLower();
    return out;
}

QString quoted(const QString& text) { return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

QString argumentsOf(const TableDef& t) {
    QStringList args;
    for (const QString& c : serverOnlyColumns(t)) args << quoted(c);
    return args.join(QStringLiteral(", "));
}

// The stock and ledger: what check compares with the record.
const QStringList& checkedTables() {
    static const QStringList t = {QStringLiteral("UWare"), QStringLiteral("UWList")};
    return t;
}

} // namespace

QString table() { return QStringLiteral("kelvora_audit"); }

QString userFunction() { return QStringLiteral("kelvora_audit_user"); }

QStringList tableStatements() {
    QStringList columns;
    for (const AuditColumn& c : kColumns) columns << QStringLiteral("%1 %2").arg(QLatin1String(c.name), QLatin1String(c.definition));
    const QString t = table();
    return {
        QStringLiteral("CREATE TABLE %1 (%2, PRIMARY KEY (xact, n))").arg(t, columns.join(QStringLiteral(", "))),
        // The window pages by time; check finds a row's last change by its key.
        QStringLiteral("CREATE INDEX %1_at ON %1(at)").arg(t),
        QStringLiteral("CREATE INDEX %1_key ON %1(table_name, row_key, at)").arg(t),
        // Only the owner (the trigger function runs as the owner) writes it.
        QStringLiteral("REVOKE ALL ON %1 FROM PUBLIC").arg(t),
    };
}

QStringList indexNames() { return {table() + QStringLiteral("_at"), table() + QStringLiteral("_key")}; }

QStringList functionStatements() {
    const QString t = table();
    return {
        // Who a session works for, in one place: the user whose own server
        // account (made by the program for this database) is logged in, else
        // the user the program states for its session.
        QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS text LANGUAGE sql STABLE "
                       "SET search_path FROM CURRENT AS $f$\n"
                       "SELECT coalesce((SELECT u.UName FROM SUser u,\n"
                       "                   (SELECT shobj_description(r.oid, 'pg_authid') AS mark FROM pg_roles r WHERE r.rolname = session_user) a\n"
                       "                  WHERE a.mark LIKE 'kelvora %' AND session_user = 'kvu_' || substr(a.mark, 9) || '_' || u.ID),\n"
                       "                nullif(current_setting('kelvora.user', true), ''),\n"
                       "                (SELECT UName FROM SUser WHERE ID::text = substring(current_setting('application_name') from '^kelvora ([0-9]+)@')),\n"
                       "                '')\n"
                       "$f$")
            .arg(userFunction()),
        // One row per change. The function runs as the owner, so a role that
        // may write a table but not the record still leaves its row there. A
        // bulk load of the owner leaves none (it writes a mark per table
        // instead, markLoad); anybody else setting the load's setting is
        // recorded all the same.
        QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER "
                       "SET search_path FROM CURRENT AS $f$\n"
                       "DECLARE\n"
                       "  o jsonb;\n"
                       "  n jsonb;\n"
                       "  k integer;\n"
                       "BEGIN\n"
                       "  IF current_setting('%2', true) = 'on'\n"
                       "     AND pg_has_role(session_user, (SELECT relowner FROM pg_class WHERE oid = TG_RELID), 'MEMBER') THEN\n"
                       "    RETURN NULL;\n"
                       "  END IF;\n"
                       "  IF TG_OP <> 'INSERT' THEN o := to_jsonb(OLD) - coalesce(TG_ARGV, '{}'::text[]); END IF;\n"
                       "  IF TG_OP <> 'DELETE' THEN n := to_jsonb(NEW) - coalesce(TG_ARGV, '{}'::text[]); END IF;\n"
                       "  IF o = n THEN RETURN NULL; END IF;\n"
                       "  k := coalesce(nullif(current_setting('%5', true), '')::integer, 0) + 1;\n"
                       "  PERFORM set_config('%5', k::text, true);\n"
                       "  INSERT INTO %3(n, program_user, client_addr, application, table_name, row_key, action, old_values, new_values)\n"
                       "  VALUES (k, %4(), host(inet_client_addr()), coalesce(current_setting('application_name', true), ''),\n"
                       "          TG_TABLE_NAME, (coalesce(n, o)->>'id')::bigint, TG_OP, o, n);\n"
                       "  RETURN NULL;\n"
                       "END\n$f$")
            .arg(kRowFunction, ServerSchema::bulkLoadSetting(), t, userFunction(), kCounter),
        // The record is only ever appended to.
        QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $f$\n"
                       "BEGIN\n"
                       "  RAISE EXCEPTION '操作日志只能追加，不能修改或删除' USING ERRCODE = '42501';\n"
                       "END\n$f$")
            .arg(kRefuseFunction),
        QStringLiteral("REVOKE ALL ON FUNCTION %1() FROM PUBLIC").arg(kRowFunction),
    };
}

QStringList triggerStatements() {
    QStringList out;
    for (const TableDef* t : audited()) {
        out << QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(kTrigger, t->name);
        out << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT OR UPDATE OR DELETE ON %2 FOR EACH ROW EXECUTE FUNCTION %3(%4)")
                   .arg(kTrigger, t->name, kRowFunction, argumentsOf(*t));
    }
    out << QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(kRefuseTrigger, table());
    out << QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE OR DELETE OR TRUNCATE ON %2 FOR EACH STATEMENT EXECUTE FUNCTION %1()")
               .arg(kRefuseTrigger, table());
    return out;
}

bool installed(QSqlDatabase& db) {
    QSqlQuery q = ServerConnection::run(db, QStringLiteral("SELECT to_regclass(?) IS NOT NULL"), {table()});
    return q.next() && q.value(0).toBool();
}

void install(QSqlDatabase& db) {
    QStringList all;
    if (!installed(db)) all << tableStatements();
    all << functionStatements() << triggerStatements();
    ServerSchema::createInSchemaPath(db, all);
    markLoad(db);
}

void markLoad(QSqlDatabase& db) {
    QStringList names;
    for (const TableDef* t : audited()) names << t->name.toLower();
    // Written by the owner (the session that loads), after the
    // transaction's rows so far.
    QSqlQuery base = ServerConnection::run(db, QStringLiteral("SELECT coalesce(nullif(current_setting(?, true), '')::integer, 0)"), {kCounter});
    const int from = base.next() ? base.value(0).toInt() : 0;
    ServerConnection::run(db, QStringLiteral("INSERT INTO %1(n, program_user, client_addr, application, table_name, action) "
                                             "SELECT ? + o, %2(), host(inet_client_addr()), coalesce(current_setting('application_name', true), ''), "
                                             "t, 'LOAD' FROM unnest(string_to_array(?, ',')) WITH ORDINALITY AS u(t, o)")
                                  .arg(table(), userFunction()),
                          {from, names.join(QLatin1Char(','))});
    ServerConnection::run(db, QStringLiteral("SELECT set_config(?, ?, true)"), {kCounter, QString::number(from + names.size())});
}

QStringList unattributed(QSqlDatabase& db) {
    QStringList out;
    if (!installed(db)) return out;
    for (const QString& name : checkedTables()) {
        const TableDef* def = SchemaTables::find(name);
        const QString lower = name.toLower();
        QString values = QStringLiteral("to_jsonb(t)");
        for (const QString& c : serverOnlyColumns(*def)) values += QStringLiteral(" - ") + quoted(c);
        // A row is accounted for by its last recorded change when that is
        // newer than the last load's mark and left the row as it is now; else
        // by the mark, when the row was last written no later than the mark.
        // (A row's xmin is the transaction that wrote it last.)
        QSqlQuery q = ServerConnection::run(
            db, QStringLiteral("WITH mark AS (SELECT at, age(xmin) AS age FROM %1 WHERE table_name = ? AND row_key IS NULL AND action = 'LOAD' "
                               "  ORDER BY at DESC LIMIT 1) "
                               "SELECT t.id FROM %2 t LEFT JOIN mark m ON true "
                               "LEFT JOIN LATERAL (SELECT a.at, a.action, a.new_values FROM %1 a WHERE a.table_name = ? AND a.row_key = t.id "
                               "  ORDER BY a.at DESC, a.n DESC LIMIT 1) l ON true "
                               "WHERE CASE WHEN l.at IS NOT NULL AND (m.at IS NULL OR l.at > m.at) "
                               "  THEN l.action = 'DELETE' OR l.new_values IS DISTINCT FROM (%3) "
                               "  ELSE m.at IS NULL OR age(t.xmin) < m.age END "
                               "ORDER BY t.id")
                    .arg(table(), name, values),
            {lower, lower});
        QStringList ids;
        qint64 n = 0;
        while (q.next())
            if (++n <= 5) ids << q.value(0).toString();
        if (n == 0) continue;
        const QString what = name == QLatin1String("UWare") ? QStringLiteral("库存") : QStringLiteral("库存流水");
        out << QStringLiteral("表 %1（%2）中有 %3 行的最后一次改动没有记入操作日志（ID %4%5），它们是绕过本程序改动的")
                   .arg(name, what)
                   .arg(n)
                   .arg(ids.join(QStringLiteral("、")), n > 5 ? QStringLiteral(" 等") : QString());
    }
    return out;
}

QString actionText(const QString& action) {
    if (action == QLatin1String("INSERT")) return QStringLiteral("新增");
    if (action == QLatin1String("UPDATE")) return QStringLiteral("修改");
    if (action == QLatin1String("DELETE")) return QStringLiteral("删除");
    if (action == QLatin1String("LOAD")) return QStringLiteral("载入");
    return action;
}

namespace {
const QString kSelect = QStringLiteral(
    "SELECT xact::text, n, to_char(at, 'YYYY-MM-DD HH24:MI:SS'), program_user, server_role, coalesce(client_addr, ''), application, "
    "table_name, coalesce(row_key, 0), action, coalesce(old_values::text, ''), coalesce(new_values::text, '') FROM ");

QString whereOf(const Filter& f, QVariantList& params) {
    QStringList w;
    if (f.from.isValid()) {
        w << QStringLiteral("at >= CAST(? AS date)");
        params << f.from.toString(Qt::ISODate);
    }
    if (f.to.isValid()) {
        w << QStringLiteral("at < CAST(? AS date) + 1");
        params << f.to.toString(Qt::ISODate);
    }
    if (!f.user.isEmpty()) {
        w << QStringLiteral("lower(program_user) = lower(?)");
        params << f.user;
    }
    if (!f.table.isEmpty()) {
        w << QStringLiteral("table_name = lower(?)");
        params << f.table;
    }
    return w.isEmpty() ? QString() : QStringLiteral(" WHERE ") + w.join(QStringLiteral(" AND "));
}

Entry entryOf(const QSqlQuery& q) {
    Entry e;
    e.xact = q.value(0).toString();
    e.n = q.value(1).toInt();
    e.at = q.value(2).toString();
    e.user = q.value(3).toString();
    e.role = q.value(4).toString();
    e.client = q.value(5).toString();
    e.application = q.value(6).toString();
    e.table = q.value(7).toString();
    e.key = q.value(8).toLongLong();
    e.action = q.value(9).toString();
    e.oldValues = q.value(10).toString();
    e.newValues = q.value(11).toString();
    return e;
}
} // namespace

QList<Entry> page(Db& db, const Filter& filter, const Entry* olderThan, int limit) {
    QVariantList params;
    QString where = whereOf(filter, params);
    if (olderThan) {
        where += (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND "));
        where += QStringLiteral("(at, xact, n) < (SELECT at, xact, n FROM %1 WHERE xact = CAST(? AS xid8) AND n = ?)").arg(table());
        params << olderThan->xact << olderThan->n;
    }
    QSqlQuery q = db.query(kSelect + table() + where + QStringLiteral(" ORDER BY at DESC, xact DESC, n DESC LIMIT %1").arg(limit), params);
    QList<Entry> out;
    while (q.next()) out << entryOf(q);
    return out;
}

void each(Db& db, const Filter& filter, const std::function<void(const Entry&)>& each) {
    QVariantList params;
    const QString where = whereOf(filter, params);
    QSqlQuery q = db.query(kSelect + table() + where + QStringLiteral(" ORDER BY at, xact, n"), params);
    while (q.next()) each(entryOf(q));
}

QStringList users(Db& db) {
    QStringList out;
    // The program's users (reading the record's own names would read all of it).
    QSqlQuery q = db.query(QStringLiteral("SELECT UName FROM SUser ORDER BY ID"));
    while (q.next()) out << q.value(0).toString();
    return out;
}

QStringList tables() {
    QStringList out;
    for (const TableDef* t : audited()) out << t->name;
    return out;
}

} // namespace ServerAudit
