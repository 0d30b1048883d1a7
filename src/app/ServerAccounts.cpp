/*
 * Gives each user of a program database on a PostgreSQL server a login role of its own, beside a
 * NOLOGIN staff role that holds the table rights and a login-list role that can read only user
 * names and the version table. Every role name carries a tag of the database name, and a role
 * counts as ours only when its comment equals marker(database); any other role of such a name is
 * refused and never altered. create() sets everything up once, under an advisory lock, and then
 * clears SUser.UPass. addUser, setPassword and removeUser keep one role per user after that, and
 * actAsOwner lets the administrator act as the tables' owner.
 */
#include "app/ServerAccounts.h"

#include "app/ServerAudit.h"
#include "app/ServerSchema.h"
#include "platform/Db.h"
#include "platform/PasswordHash.h"
#include "platform/ServerConfig.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSqlQuery>

#include <libpq-fe.h>

namespace ServerAccounts {

namespace {

// The advisory lock the making of a database's accounts holds ("KACC").
constexpr qint64 kAccountsLockKey = 0x4B414343;

// The part of the role names that stands for the database: its own name when
// that is a plain lower-case name short enough, else a digest of it (so two
// databases whose names differ in anything never share roles).
QString tag(const QString& database) {
    // A name of 1 to 36 lower-case letters, digits or underscores is kept as it is ("shop" stays
    // "shop"). "Shop" or a longer name becomes "x" plus the first 16 hex digits of its SHA-1, so
    // "shop" and "Shop" get different tags.
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9_]{1,36}$"));
    if (plain.match(database).hasMatch()) return database;
    return QStringLiteral("x") +
           QString::fromLatin1(QCryptographicHash::hash(database.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

// Stored as the role's comment when the role is made; stateOf compares a role's comment with it to
// tell ours from others.
QString marker(const QString& database) { return QStringLiteral("kelvora ") + tag(database); }

QString currentDatabase(QSqlDatabase& db) {
    QSqlQuery q = ServerConnection::run(db, QStringLiteral("SELECT current_database()"));
    return q.next() ? q.value(0).toString() : QString();
}

QString quoted(const QString& role) { return QLatin1Char('"') + role + QLatin1Char('"'); }

enum class RoleState { Missing, Ours, Foreign };

// No row gives Missing. A role without a comment (coalesce gives '') or with any other comment
// gives Foreign.
RoleState stateOf(QSqlDatabase& db, const QString& role, const QString& database) {
    QSqlQuery q = ServerConnection::run(db, QStringLiteral("SELECT coalesce(shobj_description(oid, 'pg_authid'), '') FROM pg_roles WHERE rolname = ?"),
                                        {role});
    if (!q.next()) return RoleState::Missing;
    return q.value(0).toString() == marker(database) ? RoleState::Ours : RoleState::Foreign;
}

QString foreignText(const QString& role) {
    return QStringLiteral("数据库服务器上已有名为 %1 的角色，它不是本程序建立的，程序不使用也不改动它。"
                          "请数据库服务器的管理员为它改名或删除它，然后再试。数据库未做任何改动。")
        .arg(role);
}

// A role of ours of that name: made when missing, refused when somebody
// else's.
void ensureRole(QSqlDatabase& db, const QString& role, const QString& database, const QString& attributes) {
    // For a role of ours the attributes are applied again, so a password in them replaces the old
    // one. A new role is marked with the comment right after it is made.
    switch (stateOf(db, role, database)) {
    case RoleState::Foreign: throw DbError(foreignText(role));
    case RoleState::Ours: ServerConnection::run(db, QStringLiteral("ALTER ROLE %1 %2").arg(quoted(role), attributes)); break;
    case RoleState::Missing:
        ServerConnection::run(db, QStringLiteral("CREATE ROLE %1 %2").arg(quoted(role), attributes));
        ServerConnection::run(db, QStringLiteral("COMMENT ON ROLE %1 IS '%2'").arg(quoted(role), marker(database)));
        break;
    }
}

QString passwordClause(QSqlDatabase& db, const QString& role, const QString& password) {
    // An empty password gives the role no password. Otherwise the verifier is computed on the
    // client from the folded password, so the plain password never appears in the statement.
    if (password.isEmpty()) return QStringLiteral("PASSWORD NULL");
    return QStringLiteral("PASSWORD '%1'").arg(verifier(db, role, PasswordHash::folded(password)));
}

QString schemaName(QSqlDatabase& db) {
    // quote_ident makes the name ready to be spliced into the GRANT statements; a NULL schema
    // means there is none to grant on.
    QSqlQuery q = ServerConnection::run(db, QStringLiteral("SELECT quote_ident(current_schema())"));
    if (!q.next() || q.value(0).isNull()) throw DbError(QStringLiteral("数据库服务器上找不到本程序的数据表所在的模式。"));
    return q.value(0).toString();
}

// The role that owns the program's tables.
QString tableOwner(QSqlDatabase& db) {
    QSqlQuery q = ServerConnection::run(db, QStringLiteral("SELECT quote_ident(pg_get_userbyid(relowner)) FROM pg_class WHERE oid = to_regclass(?)"),
                                        {ServerSchema::versionTable()});
    if (!q.next()) throw DbError(QStringLiteral("数据库服务器上找不到本程序的版本表。"));
    return q.value(0).toString();
}

bool mayCreateRoles(QSqlDatabase& db) {
    // A superuser counts as able to create roles too.
    QSqlQuery q = ServerConnection::run(db, QStringLiteral("SELECT rolcreaterole OR rolsuper FROM pg_roles WHERE rolname = current_user"));
    return q.next() && q.value(0).toBool();
}

QString currentUser(QSqlDatabase& db) {
    QSqlQuery q = ServerConnection::run(db, QStringLiteral("SELECT current_user"));
    return q.next() ? q.value(0).toString() : QString();
}

qlonglong administratorId(QSqlDatabase& db) {
    // The lowest SUser ID is taken as the administrator's. On an empty table min() is NULL, and
    // toLongLong turns that into 0.
    QSqlQuery q = ServerConnection::run(db, QStringLiteral("SELECT min(ID) FROM SUser"));
    return q.next() ? q.value(0).toLongLong() : 0;
}

} // namespace

// For example, database "shop" and user 3 give "kvu_shop_3", with the staff role "kvs_shop" and
// the login-list role "kvn_shop".
QString userRole(const QString& database, qlonglong userId) { return QStringLiteral("kvu_%1_%2").arg(tag(database)).arg(userId); }
QString staffRole(const QString& database) { return QStringLiteral("kvs_") + tag(database); }
QString namesRole(const QString& database) { return QStringLiteral("kvn_") + tag(database); }
// The login-list role's password is its own name; beforeLogin supplies it.
QString namesPassword(const QString& database) { return namesRole(database); }

ServerConfig forUser(const ServerConfig& config, qlonglong userId, const QString& password) {
    ServerConfig c = config;
    c.user = userRole(config.database, userId);
    // It is folded the same way as in passwordClause, so the login matches the stored verifier.
    c.password = PasswordHash::folded(password);
    return c;
}

ServerConfig beforeLogin(const ServerConfig& config) {
    ServerConfig c = config;
    // Only a config that names the login-list role and has no password of its own gets the known
    // password.
    if (c.user == namesRole(c.database) && c.password.isEmpty()) c.password = namesPassword(c.database);
    return c;
}

bool present(QSqlDatabase& db) {
    const QString database = currentDatabase(db);
    // A staff role carrying our marker is taken as the sign that create() has already run for this
    // database.
    return stateOf(db, staffRole(database), database) == RoleState::Ours;
}

QString verifier(QSqlDatabase& db, const QString& role, const QString& password) {
    pg_conn* conn = ServerConnection::handle(db);
    if (!conn) throw DbError(QStringLiteral("数据库服务器连接不可用，无法设置密码。"));
    // libpq builds the SCRAM-SHA-256 verifier on the client from the connection's settings. The
    // result is copied and then freed with PQfreemem.
    char* made = PQencryptPasswordConn(conn, password.toUtf8().constData(), role.toUtf8().constData(), "scram-sha-256");
    if (!made) throw DbError(QStringLiteral("无法生成密码的校验值：%1").arg(QString::fromUtf8(PQerrorMessage(conn)).trimmed()));
    const QString out = QString::fromLatin1(made);
    PQfreemem(made);
    // Written into the statement as a literal: only the verifier's own characters.
    static const QRegularExpression shape(QStringLiteral("^SCRAM-SHA-256\\$[0-9]+:[A-Za-z0-9+/=]+\\$[A-Za-z0-9+/=]+:[A-Za-z0-9+/=]+$"));
    // The verifier is spliced inside single quotes, so only digits, base64 characters, '$' and ':'
    // are let through; no quote can end the literal.
    if (!shape.match(out).hasMatch()) throw DbError(QStringLiteral("数据库驱动生成的密码校验值格式不对，密码没有设置。"));
    return out;
}

void grantStaff(QSqlDatabase& db) {
    // The grants cover the tables and sequences that exist at the call; create() adds default
    // privileges for those made later.
    const QString staff = quoted(staffRole(currentDatabase(db)));
    const QString schema = schemaName(db);
    ServerConnection::run(db, QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schema, staff));
    ServerConnection::run(db, QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %1 TO %2").arg(schema, staff));
    ServerConnection::run(db, QStringLiteral("GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA %1 TO %2").arg(schema, staff));
    // The record of changes is the owner's alone: the staff neither add to it
    // nor read it (the administrator reads it as a member of the owner).
    if (ServerAudit::installed(db))
        ServerConnection::run(db, QStringLiteral("REVOKE ALL ON %1 FROM %2").arg(ServerAudit::table(), staff));
}

void create(QSqlDatabase& db, qlonglong adminId, const QString& adminPassword) {
    // The lock lasts until the transaction ends. When two administrators log in at once, the
    // second waits, then present() sees the finished roles and it returns.
    ServerConnection::run(db, QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kAccountsLockKey));
    if (present(db)) return;
    const QString database = currentDatabase(db);
    // This check comes before any write, so a refusal leaves the server as it was.
    if (!mayCreateRoles(db))
        throw DbError(QStringLiteral("数据库服务器上的 %1 还没有每个用户自己的服务器账户，要由系统管理员登录时建立，而连接所用的角色 %2 没有建立角色的权限（CREATEROLE）。"
                                     "请数据库服务器的管理员执行 ALTER ROLE %2 CREATEROLE，然后系统管理员再登录一次。数据库未做任何改动。")
                          .arg(database, currentUser(db)));
    QList<qlonglong> ids;
    QSqlQuery u = ServerConnection::run(db, QStringLiteral("SELECT ID FROM SUser ORDER BY ID"));
    while (u.next()) ids << u.value(0).toLongLong();
    QStringList names = {staffRole(database), namesRole(database)};
    for (qlonglong id : ids) names << userRole(database, id);
    // Every name is checked before any role is made, so a clash with another's role leaves nothing
    // half-built.
    for (const QString& n : names)
        if (stateOf(db, n, database) == RoleState::Foreign) throw DbError(foreignText(n));

    const QString staff = staffRole(database), list = namesRole(database);
    ensureRole(db, staff, database, QStringLiteral("NOLOGIN"));
    // The login-list role can log in with the known password from namesPassword.
    ensureRole(db, list, database, QStringLiteral("LOGIN ") + passwordClause(db, list, namesPassword(database)));
    const QString schema = schemaName(db), owner = tableOwner(db);
    grantStaff(db);
    // Tables and sequences an upgrade makes later are the staff's as well.
    ServerConnection::run(db, QStringLiteral("ALTER DEFAULT PRIVILEGES FOR ROLE %1 IN SCHEMA %2 GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO %3")
                                  .arg(owner, schema, quoted(staff)));
    ServerConnection::run(db, QStringLiteral("ALTER DEFAULT PRIVILEGES FOR ROLE %1 IN SCHEMA %2 GRANT USAGE, SELECT, UPDATE ON SEQUENCES TO %3")
                                  .arg(owner, schema, quoted(staff)));
    // The login list: the user names and the schema's version, nothing else.
    ServerConnection::run(db, QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schema, quoted(list)));
    ServerConnection::run(db, QStringLiteral("GRANT SELECT (ID, UName) ON SUser TO %1").arg(quoted(list)));
    ServerConnection::run(db, QStringLiteral("GRANT SELECT ON %1 TO %2").arg(ServerSchema::versionTable(), quoted(list)));
    // Only the administrator gets a password; every other user gets PASSWORD NULL and cannot log
    // in until one is set (see madeText).
    for (qlonglong id : ids) addUser(db, id, id == adminId ? adminPassword : QString());
    // The roles' verifiers are the only store of the passwords now.
    ServerConnection::run(db, QStringLiteral("UPDATE SUser SET UPass = NULL"));
}

void addUser(QSqlDatabase& db, qlonglong userId, const QString& password) {
    const QString database = currentDatabase(db);
    const QString role = userRole(database, userId);
    if (stateOf(db, role, database) == RoleState::Foreign) throw DbError(foreignText(role));
    // The administrator also gets CREATEROLE so that he can add users later. INHERIT gives every
    // user the staff role's rights without a SET ROLE.
    const bool admin = userId == administratorId(db);
    ensureRole(db, role, database,
               QStringLiteral("LOGIN INHERIT %1 %2").arg(admin ? QStringLiteral("CREATEROLE") : QStringLiteral("NOCREATEROLE"),
                                                         passwordClause(db, role, password)));
    ServerConnection::run(db, QStringLiteral("GRANT %1 TO %2").arg(quoted(staffRole(database)), quoted(role)));
    // The administrator upgrades the database: he acts as the tables' owner.
    if (admin) {
        const QString owner = tableOwner(db);
        // owner comes back quote_ident-quoted, so it is compared with both forms to avoid granting
        // a role to itself.
        if (owner != quoted(role) && owner != role) ServerConnection::run(db, QStringLiteral("GRANT %1 TO %2").arg(owner, quoted(role)));
    }
}

void setPassword(QSqlDatabase& db, qlonglong userId, const QString& password) {
    const QString database = currentDatabase(db);
    const QString role = userRole(database, userId);
    switch (stateOf(db, role, database)) {
    case RoleState::Foreign: throw DbError(foreignText(role));
    // A user without a role gets one here, carrying the password.
    case RoleState::Missing: addUser(db, userId, password); break;
    case RoleState::Ours: ServerConnection::run(db, QStringLiteral("ALTER ROLE %1 %2").arg(quoted(role), passwordClause(db, role, password))); break;
    }
}

void removeUser(QSqlDatabase& db, qlonglong userId) {
    const QString database = currentDatabase(db);
    const QString role = userRole(database, userId);
    switch (stateOf(db, role, database)) {
    case RoleState::Foreign: throw DbError(foreignText(role));
    // A missing role needs nothing dropped.
    case RoleState::Missing: break;
    case RoleState::Ours: ServerConnection::run(db, QStringLiteral("DROP ROLE %1").arg(quoted(role))); break;
    }
}

void actAsOwner(QSqlDatabase& db) {
    const QString owner = tableOwner(db);
    // It is true only when the current user is not the owner yet is a member of the owner's role.
    // SET LOCAL lasts until the transaction ends.
    QSqlQuery q = ServerConnection::run(db, QStringLiteral("SELECT quote_ident(current_user) <> ? AND pg_has_role(current_user, "
                                                           "(SELECT relowner FROM pg_class WHERE oid = to_regclass(?)), 'MEMBER')"),
                                        {owner, ServerSchema::versionTable()});
    if (q.next() && q.value(0).toBool()) ServerConnection::run(db, QStringLiteral("SET LOCAL ROLE %1").arg(owner));
}

QString madeText() {
    // Shown after create() has made the accounts, because the other users are left without
    // passwords.
    return QStringLiteral("已为每个用户建立了自己的数据库服务器账户，密码由服务器检查。其他用户还没有密码，暂时不能登录："
                          "请在“用户管理”中修改他们（修改后密码为 470913），或用 kelvora-tool user passwd 为他们设置密码。");
}

} // namespace ServerAccounts
