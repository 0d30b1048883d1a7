/*
 * Builds the filter controls for a list of specs and reads them back as ReportFilters::Value in
 * spec order. Each spec gets a check box and a control (a date pair, a drop-down or a line edit)
 * laid in a grid of columns pairs. Editing a control ticks its box. boxes_ and controls_ run
 * parallel to specs_, so index i means the same filter in all three. A department drop-down
 * refills the department-person drop-down.
 */
#include "reports/windows/FilterPanel.h"

#include "app/TfrmDM.h"
#include "app/windows/LookupBoxes.h"
#include "platform/Clock.h"
#include "platform/Guard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

using namespace ReportFilters;

// Spec n goes to row n / columns, with its box in column (n % columns) * 2 and its control beside
// it. With columns 2 and n 3, that is row 1, columns 2 and 3.
FilterPanel::FilterPanel(const std::vector<Spec>& specs, int columns, QWidget* parent)
    : QWidget(parent), specs_(specs) {
    auto* g = new QGridLayout(this);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(6);
    QComboBox* departmentBox = nullptr;
    int n = 0;
    for (const Spec& s : specs_) {
        auto* box = new QCheckBox(s.caption, this);
        box->setObjectName(QStringLiteral("CheckBox%1").arg(n + 1));
        QWidget* control = nullptr;
        auto tick = [box] { box->setChecked(true); };
        if (s.kind == Kind::Date) {
            auto* w = new QWidget(this);
            auto* h = new QHBoxLayout(w);
            h->setContentsMargins(0, 0, 0, 0);
            auto date = [w](const char* name, const QDate& d) {
                auto* e = new QDateEdit(d, w);
                e->setObjectName(QString::fromLatin1(name));
                e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
                e->setCalendarPopup(true);
                return e;
            };
            const QDate today = Clock::today();
            // The default range is the month before today up to today.
            QDateEdit* from = date("DateTimePicker1", today.addMonths(-1));
            // to_ is kept apart because controls_ holds only the from edit of a date pair.
            to_ = date("DateTimePicker2", today);
            h->addWidget(from);
            h->addWidget(new QLabel(QStringLiteral("至："), w));
            h->addWidget(to_);
            // Changing either date ticks the box.
            connect(from, &QDateEdit::dateChanged, box, tick);
            connect(to_, &QDateEdit::dateChanged, box, tick);
            // Whether the dates apply is seen on the dates themselves: grey,
            // and saying so, while the box is not ticked.
            const QString caption = s.caption;
            // Shows on the edits themselves whether the range applies: grey text and an explaining
            // tool tip while the box is unticked.
            auto state = [from, to = to_, caption](bool on) {
                for (QDateEdit* e : {from, to}) {
                    QPalette p = e->palette();
                    p.setColor(QPalette::Text, on ? QApplication::palette().color(QPalette::Text) : QColor(150, 150, 150));
                    e->setPalette(p);
                    e->setToolTip(on ? QStringLiteral("按%1筛选").arg(caption)
                                     : QStringLiteral("未勾选“%1”：不按日期筛选（改动日期即自动勾选）").arg(caption));
                }
            };
            connect(box, &QCheckBox::toggled, w, state);
            // The box starts unticked, so the grey state is applied at once.
            state(false);
            // controls_[i] is the from edit, which dateFrom() and values() cast to QDateEdit.
            control = from;
            // The date pair is placed here because the grid takes the container w, not the
            // control.
            g->addWidget(box, n / columns, (n % columns) * 2);
            g->addWidget(w, n / columns, (n % columns) * 2 + 1);
        } else if (s.lookup != Lookup::None) {
            auto* c = new QComboBox(this);
            c->setMinimumWidth(120);
            c->setPlaceholderText(QStringLiteral("（全部）"));
            // Delete and Backspace are handled in eventFilter().
            c->installEventFilter(this);
            guarded([&] {
                switch (s.lookup) {
                case Lookup::Types: DBComAType(c); break;
                case Lookup::Persons: DBComPersonAll(c); break;
                case Lookup::Departments: DBComDepartment(c); break;
                case Lookup::Storages: DBComStorage(c); break;
                case Lookup::DepartmentPersons: break;  // filled when a department is picked
                case Lookup::None: break;
                }
            });
            // Index -1 shows the （全部） placeholder and means nothing is chosen.
            c->setCurrentIndex(-1);
            // activated fires only on a user's choice, so setting the index in code does not tick
            // the box.
            connect(c, qOverload<int>(&QComboBox::activated), box, tick);
            if (s.lookup == Lookup::Departments) departmentBox = c;
            if (s.lookup == Lookup::DepartmentPersons) personBox_ = c;
            control = c;
        } else {
            auto* e = new QLineEdit(this);
            e->setMinimumWidth(120);
            connect(e, &QLineEdit::textEdited, box, tick);
            connect(e, &QLineEdit::returnPressed, this, &FilterPanel::enterPressed);
            control = e;
        }
        // The date edit keeps DateTimePicker1; other controls get Filter plus their 1-based
        // position.
        control->setObjectName(control->objectName().isEmpty() ? QStringLiteral("Filter%1").arg(n + 1)
                                                                : control->objectName());
        if (s.kind != Kind::Date) {
            g->addWidget(box, n / columns, (n % columns) * 2);
            g->addWidget(control, n / columns, (n % columns) * 2 + 1);
        }
        boxes_.push_back(box);
        controls_.push_back(control);
        ++n;
    }
    // Only the control columns stretch; the check boxes keep their size.
    for (int c = 0; c < columns; ++c) g->setColumnStretch(c * 2 + 1, 1);
    // Connected only when both drop-downs exist; otherwise the person drop-down stays empty.
    if (departmentBox && personBox_) {
        QComboBox* persons = personBox_;
        connectGuarded(departmentBox, qOverload<int>(&QComboBox::activated), this, [departmentBox, persons] {
            // Fills the list with the picked department's persons and clears the person choice.
            DBComPerson(persons, lookupKey(departmentBox));
            persons->setCurrentIndex(-1);
        });
    }
}

