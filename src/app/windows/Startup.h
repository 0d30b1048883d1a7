#pragma once
// Program-wide start-up settings shared by the program and the tools.

class QApplication;

namespace Startup {

// Before the application exists: dates in Qt's own dialogs (the file
// dialogs' "修改日期") in the Chinese format, whatever the system's locale.
void prepareEnvironment();

// Chinese for Qt's own buttons and dialogs (是/否/确定/取消), a CJK font, and
// the application's name.
void configureApplication(QApplication& app);

} // namespace Startup
