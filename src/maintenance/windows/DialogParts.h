#pragma once
// Small pieces the maintenance and settings dialogs share.

#include "platform/Gbk.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

namespace DialogParts {

// A modal dialog with a title bar and a close box only.
inline void dialogFlags(QDialog* d, const QString& caption) {
    d->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    d->setModal(true);
    d->setWindowTitle(caption);
}

inline QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumWidth(90);
    b->setAutoDefault(false);
    return b;
}

// Limits what the user types or pastes into a field to a number of GBK
// bytes (a Chinese character takes two), refusing a change that would go beyond it as a whole (nothing
// is cut). A text the program puts in is shown whole, also when it is
// longer; the user can then only shorten it. QLineEdit::setMaxLength would
// silently cut it instead.
class ByteLimit : public QValidator {
public:
    ByteLimit(QLineEdit* edit, int limit) : QValidator(edit), limit_(limit), baseline_(Gbk::byteLength(edit->text())) {
        // The length before an edit: validate() already sees the edited text in the field.
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) { baseline_ = Gbk::byteLength(t); });
    }
    State validate(QString& input, int&) const override {
        const int bytes = Gbk::byteLength(input);
        if (bytes > limit_ && bytes > baseline_) return Invalid;
        return Acceptable;
    }
    static void attach(QLineEdit* edit, int limit) { edit->setValidator(new ByteLimit(edit, limit)); }

private:
    int limit_;
    int baseline_;
};

// The busy cursor while a long file operation runs (a restore checks the
// whole file first).
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace DialogParts
