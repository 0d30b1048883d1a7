#pragma once
// Temporary files written beside a file and renamed over it when complete:
// ".<name>.<what>-<process id>", hidden, in the same folder (so the rename
// is one step on one file system). A run that is killed leaves its
// temporary behind; every later run that works on the file removes the
// temporaries whose process is gone.

#include <QString>

namespace TempFiles {

// folder/.<name>.<what>-<this process's id> for folder/name.
QString beside(const QString& file, const QString& what);

// Removes the temporaries of file (of any kind, with their -wal, -shm and
// -journal) left by processes that no longer run; returns how many files
// were removed. Never touches a temporary of a running process.
int removeStale(const QString& file);

// Replaces to by from in one step (an existing file is replaced
// atomically); false with *error set (the system's text) when it fails.
bool replace(const QString& from, const QString& to, QString* error);

// The file a path names after following symbolic links (the path itself
// when it is no link or the link leads nowhere), so that a file renamed over
// it replaces the linked file, not the link.
QString linkTarget(const QString& file);

// While one lives, every file this process creates is its user's alone
// (mode 0600: the creation mask takes the group's and others' bits away), so
// that a backup, which holds the users' password hashes, is never readable
// by others, not even while it is written. The mask is put back after.
class PrivateFiles {
public:
    PrivateFiles();
    ~PrivateFiles();
    PrivateFiles(const PrivateFiles&) = delete;
    PrivateFiles& operator=(const PrivateFiles&) = delete;

private:
    unsigned previous_;
};

} // namespace TempFiles
