/*
 * Maps each document kind's header roles to the control names of its entry window. controlsOf
 * holds one row of names per kind, and docControl picks the field's entry from it; the date picker
 * and the line grid are the same for every kind.
 */
#include "documents/DocumentKinds.h"

namespace {

// One control name per role, "" where the kind's window has no such field.
struct Controls {
    const char* supplier;
    const char* person;
    const char* department;
    const char* approver;
    const char* handler;
    const char* storage;
    const char* storage2;
    const char* remark;
};

Controls controlsOf(DocKind k) {
    switch (k) {
    case DocKind::CG:
    case DocKind::TH: return {"Edit1", "Edit7", "", "", "Edit8", "DBLookupComboBox1", "", "Edit6"};
    case DocKind::LY: return {"", "Edit2", "Label3", "", "Edit3", "DBLookupComboBox1", "", "Edit1"};
    case DocKind::JC: return {"", "Edit2", "Label4", "Edit3", "Edit4", "DBLookupComboBox1", "", "Edit1"};
    case DocKind::BS:
    case DocKind::BY: return {"", "", "", "Edit2", "Edit3", "DBLookupComboBox1", "", "Edit1"};
    case DocKind::GH: return {"", "Edit2", "", "", "Edit3", "", "", "Edit1"};
    case DocKind::DB: return {"", "", "", "", "Edit1", "DBLookupComboBox1", "DBLookupComboBox2", "Edit2"};
    case DocKind::SQ: return {"", "Edit2", "Label3", "", "Edit3", "", "", "Edit1"};
    }
    // A kind without a case here gets "" for every role from this table.
    return {"", "", "", "", "", "", "", ""};
}

} // namespace

QString docControl(DocKind kind, DocField f) {
    const Controls c = controlsOf(kind);
    switch (f) {
    // None names no control, for any kind.
    case DocField::None: return QString();
    case DocField::Date: return QStringLiteral("DateTimePicker1");
    case DocField::Supplier: return QString::fromLatin1(c.supplier);
    case DocField::Person: return QString::fromLatin1(c.person);
    case DocField::Department: return QString::fromLatin1(c.department);
    case DocField::Approver: return QString::fromLatin1(c.approver);
    case DocField::Handler: return QString::fromLatin1(c.handler);
    case DocField::Storage: return QString::fromLatin1(c.storage);
    case DocField::Storage2: return QString::fromLatin1(c.storage2);
    case DocField::Remark: return QString::fromLatin1(c.remark);
    case DocField::Lines: return QStringLiteral("StringGrid1");
    }
    return QString();
}
