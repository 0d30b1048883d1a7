#include "app/ServerUpgrade.h"

#include "app/Schema.h"
#include "app/ServerAccounts.h"
#include "app/ServerSchema.h"
#include "platform/Db.h"
#include "platform/ServerConfig.h"
#include "platform/Version.h"

#include <QSqlQuery>

namespace ServerUpgrade {

namespace {
// The advisory lock an upgrade holds for its transaction ("KUPG").
constexpr qint64 kUpgradeLockKey = 0x4B555047;

// The schema has the column from its version 12 on; a database of an
// earlier version may have it too (builds before that added it themselves).
bool hasBuildColumn(QSqlDatabase& db) {
    QSqlQuery q = ServerConnection::run(db, QStringLiteral("SELECT count(*) FROM pg_attribute WHERE attrelid = to_regclass(?) "
                                                           "AND attname = 'build' AND NOT attisdropped"),
                                        {ServerSchema::versionTable()});
    return q.next() && q.value(0).toInt() > 0;
}
} // namespace

int recordedBuild(QSqlDatabase& db) {
    if (!hasBuildColumn(db)) return 0;
    QSqlQuery q = ServerConnection::run(db, QStringLiteral("SELECT coalesce(max(build), 0) FROM %1").arg(ServerSchema::versionTable()));
    return q.next() ? q.value(0).toInt() : 0;
}

int ownBuild() { return Version::build().toInt(); }

void checkBuild(QSqlDatabase& db, int own, const ServerConfig& where) {
    const int recorded = recordedBuild(db);
    if (recorded <= own) return;
    throw DbError(QStringLiteral("%1 已由较新的程序（构建 %2）升级，本工作站的程序（构建 %3）较旧，不能再使用它；程序没有打开它，也未做任何改动。"
                                 "请在本工作站安装构建 %2 或更新的程序，然后再打开。")
                      .arg(where.where())
                      .arg(recorded)
                      .arg(own),
                  QString::fromLatin1(Schema::kNewerDatabaseCode));
}

bool behind(Db& db) {
    return db.isServer() && (Schema::version(db) < Schema::latestVersion() || Schema::indexesMissing(db) ||
                             ServerSchema::needsRefresh(db.raw()));
}

void recordBuild(QSqlDatabase& db, int build) {
    ServerConnection::run(db, QStringLiteral("UPDATE %1 SET build = greatest(coalesce(build, 0), ?)").arg(ServerSchema::versionTable()),
                          {build});
}

bool run(Db& db, int own) {
    if (!db.isServer()) return Schema::upgrade(db);
    if (!behind(db)) return false;
    bool changed = false;
    {
        Transaction tx(db);
        db.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kUpgradeLockKey));
        // Read again under the lock: another upgrader may have been first.
        checkBuild(db.raw(), own, db.serverConfig());
        if (behind(db)) {
            // The administrator's own role acts as the tables' owner, so what
            // the upgrade makes is the owner's and the users' rights follow.
            const bool accounts = ServerAccounts::present(db.raw());
            if (accounts) ServerAccounts::actAsOwner(db.raw());
            Schema::upgrade(db);
            ServerSchema::refreshFunctions(db.raw());
            ServerSchema::refreshColumnTypes(db.raw());
            ServerSchema::refreshHeadCopies(db.raw());
            recordBuild(db.raw(), own);
            if (accounts) ServerAccounts::grantStaff(db.raw());
            changed = true;
        }
        tx.commit();
    }
    // The statements kept were prepared against the tables before.
    db.forgetCached();
    return changed;
}

bool isAdministrator(Db& db, const QString& userId) {
    return !userId.isEmpty() && db.scalar(QStringLiteral("SELECT min(ID) FROM SUser")).toString() == userId;
}

QString adminFirstText(const QString& where) {
    return QStringLiteral("%1 由较早的程序建立，须先由系统管理员用本程序登录一次，完成升级（升级在一次事务中完成），"
                          "或在命令行执行 kelvora-tool upgrade。请让系统管理员先打开它，然后再登录。数据库未做任何改动。")
        .arg(where);
}

void atLogin(Db& db, const QString& userId) {
    if (!behind(db)) return;
    if (!isAdministrator(db, userId)) throw DbError(adminFirstText(db.where()));
    run(db, ownBuild());
}

} // namespace ServerUpgrade
