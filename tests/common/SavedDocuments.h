#pragma once
// Documents booked through the real save, as an entry window books them: the
// test states the header and the lines, saveDocument() checks and writes
// stock, ledger, counters and returned quantities. A refusal fails the test
// that booked the document.

#include "app/TfrmDM.h"
#include "documents/DocumentSave.h"
#include "platform/Money.h"

#include <gtest/gtest.h>

namespace SavedDocuments {

// A line of an article: quantity and price as typed; loan days for a loan.
inline DraftLine line(qlonglong aid, double quantity, double price = 0, int loanDays = 30) {
    DraftLine l;
    l.articleId = QString::number(aid);
    l.code = QStringLiteral("#") + l.articleId;
    l.quantity = Money::text(quantity);
    l.price = Money::text(price);
    l.loanDays = QString::number(loanDays);
    return l;
}

// A return line against a requisition or loan line.
inline DraftLine returnLine(qlonglong aid, double quantity, const QString& sourceTable, qlonglong sourceLineId) {
    DraftLine l = line(aid, quantity);
    l.price.clear();
    l.loanDays.clear();
    l.sourceTable = sourceTable;
    l.sourceLineId = QString::number(sourceLineId);
    return l;
}

// Saves the draft (rows numbered in line order); returns the new number,
// or "" after failing the calling test with the refusal.
inline QString save(TfrmDM& dm, DocumentDraft d) {
    int row = 0;
    for (DraftLine& l : d.lines) l.row = ++row;
    const SaveOutcome o = saveDocument(dm, d);
    EXPECT_TRUE(o.saved) << o.message.toStdString();
    return o.saved ? o.number : QString();
}

} // namespace SavedDocuments
