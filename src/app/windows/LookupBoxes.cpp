/*
 * Fills combo boxes from the data module's shared lookup models and keeps a record, per model, of
 * every box bound to it. Before a model is refilled, each bound box's chosen key is read;
 * afterwards the key is looked up again in the key column, or the selection is cleared when the
 * box had none. The key column is kept on each box as the dynamic property "lookupKeyColumn",
 * always 0 here, while the shown column can differ. lookupKey and setLookupKey read that property
 * and fall back to the box's model column for boxes not filled here.
 */
#include "app/windows/LookupBoxes.h"

#include "app/TfrmDM.h"

#include <QComboBox>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSqlQueryModel>

namespace {

using List = TfrmDM::LookupList;

// The boxes bound to one list; a child of the list, so it goes with it.
class BoundBoxes : public QObject {
public:
    using QObject::QObject;
    // QPointer turns null when a box is destroyed, so the record can be checked for boxes that no
    // longer exist.
    QList<QPointer<QComboBox>> boxes;
};

// The box shows shownColumn but is always keyed on column 0; department is handed to refillList. A
// null box only refills the list and restores the boxes already bound.
void fill(List list, QComboBox* box, int shownColumn, const QString& department = QString()) {
    QSqlQueryModel* model = DM().lookupList(list);
    // The record is a direct child of the model, so the first fill of a list creates it and every
    // later fill finds the same one.
    auto* bound = model->findChild<BoundBoxes*>(QString(), Qt::FindDirectChildrenOnly);
    if (!bound) bound = new BoundBoxes(model);
    // A new list makes a box choose its first row; every box already bound to
    // the list gets its own choice back instead.
    bound->boxes.removeIf([model](const QPointer<QComboBox>& b) { return !b || b->model() != model; });
    // Keys are read before refillList so each box gets back the choice it had before the list
    // changed, not whatever the refill leaves selected.
    QList<QPair<QPointer<QComboBox>, QString>> chosen;
    for (const QPointer<QComboBox>& b : bound->boxes) chosen.append({b, lookupKey(b)});
    DM().refillList(list, department);
    for (const auto& c : chosen) {
        // A box destroyed while the list was refilled is skipped; an empty key clears the
        // selection, and a key no longer listed is cleared by setLookupKey.
        if (!c.first) continue;
        if (c.second.isEmpty()) c.first->setCurrentIndex(-1);
        else setLookupKey(c.first, c.second);
    }
    // The new box is bound after the restore loop, so it is not restored and keeps the choice
    // QComboBox makes when it gets the model.
    if (box) {
        box->setModel(model);
        box->setModelColumn(shownColumn);
        box->setProperty("lookupKeyColumn", 0);
        // Filling the same box again does not add a second entry.
        if (!bound->boxes.contains(box)) bound->boxes.append(box);
    }
}

} // namespace

void DBComDepartment(QComboBox* box) { fill(List::Department, box, 0); }
void DBComPerson(QComboBox* box, const QString& department) { fill(List::Person, box, 0, department); }
void DBComPersonAll(QComboBox* box) { fill(List::PersonAll, box, 0); }
void DBComAType(QComboBox* box) { fill(List::AType, box, 0); }
// Storage boxes show column 1 but yield the column 0 value as their key.
void DBComStorage(QComboBox* box) { fill(List::Storage, box, 1); }
void DBComSUser(QComboBox* box) { fill(List::SUser, box, 0); }
void DBComSPlace(QComboBox* box) { fill(List::SPlace, box, 0); }
void DBComUAPack(QComboBox* box) { fill(List::UAPack, box, 0); }

QString lookupKey(const QComboBox* box) {
    // No box, no model or no selection (index -1) all yield an empty string.
    if (!box || box->currentIndex() < 0 || !box->model()) return QString();
    int keyCol = box->property("lookupKeyColumn").isValid() ? box->property("lookupKeyColumn").toInt() : box->modelColumn();
    return box->model()->index(box->currentIndex(), keyCol).data().toString();
}

bool setLookupKey(QComboBox* box, const QString& value) {
    if (!box || !box->model()) return false;
    int keyCol = box->property("lookupKeyColumn").isValid() ? box->property("lookupKeyColumn").toInt() : box->modelColumn();
    // Linear search in row order: with duplicate keys the first matching row is chosen, compared
    // as text.
    for (int r = 0; r < box->model()->rowCount(); ++r) {
        if (box->model()->index(r, keyCol).data().toString() == value) {
            box->setCurrentIndex(r);
            return true;
        }
    }
    // No match leaves nothing chosen rather than the previous row.
    box->setCurrentIndex(-1);
    return false;
}
