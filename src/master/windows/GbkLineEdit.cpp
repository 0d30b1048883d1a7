/*
 * Limits a QLineEdit by the GBK byte length, by an optional character count and by an optional set
 * of allowed characters. Each limit is measured against a baseline, the last accepted text, so a
 * field already over a limit may still shrink. A textChanged handler moves the baseline on every
 * change and resets the edit when the program set a text over a limit. A refused length shows its
 * message later through a zero timer. The two event filters turn Enter into Tab and make a date
 * edit a single tab stop.
 */
#include "master/windows/GbkLineEdit.h"

#include "platform/Gbk.h"
#include "platform/Ui.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>

GbkLimitValidator::GbkLimitValidator(int byteLimit, const QString& allowed, QObject* parent)
    : QValidator(parent), limit_(byteLimit), allowed_(allowed) {}

// An empty allowed set means any character is allowed.
int GbkLimitValidator::disallowedCount(const QString& text) const {
    if (allowed_.isEmpty()) return 0;
    int n = 0;
    for (QChar c : text)
        if (!allowed_.contains(c)) ++n;
    return n;
}

namespace {
// Counts a surrogate pair once, so an emoji counts as one character.
int characters(const QString& text) {
    int n = 0;
    for (QChar c : text)
        if (!c.isLowSurrogate()) ++n;
    return n;
}
// True when a high surrogate has no low surrogate after it, or a low surrogate has no high one
// before it.
bool splitsAPair(const QString& text) {
    for (int i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && (i + 1 >= text.size() || !text[i + 1].isLowSurrogate())) return true;
        if (text[i].isLowSurrogate() && (i == 0 || !text[i - 1].isHighSurrogate())) return true;
    }
    return false;
}
} // namespace

void GbkLimitValidator::setBaseline(const QString& text) {
    baselineChars_ = characters(text);
    baselineBytes_ = Gbk::byteLength(text);
    baselineDisallowed_ = disallowedCount(text);
}

// An edit is refused only when it is worse than the baseline. Example: with a 10-byte limit and a
// 14-byte text set by the program, an edit to 15 bytes is refused, while an edit to 13 bytes is
// accepted.
QValidator::State GbkLimitValidator::validate(QString& input, int& /*pos*/) const {
    if (disallowedCount(input) > baselineDisallowed_) return Invalid;
    // A charLimit_ of 0 means there is no character cap.
    if (charLimit_ > 0) {
        const int chars = characters(input);
        if (chars > charLimit_ && chars > baselineChars_) {
            refuseLength();
            return Invalid;
        }
    }
    // Half of an emoji is no character: an edit that would leave one is refused.
    if (splitsAPair(input)) return Invalid;
    if (limit_ > 0) {
        const int bytes = Gbk::byteLength(input);
        if (bytes > limit_ && bytes > baselineBytes_) {
            refuseLength();
            return Invalid;
        }
    }
    return Acceptable;
}

void GbkLimitValidator::refuseLength() const {
    // Without a message, or with one already queued, the refusal stays silent, so a burst of keys
    // gives one box.
    if (refusal_.isEmpty() || refusalPending_) return;
    auto* edit = qobject_cast<QLineEdit*>(parent());
    // Refusals while the edit lacks the focus show no box.
    if (!edit || !edit->hasFocus()) return;
    // The box waits until the line edit has undone the edit: a modal box in
    // the middle of its key handling would run the event loop inside it.
    refusalPending_ = true;
    // The QPointer lets the queued call skip a validator that has been deleted before the timer
    // fires.
    QPointer<const GbkLimitValidator> self(this);
    // With the edit as the context object, the call is dropped if the edit is destroyed first.
    QTimer::singleShot(0, edit, [self] {
        if (!self) return;
        self->refusalPending_ = false;
        showMessage(self->refusal_);
    });
}

// With digitsOnly the limit is counted in digits: "编号" and 6 give "编号 不能超过 6 位！".
QString lengthRefusal(const QString& what, int bytes, bool digitsOnly) {
    if (digitsOnly) return QStringLiteral("%1 不能超过 %2 位！").arg(what).arg(bytes);
    return QStringLiteral("%1 不能超过 %2！").arg(what, Gbk::limitText(bytes));
}

GbkLimitValidator* limitLength(QLineEdit* edit, int bytes, const QString& what, const QString& allowed) {
    // No maximum length on the edit itself: it would cut a pasted text.
    edit->setMaxLength(32767);
    // attach makes the edit the validator's parent, which is what refuseLength looks up.
    auto* v = GbkLimitValidator::attach(edit, bytes, allowed);
    v->setRefusal(lengthRefusal(what, bytes, !allowed.isEmpty()));
    return v;
}

