#pragma once
// The read of a small regular file already open (POSIX), shared by
// Os::readSmallFile and the trust rule, which checks the opened file between
// opening and reading it.

#include <QByteArray>

namespace OsPosix {

// Reads up to largest + 1 bytes of fd (so a file that grew past largest
// shows it) and closes fd.
QByteArray readAndClose(int fd, qint64 largest);

} // namespace OsPosix
