#pragma once
// Entry fields limited in GBK bytes, the way every text of the system is
// counted: a Chinese character takes two bytes, a Latin letter one. A field
// never takes a text whose GBK form is longer than its limit; a keystroke,
// paste or drop that would go beyond it is refused as a whole, so no
// character is ever cut in half. A field may also be limited to a set of
// characters (digits, or digits and the point for prices); navigation,
// deleting and Enter are never affected.
//
// A text put in by the program (a stored value loaded into the field) is
// shown as it is even when it is longer than the limit; the user can then
// shorten it but not lengthen it.

#include <QLineEdit>
#include <QPointer>
#include <QValidator>

class GbkLimitValidator : public QValidator {
    Q_OBJECT
public:
    // byteLimit <= 0: no length limit; allowed empty: every character.
    GbkLimitValidator(int byteLimit, const QString& allowed, QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;

    int byteLimit() const { return limit_; }
    QString allowed() const { return allowed_; }
    void setByteLimit(int bytes) { limit_ = bytes; }
    void setAllowed(const QString& chars) { allowed_ = chars; }

    // A limit in characters as well (a character outside the basic plane,
    // an emoji, counts one, and its two halves are never parted); 0: none.
    int charLimit() const { return charLimit_; }
    void setCharLimit(int chars) { charLimit_ = chars; }

    // The text the field holds now; an edit is measured against it.
    void setBaseline(const QString& text);

    // The message shown when the user's edit is refused for its length
    // ("备注 不能超过 25 个汉字（50 个字节）！"); empty: refused silently. It is shown once the
    // key or paste has been handled, and only while the field has the focus
    // (a text put in by the program is never refused with a box).
    void setRefusal(const QString& text) { refusal_ = text; }
    QString refusal() const { return refusal_; }

    // Installs a validator on edit (replacing any other) and keeps its
    // baseline in step with the field. Returns the validator, owned by edit.
    static GbkLimitValidator* attach(QLineEdit* edit, int byteLimit, const QString& allowed = QString());

private:
    int disallowedCount(const QString& text) const;
    void refuseLength() const;

    int limit_;
    QString allowed_;
    int charLimit_ = 0;
    int baselineChars_ = 0;
    int baselineBytes_ = 0;
    int baselineDisallowed_ = 0;
    QString refusal_;
    mutable bool refusalPending_ = false;
};

// Limits a line edit to bytes GBK bytes (a Chinese character takes two),
// never cutting what is typed or pasted: an edit that would go beyond the
// limit is refused whole with the message "<what> 不能超过 25 个汉字（50 个字节）！"
// (a pasted text is never shortened, as QLineEdit's maximum length would).
// Digits-only and similar fields pass their characters in allowed; their
// message is "<what> 不能超过 <bytes> 位！". Returns the validator, owned by edit.
GbkLimitValidator* limitLength(QLineEdit* edit, int bytes, const QString& what, const QString& allowed = QString());
// The message of limitLength.
QString lengthRefusal(const QString& what, int bytes, bool digitsOnly = false);

class GbkLineEdit : public QLineEdit {
    Q_OBJECT
public:
    // Characters for the common kinds of field.
    static inline const QString Digits = QStringLiteral("0123456789");
    static inline const QString Decimal = QStringLiteral("0123456789.");

    explicit GbkLineEdit(int byteLimit = 0, const QString& allowed = QString(), QWidget* parent = nullptr);

    int byteLimit() const { return validator_->byteLimit(); }
    void setByteLimit(int bytes);
    void setAllowedCharacters(const QString& chars);
    // The message when a key or paste is refused for the length (the field
    // starts with one that states the limit).
    void setRefusal(const QString& text) { validator_->setRefusal(text); }

private:
    GbkLimitValidator* validator_;
};

// Enter in a line edit, combo box or check box of window moves the focus to
// the next control in the tab order, as users of entry forms expect; Enter on
// a focused button still presses it.
void enterMovesFocus(QWidget* window);

// Every date field of window is one stop of the tab order: Tab and
// Shift+Tab leave it for the next or previous control instead of walking
// its year, month and day (the arrow keys and typing still reach those);
// Enter moves on as Tab does, as in the other fields of an entry form.
void datesTakeOneTab(QWidget* window);
