/*
 * Recognises the program's triggers and functions on a server by their whole definitions, not
 * their names. Triggers are read from the current schema's catalogue, normalised by comparable,
 * and looked up in a set built once from the program's own CREATE TRIGGER statements. Functions
 * are written out as one multi-line text twice, from the catalogue by functionSql and from the
 * program's statements by ourDefinition, and the two texts are compared whole. foreignTriggers and
 * foreignFunctions turn whatever does not match into messages, while functionsCurrent and
 * ownTriggers check that given statements' objects are present as made. Every query here only
 * reads.
 */
#include "app/ServerObjects.h"

#include "app/ServerAudit.h"
#include "app/ServerSchema.h"
#include "platform/Db.h"
#include "platform/PostgresDialect.h"
#include "platform/ServerConfig.h"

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
    // Case, runs of blanks and either schema prefix are removed so that "ON <schema>.lines" and
    // "on lines" compare equal.
    definition = definition.toLower().simplified();
    definition.remove(ServerConnection::programSchema() + QLatin1Char('.'));
    definition.remove(ServerConnection::earlierSchema() + QLatin1Char('.'));
    // Groups are 1 name, 2 timing, 3 events, 4 table and 5 the rest; the lazy events group stops
    // at the first " on ". A definition not of this shape is compared as the normalised text
    // alone.
    static const QRegularExpression form(QStringLiteral("^create trigger (\\S+) (before|after|instead of) (.+?) on (\\S+) (.*)$"));
    const auto m = form.match(definition);
    if (!m.hasMatch()) return definition;
    QStringList events = m.captured(3).split(QStringLiteral(" or "));
    static const QStringList order = {QStringLiteral("insert"), QStringLiteral("delete"), QStringLiteral("update"), QStringLiteral("truncate")};
    // An event ranks by the keyword it starts with, so "update of thenum" ranks 2. An unknown
    // event ranks 4, after every known one. The stable sort keeps ties in place, so "update of
    // thenum or insert" becomes "insert or update of thenum".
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
    // Built on the first call only. DROP statements are skipped, so the set holds just the
    // normalised CREATE TRIGGER texts of the head copies and the audit.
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
    // Internal triggers are excluded. tgenabled 'D' means disabled, so every other state counts as
    // enabled. The ordering by name and then table keeps the output stable.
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

// A trigger whose normalised definition is not one of ours is listed even when it carries one of
// our names.
QStringList foreignTriggers(Db& db) {
    QStringList out;
    for (const Trigger& t : triggers(db.raw()))
        if (!t.ours) out << QStringLiteral("触发器 %1（表 %2）").arg(t.name, t.table);
    return out;
}

