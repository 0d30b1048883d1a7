#pragma once
// kelvora-tool init DIR --server URI and kelvora-tool copy SOURCE TARGET:
// setting up a database on a PostgreSQL server and moving the data between
// a database file and a server (either way).

#include <QStringList>

// init DIR --server URI: the schema and initial rows in an empty server
// database, and DIR/Data/server.conf naming it.
int toolInitServer(const QString& dir, const QString& uri);
// copy SOURCE TARGET, each a database file or a postgresql:// URI.
int toolCopy(const QStringList& args);
