/*
 * Works out the program folder and the data folder from the executable's folder, a package marker
 * beside it, environment variables and a per-machine configuration text. appPath picks, in order,
 * a set override, the executable's folder for an unmarked copy, or the result of
 * installedDataFolder or windowsDataFolder, which get every input as an argument and do only text
 * work. Each folder returned ends in '/'.
 */
#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// The folder set by setAppPath; empty means no override, and then appPath works the folder out on
// every call.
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
        // The key before the first '=' is compared after trimming, so "KELVORA_HOME = /x" counts
        // too; quotes around the whole value are stripped, e.g. "/srv/k" in quotes gives /srv/k.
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
    // A blank KELVORA_HOME counts as unset; cleanPath drops doubled slashes and dot parts, e.g. "
    // /srv//k/ " becomes /srv/k/.
    if (!kelvoraHome.trimmed().isEmpty()) return withSlash(QDir::cleanPath(kelvoraHome.trimmed()));
    const QString fromConf = confHome(systemConf);
    if (!fromConf.isEmpty()) return withSlash(QDir::cleanPath(fromConf));
    // As the XDG rules say, a relative XDG_DATA_HOME is ignored.
    if (!xdgDataHome.isEmpty() && QDir::isAbsolutePath(xdgDataHome))
        return withSlash(QDir::cleanPath(xdgDataHome + QStringLiteral("/kelvora")));
    return withSlash(QDir::cleanPath(home + QStringLiteral("/.local/share/kelvora")));
}

QString windowsDataFolder(const QString& kelvoraHome, const QString& programConf, const QString& localAppData,
                          const QString& programFolder) {
    // Backslashes and forward slashes alike (on every system: the rule is
    // tested on Linux too); a drive letter or a UNC path is absolute.
    auto slashes = [](QString p) { return p.replace(QLatin1Char('\\'), QLatin1Char('/')); };
    auto folder = [&programFolder, &slashes](const QString& text) {
        const QString p = slashes(text.trimmed());
        // Anything else is joined to the program folder, e.g. "data" with the program in C:\Prog
        // gives C:/Prog/data/.
        const bool absolute = p.startsWith(QLatin1Char('/')) || (p.size() >= 2 && p[1] == QLatin1Char(':'));
        const bool unc = p.startsWith(QLatin1String("//"));
        const QString cleaned = QDir::cleanPath(absolute ? p : slashes(programFolder) + QLatin1Char('/') + p);
        // cleanPath keeps a leading "//" of a share.
        return withSlash(unc && !cleaned.startsWith(QLatin1String("//")) ? QLatin1Char('/') + cleaned : cleaned);
    };
    if (!kelvoraHome.trimmed().isEmpty()) return folder(kelvoraHome);
    const QString fromConf = confHome(programConf);
    if (!fromConf.isEmpty()) return folder(fromConf);
    return withSlash(QDir::cleanPath(slashes(localAppData) + QStringLiteral("/Kelvora")));
}

QString systemConfFile() {
#ifdef Q_OS_WIN
    return executableFolder() + QLatin1String(kProgramConf);
#else
    return QString::fromLatin1(kSystemConf);
#endif
}

QString appPath() {
    // An override wins even over an installed copy, and no configuration file is read then.
    if (!overridePath().isEmpty()) return overridePath();
    if (!installed()) return executableFolder();
    QString conf;
    QFile f(systemConfFile());
    // A missing or unreadable file leaves conf empty, so the lookup falls through to the next
    // source; at most 64 KiB are read.
    if (f.open(QIODevice::ReadOnly)) conf = QString::fromUtf8(f.read(64 * 1024));
#ifdef Q_OS_WIN
    return windowsDataFolder(qEnvironmentVariable("KELVORA_HOME"), conf, qEnvironmentVariable("LOCALAPPDATA"),
                             executableFolder());
#else
    return installedDataFolder(qEnvironmentVariable("KELVORA_HOME"), conf, qEnvironmentVariable("XDG_DATA_HOME"),
                               QDir::homePath());
#endif
}

void setAppPath(const QString& folder) {
    // A relative folder is made absolute against the current folder at the time of the call.
    overridePath() = folder.isEmpty() ? QString() : withSlash(QDir(folder).absolutePath());
}

QString databaseFile() { return appPath() + QStringLiteral("Data/db.edb"); }

// Not installed, this follows appPath, override included.
QString programFolder() { return installed() ? executableFolder() : appPath(); }

QString toolDefaultFolder() { return installed() ? appPath() : QDir::currentPath(); }

} // namespace AppPaths
