#pragma once
// The data module's drop-down services: each fills a box with one of the
// data module's shared lookup lists (TfrmDM::LookupList). Every box filled by
// the same service shows the same list; refilling it changes them all. A box
// that already showed the list keeps the key it had chosen (nothing chosen
// when the key is no longer listed), so a dialog that fills its own box never
// changes what the window below it has chosen.

#include <QString>

class QComboBox;

void DBComDepartment(QComboBox* box);
void DBComPerson(QComboBox* box, const QString& department);
void DBComPersonAll(QComboBox* box);
void DBComAType(QComboBox* box);
void DBComStorage(QComboBox* box);
void DBComSUser(QComboBox* box);
void DBComSPlace(QComboBox* box);
void DBComUAPack(QComboBox* box);

// The key a lookup box yields (the storage ID for storage boxes, the name
// otherwise); empty when nothing is chosen.
QString lookupKey(const QComboBox* box);
// Selects the row whose key is value; false (and no selection) when there is none.
bool setLookupKey(QComboBox* box, const QString& value);
