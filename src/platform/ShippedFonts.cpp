/*
 * Registers the font files of a folder with Qt's application font database, at most once per
 * folder in the process, under a mutex; registerBesideProgram aims it at the fonts folder beside
 * the executable.
 */
#include "platform/ShippedFonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMutex>
#include <QSet>

namespace ShippedFonts {

int registerFolder(const QString& folder) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 0;
    static QMutex mutex;
    static QSet<QString> done;
    // The absolute path is the key, so a relative and an absolute spelling of one folder register
    // once.
    const QString key = QDir(folder).absolutePath();
    QMutexLocker lock(&mutex);
    if (done.contains(key)) return 0;
    // The folder is marked before loading, so one whose files all fail is never tried again.
    done.insert(key);
    int added = 0;
    const QDir dir(key);
    for (const QString& name : dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.ttc"), QStringLiteral("*.otf")},
                                             QDir::Files, QDir::Name))
        if (QFontDatabase::addApplicationFont(dir.filePath(name)) >= 0) ++added;
    return added;
}

int registerBesideProgram() {
    if (!QCoreApplication::instance()) return 0;
    return registerFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
}

} // namespace ShippedFonts
