#pragma once
// The print services of the documents, reached through one hook so that the
// entry and query windows need not know how a document is laid out on paper.
// The printing subsystem installs the real services when its windows are
// registered; tests install a recording (or failing) printer of their own.

#include <QString>

#include <functional>

namespace PrintHook {

// headerTable: the document kind's header table ("UIn_CG" ... "USQ");
// number: the document's theNum. Shows the document's report in a preview.
using PrintFn = std::function<void(const QString& headerTable, const QString& number)>;

// Installs the service (an empty function uninstalls it).
void install(PrintFn fn);
bool installed();
// Prints through the installed service; throws DbError when none is installed.
void print(const QString& headerTable, const QString& number);

} // namespace PrintHook
