#include "documents/EntryDraft.h"

#include "app/TfrmDM.h"
#include "documents/EntryGrid.h"
#include "documents/EntryWindow.h"

#include <QComboBox>
#include <QDateEdit>

namespace EntryDraft {

QStringList cellsOf(const EntryMember& m, const DraftLine& l) {
    QStringList c;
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
    if (field == DocField::Lines) return QStringLiteral("StringGrid1");
    if (field == DocField::Date) return QStringLiteral("DateTimePicker1");
    return docControl(m.kind, field);
}

DocumentDraft gather(EntryWindow& w) {
    const EntryMember& m = w.member();
    DocumentDraft d;
    d.kind = m.kind;
    d.date = w.DateTimePicker1->date().toString(QStringLiteral("yyyy-MM-dd"));
    auto text = [&w, &m](DocField f) {
        const QString name = controlOf(m, f);
        return name.isEmpty() ? QString() : w.controlText(name);
    };
    auto key = [&w, &m](DocField f) {
        const QString name = controlOf(m, f);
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
        d.supplierId = w.controlText(QStringLiteral("LabJSSID"));
        d.supplierName = w.controlText(QStringLiteral("Edit1"));
        d.supplierPhone = w.controlText(QStringLiteral("Edit2"));
        d.supplierContact = w.controlText(QStringLiteral("Edit3"));
        d.supplierAddress = w.controlText(QStringLiteral("Edit4"));
        d.supplierRemark = w.controlText(QStringLiteral("Edit5"));
    }
    for (int r = 1; r <= EntryGrid::Lines; ++r) {
        QStringList cells;
        for (int c = 0; c <= m.lastHiddenColumn; ++c) cells << w.lineCell(r, c);
        // A line: a row with an article; the purchase also takes a row with
        // a code alone (its article is found or created by code).
        const bool line = m.kind == DocKind::CG ? !cells.at(1).isEmpty() : !cells.at(m.articleIdColumn).isEmpty();
        if (!line) continue;
        d.lines.push_back(lineOf(m, cells, r));
    }
    return d;
}

} // namespace EntryDraft
