#pragma once
// kelvora-tool user: the user window's work from the shell, for rolling out
// many users from a script.

#include <QStringList>

// user list [DIR]
// user add [DIR] NAME --password-file FILE [--storage NAME]... [--menu CODE]...
// user passwd [DIR] NAME --password-file FILE
// user remove [DIR] NAME
int toolUser(const QStringList& args);
