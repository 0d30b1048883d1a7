#pragma once
// The server accounts of a server database's users. Each user of SUser logs
// in as a PostgreSQL login role of his own, named from the database and the
// user's ID ("kvu_<database>_<ID>": renaming the user keeps it, two databases
// on one server never share one), whose password is the user's (ASCII letters
// folded, as the login compares it) and is checked by the server; SUser.UPass
// then holds no password. The client makes the SCRAM verifier, so no clear
// password reaches the server.
//
// Beside them two roles without rights of their own:
//  - the staff role ("kvs_<database>"), which every user's role is a member
//    of, holds the rights on the program's tables;
//  - the login-list role ("kvn_<database>"), the account a workstation's
//    server.conf names before anybody has logged in, may read the user names
//    (SUser's ID and UName) and the schema version, nothing else. Its
//    password is no secret: the program gives it itself (namesPassword).
// The administrator's role (the first user's) may create roles and is a
// member of the role that owns the tables, so its login can upgrade the
// database and manage the other accounts. Every role of ours carries the
// comment "kelvora <database>"; a role of such a name without it was not made
// by this program and is never used or changed.

#include <QString>

class Db;
class QSqlDatabase;
struct ServerConfig;

namespace ServerAccounts {

// The role names of a database's accounts.
QString userRole(const QString& database, qlonglong userId);
QString staffRole(const QString& database);
QString namesRole(const QString& database);
// The login-list role's password (no secret: it may read user names only).
QString namesPassword(const QString& database);

// The connection of the user of that ID: the same server and database as
// config, his role, the password as typed (folded).
ServerConfig forUser(const ServerConfig& config, qlonglong userId, const QString& password);
// The configuration a workstation connects with before the login: the
// login-list role is given its password.
ServerConfig beforeLogin(const ServerConfig& config);

// Whether the database's accounts exist (its staff role, made by us).
bool present(QSqlDatabase& db);

// Makes the accounts of a database whose users have none yet, in the
// caller's transaction: the staff and login-list roles with their rights,
// and a role for every user; the administrator's role gets adminPassword,
// the others none (they cannot log in until a password is set for them).
// Every UPass is emptied. Refused with a Chinese message (DbError) when the
// connection's role may not create roles, or a role of one of the names
// exists and is not ours.
void create(QSqlDatabase& db, qlonglong adminId, const QString& adminPassword);
// Gives the staff role its rights on every table and sequence of the
// program's schema again (after an upgrade made new ones).
void grantStaff(QSqlDatabase& db);

// The account of a new user, with its password (empty: none); in the
// caller's transaction.
void addUser(QSqlDatabase& db, qlonglong userId, const QString& password);
// A new password for the user's account (empty: none).
void setPassword(QSqlDatabase& db, qlonglong userId, const QString& password);
// Removes the user's account (nothing when it has none).
void removeUser(QSqlDatabase& db, qlonglong userId);

// Inside an upgrade's transaction: the administrator's connection acts as the
// role that owns the tables (SET LOCAL ROLE), so what it makes is the owner's.
// Nothing when the connection is the owner's or is no member of it.
void actAsOwner(QSqlDatabase& db);

// The SCRAM verifier of a password for a role, made by the client library.
QString verifier(QSqlDatabase& db, const QString& role, const QString& password);

// What the administrator is told when his login has made the accounts.
QString madeText();

} // namespace ServerAccounts
