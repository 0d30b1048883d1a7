/*
 * Names, cleans up and renames into place the hidden temporaries written beside a file. It also
 * resolves symbolic links and narrows the creation mask while a PrivateFiles lives. beside() puts
 * this process's id into the name, and removeStale() reads that id back to decide whether the
 * owner still runs.
 */
#include "platform/TempFiles.h"

#include "platform/Os.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <signal.h>
#include <sys/stat.h>

namespace TempFiles {

QString beside(const QString& file, const QString& what) {
    const QFileInfo fi(file);
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QLatin1Char('.') + what + QLatin1Char('-') +
           QString::number(QCoreApplication::applicationPid());
}

int removeStale(const QString& file) {
    const QFileInfo fi(file);
    QDir folder(fi.absolutePath());
    if (!folder.exists()) return 0;
    // ".db.edb.restore-1234", ".db.edb.restore-1234-wal", ...
    const QRegularExpression name(QStringLiteral("^\\.%1\\.[a-z]+-(\\d+)(-wal|-shm|-journal)?$")
                                      .arg(QRegularExpression::escape(fi.fileName())));
    int removed = 0;
    const QStringList entries = folder.entryList({QStringLiteral(".") + fi.fileName() + QStringLiteral(".*")},
                                                 QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        const auto m = name.match(entry);
        if (!m.hasMatch()) continue;
        const qint64 pid = m.captured(1).toLongLong();
        // An id of 0 or less, or one beyond the 32-bit signed range, is skipped before any check
        // of whether that process runs.
        if (pid <= 0 || pid > 0x7fffffff) continue;
        // A process that runs (or one of another user's, which we may not look at) keeps its file.
        if (Os::processRuns(pid)) continue;
        if (QFile::remove(folder.absoluteFilePath(entry))) ++removed;
    }
    return removed;
}

bool replace(const QString& from, const QString& to, QString* error) {
    return Os::replaceFile(from, to, error);
}

QString linkTarget(const QString& file) {
    const QFileInfo fi(file);
    if (!fi.isSymLink()) return fi.absoluteFilePath();
    const QString canonical = fi.canonicalFilePath();
    return canonical.isEmpty() ? fi.absoluteFilePath() : canonical;
}

// umask sets the new mask and returns the old one, so the first call both saves the previous mask
// and sets 077. The second call then ORs 077 into the saved mask, so any bits that mask already
// took away stay away.
PrivateFiles::PrivateFiles() : previous_(::umask(077)) { ::umask(static_cast<mode_t>(previous_) | 077); }

PrivateFiles::~PrivateFiles() { ::umask(static_cast<mode_t>(previous_)); }

} // namespace TempFiles
