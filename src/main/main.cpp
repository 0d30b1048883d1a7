// Program entry: one copy at a time, the data module, the main window (hidden
// until login) and the login window.

#include "app/windows/Startup.h"
#include "app/TfrmDM.h"
#include "app/windows/TfrmLogin.h"
#include "app/windows/TfrmMain.h"
#include "main/AllWindows.h"
#include "platform/AppPaths.h"
#include "platform/SingleInstance.h"
#include "platform/Ui.h"

#include <QApplication>

int main(int argc, char** argv) {
    Startup::prepareEnvironment();
    QApplication app(argc, argv);
    Startup::configureApplication(app);

    // One copy per user and data folder: another account of this PC, or this
    // account on another data folder, is not held up.
    SingleInstance lock(AppPaths::appPath());
    if (!lock.acquire()) {
        Ui::get().message(QStringLiteral("Kelvora物品管理软件 已经打开了！"), QStringLiteral("警告"), MsgIcon::Warning);
        return 0;
    }
    app.setQuitOnLastWindowClosed(false);

    registerAllWindows();

    TfrmDM dm;
    TfrmMain main;
    // A required table missing (silently), or a database of a newer program
    // (after its message): the program ends before the login.
    if (main.terminated()) return 0;

    TfrmLogin login(&main);
    login.show();
    const int rc = app.exec();
    lock.release();
    return rc;
}
