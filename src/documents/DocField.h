#pragma once

// The header values of a document by role. Each entry window names the
// control that holds a role (EntryDraft::controlOf); a refused save names the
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
