#pragma once
#include "platform/Ui.h"

// The Ui of the running program: Qt's message boxes and dialogs.
class QtUi : public Ui {
public:
    void message(const QString& text, const QString& caption, MsgIcon icon) override;
    bool question(const QString& text, const QString& caption, MsgIcon icon) override;
    bool questionYesDefault(const QString& text, const QString& caption, MsgIcon icon) override;
    QString openFileName(const QString& caption, const QString& filter, const QString& dir) override;
    QString saveFileName(const QString& caption, const QString& filter, const QString& dir) override;
    QString folderName(const QString& caption, const QString& dir) override;
    bool openExternal(const QUrl& url) override;
    void printPreview(const QString& title, const std::function<void(QPagedPaintDevice*)>& paint) override;
    // The wait cursor over every window of the program while it waits.
    void busy(bool on) override;
    // A small box over the program's windows, shown at the first call of a
    // wait: "正在等待其他工作站……" and 取消; the windows paint meanwhile
    // (nothing else of them takes input while it shows).
    bool busyGoOn() override;
    std::unique_ptr<Progress> progress(const QString& label, const QString& cancelText, int maximum,
                                       QWidget* parent) override;

    // The text as a box shows it: a run of characters without a blank longer
    // than a line (a number of hundreds of digits, a path) gets a break
    // opportunity every 40 characters, so the box wraps it within the screen
    // instead of growing past it; a text of more than 2000 characters keeps
    // its first 1500 and last 400 with "……" between.
    static QString boxText(const QString& text);
};
