#pragma once
// kelvora-tool import: the imports of the windows from the shell.

#include <QStringList>

// import articles|persons|suppliers [DIR] FILE [--storage NAME]
int toolImport(const QStringList& args);
