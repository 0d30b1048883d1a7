#pragma once
// What the document windows add to the kinds table (app/DocKinds.h): the
// header values of a document by role, and which control of a kind's entry
// window holds each of them.
//
//   docControl(DocKind::CG, DocField::Person)   // "Edit7"

#include "app/DocKinds.h"

// The header values of a document by role. Each kind names the control that
// holds a role in its entry window (docControl); a refused save names the
// role to focus.
enum class DocField {
    None,
    Date,        // DateTimePicker1
    Supplier,    // Edit1 (supplier name; the chosen supplier's ID is LabJSSID)
    Person,      // the main person: purchaser, returner, requisitioner, borrower, applicant
    Department,  // hidden department label of the main person
    Approver,
    Handler,
    Storage,     // DBLookupComboBox1: the storage (the source storage of a transfer)
    Storage2,    // DBLookupComboBox2 of the transfer: the destination storage
    Remark,      // the document remark
    Lines        // StringGrid1
};

// The control of the kind's entry window that holds a header role ("" when
// the kind has no such field): DocField::Person of the purchase is "Edit7".
QString docControl(DocKind kind, DocField field);
