#pragma once
#include <QStringList>

// kelvora-tool stocktake [DIR] --storage NAME --counts FILE [--post] [--zero-uncounted]
int toolStocktake(const QStringList& args);
