#pragma once
// A program folder made by `kelvora-tool init` on the run's engine: a new
// database file, or, in the server run (KELVORA_TEST_ENGINE=server), a new
// database on the test server that the folder's Data/server.conf names.

#include "PgTest.h"

#include "platform/Db.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

class ToolProgram {
public:
    // Makes the folder; false (with a test failure) when init fails. In the
    // server run without a server the caller skips (KELVORA_NEED_SERVER).
    bool init(const QString& folder) {
        folder_ = folder;
        QStringList args = {QStringLiteral("init"), folder};
        if (PgTest::serverRun()) {
            server_ = std::make_unique<PgTestDatabase>();
            args << QStringLiteral("--server") << server_->uri();
        }
        QProcess p;
        p.start(QStringLiteral(KELVORA_TOOL), args);
        p.waitForFinished(120000);
        const bool ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        EXPECT_TRUE(ok) << p.readAllStandardError().toStdString();
        return ok;
    }
    // A connection of its own to the folder's database.
    void open(Db& db) const {
        if (server_) db.openServer(server_->config());
        else db.openExisting(folder_ + QStringLiteral("/Data/db.edb"));
    }
    bool onServer() const { return server_ != nullptr; }

private:
    QString folder_;
    std::unique_ptr<PgTestDatabase> server_;
};
