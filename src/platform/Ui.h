#pragma once
// Every message box, question, file or folder picker, print preview and
// "open with the default program" goes through this interface. The program
// installs QtUi (platform/windows) as its default; tests install ScriptedUi,
// which records and answers. Without either (the command line) messages go to
// standard error, questions are answered No and pickers are cancelled.

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QPagedPaintDevice;
class QWidget;

enum class MsgIcon { None, Information, Warning, Error, Question };

class Ui {
public:
    virtual ~Ui() = default;

    // A message box with one OK button.
    virtual void message(const QString& text, const QString& caption, MsgIcon icon) = 0;
    // A Yes/No question, No preselected; true means Yes.
    virtual bool question(const QString& text, const QString& caption, MsgIcon icon = MsgIcon::Question) = 0;
    // The same with Yes preselected (the exit question); true means Yes.
    virtual bool questionYesDefault(const QString& text, const QString& caption, MsgIcon icon = MsgIcon::Question) {
        return question(text, caption, icon);
    }
    // File and folder pickers; an empty text means the user cancelled.
    virtual QString openFileName(const QString& caption, const QString& filter, const QString& dir = QString()) = 0;
    virtual QString saveFileName(const QString& caption, const QString& filter, const QString& dir = QString()) = 0;
    virtual QString folderName(const QString& caption, const QString& dir = QString()) = 0;
    // Opens a file or a web address with the system's default program; false when nothing opened it.
    virtual bool openExternal(const QUrl& url) = 0;
    // Shows a print preview whose pages the callback paints into the device
    // (the preview's printer).
    virtual void printPreview(const QString& title, const std::function<void(QPagedPaintDevice*)>& paint) = 0;

    // The progress of a long task: shown after a moment, done of maximum,
    // with a cancel button until forbidCancel().
    class Progress {
    public:
        virtual ~Progress() = default;
        // false once the user has cancelled.
        virtual bool setValue(int done) = 0;
        virtual bool cancelled() const = 0;
        virtual void setLabel(const QString& text) = 0;
        virtual void forbidCancel() = 0;
    };
    // A progress box owned by parent's window (the active one when null);
    // nullptr where nothing can be shown (tests, the command line).
    virtual std::unique_ptr<Progress> progress(const QString& label, const QString& cancelText, int maximum,
                                               QWidget* parent) {
        (void)label, (void)cancelText, (void)maximum, (void)parent;
        return nullptr;
    }

    // The program waits for another writer (on) and is done waiting (off):
    // the windows show the busy cursor meanwhile. Called in pairs.
    virtual void busy(bool on) { (void)on; }
    // While the busy state shows for a write that waits for another
    // workstation between its runs (Db::LockWait): the windows paint and
    // the busy state offers "取消". False once the user has chosen it.
    virtual bool busyGoOn() { return true; }

    // The installed implementation (the default unless a test or tool installed another).
    static Ui& get();
    // Installs ui (not owned); nullptr restores the default.
    static void install(Ui* ui);
    // The default (not owned): the program sets QtUi; nullptr restores the
    // one writing to standard error.
    static void setDefault(Ui* ui);
};

// The caption of the boxes the program shows without one of its own.
QString appTitle();

// Shortcuts for the common boxes.
// A plain message with the program's title as caption and no icon.
void showMessage(const QString& text);
void showInfo(const QString& text, const QString& caption = QStringLiteral("提示"));
void showWarning(const QString& text, const QString& caption = QStringLiteral("警告"));
void showError(const QString& text, const QString& caption = QString());
// The destructive question: "确认要删除吗？该删除将不可恢复！", caption "删除".
bool confirmDelete();
// The same question in one box after a line naming what goes
// ("当前选中物品名称为 签字笔").
bool confirmDelete(const QString& what);
