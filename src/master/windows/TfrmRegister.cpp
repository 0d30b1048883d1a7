/*
 * Provides a master-data window driven by a RegisterSpec: a DataGrid of the spec's load query, a
 * group of editors built from the spec's editors, and a button bar. A state of Browse, Inserting
 * or Editing decides which controls are enabled. While browsing, the current row is shown in the
 * editors through showRow. 新增 and 修改 unlock the editors, and the save buttons pass editorValues()
 * to logic_ and then reload the grid; 取消 goes back to the row. A lookup box keeps a stored value
 * that its list no longer has in its "keptKey" property, so saving does not lose it. An
 * application-wide event filter sends Alt+letter to this window's buttons and makes Enter step
 * through the editors.
 */
#include "master/windows/TfrmRegister.h"

#include "app/windows/DataGrid.h"
#include "app/Schema.h"
#include "app/TfrmDM.h"
#include "app/windows/LookupBoxes.h"
#include "master/windows/GbkLineEdit.h"
#include "platform/Guard.h"
#include "platform/Money.h"
#include "platform/Ui.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// logic_ is given the member spec_, not the argument, so spec_ has to be declared before logic_ in
// the class to be initialised first.
TfrmRegister::TfrmRegister(const RegisterSpec& spec, QWidget* parent)
    : QWidget(parent), spec_(spec), logic_(spec_, DM()) {
    // Drops the leading letter of the class name; for example, TfrmStorage becomes frmStorage.
    setObjectName(spec_.className.mid(1));
    setWindowTitle(spec_.caption);
    resize(960, 640);

    auto* layout = new QVBoxLayout(this);
    // The grid and editors are built before the buttons, because buildButtons adds its bar to
    // layout() and sets tab order through editors_ and DBGrid1.
    buildGrid();
    layout->addWidget(Panel3, 1);
    buildEditors();
    layout->addWidget(GroupBox1);
    buildButtons();

    // The lookup lists are filled when the window is created.
    for (const RegisterEditor& e : spec_.editors)
        if (e.kind == EditorKind::Lookup && e.fill) e.fill(comboBox(e.name));

    // Ref loads the rows and shows the first one before the state enables browsing.
    Ref();
    setState(State::Browse);
    // setup runs once the grid exists; the article pack member uses it to add its popup action.
    if (spec_.setup) spec_.setup(*this);
    // The buttons' Alt+letter keys are looked at before the main menu's.
    qApp->installEventFilter(this);
}

namespace {
// Shows a stored value whole: a line edit cuts a text longer than its
// maximum length, so the maximum grows to the value (the validator still
// refuses lengthening it, and a save of a value too long is refused).
void showWhole(QLineEdit* edit, const QString& text) {
    // For example, with a maximum of 20 and a stored value of 25 characters, the maximum becomes
    // 25.
    if (text.size() > edit->maxLength()) edit->setMaxLength(static_cast<int>(text.size()));
    edit->setText(text);
}
} // namespace

TfrmRegister::~TfrmRegister() = default;

void TfrmRegister::buildGrid() {
    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* l = new QVBoxLayout(Panel3);
    l->setContentsMargins(0, 0, 0, 0);
    DBGrid1 = new DataGrid(Panel3);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // A tab stop after the buttons, so a keyboard-only user reaches the rows.
    DBGrid1->setFocusPolicy(Qt::StrongFocus);
    DBGrid1->setSortable(spec_.sortableTitles);
    for (const QString& f : spec_.hidden) DBGrid1->setFieldHidden(f);
    for (const auto& w : spec_.widths) DBGrid1->setFieldWidth(w.first, w.second);
    l->addWidget(DBGrid1);
    connect(DBGrid1, &DataGrid::currentRowChanged, this, [this] {
        // Outside Browse the row change is ignored, so editors being filled in are not
        // overwritten.
        if (state_ == State::Browse) showRow();
    });
}

