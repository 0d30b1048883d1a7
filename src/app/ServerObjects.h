#pragma once
// The program's own objects on a server, recognised by what they are, not
// by their names: a trigger is ours only when its whole definition (its
// table, events, columns and function) is one the program makes.

#include <QList>
#include <QString>
#include <QStringList>

class Db;
class QSqlDatabase;

namespace ServerObjects {

// The triggers of the database's schema that are not the program's, one
// "触发器 NAME" each (with the table when a trigger of our name sits where
// the program never puts one). Reads only.
QStringList foreignTriggers(Db& db);
// A function of the database's schema and what it is, by its whole
// definition (name, arguments, result, language, volatility, strictness,
// rights, settings and body), never by its name alone.
struct Function {
    enum Kind {
        Ours,       // one the program makes, exactly
        Earlier,    // of our name and arguments, another definition, made by
                    // the owner of the program's tables without rights of its
                    // own: an earlier program's, which the upgrade replaces
        Extension,  // of the text type's extension (citext), the server's code
        Foreign     // anything else, a look-alike of ours among them
    };
    QString name, arguments, extension;
    Kind kind = Foreign;
};
QList<Function> functions(QSqlDatabase& db);
// The statements of every function the program makes on a server, the one
// list its functions are recognised by (and moved by the upgrade).
QStringList functionStatements();
// Whether each function the statements create is in the schema once, as
// the statement makes it. Reads only.
bool functionsCurrent(QSqlDatabase& db, const QStringList& statements);
// The functions of the schema that are not the program's nor its
// extension's ("函数 NAME(ARGS)"), any schema but the program's on the
// connection's path ("模式 NAME"), and the program's schema when another
// role than the owner of its tables owns it. Reads only.
QStringList foreignFunctions(Db& db);
// How many of the triggers the statements create the schema has, enabled,
// each as the statement makes it.
int ownTriggers(QSqlDatabase& db, const QStringList& statements);

} // namespace ServerObjects
