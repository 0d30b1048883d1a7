#pragma once
// A logged-in program folder with a backup folder beside the database.
#include "AppFixture.h"

#include "maintenance/Maintenance.h"
#include "platform/AppPaths.h"
#include "platform/Db.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace {

QByteArray fileBytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The database as it lies on disk: the file and its log.
QByteArray checksum(const QString& database) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(fileBytes(database));
    h.addData(fileBytes(database + QStringLiteral("-wal")));
    return h.result();
}

[[maybe_unused]] void writeFile(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

[[maybe_unused]] int countIn(const QString& file, const QString& sql) {
    Db db;
    db.openExisting(file);
    return db.count(sql);
}

} // namespace

class BackupRestore : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        loginAsAdmin();
        backups = folder.path() + QStringLiteral("/备份");
        QDir().mkpath(backups);
    }
    QString database() const { return AppPaths::databaseFile(); }
    // What the database holds, to prove it unchanged: the file's bytes and
    // its log, or every table of the server's database.
    QByteArray state() {
        if (!onServer()) return checksum(database());
        Db other;
        openAnother(other, true);
        return dumpEveryTable(other).toUtf8();
    }
    // A backup of the database as it is now.
    QString takeBackup(const QString& name = QStringLiteral("2024-03-07.edb")) {
        const QString file = backups + QLatin1Char('/') + name;
        Maintenance::backupTo(dm->db(), file);
        return file;
    }
    QString backups;
};