void TfrmRegister::buildEditors() {
    GroupBox1 = new QGroupBox(spec_.group, this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    editorLayout_ = new QGridLayout(GroupBox1);
    editorLayout_->setHorizontalSpacing(8);
    // More than three editors are laid out as two label/editor pairs per row, in grid columns 0 to
    // 3; otherwise there is one pair per row.
    const int perRow = spec_.editors.size() > 3 ? 2 : 1;
    int i = 0;
    for (const RegisterEditor& e : spec_.editors) {
        // For example, with two per row, editor 5 goes to row 2, column 2 (its editor in column
        // 3).
        const int row = i / perRow, col = (i % perRow) * 2;
        auto* label = new QLabel(e.label.isEmpty() ? e.field + QStringLiteral("：") : e.label, GroupBox1);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QWidget* w = nullptr;
        if (e.kind == EditorKind::Lookup) {
            auto* box = new QComboBox(GroupBox1);
            box->setEditable(false);
            box->setMinimumWidth(220);
            box->setToolTip(QStringLiteral("按 Delete 键清除所选%1").arg(e.field));
            // A choice from the list replaces a kept value that is no longer listed.
            connect(box, &QComboBox::activated, this, [this, box] { keepLookupValue(box, QString()); });
            w = box;
        } else {
            auto* edit = new QLineEdit(GroupBox1);
            // The limit is the field's, else the column's width, counted in
            // GBK bytes as every text limit is. It refuses typing beyond it
            // but never cuts a value the program puts in (a stored value is
            // shown whole; a save of a value too long is refused with a message).
            const int width = e.kind == EditorKind::Text ? Schema::columnWidth(DM().db(), spec_.table, e.column) : 0;
            // For example, with gbkBytes 0, width 30 and maxLength 20 the limit is 30; with
            // gbkBytes 60 and width 30 it is 30; with width 0 it is gbkBytes, or else maxLength.
            const int own = e.gbkBytes > 0 ? e.gbkBytes : (width > 0 ? width : e.maxLength);
            const int bytes = width > 0 ? std::min(own, width) : own;
            const bool number = e.kind == EditorKind::Number;
            auto* limit = GbkLimitValidator::attach(edit, bytes, number ? GbkLineEdit::Decimal : QString());
            // No maximum length on the edit: it would cut a pasted text; the
            // validator refuses it whole and says why.
            if (bytes > 0) limit->setRefusal(lengthRefusal(e.field, bytes, number));
            edit->setMinimumWidth(220);
            w = edit;
        }
        w->setObjectName(e.name);
        label->setBuddy(w);
        editors_ << w;
        editorLayout_->addWidget(label, row, col);
        editorLayout_->addWidget(w, row, col + 1);
        ++i;
    }
    editorLayout_->setColumnStretch(1, 1);
    if (perRow > 1) editorLayout_->setColumnStretch(3, 1);
    // Notes go below the last editor row; for example, 8 editors at two per row give noteRow_ 4,
    // and 3 editors at one per row give 3.
    noteRow_ = (i + perRow - 1) / perRow;
    // Tab order follows the order of the spec's editors.
    for (int k = 1; k < editors_.size(); ++k) setTabOrder(editors_[k - 1], editors_[k]);
}

QLabel* TfrmRegister::addNote(const QString& objectName, const QString& text) {
    auto* note = new QLabel(text, GroupBox1);
    note->setObjectName(objectName);
    // Each note takes the next free row, spanning from column 1 to the last column.
    editorLayout_->addWidget(note, noteRow_++, 1, 1, editorLayout_->columnCount() - 1);
    return note;
}

void TfrmRegister::buildButtons() {
    auto* bar = new QHBoxLayout;
    // layout() is the QVBoxLayout created in the constructor.
    static_cast<QVBoxLayout*>(layout())->addLayout(bar);

    DBNavigator1 = new QWidget(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    auto* nl = new QHBoxLayout(DBNavigator1);
    nl->setContentsMargins(0, 0, 0, 0);
    nl->setSpacing(0);
    // These arrays are matched by index: 0 first, 1 prior, 2 next, 3 last.
    const QStyle::StandardPixmap icons[4] = {QStyle::SP_MediaSkipBackward, QStyle::SP_MediaSeekBackward,
                                             QStyle::SP_MediaSeekForward, QStyle::SP_MediaSkipForward};
    const char* hints[4] = {"第一条", "上一条", "下一条", "最后一条"};
    const char* names[4] = {"nbFirst", "nbPrior", "nbNext", "nbLast"};
    for (int k = 0; k < 4; ++k) {
        auto* b = new QToolButton(DBNavigator1);
        b->setObjectName(QString::fromLatin1(names[k]));
        b->setIcon(style()->standardIcon(icons[k]));
        b->setToolTip(QString::fromUtf8(hints[k]));
        b->setAutoRaise(false);
        b->setFixedSize(32, 28);
        // No focus, so navigating does not take focus from where the user is.
        b->setFocusPolicy(Qt::NoFocus);
        nl->addWidget(b);
        navButtons_[k] = b;
    }
    connectGuarded(navButtons_[0], &QToolButton::clicked, this, [this] { setCurrentRowIndex(0); });
    connectGuarded(navButtons_[1], &QToolButton::clicked, this,
                   [this] { setCurrentRowIndex(qMax(0, currentRowIndex() - 1)); });
    connectGuarded(navButtons_[2], &QToolButton::clicked, this,
                   [this] { setCurrentRowIndex(qMin(rowCount() - 1, currentRowIndex() + 1)); });
    connectGuarded(navButtons_[3], &QToolButton::clicked, this, [this] { setCurrentRowIndex(rowCount() - 1); });
    bar->addWidget(DBNavigator1);
    bar->addStretch(1);

    auto button = [this, bar](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(true);  // Enter on a focused button presses it
        b->setMinimumWidth(96);
        if (bar) bar->addWidget(b);
        return b;
    };
    ButNew = button("ButNew", "新增（&N）");
    ButMed = button("ButMed", "修改（&E）");
    // Both save buttons share one slot, and setState shows the one for the current state. Both
    // carry &S, and mnemonicButton skips the hidden one.
    saveStack_ = new QStackedWidget(this);
    saveStack_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ButSave = new QPushButton(QStringLiteral("保存（&S）"), saveStack_);
    ButSave->setObjectName(QStringLiteral("ButSave"));
    ButSaveEdit = new QPushButton(QStringLiteral("保存（&S）"), saveStack_);
    ButSaveEdit->setObjectName(QStringLiteral("ButSaveEdit"));
    for (QPushButton* b : {ButSave, ButSaveEdit}) {
        b->setAutoDefault(true);
        b->setMinimumWidth(96);
        saveStack_->addWidget(b);
    }
    // A fixed size keeps the bar from shifting when the visible save button changes.
    saveStack_->setFixedSize(ButSave->sizeHint().expandedTo(QSize(96, 0)));
    bar->addWidget(saveStack_);
    ButCan = button("ButCan", "取消（&C）");
    ButDel = button("ButDel", "删除（&D）");
    ButExi = button("ButExi", "退出（&X）");

    connectGuarded(ButNew, &QPushButton::clicked, this, [this] { ButNewClick(); });
    connectGuarded(ButMed, &QPushButton::clicked, this, [this] { ButMedClick(); });
    connectGuarded(ButSave, &QPushButton::clicked, this, [this] { ButSaveClick(); });
    connectGuarded(ButSaveEdit, &QPushButton::clicked, this, [this] { ButSaveEditClick(); });
    connectGuarded(ButCan, &QPushButton::clicked, this, [this] { ButCanClick(); });
    connectGuarded(ButDel, &QPushButton::clicked, this, [this] { ButDelClick(); });
    connectGuarded(ButExi, &QPushButton::clicked, this, [this] { ButExiClick(); });

    // Tab order: last editor, then 保存, then 取消, then the grid.
    if (!editors_.isEmpty()) setTabOrder(editors_.last(), ButSave);
    setTabOrder(ButSave, ButSaveEdit);
    setTabOrder(ButSaveEdit, ButCan);
    setTabOrder(ButCan, DBGrid1);
}

void TfrmRegister::setState(State s) {
    state_ = s;
    const bool browse = s == State::Browse;
    // Browse locks the editors and frees the grid, navigator, 新增, 修改 and 删除; the other two states
    // do the opposite. In Browse, ButSave is shown but disabled.
    GroupBox1->setEnabled(!browse);
    ButNew->setEnabled(browse);
    ButMed->setEnabled(browse);
    ButDel->setEnabled(browse);
    ButCan->setEnabled(!browse);
    Panel3->setEnabled(browse);
    DBNavigator1->setEnabled(browse);
    saveStack_->setCurrentWidget(s == State::Editing ? ButSaveEdit : ButSave);
    ButSave->setEnabled(s == State::Inserting);
    ButSaveEdit->setEnabled(s == State::Editing);
}

// ---- rows ---------------------------------------------------------------

int TfrmRegister::rowCount() const { return DBGrid1->rowCount(); }

int TfrmRegister::currentRowIndex() const { return DBGrid1->currentRow(); }

void TfrmRegister::setCurrentRowIndex(int row) {
    // An out-of-range row is ignored, but the editors are still refreshed from the current row.
    if (row >= 0 && row < rowCount()) DBGrid1->setCurrentRow(row);
    showRow();
}

QVariant TfrmRegister::value(int row, const QString& field) const { return DBGrid1->value(row, field); }

RegisterRow TfrmRegister::currentRow() const {
    RegisterRow row;
    const int r = currentRowIndex();
    // With no current row the map stays empty.
    if (r < 0) return row;
    // The keys are grid field names, the query aliases such as 部门名称 or ID, which guards and
    // idField read.
    for (int c = 0; c < DBGrid1->columnCount(); ++c) row.insert(DBGrid1->fieldName(c), DBGrid1->value(r, c));
    return row;
}

void TfrmRegister::Ref() {
    // A new result: the sort is cleared and the first row is current.
    DBGrid1->setQuery(logic_.loadSql());
    showRow();
}

void TfrmRegister::refKeeping(qlonglong id) {
    // The same statement again, keeping the sort; then the row itself.
    DBGrid1->reload();
    // If the row is gone, the first row becomes current; on an empty grid no row is current, and
    // showRow clears the editors.
    if (!DBGrid1->locate(spec_.idField, id) && rowCount() > 0) DBGrid1->setCurrentRow(0);
    showRow();
}

// ---- editors ------------------------------------------------------------

QWidget* TfrmRegister::editor(const QString& name) const {
    // Returns the first editor with that object name, or nullptr.
    for (QWidget* w : editors_)
        if (w->objectName() == name) return w;
    return nullptr;
}

QLineEdit* TfrmRegister::lineEdit(const QString& name) const { return qobject_cast<QLineEdit*>(editor(name)); }
QComboBox* TfrmRegister::comboBox(const QString& name) const { return qobject_cast<QComboBox*>(editor(name)); }

RegisterValues TfrmRegister::editorValues() const {
    RegisterValues v;
    for (const RegisterEditor& e : spec_.editors) {
        if (e.kind == EditorKind::Lookup) {
            QComboBox* box = comboBox(e.name);
            // With a choice, the chosen entry's key is used; with none, the kept value is used,
            // which is empty after clearing or after a choice from the list.
            v.insert(e.column, box->currentIndex() >= 0 ? lookupKey(box) : box->property("keptKey").toString());
        } else {
            v.insert(e.column, lineEdit(e.name)->text());
        }
    }
    return v;
}

void TfrmRegister::keepLookupValue(QComboBox* box, const QString& value) {
    // A stored value that is no longer in the list (its type or place was
    // renamed or deleted) is shown greyed and kept on save, not lost.
    box->setProperty("keptKey", value);
    // Clearing the placeholder of a box without a choice makes Qt choose the
    // first row; the box keeps having none.
    const int index = box->currentIndex();
    // With no entry chosen, the placeholder shows the kept value.
    box->setPlaceholderText(value);
    // Restores the index Qt changed when the placeholder was set.
    if (box->currentIndex() != index) box->setCurrentIndex(index);
}

void TfrmRegister::showRow() {
    const int r = currentRowIndex();
    if (r < 0) {
        clearEditors();
        return;
    }
    for (const RegisterEditor& e : spec_.editors) {
        // Editors read by grid field title, not by table column.
        const QVariant v = value(r, e.field);
        if (e.kind == EditorKind::Lookup) {
            QComboBox* box = comboBox(e.name);
            // A value found in the list is selected and nothing is kept. A value not found, such
            // as a renamed department, is kept as the placeholder and saved back unchanged.
            keepLookupValue(box, setLookupKey(box, v.toString()) ? QString() : v.toString());
        }
        else if (e.kind == EditorKind::Number) showWhole(lineEdit(e.name), v.isNull() ? QString() : Money::text(v.toDouble()));
        else showWhole(lineEdit(e.name), v.toString());
    }
}

void TfrmRegister::clearEditors() {
    for (const RegisterEditor& e : spec_.editors) {
        if (e.kind == EditorKind::Lookup) {
            // The index is reset before the kept value is cleared; keepLookupValue then puts back
            // -1 if Qt chose row 0.
            comboBox(e.name)->setCurrentIndex(-1);
            keepLookupValue(comboBox(e.name), QString());
        } else {
            lineEdit(e.name)->clear();
        }
    }
}

void TfrmRegister::focusEditor(const QString& name) {
    if (QWidget* w = editor(name)) {
        w->setFocus(Qt::OtherFocusReason);
        // The text is selected, so typing replaces it.
        if (auto* le = qobject_cast<QLineEdit*>(w)) le->selectAll();
    }
}

QWidget* TfrmRegister::nextInOrder(QWidget* from) const {
    // An unknown widget gives -1, so the search starts at the first editor. Disabled editors are
    // skipped, and past the last editor the visible save button is returned.
    const int i = editors_.indexOf(from);
    for (int k = i + 1; k < editors_.size(); ++k)
        if (editors_[k]->isEnabled()) return editors_[k];
    return saveStack_->currentWidget();
}

QPushButton* TfrmRegister::mnemonicButton(const QKeyEvent* ke) const {
    if (ke->modifiers() != Qt::AltModifier) return nullptr;
    // Alt plus the pressed key is compared with each button's &-letter; for example, 新增（&N）
    // matches Alt+N.
    const QKeySequence pressed(QKeyCombination(Qt::AltModifier, Qt::Key(ke->key())));
    for (QPushButton* b : {ButNew, ButMed, ButSave, ButSaveEdit, ButCan, ButDel, ButExi})
        if (b->isVisible() && b->isEnabled() && QKeySequence::mnemonic(b->text()) == pressed) return b;
    return nullptr;
}

bool TfrmRegister::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        // Alt+letter with the focus in this window: the window's button, not
        // a menu title of the main window with the same letter.
        auto* w = qobject_cast<QWidget*>(watched);
        // The filter is installed on the application, so it sees every widget; only this window
        // and its children are handled.
        if (w && (w == this || isAncestorOf(w))) {
            auto* ke = static_cast<QKeyEvent*>(event);
            if (QPushButton* b = mnemonicButton(ke)) {
                if (event->type() == QEvent::ShortcutOverride) {
                    // Accepting the override stops shortcut handling, such as a main-window menu
                    // title, so the key arrives as a KeyPress, which clicks the button.
                    event->accept();
                } else {
                    b->setFocus(Qt::ShortcutFocusReason);
                    b->click();
                }
                return true;
            }
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        auto* w = qobject_cast<QWidget*>(watched);
        // Only plain Enter in an editor is handled here; on a button, autoDefault presses it.
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && w && editors_.contains(w) &&
            ke->modifiers() == Qt::NoModifier) {
            // Enter moves on like Tab; after the last editor it reaches 保存.
            if (QWidget* next = nextInOrder(w)) next->setFocus(Qt::TabFocusReason);
            return true;
        }
        // Applies to Backspace as well, and only to lookup boxes; line edits fall through to
        // normal editing.
        if ((ke->key() == Qt::Key_Delete || ke->key() == Qt::Key_Backspace) && state_ != State::Browse) {
            // Delete in a drop-down chooses nothing again (an optional type or place).
            if (auto* box = qobject_cast<QComboBox*>(w); box && editors_.contains(box)) {
                box->setCurrentIndex(-1);
                keepLookupValue(box, QString());
                return true;
            }
        }
        if (ke->key() == Qt::Key_Escape && w && editors_.contains(w) && state_ != State::Browse) {
            // Escape drops the entry, as 取消 does.
            guarded([this] { ButCanClick(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- handlers -----------------------------------------------------------

void TfrmRegister::ButNewClick() {
    // New starts only from Browse.
    if (state_ != State::Browse) return;
    clearEditors();
    setState(State::Inserting);
    focusEditor(spec_.keyEditor);
    // The afterNew hook runs after the editors are cleared and the key editor has focus.
    if (spec_.afterNew) spec_.afterNew(*this);
}

void TfrmRegister::ButMedClick() {
    if (state_ != State::Browse) return;
    QString key;
    // The key editor's text goes to mayStartEdit, which decides with hasCurrent() whether editing
    // may start.
    if (QLineEdit* le = lineEdit(spec_.keyEditor)) key = le->text();
    else if (QComboBox* box = comboBox(spec_.keyEditor)) key = box->currentText();
    if (!logic_.mayStartEdit(hasCurrent(), key)) return;
    setState(State::Editing);
    focusEditor(spec_.keyEditor);
}

void TfrmRegister::afterSave(const RegisterResult& r, bool edit) {
    if (!r.ok) {
        // On failure the focus moves to r.focus even when there is no message.
        if (!r.message.isEmpty()) showMessage(r.message);
        focusEditor(r.focus);
        return;
    }
    // After an insert, and after an edit when firstRowAfterEdit is set, the grid is reloaded
    // afresh with the first row current. After any other edit the sort is kept and r.id is
    // located. Either way showRow is called directly, because the row-change handler is muted
    // until Browse.
    if (!edit || spec_.firstRowAfterEdit) Ref();
    else refKeeping(r.id);
    setState(State::Browse);
}

void TfrmRegister::ButSaveClick() {
    if (state_ != State::Inserting) return;
    afterSave(logic_.saveNew(editorValues()), false);
}

void TfrmRegister::ButSaveEditClick() {
    if (state_ != State::Editing) return;
    // The grid is disabled while editing, so the current row is still the one chosen at 修改.
    const qlonglong id = currentRow().value(spec_.idField).toLongLong();
    afterSave(logic_.saveEdit(id, editorValues()), true);
}

void TfrmRegister::ButCanClick() {
    if (state_ == State::Browse) return;
    setState(State::Browse);
    // Refills the editors from the row, dropping any typed changes.
    showRow();
}

void TfrmRegister::ButDelClick() {
    if (state_ != State::Browse) return;
    // remove gets the whole current row, whose fields the guards read, and a callback that asks
    // for confirmation.
    const RegisterResult r = logic_.remove(currentRow(), [] { return confirmDelete(); });
    if (!r.message.isEmpty()) showMessage(r.message);
    if (!r.ok) return;
    // The grid follows: the next row (the last when the last went), sort kept.
    DBGrid1->reload();
    showRow();
}

void TfrmRegister::ButExiClick() {
    // Inside an MDI area the sub-window frame is closed, so the frame goes along with the window.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
    else close();
}

QMenu* TfrmRegister::popupMenu() {
    if (!PopupMenu1) {
        PopupMenu1 = new QMenu(this);
        PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
        // The menu is created on first request only; a right-click on the grid then opens it.
        DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
            const QModelIndex i = DBGrid1->indexAt(pos);
            // A right-click on a row makes that row current first, so the menu's actions act on
            // it; outside any row the current row stays.
            if (i.isValid()) setCurrentRowIndex(i.row());
            PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(pos));
        });
    }
    return PopupMenu1;
}

void TfrmRegister::showEvent(QShowEvent* e) {
    // Reset on each show, so a later close shows the note again.
    closing_ = false;
    QWidget::showEvent(e);
}

void TfrmRegister::closeEvent(QCloseEvent* e) {
    // A window inside the main window's area is closed through its frame,
    // which closes the window in turn: the note is shown once per close.
    if (!closing_ && !spec_.closeMessage.isEmpty()) showMessage(spec_.closeMessage);
    closing_ = true;
    e->accept();
}
