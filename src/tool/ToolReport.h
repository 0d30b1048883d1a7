#pragma once
#include <QStringList>

// kelvora-tool report daily|monthly|yearly [DIR] --from YYYY-MM-DD --to YYYY-MM-DD [--storage NAME]
// Computes the report into UBB as the report windows do and prints its rows
// as tab-separated text: the column titles, then one line per period.
int toolReport(const QStringList& args);
