#pragma once
// The program's own objects on a server, recognised by what they are, not
// by their names: a trigger is ours only when its whole definition (its
// table, events, columns and function) is one the program makes.

#include <QStringList>

class Db;
class QSqlDatabase;

namespace ServerObjects {

// The triggers of the database's schema that are not the program's, one
// "触发器 NAME" each (with the table when a trigger of our name sits where
// the program never puts one). Reads only.
QStringList foreignTriggers(Db& db);
// The functions of the schema that are neither the program's nor an
// extension's ("函数 NAME(ARGS)"), and any schema but the program's on the
// connection's path ("模式 NAME"). Reads only.
QStringList foreignFunctions(Db& db);
// How many of the triggers the statements create the schema has, enabled,
// each as the statement makes it.
int ownTriggers(QSqlDatabase& db, const QStringList& statements);

} // namespace ServerObjects
