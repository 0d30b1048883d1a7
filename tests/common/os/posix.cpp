/*
 * Adds others' write bit to the path's current mode; false when stat or chmod fails.
 */
#include "OpenToEveryone.h"

#include <QFile>

#include <sys/stat.h>

bool openToEveryone(const QString& path) {
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    return ::stat(native.constData(), &st) == 0 && ::chmod(native.constData(), (st.st_mode & 07777) | S_IWOTH) == 0;
}
