#pragma once
// The few things the program asks of the operating system that Qt does not
// cover alike on Linux and Windows: replacing a file in one step, naming a
// file only when no other has the name, making a rename durable, whether a
// process still runs, and what kind of file a path names. Each has one
// implementation per system (os/posix.cpp, os/win32.cpp); everything above
// this layer calls these and never the system itself.

#include <QByteArray>
#include <QString>

class QFileDevice;

namespace Os {

// Whether the process with this id runs. A process this user may not look
// at counts as running (its files are left alone).
bool processRuns(qint64 pid);

// Puts from in place of to in one step, replacing a file of that name (the
// same file system); false with *error set (the system's text) when it fails.
bool replaceFile(const QString& from, const QString& to, QString* error);

// Gives from the name to only when no file has that name (never replacing
// one); false with *existed telling whether that was the reason.
bool renameNoReplace(const QString& from, const QString& to, bool* existed, QString* error);

// Makes the names written in folder durable (a rename, a new file): the
// folder is synced where the system needs it.
void syncFolder(const QString& folder);

// Writes an open file's data through to the disk.
bool syncFile(QFileDevice& file);

// What a path names, following links.
enum class FileKind { Missing, Regular, Folder, Special };
FileKind kindOf(const QString& path);

// A new file replacing an existing one keeps its access rights: the rights
// of existing are given to the open file (a private file stays private).
void copyAccess(const QString& existing, QFileDevice& file);

// A link that another user put into a folder others may write (as /tmp):
// it may lead to any file of the user running this, so it is not written
// through. Never true where links are no risk of that kind.
bool foreignLinkInSharedFolder(const QString& path);

// Reads a regular file of at most largest bytes without waiting on a pipe
// of that name.
enum class ReadResult { Ok, CannotOpen, NotRegular, TooLarge };
ReadResult readSmallFile(const QString& file, qint64 largest, QByteArray* content, qint64* size);

// Whether users other than the owner may read the file (a file holding a
// password must be the owner's alone).
bool othersMayRead(const QString& file);

// Whether a path lies on a network share: a UNC path (\\server\share), a
// drive mapped to a share, or a network file system (NFS, SMB). SQLite's
// locking is not safe there.
bool onNetworkShare(const QString& path);

// A UNC path: two slashes or backslashes, a server and a share
// (\\server\share\..., //server/share/...). The same on every system.
bool isUncPath(const QString& path);

// Whether two paths name one file (a link and its target, two spellings).
bool sameFile(const QString& a, const QString& b);

// Whether this user may make files in folder.
bool folderWritable(const QString& folder);

// The user's own folder for lock files of this session.
QString userRuntimeFolder();

// Whether a system error number, as the database engine reports it for a
// failed write (errno here, GetLastError() on Windows), says the disk or
// the user's quota is full.
bool diskFullError(int systemError);

// An existing file's or folder's path as a library that opens files through
// the C library's narrow calls takes it: the file name encoding here; on
// Windows, where those calls take the system's code page, its short form, so
// a path with characters outside that code page (C:\Users\张三) still opens.
// Names a library makes inside such a folder must be ASCII.
QByteArray narrowPath(const QString& existing);

} // namespace Os