bool FilterPanel::eventFilter(QObject* watched, QEvent* event) {
    // Delete or Backspace in a drop-down chooses nothing again.
    if (event->type() == QEvent::KeyPress) {
        if (auto* c = qobject_cast<QComboBox*>(watched)) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
                c->setCurrentIndex(-1);
                // Consuming the key stops the drop-down from also handling it.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The from edit of the first Date spec, or nullptr when there is none.
QDateEdit* FilterPanel::dateFrom() const {
    for (size_t i = 0; i < specs_.size(); ++i)
        if (specs_[i].kind == Kind::Date) return static_cast<QDateEdit*>(controls_[i]);
    return nullptr;
}

QDateEdit* FilterPanel::dateTo() const { return to_; }

// The index of the first spec with this caption, or -1.
int FilterPanel::indexOf(const QString& caption) const {
    for (size_t i = 0; i < specs_.size(); ++i)
        if (specs_[i].caption == caption) return static_cast<int>(i);
    return -1;
}

// Returns one Value per spec, in spec order, whether ticked or not.
std::vector<Value> FilterPanel::values() const {
    std::vector<Value> out;
    for (size_t i = 0; i < specs_.size(); ++i) {
        Value v;
        v.on = boxes_[i]->isChecked();
        const Spec& s = specs_[i];
        if (s.kind == Kind::Date) {
            v.from = static_cast<QDateEdit*>(controls_[i])->date();
            v.to = to_->date();
        } else if (auto* c = qobject_cast<QComboBox*>(controls_[i])) {
            // Storages are compared by name; the other lists yield their name as key.
            v.text = s.lookup == Lookup::Storages ? (c->currentIndex() < 0 ? QString() : c->currentText())
                                                  : lookupKey(c);
        } else if (auto* e = qobject_cast<QLineEdit*>(controls_[i])) {
            // The raw text; condition() escapes it through Db::likePattern.
            v.text = e->text();
        }
        out.push_back(v);
    }
    return out;
}
