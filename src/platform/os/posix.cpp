// The operating system's part on Linux (and other POSIX systems).
#include "platform/Os.h"
#include "platform/os/posix_read.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace Os {

namespace {

// The system's error number as Chinese with the system's words after it:
// "是一个文件夹，不是文件（Is a directory）".
QString systemError(int error) {
    // The strerror text is always kept, so codes without their own words still read as the
    // system's message.
    const QString system = QString::fromLocal8Bit(std::strerror(error));
    const char* told = nullptr;
    switch (error) {
    case EISDIR: told = "是一个文件夹，不是文件"; break;
    case ENOSPC: told = "磁盘已满"; break;
    case EDQUOT: told = "超出磁盘配额"; break;
    case EFBIG: told = "文件太大，超出系统允许的大小"; break;
    case EACCES:
    case EPERM: told = "没有权限"; break;
    case EROFS: told = "磁盘是只读的"; break;
    case ENOENT: told = "文件或文件夹不存在"; break;
    case ENOTDIR: told = "路径中有一部分不是文件夹"; break;
    case EXDEV: told = "不能跨磁盘移动文件"; break;
    case EBUSY: told = "文件正被使用"; break;
    case EIO: told = "磁盘读写出错"; break;
    default: break;
    }
    // A code not listed above returns the system text alone, with no parentheses.
    return told ? QStringLiteral("%1（%2）").arg(QString::fromUtf8(told), system) : system;
}

} // namespace

bool processRuns(qint64 pid) {
    // Refuses values outside 1..0x7fffffff before the cast to pid_t. Signal 0 sends nothing; it
    // only tests whether the process exists and may be signalled.
    if (pid <= 0 || pid > 0x7fffffff) return false;
    // EPERM: another user's process, which runs.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

bool replaceFile(const QString& from, const QString& to, QString* error) {
    // rename(2) replaces an existing file atomically.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        // errno is read at once, before any other call can overwrite it.
        if (error) *error = systemError(errno);
        return false;
    }
    return true;
}

bool renameNoReplace(const QString& from, const QString& to, bool* existed, QString* error) {
    // link(2) gives the file its name only when no file has it.
    if (existed) *existed = false;
    // When `to` already exists, link fails with EEXIST and nothing is replaced. Across file
    // systems it fails with EXDEV, which is reported as an error with existed left false.
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        // errno is saved first because the Qt and string calls below may change it.
        const int e = errno;
        if (existed) *existed = e == EEXIST;
        if (error) *error = systemError(e);
        return false;
    }
    ::unlink(QFile::encodeName(from).constData());
    return true;
}

void syncFolder(const QString& folder) {
    // O_DIRECTORY makes the open fail unless the path is a folder. A failed open skips the sync
    // without reporting anything.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A closed device has handle -1, so fsync fails and false is returned.
bool syncFile(QFileDevice& file) { return ::fsync(file.handle()) == 0; }

FileKind kindOf(const QString& path) {
    struct stat st {};
    // stat follows links: a link to a file counts as Regular and a dangling link as Missing.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return FileKind::Missing;
    if (S_ISREG(st.st_mode)) return FileKind::Regular;
    if (S_ISDIR(st.st_mode)) return FileKind::Folder;
    // Pipes, sockets and devices land here.
    return FileKind::Special;
}

void copyAccess(const QString& existing, QFileDevice& file) {
    struct stat st {};
    // 07777 keeps the permission, setuid, setgid and sticky bits but drops the file-type bits. If
    // stat fails, the new file keeps its own mode.
    if (::stat(QFile::encodeName(existing).constData(), &st) == 0) ::fchmod(file.handle(), st.st_mode & 07777);
}

bool foreignLinkInSharedFolder(const QString& path) {
    const QFileInfo fi(path);
    struct stat link {};
    // lstat looks at the link itself. The result is true only for a symlink owned by another user,
    // inside a folder whose group or others may write it, as /tmp typically allows.
    if (::lstat(QFile::encodeName(fi.absoluteFilePath()).constData(), &link) != 0 || !S_ISLNK(link.st_mode) ||
        link.st_uid == ::geteuid())
        return false;
    struct stat folder {};
    return ::stat(QFile::encodeName(fi.absolutePath()).constData(), &folder) == 0 &&
           (folder.st_mode & (S_IWGRP | S_IWOTH));
}

ReadResult readSmallFile(const QString& file, qint64 largest, QByteArray* content, qint64* size) {
    // Opened without waiting (a pipe of that name would wait for a writer for ever).
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return ReadResult::CannotOpen;
    struct stat st {};
    // fstat checks the descriptor that will be read, not whatever the name points to later.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadResult::NotRegular;
    }
    // The size is reported before the limit test, so a caller still learns it on TooLarge.
    if (size) *size = st.st_size;
    if (st.st_size > largest) {
        ::close(fd);
        return ReadResult::TooLarge;
    }
    // readAndClose closes fd on every path.
    QByteArray data = OsPosix::readAndClose(fd, largest);
    const qint64 got = data.size();
    // The size is corrected to the bytes actually read. Example: largest 100, stat says 90, but
    // the file has grown to 150; 101 bytes are read and TooLarge is returned with size 101.
    // content changes only on Ok.
    if (size) *size = got;
    if (got > largest) return ReadResult::TooLarge;
    *content = data;
    return ReadResult::Ok;
}