namespace {
// What a function is, as one text: everything the server keeps of it that
// decides what it does and with whose rights. Read from the catalogue by
// functionSql, or written from the program's own statement by ourDefinition.
const char* const functionSql =
    "SELECT p.proname, pg_get_function_identity_arguments(p.oid), "
    "concat_ws(E'\\n', p.proname || '(' || pg_get_function_identity_arguments(p.oid) || ')', "
    "'returns ' || pg_get_function_result(p.oid), 'language ' || l.lanname, 'volatility ' || p.provolatile::text, "
    "'strict ' || p.proisstrict::text, 'security definer ' || p.prosecdef::text, 'leakproof ' || p.proleakproof::text, "
    "'parallel ' || p.proparallel::text, 'kind ' || p.prokind::text, 'cost ' || p.procost::text, 'rows ' || p.prorows::text, "
    "'set ' || coalesce(array_to_string(p.proconfig, ','), ''), 'body ' || p.prosrc), "
    "pg_get_userbyid(p.proowner) = (SELECT pg_get_userbyid(c.relowner) FROM pg_class c "
    "  WHERE c.relnamespace = p.pronamespace AND c.relname = 'kelvora_version') AND NOT p.prosecdef, "
    "e.extname, l.lanname, coalesce(p.probin, '') "
    "FROM pg_proc p JOIN pg_language l ON l.oid = p.prolang "
    "LEFT JOIN pg_depend d ON d.classid = 'pg_proc'::regclass AND d.objid = p.oid AND d.deptype = 'e' "
    "LEFT JOIN pg_extension e ON e.oid = d.refobjid "
    "WHERE p.pronamespace = to_regnamespace(current_schema()) ORDER BY 1, 2";

// Writes the lines in the same order and form as functionSql's concat_ws, so that a match is plain
// string equality. Leakproof, kind, cost and rows are fixed values, so a catalogue entry differing
// in any of them does not compare equal. Returns an empty string when the statement's head does
// not match.
QString ourDefinition(const QString& statement, const QString& schema) {
    static const QRegularExpression head(QStringLiteral("^CREATE OR REPLACE FUNCTION (\\w+)\\(([^)]*)\\) RETURNS (\\w+) LANGUAGE (\\w+)(.*?) AS \\$f\\$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const auto m = head.match(statement);
    if (!m.hasMatch()) return QString();
    const QString options = m.captured(5);
    // The body runs from just past the first "$f$" (hence +3) to the last one. For "AS
    // $f$\nBEGIN…END\n$f$" that gives "\nBEGIN…END\n", with the newlines kept.
    const qsizetype open = statement.indexOf(QLatin1String("$f$")) + 3;
    const QString body = statement.mid(open, statement.lastIndexOf(QLatin1String("$f$")) - open);
    // The letters are the catalogue's provolatile and proparallel codes. When no keyword is
    // present, the result is 'v' and 'u'.
    const QChar volatility = options.contains(QLatin1String(" IMMUTABLE")) ? QLatin1Char('i')
                             : options.contains(QLatin1String(" STABLE"))  ? QLatin1Char('s')
                                                                           : QLatin1Char('v');
    const QChar parallel = options.contains(QLatin1String(" PARALLEL SAFE"))         ? QLatin1Char('s')
                           : options.contains(QLatin1String(" PARALLEL RESTRICTED")) ? QLatin1Char('r')
                                                                                     : QLatin1Char('u');
    // With SET search_path FROM CURRENT the expected setting line is "search_path=" followed by
    // the connection's current schema; without it the line is just "set ".
    const bool path = options.contains(QLatin1String(" SET search_path FROM CURRENT"));
    return QStringList{m.captured(1).toLower() + QLatin1Char('(') + m.captured(2) + QLatin1Char(')'),
                       QStringLiteral("returns ") + m.captured(3).toLower(),
                       QStringLiteral("language ") + m.captured(4).toLower(),
                       QStringLiteral("volatility ") + volatility,
                       QStringLiteral("strict ") + (options.contains(QLatin1String(" STRICT")) ? QLatin1String("true") : QLatin1String("false")),
                       QStringLiteral("security definer ") + (options.contains(QLatin1String(" SECURITY DEFINER")) ? QLatin1String("true") : QLatin1String("false")),
                       QStringLiteral("leakproof false"),
                       QStringLiteral("parallel ") + parallel,
                       QStringLiteral("kind f"),
                       QStringLiteral("cost 100"),
                       QStringLiteral("rows 0"),
                       QStringLiteral("set ") + (path ? QStringLiteral("search_path=") + schema : QString()),
                       QStringLiteral("body ") + body}
        .join(QLatin1Char('\n'));
}


// Gives an empty string when no row comes back, or when current_schema() is NULL because no schema
// on the path exists.
QString currentSchema(QSqlDatabase& db) {
    QSqlQuery q = ServerConnection::run(db, QStringLiteral("SELECT current_schema()"));
    return q.next() ? q.value(0).toString() : QString();
}
} // namespace

// Keeps only the CREATE OR REPLACE FUNCTION statements of the three sources, in that order; DROP
// and CREATE TRIGGER statements are skipped.
QStringList functionStatements() {
    QStringList out;
    for (const QString& st : PostgresDialect::gbkKeyFunctions() + ServerSchema::headCopyStatements() + ServerAudit::functionStatements())
        if (st.startsWith(QLatin1String("CREATE OR REPLACE FUNCTION"))) out << st;
    return out;
}

QList<Function> functions(QSqlDatabase& db) {
    // The key is the definition's first line, "name(args)" with the name lowercased. A catalogue
    // function is found only if its identity-argument text equals the statement's argument text
    // exactly.
    QHash<QString, QString> ours;  // name(args) -> definition
    const QString schema = currentSchema(db);
    for (const QString& st : functionStatements()) {
        const QString d = ourDefinition(st, schema);
        ours.insert(d.section(QLatin1Char('\n'), 0, 0), d);
    }
    QList<Function> out;
    QSqlQuery q = ServerConnection::run(db, QString::fromLatin1(functionSql));
    while (q.next()) {
        Function f;
        f.name = q.value(0).toString();
        f.arguments = q.value(1).toString();
        const QString definition = q.value(2).toString();
        const auto it = ours.constFind(f.name + QLatin1Char('(') + f.arguments + QLatin1Char(')'));
        const QString extension = q.value(4).toString();
        // Extension membership is tested first, so a function of an extension is never Ours or
        // Earlier, however its text reads.
        if (!extension.isEmpty()) {
            // The text type's extension, made by the program: its functions
            // are the server's own code (its library, or SQL and internal
            // functions of the extension's script). Another extension's
            // functions are not the program's.
            const QString language = q.value(5).toString();
            // A citext function counts as Extension when its language is internal or sql, or when
            // it is C loaded from $libdir/citext. A citext function in any other library is
            // Foreign, and so is every function of another extension.
            f.kind = extension == QLatin1String("citext") &&
                             (language == QLatin1String("internal") || language == QLatin1String("sql") ||
                              (language == QLatin1String("c") && q.value(6).toString() == QLatin1String("$libdir/citext")))
                         ? Function::Extension
                         : Function::Foreign;
            f.extension = extension;
        } else if (it != ours.constEnd() && it.value() == definition) {
            f.kind = Function::Ours;
        } else if (it != ours.constEnd() && q.value(3).toBool()) {
            // Of our name and arguments, by the owner of the program's
            // tables and without rights of its own: an earlier program's,
            // which the administrator's upgrade replaces.
            f.kind = Function::Earlier;
        } else {
            // This also covers every function whose name and arguments are not among the program's
            // statements.
            f.kind = Function::Foreign;
        }
        out.append(f);
    }
    return out;
}

// Any catalogue function carrying a wanted name that is not Ours, or a second overload of that
// name, gives false at once. For example, with wanted {a, b}: "a" Ours and "b" Earlier stops at
// "b", and "a" alone gives found {a} ≠ wanted. Empty statements give true.
bool functionsCurrent(QSqlDatabase& db, const QStringList& statements) {
    QSet<QString> wanted;
    static const QRegularExpression nameOf(QStringLiteral("FUNCTION (\\w+)\\("));
    for (const QString& st : statements)
        if (st.startsWith(QLatin1String("CREATE OR REPLACE FUNCTION"))) wanted.insert(nameOf.match(st).captured(1).toLower());
    QSet<QString> found;
    for (const Function& f : functions(db)) {
        if (!wanted.contains(f.name)) continue;
        // Once, as this program makes it.
        if (f.kind != Function::Ours || found.contains(f.name)) return false;
        found.insert(f.name);
    }
    return found == wanted;
}

// Only Foreign functions are listed, named with their extension when they belong to one. Ours,
// Earlier and Extension functions pass silently.
QStringList foreignFunctions(Db& db) {
    QStringList out;
    for (const Function& f : functions(db.raw())) {
        if (f.kind == Function::Foreign && !f.extension.isEmpty())
            out << QStringLiteral("函数 %1(%2)（扩展 %3）").arg(f.name, f.arguments, f.extension);
        else if (f.kind == Function::Foreign)
            out << QStringLiteral("函数 %1(%2)").arg(f.name, f.arguments);
    }
    // Nothing but the program's schema on the path (the server's catalogue
    // aside), and that schema the program's: made by the owner of its tables.
    QSqlQuery path = ServerConnection::run(db.raw(), QStringLiteral("SELECT unnest(current_schemas(false))"));
    // current_schemas(false) leaves out implicit schemas such as pg_catalog. Any other schema on
    // the path besides the program's or the earlier one is reported.
    while (path.next())
        if (path.value(0).toString() != ServerConnection::programSchema() && path.value(0).toString() != ServerConnection::earlierSchema())
            out << QStringLiteral("模式 %1").arg(path.value(0).toString());
    // Yields a row only when the program's schema exists, holds kelvora_version, and is owned by a
    // role other than that table's owner.
    QSqlQuery owner = ServerConnection::run(db.raw(), QStringLiteral(
        "SELECT n.nspname, pg_get_userbyid(n.nspowner) FROM pg_namespace n JOIN pg_class c ON c.relnamespace = n.oid "
        "AND c.relname = 'kelvora_version' WHERE n.nspname = ? AND n.nspowner <> c.relowner"), {ServerConnection::programSchema()});
    if (owner.next()) out << QStringLiteral("模式 %1（属于另一个角色 %2）").arg(owner.value(0).toString(), owner.value(1).toString());
    return out;
}

// Counts the triggers that are ours, enabled, and among the given statements' CREATE TRIGGER
// texts. headCopiesCurrent compares the count against two per document kind.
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
