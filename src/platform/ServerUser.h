#pragma once
// Who the program works for, told to the server on each connection (the
// server's record of changes names the user from it).

#include <QSqlDatabase>
#include <QString>

namespace ServerConnection {

// The program user this process works for (the login's, or the one a tool
// command books as), by name and ID: every connection opened afterwards
// states it to the server, and so does tellUser for one already open.
// Empty: nobody yet.
void stateUser(const QString& name, const QString& id);
QString statedUser();
// States the user on an open connection: the session's setting kelvora.user
// becomes the user's name, and application_name "kelvora ID@HOST" (the
// server keeps printable ASCII only there, so the user's ID stands for the
// name; plain "kelvora" while nobody is stated). The server's record of
// changes names the user from them. Outside a transaction.
void tellUser(QSqlDatabase& db);

} // namespace ServerConnection
