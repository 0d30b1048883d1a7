/*
 * Converts between a member's grid rows and draft lines: cellsOf lays a DraftLine out as cells
 * indexed by column, lineOf reads a row's cells back, and controlOf maps a header role to the
 * member's control name. Columns 1 to 8 are the same for every member, and column 9 carries loan
 * days when defaultLoanDays is set. The member's own column numbers place the article ID, stock
 * and request line, and the return (GH) also uses 10 to 13 for its source cells.
 */
#include "documents/EntryDraft.h"

#include "app/TfrmDM.h"

namespace EntryDraft {

QStringList cellsOf(const EntryMember& m, const DraftLine& l) {
    QStringList c;
    // Sized to lastHiddenColumn + 1 so each index written below exists, e.g. 13 cells for a last
    // hidden column of 12. A stock or request-line column of 0 is skipped.
    for (int i = 0; i <= m.lastHiddenColumn; ++i) c << QString();
    c[1] = l.code;
    c[2] = l.name;
    c[3] = l.model;
    c[4] = l.unit;
    c[5] = l.price;
    c[6] = l.quantity;
    c[7] = l.amount;
    c[8] = l.remark;
    if (m.defaultLoanDays) c[9] = l.loanDays;
    c[m.articleIdColumn] = l.articleId;
    if (m.stockColumn > 0) c[m.stockColumn] = l.stock;
    if (m.requestLineColumn > 0) c[m.requestLineColumn] = l.requestLineId;
    if (m.kind == DocKind::GH) {
        c[10] = l.outstanding;
        c[11] = l.sourceStorageId;
        c[12] = l.sourceTable;
        c[13] = l.sourceLineId;
    }
    return c;
}

DraftLine lineOf(const EntryMember& m, const QStringList& c, int row) {
    // Column 0 or any index past the row reads as empty, so a member without a stock or
    // request-line column, or a short row, yields empty fields.
    auto at = [&c](int i) { return i > 0 && i < c.size() ? c.at(i) : QString(); };
    DraftLine l;
    l.row = row;
    l.code = at(1);
    l.name = at(2);
    l.model = at(3);
    l.unit = at(4);
    l.price = at(5);
    l.quantity = at(6);
    l.amount = at(7);
    l.remark = at(8);
    if (m.defaultLoanDays) l.loanDays = at(9);
    l.articleId = at(m.articleIdColumn);
    l.stock = at(m.stockColumn);
    l.requestLineId = at(m.requestLineColumn);
    if (m.kind == DocKind::GH) {
        l.outstanding = at(10);
        l.sourceStorageId = at(11);
        l.sourceTable = at(12);
        l.sourceLineId = at(13);
    }
    return l;
}

QString controlOf(const EntryMember& m, DocField field) {
    switch (field) {
    case DocField::None: return QString();
    case DocField::Date: return QStringLiteral("DateTimePicker1");
    case DocField::Lines: return QStringLiteral("StringGrid1");
    case DocField::Supplier:
        // The supplier's control is the first field with the SupplierName role; a member without
        // one gives empty text.
        for (const EntryField& f : m.fields)
            if (f.role == FieldRole::SupplierName) return f.name;
        return QString();
    case DocField::Person: return m.mainPerson;
    case DocField::Department: return m.departmentLabel;
    case DocField::Approver: return m.approver;
    case DocField::Handler: return m.handler;
    case DocField::Storage: return m.storageField;
    case DocField::Storage2: return m.destinationField;
    case DocField::Remark: return m.remark;
    }
    return QString();
}

} // namespace EntryDraft
