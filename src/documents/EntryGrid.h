#pragma once
// StringGrid1 of the entry windows: a title row (row 0, shown as the header)
// and lines 1 to 99; column 0 numbers the lines, the visible columns follow,
// and each row keeps its hidden cells in hidden columns after the last
// visible one, so a finder writes them like any other cell.
//
// Keys are filtered per column by the member's table before anything else:
// a swallowed key is discarded, Enter included. Typing starts editing a cell
// (its editor takes the same filter); Backspace on a cell that is not being
// edited empties it. Enter commits the cell and emits enterPressed with the
// row and column that were current; every key release emits keyReleased.
// A double click emits lookupRequested.

#include "documents/EntryMembers.h"

#include <QPointer>
#include <QTableWidget>

class QKeyEvent;
class QLineEdit;

class EntryGrid : public QTableWidget {
    Q_OBJECT
public:
    static constexpr int Lines = 99;

    EntryGrid(const EntryMember& member, QWidget* parent = nullptr);

    // The reset: titles and widths, line numbers, every other cell of every
    // line emptied (hidden ones included), row 1 column 1 current.
    void reset();
    // Empties columns 1 to the last hidden one of a line.
    void clearLine(int row);

    // A cell as the user sees it: the editor's text while the cell is being edited.
    QString cellText(int row, int column) const;
    // Writes a cell (never the one being edited: that editor keeps its text).
    void setCellText(int row, int column, const QString& text);
    int lastColumn() const { return member_.lastHiddenColumn; }

    // Whether a typed key reaches column of row (Enter and Backspace included).
    bool allows(int row, int column, const QKeyEvent* e) const;
    bool editable(int column) const;
    // Whether the cell takes typed text now (a chosen line's code does not):
    // a cell that does not opens no editor, so F2 or a paste cannot change it.
    bool takesText(int row, int column) const;

signals:
    void enterPressed(int row, int column);
    void keyReleased();
    void lookupRequested();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    friend class EntryCellDelegate;
    // The key rule of the cell, CodeLocked resolved by the line's article.
    KeyRule ruleAt(int row, int column) const;
    // The editor's key events: true when the event was handled (or swallowed).
    bool editorKey(QLineEdit* editor, QEvent* e);
    void commitAndEnter(QLineEdit* editor);

    const EntryMember& member_;
    QPointer<QLineEdit> editor_;
    int editRow_ = -1;
    int editColumn_ = -1;
};
