#include "app/windows/Startup.h"

#include "app/windows/ProgramIcon.h"

#include "platform/ShippedFonts.h"
#include "platform/Ui.h"
#include "platform/windows/QtUi.h"
#include "platform/windows/WheelGuard.h"

#include <QApplication>
#include <QIcon>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <clocale>
#include <string>

namespace Startup {

void prepareEnvironment() {
    // Qt's file dialogs show file dates in the system locale, read from the
    // environment when the application starts: LC_ALL before LC_TIME before
    // LANG. The rest of a setting given in LC_ALL stays in LANG. Only a
    // locale the system has is named: one it lacks would make the C library
    // drop every category of the environment's locale, window titles in
    // Chinese among what goes wrong.
    {
        const std::string current = std::setlocale(LC_TIME, nullptr);
        const bool available = std::setlocale(LC_TIME, "zh_CN.UTF-8") != nullptr;
        std::setlocale(LC_TIME, current.c_str());
        if (!available) return;
    }
    const QByteArray all = qgetenv("LC_ALL");
    if (!all.isEmpty()) {
        qputenv("LANG", all);
        qunsetenv("LC_ALL");
    }
    qputenv("LC_TIME", "zh_CN.UTF-8");
}

void configureApplication(QApplication& app) {
    // Boxes, pickers and previews are Qt's dialogs from here on.
    static QtUi qtUi;
    Ui::setDefault(&qtUi);
    app.setWindowIcon(programIcon());
    app.setApplicationName(appTitle());
    app.setApplicationDisplayName(QString());
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // No box changes by the mouse wheel unless it has the focus.
    WheelGuard::install(&app);

    auto* translator = new QTranslator(&app);
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (translator->load(QStringLiteral("qtbase_zh_CN"), dir)) app.installTranslator(translator);

    ShippedFonts::registerBesideProgram();
    const QStringList families = QFontDatabase::families();
    for (const char* f : {"Noto Sans CJK SC", "Noto Sans SC", "Microsoft YaHei", "WenQuanYi Micro Hei"}) {
        if (families.contains(QString::fromLatin1(f))) {
            QFont font(QString::fromLatin1(f));
            font.setPointSize(10);
            app.setFont(font);
            break;
        }
    }
}

} // namespace Startup
