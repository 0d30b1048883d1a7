#include "app/ServerObjects.h"

#include "app/ServerAudit.h"
#include "app/ServerSchema.h"
#include "platform/Db.h"
#include "platform/PostgresDialect.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>

namespace ServerObjects {

namespace {
// A trigger's definition as compared: small letters, the schema's name
// before a table or function dropped, blanks as one.
// The server writes a trigger's events in its own order (INSERT, DELETE,
// UPDATE, TRUNCATE), whatever order they were made in: put in that order.
QString comparable(QString definition) {
    definition = definition.toLower().simplified();
    definition.remove(QStringLiteral("public."));
    static const QRegularExpression form(QStringLiteral("^create trigger (\\S+) (before|after|instead of) (.+?) on (\\S+) (.*)$"));
    const auto m = form.match(definition);
    if (!m.hasMatch()) return definition;
    QStringList events = m.captured(3).split(QStringLiteral(" or "));
    static const QStringList order = {QStringLiteral("insert"), QStringLiteral("delete"), QStringLiteral("update"), QStringLiteral("truncate")};
    const auto rank = [](const QString& e) {
        for (int i = 0; i < order.size(); ++i)
            if (e.startsWith(order.at(i))) return i;
        return int(order.size());
    };
    std::stable_sort(events.begin(), events.end(), [&](const QString& a, const QString& b) { return rank(a) < rank(b); });
    return QStringLiteral("create trigger %1 %2 %3 on %4 %5")
        .arg(m.captured(1), m.captured(2), events.join(QStringLiteral(" or ")), m.captured(4), m.captured(5));
}

const QSet<QString>& ourTriggers() {
    static const QSet<QString> set = [] {
        QSet<QString> s;
        for (const QString& st : ServerSchema::headCopyStatements() + ServerAudit::triggerStatements())
            if (st.startsWith(QLatin1String("CREATE TRIGGER "))) s.insert(comparable(st));
        return s;
    }();
    return set;
}
} // namespace

namespace {
// Each trigger of the schema: name, table, whether ours by its definition, enabled.
struct Trigger {
    QString name, table, definition;  // the definition as compared
    bool ours = false, enabled = false;
};
QList<Trigger> triggers(QSqlDatabase& db) {
    QList<Trigger> out;
    QSqlQuery q = ServerConnection::run(db, QStringLiteral("SELECT t.tgname, c.relname, pg_get_triggerdef(t.oid), t.tgenabled <> 'D' "
                                                           "FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
                                                           "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                                           "WHERE n.nspname = current_schema() AND NOT t.tgisinternal "
                                                           "ORDER BY t.tgname, c.relname"));
    while (q.next()) {
        const QString definition = comparable(q.value(2).toString());
        out.append({q.value(0).toString(), q.value(1).toString(), definition, ourTriggers().contains(definition), q.value(3).toBool()});
    }
    return out;
}
} // namespace

QStringList foreignTriggers(Db& db) {
    QStringList out;
    for (const Trigger& t : triggers(db.raw()))
        if (!t.ours) out << QStringLiteral("触发器 %1（表 %2）").arg(t.name, t.table);
    return out;
}

QStringList foreignFunctions(Db& db) {
    static const QSet<QString> ours = [] {
        QSet<QString> names;
        static const QRegularExpression nameOf(QStringLiteral("FUNCTION (\\w+)\\("));
        QStringList statements = PostgresDialect::gbkKeyFunctions();
        statements << ServerSchema::headCopyStatements();
        statements << ServerAudit::functionStatements();
        for (const QString& st : statements) {
            const auto m = nameOf.match(st);
            if (m.hasMatch() && st.startsWith(QLatin1String("CREATE"))) names.insert(m.captured(1).toLower());
        }
        return names;
    }();
    QStringList out;
    // The functions of an extension (citext's) are the extension's.
    QSqlQuery q = ServerConnection::run(db.raw(), QStringLiteral(
        "SELECT p.proname, pg_get_function_identity_arguments(p.oid) FROM pg_proc p "
        "JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = current_schema() "
        "AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_proc'::regclass AND d.objid = p.oid AND d.deptype = 'e') "
        "ORDER BY 1, 2"));
    while (q.next())
        if (!ours.contains(q.value(0).toString()))
            out << QStringLiteral("函数 %1(%2)").arg(q.value(0).toString(), q.value(1).toString());
    // Nothing but the program's schema on the path (the server's catalogue aside).
    QSqlQuery path = ServerConnection::run(db.raw(), QStringLiteral("SELECT unnest(current_schemas(false))"));
    while (path.next())
        if (path.value(0).toString() != QLatin1String("public")) out << QStringLiteral("模式 %1").arg(path.value(0).toString());
    return out;
}

int ownTriggers(QSqlDatabase& db, const QStringList& statements) {
    QSet<QString> of;
    for (const QString& st : statements)
        if (st.startsWith(QLatin1String("CREATE TRIGGER "))) of.insert(comparable(st));
    int n = 0;
    for (const Trigger& t : triggers(db))
        if (t.ours && t.enabled && of.contains(t.definition)) ++n;
    return n;
}

} // namespace ServerObjects
