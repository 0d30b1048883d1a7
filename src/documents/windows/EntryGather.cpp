/*
 * Reads an entry window into a DocumentDraft. It takes the date, the header fields for which the
 * member has controls, and the supplier block when the member has a supplier control. Each filled
 * grid row is turned into a line by lineOf, together with its row number.
 */
#include "documents/windows/EntryGather.h"

#include "app/windows/LookupBoxes.h"
#include "documents/windows/EntryGrid.h"
#include "documents/windows/EntryWindow.h"

#include <QComboBox>
#include <QDateEdit>

namespace EntryDraft {

DocumentDraft gather(EntryWindow& w) {
    const EntryMember& m = w.member();
    DocumentDraft d;
    d.kind = m.kind;
    d.date = w.DateTimePicker1->date().toString(QStringLiteral("yyyy-MM-dd"));
    auto text = [&w, &m](DocField f) {
        // controlOf gives an empty name when the member has no control for the field; the draft
        // then keeps an empty text.
        const QString name = controlOf(m, f);
        return name.isEmpty() ? QString() : w.controlText(name);
    };
    auto key = [&w, &m](DocField f) {
        const QString name = controlOf(m, f);
        // A key comes only from a combo box; if there is no control or no combo box, the key stays
        // empty.
        const QComboBox* b = name.isEmpty() ? nullptr : w.combo(name);
        return b ? lookupKey(b) : QString();
    };
    d.person = text(DocField::Person);
    d.department = text(DocField::Department);
    d.approver = text(DocField::Approver);
    d.handler = text(DocField::Handler);
    d.remark = text(DocField::Remark);
    d.storageId = key(DocField::Storage);
    d.storage2Id = key(DocField::Storage2);
    if (!controlOf(m, DocField::Supplier).isEmpty()) {
        // The supplier fields are read by fixed control names, with LabJSSID holding the
        // supplier's ID.
        d.supplierId = w.controlText(QStringLiteral("LabJSSID"));
        d.supplierName = w.controlText(QStringLiteral("Edit1"));
        d.supplierPhone = w.controlText(QStringLiteral("Edit2"));
        d.supplierContact = w.controlText(QStringLiteral("Edit3"));
        d.supplierAddress = w.controlText(QStringLiteral("Edit4"));
        d.supplierRemark = w.controlText(QStringLiteral("Edit5"));
    }
    // Grid rows start at 1 because row 0 holds the hidden titles. The cells run through the last
    // hidden column so that each line's hidden IDs are gathered too.
    for (int r = 1; r <= EntryGrid::Lines; ++r) {
        QStringList cells;
        for (int c = 0; c <= m.lastHiddenColumn; ++c) cells << w.lineCell(r, c);
        // A line: a row with an article; the purchase also takes a row with
        // a code alone (its article is found or created by code).
        const bool line = m.kind == DocKind::CG ? !cells.at(1).isEmpty() : !cells.at(m.articleIdColumn).isEmpty();
        if (!line) continue;
        // lineOf also receives the grid row number r, so each line can be tied back to its row.
        d.lines.push_back(lineOf(m, cells, r));
    }
    return d;
}

} // namespace EntryDraft
