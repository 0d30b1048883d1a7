#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QString& overridePath() {
    static QString p;
    return p;
}
QString withSlash(QString p) {
    if (!p.endsWith(QLatin1Char('/'))) p += QLatin1Char('/');
    return p;
}
QString executableFolder() {
    // Without an application object (a library caller), the current folder stands in.
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return withSlash(dir);
}
// "KELVORA_HOME=/srv/kelvora" in the configuration text; '#' starts a comment.
QString confHome(const QString& text) {
    QString home;
    for (QString line : text.split(QLatin1Char('\n'))) {
        const int hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0) line.truncate(hash);
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        if (line.left(eq).trimmed() != QLatin1String("KELVORA_HOME")) continue;
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        home = value;  // the last one counts, as in a shell file
    }
    return home;
}
} // namespace

namespace AppPaths {

bool installed() {
    return QFileInfo::exists(executableFolder() + QLatin1String(kPackageMarker));
}

QString installedDataFolder(const QString& kelvoraHome, const QString& systemConf, const QString& xdgDataHome,
                            const QString& home) {
    if (!kelvoraHome.trimmed().isEmpty()) return withSlash(QDir::cleanPath(kelvoraHome.trimmed()));
    const QString fromConf = confHome(systemConf);
    if (!fromConf.isEmpty()) return withSlash(QDir::cleanPath(fromConf));
    // As the XDG rules say, a relative XDG_DATA_HOME is ignored.
    if (!xdgDataHome.isEmpty() && QDir::isAbsolutePath(xdgDataHome))
        return withSlash(QDir::cleanPath(xdgDataHome + QStringLiteral("/kelvora")));
    return withSlash(QDir::cleanPath(home + QStringLiteral("/.local/share/kelvora")));
}

QString appPath() {
    if (!overridePath().isEmpty()) return overridePath();
    if (!installed()) return executableFolder();
    QString conf;
    QFile f(QString::fromLatin1(kSystemConf));
    if (f.open(QIODevice::ReadOnly)) conf = QString::fromUtf8(f.read(64 * 1024));
    return installedDataFolder(qEnvironmentVariable("KELVORA_HOME"), conf, qEnvironmentVariable("XDG_DATA_HOME"),
                               QDir::homePath());
}

void setAppPath(const QString& folder) {
    overridePath() = folder.isEmpty() ? QString() : withSlash(QDir(folder).absolutePath());
}

QString databaseFile() { return appPath() + QStringLiteral("Data/db.edb"); }

QString programFolder() { return installed() ? executableFolder() : appPath(); }

QString toolDefaultFolder() { return installed() ? appPath() : QDir::currentPath(); }

} // namespace AppPaths
