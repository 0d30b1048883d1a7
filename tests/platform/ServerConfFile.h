// The fixture of the connection file's tests: a data folder of the test's
// own, and Data/server.conf written into it with the given permissions.
#pragma once

#include "TempFolder.h"

#include "platform/ServerConfig.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

class ServerConfFile : public ::testing::Test {
protected:
    QString write(const QByteArray& text, QFileDevice::Permissions perms) {
        const QString file = ServerConfig::fileOf(dir.path());
        QDir().mkpath(dir.path() + QStringLiteral("/Data"));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        QFile::setPermissions(file, perms);
        return file;
    }
    TempFolder dir;
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
};