GbkLimitValidator* GbkLimitValidator::attach(QLineEdit* edit, int byteLimit, const QString& allowed) {
    auto* v = new GbkLimitValidator(byteLimit, allowed, edit);
    v->setBaseline(edit->text());
    edit->setValidator(v);
    // The baseline follows every change, typed or set by the program.
    QObject::connect(edit, &QLineEdit::textChanged, v, [edit, v](const QString& text) {
        const int oldBytes = v->baselineBytes_;
        const int oldChars = v->baselineChars_;
        const int oldDisallowed = v->baselineDisallowed_;
        v->setBaseline(text);
        // A text set by the program is shown even when the validator would
        // refuse it, but the line edit then stops undoing refused edits.
        // Setting the same text again, now measured against itself, puts the
        // field back into its normal state.
        const bool overLimit = v->limit_ > 0 && v->baselineBytes_ > v->limit_ && v->baselineBytes_ > oldBytes;
        const bool overChars = v->charLimit_ > 0 && v->baselineChars_ > v->charLimit_ && v->baselineChars_ > oldChars;
        // More disallowed characters than before also count as a text over a limit.
        if (overLimit || overChars || v->baselineDisallowed_ > oldDisallowed) {
            // Blocks the edit's signals so the re-set neither re-enters this handler nor reaches
            // other listeners.
            const QSignalBlocker block(edit);
            const int cursor = edit->cursorPosition();
            // Clearing first turns the second setText into a real change of the text.
            edit->setText(QString());
            edit->setText(text);
            edit->setCursorPosition(cursor);
        }
    });
    return v;
}

GbkLineEdit::GbkLineEdit(int byteLimit, const QString& allowed, QWidget* parent) : QLineEdit(parent) {
    validator_ = GbkLimitValidator::attach(this, byteLimit, allowed);
    // Without a byte limit no refusal text is set, so a refused length shows no box.
    if (byteLimit > 0)
        validator_->setRefusal(lengthRefusal(QStringLiteral("该项"), byteLimit, !allowed.isEmpty()));
}

void GbkLineEdit::setByteLimit(int bytes) { validator_->setByteLimit(bytes); }

void GbkLineEdit::setAllowedCharacters(const QString& chars) {
    validator_->setAllowed(chars);
    // Resets the baseline so that characters already in the field do not count as newly
    // disallowed.
    validator_->setBaseline(text());
}

namespace {
class EnterToNext : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        // Only plain Enter or keypad Enter is turned into Tab; Shift+Enter and the like pass
        // through.
        if (key->modifiers() & ~(Qt::KeypadModifier)) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w) return false;
        // A drop-down list that is open takes Enter as the choice.
        if (auto* box = qobject_cast<QComboBox*>(w); box && box->view() && box->view()->isVisible()) return false;
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        // The Tab goes to the widget itself, so its own Tab handling moves the focus; returning
        // true swallows the Enter.
        QApplication::sendEvent(w, &tab);
        return true;
    }
};
} // namespace

namespace {
class DateTabStop : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab && !enter) return false;
        // Keys with Ctrl or Alt are left to the date edit.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
        auto* date = qobject_cast<QWidget*>(watched);
        if (!date) return false;
        // Enter and Tab go forward; Shift+Tab and Backtab go backward.
        const bool forward = enter || (key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
        QWidget* top = date->window();
        QWidget* w = date;
        for (;;) {
            w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
            // Coming back round to the date edit means there is no other stop; the key is
            // swallowed and the focus stays.
            if (!w || w == date) return true;
            // Skips the date edit's own inner widgets and widgets of other windows, so one Tab
            // leaves the date edit.
            if (date->isAncestorOf(w) || w->window() != top) continue;
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) break;
        }
        w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
};
} // namespace

void datesTakeOneTab(QWidget* window) {
    // One filter serves all date edits and is freed with the window. Only date edits that exist at
    // the time of the call get it.
    auto* filter = new DateTabStop(window);
    for (QDateTimeEdit* d : window->findChildren<QDateTimeEdit*>()) d->installEventFilter(filter);
}

void enterMovesFocus(QWidget* window) {
    auto* filter = new EnterToNext(window);
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Check boxes also pass Enter on as Tab.
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QCheckBox*>(w)) {
            // The line edit inside an editable combo box is reached through its box.
            if (qobject_cast<QLineEdit*>(w) && qobject_cast<QComboBox*>(w->parentWidget())) continue;
            w->installEventFilter(filter);
        }
    }
}
