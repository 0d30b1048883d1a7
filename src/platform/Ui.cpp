/*
 * Supplies the Ui through which every box and picker goes. get() prefers the installed one, then
 * the chosen default, then a console fallback created on first use. Neither pointer is owned, so
 * the caller keeps its object alive while it is set. The free shortcuts all route through get()
 * and fill in the program's title where they need a caption.
 */
#include "platform/Ui.h"

#include <cstdio>

namespace {

// Without windows: every box is a line on standard error, every question is
// answered No, every picker is cancelled, nothing is previewed or opened.
class ConsoleUi : public Ui {
public:
    void message(const QString& text, const QString& caption, MsgIcon) override { write(caption, text); }
    bool question(const QString& text, const QString& caption, MsgIcon) override {
        write(caption, text);
        // The console cannot ask, so every question is answered No, a delete confirmation
        // included.
        return false;
    }
    QString openFileName(const QString&, const QString&, const QString&) override { return QString(); }
    QString saveFileName(const QString&, const QString&, const QString&) override { return QString(); }
    QString folderName(const QString&, const QString&) override { return QString(); }
    bool openExternal(const QUrl&) override { return false; }
    void printPreview(const QString&, const std::function<void(QPagedPaintDevice*)>&) override {}

private:
    static void write(const QString& caption, const QString& text) {
        // Caption and text are written as UTF-8 bytes through the narrow stdio call, separated by
        // a full-width colon.
        std::fprintf(stderr, "%s：%s\n", caption.toUtf8().constData(), text.toUtf8().constData());
    }
};

Ui* installed = nullptr;
Ui* chosenDefault = nullptr;

} // namespace

Ui& Ui::get() {
    if (installed) return *installed;
    if (chosenDefault) return *chosenDefault;
    static ConsoleUi console;
    return console;
}

void Ui::install(Ui* ui) { installed = ui; }
void Ui::setDefault(Ui* ui) { chosenDefault = ui; }

QString appTitle() { return QStringLiteral("Kelvora物品管理软件"); }

void showMessage(const QString& text) { Ui::get().message(text, appTitle(), MsgIcon::None); }
void showInfo(const QString& text, const QString& caption) { Ui::get().message(text, caption, MsgIcon::Information); }
void showWarning(const QString& text, const QString& caption) { Ui::get().message(text, caption, MsgIcon::Warning); }
void showError(const QString& text, const QString& caption) {
    // An empty caption falls back to the program's title; showInfo and showWarning pass theirs
    // through unchanged.
    Ui::get().message(text, caption.isEmpty() ? appTitle() : caption, MsgIcon::Error);
}
bool confirmDelete() {
    return Ui::get().question(QStringLiteral("确认要删除吗？该删除将不可恢复！"), QStringLiteral("删除"));
}
bool confirmDelete(const QString& what) {
    return Ui::get().question(what + QStringLiteral("\n确认要删除吗？该删除将不可恢复！"), QStringLiteral("删除"));
}