bool othersMayRead(const QString& file) {
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // Any group or other read bit gives true. QFileInfo follows links.
    return QFileInfo(file).permissions() & others;
}

bool onNetworkShare(const QString& path) {
    // "//server/share" is an ordinary path here (the root folder twice); only the file system tells.
    // The nearest folder that exists tells the file system.
    QFileInfo fi(path);
    QString probe = fi.absoluteFilePath();
    // Climbs until an existing entry is found: for missing /a/b/c it tries /a/b, then /a, then /.
    // Root is its own parent, which ends the loop.
    while (!probe.isEmpty() && !QFileInfo::exists(probe)) {
        const QString up = QFileInfo(probe).absolutePath();
        if (up == probe) break;
        probe = up;
    }
    struct statfs fs {};
    // If statfs fails, the path counts as local.
    if (::statfs(QFile::encodeName(probe).constData(), &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x564C:        // NCP
    case 0x6B414653UL:  // AFS
        return true;
    default:
        return false;
    }
}

bool sameFile(const QString& a, const QString& b) {
    struct stat sa {}, sb {};
    // Device and inode must both match, so two names of one file (a hard link, or a symlink, since
    // stat follows it) compare equal. If either path is missing, the result is false.
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool folderWritable(const QString& folder) {
    // Write permission lets a process create entries, and search (X) permission lets it reach
    // them; both are needed.
    return ::access(QFile::encodeName(QFileInfo(folder).absoluteFilePath()).constData(), W_OK | X_OK) == 0;
}

QString userRuntimeFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Without a runtime folder of its own the user's temporary folder stands in.
    if (folder.isEmpty()) folder = QDir::tempPath();
    QDir().mkpath(folder);
    return folder;
}

// A full quota counts as a full disk too.
bool diskFullError(int systemError) { return systemError == ENOSPC || systemError == EDQUOT; }

// Uses the same encoding as the other calls, so the bytes reopen the same file.
QByteArray narrowPath(const QString& existing) { return QFile::encodeName(existing); }

} // namespace Os

namespace OsPosix {

QByteArray readAndClose(int fd, qint64 largest) {
    // One byte past largest, so a file longer than the limit yields got == largest + 1.
    QByteArray data(largest + 1, Qt::Uninitialized);
    qint64 got = 0;
    for (;;) {
        const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
        // A read cut short by a signal is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        // End of file (0) and other errors (negative) both stop the loop, keeping what was read; a
        // read error looks like a shorter file.
        if (n <= 0) break;
        got += n;
        // The rest of a too-long file is never read.
        if (got == data.size()) break;
    }
    ::close(fd);
    // Only the bytes actually read are kept from the uninitialized buffer.
    data.truncate(got);
    return data;
}

} // namespace OsPosix
