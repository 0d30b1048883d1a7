#pragma once
// One copy of the program per user and data folder: a lock file in the
// user's own runtime folder, named after the data folder it guards. Another
// account of the same PC (a shared PC, a terminal server) has its own runtime
// folder and starts normally; the same account on another data folder too. A
// lock left by a crashed copy is taken over.

#include <QLockFile>
#include <QString>

#include <memory>

class SingleInstance {
public:
    // The lock for dataFolder, kept in lockFolder (empty: the user's runtime
    // folder, $XDG_RUNTIME_DIR or the per-user folder Qt stands in for it).
    explicit SingleInstance(const QString& dataFolder, const QString& lockFolder = QString());
    ~SingleInstance();
    // True when this process holds the lock; false when another copy runs.
    bool acquire();
    void release();

    // The lock file's path: "kelvora-<hash of the data folder>.lock", the
    // data folder taken as an absolute, clean path so that "a/../a" and "a/"
    // name one lock. Exposed for tests.
    static QString lockFileFor(const QString& dataFolder, const QString& lockFolder = QString());

private:
    std::unique_ptr<QLockFile> lock_;
};
