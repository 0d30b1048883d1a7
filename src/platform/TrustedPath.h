#pragma once
// Whether a file that decides where the program connects (the server's
// address in Data/server.conf, the root certificate the server is checked
// against) can have been changed by anyone but its reader.
//
// A file is trusted when it and every folder above it, up to the root, are
// owned by the account running the program or by root and are writable by
// no one else. A folder that others may write is accepted only with the
// sticky bit (as /tmp has it): there no one else can rename or replace what
// lies in it. A file reached through a symbolic link is checked on both
// ways: the link's folders and the file it leads to with that file's folders.
// So a data folder of the workstation's own account (~/.local/share/kelvora)
// and a shared setting kept by root (/etc/kelvora/server.conf, linked from
// each account's data folder) are trusted; a file or folder that another
// account or a group may write is not.
//
// On Windows the rights are in the files' access lists: a file or folder
// that Everyone, every signed-in user or every user of the PC (Users) may
// change, or in which they may make, delete or replace files, is not
// trusted. Owners are not compared there (Program Files belongs to the
// system), and a deny entry is not weighed against an allow entry.
// One implementation per system: os/trustedpath_posix.cpp, os/trustedpath_win32.cpp.

#include <QByteArray>
#include <QString>

struct stat;

namespace TrustedPath {

// Why the file is not to be trusted, in Chinese, naming the file or folder
// at fault ("文件夹 /srv/k 其他用户也能修改"); empty when it is trusted.
// opened: the file as it was opened (fstat of the descriptor the program
// reads), so that the checked file is the read one; null: the file is
// looked up by its path.
QString problem(const QString& file, const struct stat* opened = nullptr);

// How to make a file trusted, the end of a refusal's sentence: "只属于本账户
// 或 root、只有所有者能修改（例如 chmod go-w）" and its Windows counterpart.
QString remedy();

// Reads a file that decides where the program connects: opened without
// waiting (a pipe of that name would wait for a writer for ever), taken only
// when it is a regular file of at most largest bytes that problem() trusts
// (checked on the file as opened where the system allows it). *size: the
// size seen (-1 when the file grew past largest while read); *why: the
// reason when Untrusted.
enum class ReadResult { Ok, CannotOpen, NotRegular, TooLarge, Untrusted };
ReadResult readFile(const QString& file, qint64 largest, QByteArray* content, qint64* size, QString* why);

} // namespace TrustedPath
