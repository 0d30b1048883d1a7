#include "platform/SingleInstance.h"

#include "platform/Os.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace {
// $XDG_RUNTIME_DIR (or the user's temporary folder) on Linux, %TEMP% on Windows.
QString userRuntimeFolder() { return Os::userRuntimeFolder(); }
} // namespace

QString SingleInstance::lockFileFor(const QString& dataFolder, const QString& lockFolder) {
    // The canonical path when the folder exists (a link and its target are
    // one data folder); otherwise the clean absolute path.
    QString path = QFileInfo(dataFolder).canonicalFilePath();
    if (path.isEmpty()) path = QDir::cleanPath(QDir(dataFolder).absolutePath());
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    const QString folder = lockFolder.isEmpty() ? userRuntimeFolder() : lockFolder;
    return QDir(folder).filePath(QStringLiteral("kelvora-%1.lock").arg(QString::fromLatin1(hash)));
}

SingleInstance::SingleInstance(const QString& dataFolder, const QString& lockFolder)
    : lock_(std::make_unique<QLockFile>(lockFileFor(dataFolder, lockFolder))) {
    lock_->setStaleLockTime(0); // only a dead owner makes the lock stale
}

SingleInstance::~SingleInstance() { release(); }

bool SingleInstance::acquire() {
    if (lock_->isLocked()) return true;
    if (lock_->tryLock(0)) return true;
    if (lock_->error() == QLockFile::LockFailedError) {
        // A lock whose owner is gone is stale; take it over.
        if (lock_->removeStaleLockFile() && lock_->tryLock(0)) return true;
    }
    return false;
}

void SingleInstance::release() {
    if (lock_ && lock_->isLocked()) lock_->unlock();
}
