/*
 * Refuses a file when it, or any folder leading to it, could be changed by an account other than
 * this one or root; otherwise it reads the file. readFile opens the file first and checks the stat
 * of that open descriptor, so the check and the read concern the same file. problem returns the
 * first reason found: entryProblem judges one entry, and foldersProblem walks the parent folders
 * to the root. When the path leads through a link, the folders above the link's target are checked
 * as well.
 */
#include "platform/TrustedPath.h"
#include "platform/os/posix_read.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TrustedPath {

namespace {

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// The owner and the others who may write one entry, as a reason ("" when safe).
QString entryProblem(const struct stat& st, const QString& what) {
    const uid_t me = ::geteuid();
    // The owner must be the effective user or root (uid 0).
    if (st.st_uid != me && st.st_uid != 0)
        return QStringLiteral("%1 属于另一个账户（用户号 %2），不属于运行本程序的账户或 root").arg(what).arg(st.st_uid);
    const bool othersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (!othersWrite) return QString();
    // On a sticky folder others may add entries but may only remove or rename their own, so /tmp
    // with mode 1777 passes.
    if (S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) return QString();
    return QStringLiteral("%1 除所有者外%2也能修改").arg(what, (st.st_mode & S_IWOTH) ? QStringLiteral("其他账户") : QStringLiteral("同组账户"));
}

// Every folder from the file's own up to the root.
QString foldersProblem(const QString& absoluteFile) {
    QString folder = QFileInfo(absoluteFile).absolutePath();
    for (;;) {
        struct stat st {};
        if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
            return QStringLiteral("无法查看文件夹 %1").arg(shown(folder));
        const QString why = entryProblem(st, QStringLiteral("文件夹 %1").arg(shown(folder)));
        if (!why.isEmpty()) return why;
        const QString up = QFileInfo(folder).absolutePath();
        // Stops at /, which is its own parent.
        if (up == folder || folder == QLatin1String("/")) return QString();
        folder = up;
    }
}

} // namespace

QString problem(const QString& file, const struct stat* opened) {
    const QString absolute = QFileInfo(file).absoluteFilePath();
    struct stat st {};
    if (opened) {
        // Uses the stat of the open file instead of a new lookup by name.
        st = *opened;
    } else if (::stat(QFile::encodeName(absolute).constData(), &st) != 0) {
        return QStringLiteral("无法查看文件 %1").arg(shown(absolute));
    }
    QString why = entryProblem(st, QStringLiteral("文件 %1").arg(shown(absolute)));
    // Folders are checked only once the file itself has passed, and the first reason found wins.
    if (why.isEmpty()) why = foldersProblem(QDir::cleanPath(absolute));
    // A link: where it leads, and the folders above that.
    const QString target = QFileInfo(absolute).canonicalFilePath();
    // canonicalFilePath is empty when the file is missing, and equals the cleaned path when no
    // link is in the way.
    if (why.isEmpty() && !target.isEmpty() && target != QDir::cleanPath(absolute)) why = foldersProblem(target);
    return why;
}

QString remedy() { return QStringLiteral("只属于本账户或 root、只有所有者能修改（例如 chmod go-w）"); }

ReadResult readFile(const QString& file, qint64 largest, QByteArray* content, qint64* size, QString* why) {
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return ReadResult::CannotOpen;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadResult::NotRegular;
    }
    if (size) *size = st.st_size;
    if (st.st_size > largest) {
        ::close(fd);
        return ReadResult::TooLarge;
    }
    // The check runs while fd is still open, before any byte is read.
    const QString unsafe = problem(file, &st);
    if (!unsafe.isEmpty()) {
        ::close(fd);
        if (why) *why = unsafe;
        return ReadResult::Untrusted;
    }
    QByteArray data = OsPosix::readAndClose(fd, largest);
    const qint64 got = data.size();
    if (got > largest) {
        // Unlike Os::readSmallFile, a file that grew past largest after the check reports size -1.
        if (size) *size = -1;
        return ReadResult::TooLarge;
    }
    *content = data;
    return ReadResult::Ok;
}

} // namespace TrustedPath
