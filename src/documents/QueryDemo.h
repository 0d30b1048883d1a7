#pragma once
// Sample cancellations and adjustments for the demo database: once the
// sample documents are saved, this cancels some lines of every kind and some
// whole documents, changes some line quantities and corrects some stock rows,
// all through the query windows' own logic, so that the sample ledger holds
// every kind of movement ("采购删除" ... "报溢删除", the adjustments and
// "库存调整").

namespace QueryDemo {

struct Counts {
    int linesCancelled = 0;
    int documentsCancelled = 0;
    int quantitiesChanged = 0;
    int stockCorrected = 0;
};

// Works on the data module's database; scale as the demo's --scale. Each
// change runs in its own transaction (the logic's).
Counts run(int scale);

} // namespace QueryDemo
