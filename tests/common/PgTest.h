#pragma once
// The PostgreSQL server the tests may use: KELVORA_TEST_PG, a URI of a
// cluster where the tests may create and drop databases (tools/test.sh
// starts a throwaway one). Without it the server tests are skipped, except
// in CI (CI=true), where a missing server is a failure.

#include "platform/ServerConfig.h"

#include <gtest/gtest.h>

#include <QString>

namespace PgTest {
bool available();
bool required();
// Whether this run is the run of a program on the server
// (KELVORA_TEST_ENGINE=server): the shared fixtures then put their
// databases there.
bool serverRun();
// Drops the server accounts the program made for a database (roles belong
// to the whole cluster, so they outlive it); call after the database is gone.
void dropAccountsOf(const QString& database);
} // namespace PgTest

#define KELVORA_NEED_SERVER()                                                                   \
    do {                                                                                        \
        if (!PgTest::available()) {                                                             \
            if (PgTest::required()) FAIL() << "CI=true but KELVORA_TEST_PG is not set";         \
            GTEST_SKIP() << "KELVORA_TEST_PG is not set: no PostgreSQL server for this test";   \
        }                                                                                       \
    } while (0)

// A new, empty database on the test server, dropped with the object.
class PgTestDatabase {
public:
    PgTestDatabase();
    ~PgTestDatabase();
    PgTestDatabase(const PgTestDatabase&) = delete;
    PgTestDatabase& operator=(const PgTestDatabase&) = delete;
    const ServerConfig& config() const { return config_; }
    QString uri() const { return config_.uri(); }
    // A connection of its own to the database (closed with the object).
    QSqlDatabase& connection();

private:
    ServerConfig config_;
    QString name_;
    QSqlDatabase db_;
};
