/*
 * Gives each PgTestDatabase a fresh database on the cluster KELVORA_TEST_PG names. It creates and
 * drops that database through short-lived admin connections to the base URI, and drops it again,
 * with the roles tagged for it, when the object is destroyed.
 */
#include "PgTest.h"

#include "platform/Db.h"

#include <QAtomicInt>
#include <QCoreApplication>

namespace PgTest {
bool available() { return !qEnvironmentVariableIsEmpty("KELVORA_TEST_PG"); }
bool required() { return qgetenv("CI") == "true"; }
bool serverRun() { return qgetenv("KELVORA_TEST_ENGINE") == "server"; }
} // namespace PgTest

namespace {
QAtomicInt serial;
void admin(const QString& sql);
} // namespace

namespace PgTest {
// Drops, in one DO block, every role whose cluster-wide comment is exactly "kelvora <database>".
void dropAccountsOf(const QString& database) {
    // The test databases' names are plain, so the roles carry them as they are.
    admin(QStringLiteral("DO $$DECLARE r text; BEGIN FOR r IN SELECT rolname FROM pg_roles "
                         "WHERE shobj_description(oid, 'pg_authid') = 'kelvora %1' LOOP "
                         "EXECUTE format('DROP ROLE %I', r); END LOOP; END$$")
              .arg(database));
}
} // namespace PgTest

namespace {

void admin(const QString& sql) {
    const ServerConfig base = ServerConfig::parse(qEnvironmentVariable("KELVORA_TEST_PG"));
    const QString name = QStringLiteral("kelvora-test-admin");
    {
        QSqlDatabase db = ServerConnection::open(base, name);
        ServerConnection::run(db, sql);
    }
    ServerConnection::close(name);
}
} // namespace

PgTestDatabase::PgTestDatabase() {
    config_ = ServerConfig::parse(qEnvironmentVariable("KELVORA_TEST_PG"));
    // The pid and a process-wide serial keep names apart across processes and objects: pid 4242,
    // third object → kelvora_test_4242_2.
    name_ = QStringLiteral("kelvora_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(serial.fetchAndAddRelaxed(1));
    // Dropping first clears a database left behind by an earlier process that had the same pid.
    admin(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name_));
    admin(QStringLiteral("CREATE DATABASE %1").arg(name_));
    // Only after creation does the config point at the new database, so the admin statements above
    // still ran against the base one.
    config_.database = name_;
}

QSqlDatabase& PgTestDatabase::connection() {
    if (!db_.isValid()) db_ = ServerConnection::open(config_, name_);
    return db_;
}

PgTestDatabase::~PgTestDatabase() {
    if (db_.isValid()) {
        // The handle is released before the close, as in admin().
        db_ = QSqlDatabase();
        ServerConnection::close(name_);
    }
    try {
        // WITH (FORCE) ends sessions still attached, such as child processes. The catch keeps a
        // failed drop from throwing out of the destructor.
        admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name_));
        PgTest::dropAccountsOf(name_);
    } catch (const DbError&) {
    }
}
