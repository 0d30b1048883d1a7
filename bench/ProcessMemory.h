#pragma once
// The process's memory as the kernel counts it, for benches that report how
// much an operation needs: status("VmRSS:") is what is resident now,
// status("VmHWM:") the peak since resetPeak().
#include <QByteArray>
#include <QFile>

#include <cstring>

namespace ProcessMemory {

// A figure of /proc/self/status in bytes (0 when it cannot be read).
inline qint64 status(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(static_cast<int>(strlen(key))).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

// Starts the peak (VmHWM) anew from what is resident now.
inline void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

} // namespace ProcessMemory
