#include "documents/windows/EntryGrid.h"

#include "master/windows/GbkLineEdit.h"
#include "platform/Guard.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace {

struct Column {
    const char* title;
    int width;
};

const Column kColumns[10] = {
    {"序号", 30},   {"物品编码", 100}, {"物品名称", 200}, {"规格型号", 100}, {"单位", 60},
    {"单价", 70},   {"数量", 60},      {"金额", 80},      {"备注", 100},     {"归还天数", 70},
};

bool isEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

// A key that the filter judges: Enter, Backspace or a typed character.
bool isTyped(const QKeyEvent* e) {
    if (isEnter(e) || e->key() == Qt::Key_Backspace) return true;
    const QString t = e->text();
    return !t.isEmpty() && t.at(0) >= QLatin1Char(' ') && t.at(0) != QChar(0x7f);  // Delete is no character
}

bool onlyOf(const QString& text, const QString& allowed) {
    for (const QChar c : text)
        if (!allowed.contains(c)) return false;
    return true;
}

} // namespace

// The cell editor: a frameless line edit whose keys go through the grid's filter.
class EntryCellDelegate : public QStyledItemDelegate {
public:
    explicit EntryCellDelegate(EntryGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // A cell that takes no typed text (a chosen line's locked code, a
        // price the kind does not let change) opens no editor either, so F2,
        // a paste or Delete cannot change it.
        if (!grid_->editable(index.column()) || !grid_->takesText(index.row(), index.column())) return nullptr;
        auto* e = qobject_cast<QLineEdit*>(QStyledItemDelegate::createEditor(parent, option, index));
        if (!e) return nullptr;
        e->setFrame(false);
        // A text longer than its column is refused with a message, never cut.
        const int column = index.column();
        if (column == 8) limitLength(e, 50, QStringLiteral("备注"));
        else if (column == 9) {
            limitLength(e, 4, QStringLiteral("归还天数"), QStringLiteral("0123456789"))
                ->setRefusal(QStringLiteral("归还天数 必须是 0 到 9999 之间的整数！"));
        } else if (column >= 2 && column <= 4 && grid_->member_.keys[column] == KeyRule::Free) {
            // The purchase's typed article: name, specification and unit go into the register.
            static const int widths[5] = {0, 0, 50, 20, 10};
            limitLength(e, widths[column], QString::fromUtf8(kColumns[column].title));
        }
        grid_->editor_ = e;
        grid_->editRow_ = index.row();
        grid_->editColumn_ = index.column();
        return e;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (auto* e = qobject_cast<QLineEdit*>(object)) {
            if (grid_->editorKey(e, event)) return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    EntryGrid* grid_;
};

EntryGrid::EntryGrid(const EntryMember& member, QWidget* parent) : QTableWidget(parent), member_(member) {
    setObjectName(QStringLiteral("StringGrid1"));
    setItemDelegate(new EntryCellDelegate(this));
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setTabKeyNavigation(true);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(20);
    verticalHeader()->setMinimumSectionSize(20);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    setToolTip(QStringLiteral("亲，在 物品编码 处录入物品名称拼音首字母或物品编码，按回车或鼠标双击..."));
    reset();
}

bool EntryGrid::editable(int column) const {
    if (column < 1 || column >= member_.visibleColumns) return false;
    return member_.keys[column] != KeyRule::Swallowed;
}

void EntryGrid::reset() {
    if (editor_) {
        // The open editor's text belongs to the document being thrown away.
        QWidget* e = editor_;
        editor_ = nullptr;
        closeEditor(e, QAbstractItemDelegate::RevertModelCache);
    }
    setCurrentCell(-1, -1);
    setColumnCount(member_.lastHiddenColumn + 1);
    setRowCount(Lines + 1);
    QStringList titles;
    for (int c = 0; c <= member_.lastHiddenColumn; ++c)
        titles << (c < member_.visibleColumns ? QString::fromUtf8(kColumns[c].title) : QString());
    setHorizontalHeaderLabels(titles);
    for (int c = 0; c <= member_.lastHiddenColumn; ++c) {
        const bool visible = c < member_.visibleColumns;
        setColumnHidden(c, !visible);
        if (visible) setColumnWidth(c, kColumns[c].width);
    }
    // The last visible column takes the rest of the width.
    horizontalHeader()->setSectionResizeMode(member_.visibleColumns - 1, QHeaderView::Stretch);
    // Row 0 holds the titles, as the horizontal header shows them.
    for (int c = 0; c < member_.visibleColumns; ++c) setCellText(0, c, titles.at(c));
    setRowHidden(0, true);
    for (int r = 1; r <= Lines; ++r) {
        auto* number = new QTableWidgetItem(QString::number(r));
        number->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        number->setTextAlignment(Qt::AlignCenter);
        number->setBackground(palette().button());
        setItem(r, 0, number);
        clearLine(r);
    }
    setCurrentCell(1, 1);
}

void EntryGrid::clearLine(int row) {
    for (int c = 1; c <= member_.lastHiddenColumn; ++c) setCellText(row, c, QString());
}

QString EntryGrid::cellText(int row, int column) const {
    if (editor_ && state() == QAbstractItemView::EditingState && row == editRow_ && column == editColumn_)
        return editor_->text();
    const QTableWidgetItem* it = item(row, column);
    return it ? it->text() : QString();
}

void EntryGrid::setCellText(int row, int column, const QString& text) {
    if (row < 0 || row >= rowCount() || column < 0) return;
    if (editor_ && state() == QAbstractItemView::EditingState && row == editRow_ && column == editColumn_) {
        // The cell is being edited: what the editor holds is written on commit;
        // a line emptied underneath it takes the editor's text away too.
        if (text.isEmpty()) editor_->clear();
        else editor_->setText(text);
    }
    if (column >= columnCount()) {
        const int first = columnCount();
        setColumnCount(column + 1);
        for (int c = first; c <= column; ++c) setColumnHidden(c, true);
    }
    if (QTableWidgetItem* it = item(row, column)) it->setText(text);
    else setItem(row, column, new QTableWidgetItem(text));
}

KeyRule EntryGrid::ruleAt(int row, int column) const {
    if (column < 0 || column >= member_.visibleColumns) return KeyRule::Swallowed;
    const KeyRule rule = member_.keys[column];
    if (rule != KeyRule::CodeLocked) return rule;
    return cellText(row, member_.articleIdColumn).isEmpty() ? KeyRule::Free : KeyRule::EnterOnly;
}

bool EntryGrid::takesText(int row, int column) const {
    const KeyRule rule = ruleAt(row, column);
    return rule != KeyRule::EnterOnly && rule != KeyRule::Swallowed;
}

bool EntryGrid::allows(int row, int column, const QKeyEvent* e) const {
    if (!isTyped(e)) return true;  // arrows, Home, Delete ... are not typed keys
    if (column < 0 || column >= member_.visibleColumns) return false;
    const bool control = isEnter(e) || e->key() == Qt::Key_Backspace;
    switch (ruleAt(row, column)) {
    case KeyRule::Free: return true;
    case KeyRule::Decimal: return control || onlyOf(e->text(), QStringLiteral("0123456789."));
    case KeyRule::Digits: return control || onlyOf(e->text(), QStringLiteral("0123456789"));
    case KeyRule::EnterOnly: return control;
    case KeyRule::CodeLocked:
    case KeyRule::Swallowed: return false;
    }
    return false;
}

void EntryGrid::keyPressEvent(QKeyEvent* e) {
    if ((e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) && (e->modifiers() & Qt::ControlModifier)) {
        // Tab moves between cells; Ctrl+Tab leaves the grid.
        QWidget::focusNextPrevChild(e->key() == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier));
        return;
    }
    const int row = currentRow();
    const int column = currentColumn();
    if (!allows(row, column, e)) return;  // swallowed
    if (isEnter(e)) {
        emit enterPressed(row, column);
        return;
    }
    if (e->key() == Qt::Key_Backspace) {
        // As an editor opened with its text selected: Backspace empties the cell.
        if (editable(column) && row >= 1) setCellText(row, column, QString());
        return;
    }
    QTableWidget::keyPressEvent(e);
}

void EntryGrid::keyReleaseEvent(QKeyEvent* e) {
    QTableWidget::keyReleaseEvent(e);
    emit keyReleased();
}

void EntryGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    QTableWidget::mouseDoubleClickEvent(e);
    if (currentRow() >= 1) emit lookupRequested();
}

bool EntryGrid::editorKey(QLineEdit* editor, QEvent* event) {
    if (event->type() == QEvent::KeyRelease) {
        emit keyReleased();
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* e = static_cast<QKeyEvent*>(event);
    if (!allows(editRow_, editColumn_, e)) return true;
    // An editor left open while its line took an article: only Enter and
    // leaving it; no paste, cut or Delete.
    if (!takesText(editRow_, editColumn_)
        && (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) || e->key() == Qt::Key_Delete))
        return true;
    if (isEnter(e)) {
        commitAndEnter(editor);
        return true;
    }
    return false;
}

void EntryGrid::commitAndEnter(QLineEdit* editor) {
    const int row = editRow_;
    const int column = editColumn_;
    commitData(editor);
    editor_ = nullptr;
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    setFocus(Qt::OtherFocusReason);
    emit enterPressed(row, column);
}
