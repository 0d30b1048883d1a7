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

#include <QString>

struct stat;

namespace TrustedPath {

// Why the file is not to be trusted, in Chinese, naming the file or folder
// at fault ("文件夹 /srv/k 其他用户也能修改"); empty when it is trusted.
// opened: the file as it was opened (fstat of the descriptor the program
// reads), so that the checked file is the read one; null: the file is
// looked up by its path.
QString problem(const QString& file, const struct stat* opened = nullptr);

} // namespace TrustedPath
