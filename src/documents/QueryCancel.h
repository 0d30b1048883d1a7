#pragma once
// Cancelling saved documents and their lines from the query windows.
// Cancelling is soft (theDel = 1). A line's stock effect is reversed with its
// ledger row ("采购删除" ... "报溢删除", the transfer's pair; a return line also
// lowers its source line's returned quantity); a document can be cancelled
// only once no live line is left. Each cancellation runs in one transaction,
// reads the row's values from the database inside it, and touches exactly one
// live row: a row that is gone or already cancelled is refused with a
// message and nothing changes. A requisition or loan line whose goods were
// partly returned cannot be cancelled (its returns must be cancelled first),
// since giving back its whole quantity would count the returned part twice.
// Refusals are told through the Ui seam and return false; a statement the
// engine rejects throws DbError.

#include "documents/QueryMembers.h"

#include <QString>

namespace Query {

bool cancelLine(const Member& m, const QString& lineId);
// Whether the document has a live line.
bool hasLiveLines(const Member& m, const QString& number);
bool cancelDocument(const Member& m, const QString& number);

// The popup items' dialogues. A line: one delete question that names the
// article ("当前选中物品名称为 " + name), then the cancel. A document: the "has lines" message when it has
// live lines; otherwise the number message, the question, the cancel.
// True when something was cancelled.
bool askCancelLine(const Member& m, const QString& lineId, const QString& articleName);
bool askCancelDocument(const Member& m, const QString& number);

} // namespace Query
