#pragma once
// kelvora-tool demo [DIR] [--scale N]: sample data for trying the program and
// for benchmarks. Master data first, then ten years of documents of all nine
// kinds booked through the documents' saves, day by day up to today.

#include <QDate>
#include <QRandomGenerator>
#include <QStringList>

class TfrmDM;

namespace Demo {

int main(const QStringList& args);

// What a step of the demo works with. The documents are booked with the
// session's LoginDate set to each day in turn, as if someone had worked on
// that day; a step that changes booked documents later (cancellations,
// quantity changes) runs after them with the same context and sets the
// session's date itself.
struct Context {
    TfrmDM& dm;
    QRandomGenerator& rng;
    int scale;
    QDate first;   // the first day of documents
    QDate last;    // today
};

// Books the documents of every day from ctx.first to ctx.last; returns how
// many documents were saved.
int bookDocuments(Context& ctx);

} // namespace Demo
