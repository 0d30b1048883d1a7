#pragma once
// The benches' databases: a copy of the large demo database, and the large
// stock ledger some benches generate instead.
//
// The demo database is the file named by KELVORA_BENCH_DB; without it, the
// one made by `kelvora-tool init DIR` and `kelvora-tool demo DIR --scale N`
// (N is KELVORA_BENCH_SCALE, default 100) in DIR = <temp>/kelvora-bench-demo-N.
// A bench that needs the demo makes that one the first time (copyTo with
// make); the others generate their own data when there is none. Benches
// always work on a copy, never on the original.
//
// With KELVORA_BENCH_SERVER=URI (a PostgreSQL server where the benches may
// create and drop databases, e.g. postgresql://postgres@%2Ftmp%2Fpg:5432/postgres)
// the benches run on the server through the same Db: the demo database is
// copied to the server once with `kelvora-tool copy` (into a database named
// after the file, then vacuumed and analysed as the server's autovacuum
// would), and each run works on a fresh database made from that one,
// dropped when the run ends. copyTo then writes Data/server.conf beside the
// file instead of the file, and open() opens whichever of the two is there.
#include "app/TfrmDM.h"
#include "platform/Db.h"
#include "platform/ServerConfig.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace BenchDatabase {

inline int scale() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KELVORA_BENCH_SCALE", &ok);
    return ok && n >= 1 ? n : 100;
}

// The demo database to copy.
inline QString source() {
    const QString named = qEnvironmentVariable("KELVORA_BENCH_DB");
    if (!named.isEmpty()) return named;
    return QDir::temp().filePath(QStringLiteral("kelvora-bench-demo-%1/Data/db.edb").arg(scale()));
}

// Makes the default demo database; false when it cannot be made.
inline bool makeDemo() {
    const QString dir = QFileInfo(source()).absolutePath().chopped(QStringLiteral("/Data").size());
    // Made beside it and moved into place when complete: a run cut short is never used.
    const QString making = dir + QStringLiteral(".making");
    QDir(making).removeRecursively();
    std::fprintf(stderr, "making the demo database (scale %d) in %s ...\n", scale(), qPrintable(dir));
    auto tool = [](const QStringList& args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QStringLiteral(KELVORA_TOOL), args);
        return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    if (tool({QStringLiteral("init"), making}) &&
        tool({QStringLiteral("demo"), making, QStringLiteral("--scale"), QString::number(scale())}) &&
        QDir().rename(making, dir))
        return true;
    QDir(making).removeRecursively();
    return false;
}

// The server the benches run on (KELVORA_BENCH_SERVER), empty: the file.
inline QString server() { return qEnvironmentVariable("KELVORA_BENCH_SERVER"); }

// "embedded" or "server", for the benches' first line.
inline const char* engine() { return server().isEmpty() ? "embedded" : "server"; }

namespace detail {

// Runs one statement on the server's maintenance database (the URI's own).
inline void admin(const QString& sql) {
    const QString name = QStringLiteral("kelvora-bench-admin");
    {
        QSqlDatabase db = ServerConnection::open(ServerConfig::parse(server()), name);
        ServerConnection::run(db, sql);
    }
    ServerConnection::close(name);
}

inline QStringList databasesLike(const QString& prefix) {
    const QString name = QStringLiteral("kelvora-bench-admin");
    QStringList names;
    {
        QSqlDatabase db = ServerConnection::open(ServerConfig::parse(server()), name);
        QSqlQuery q = ServerConnection::run(db, QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE ?"),
                                            {prefix + QLatin1Char('%')});
        while (q.next()) names << q.value(0).toString();
    }
    ServerConnection::close(name);
    return names;
}

inline QString& runDatabase() {
    static QString name;
    return name;
}

// Drops the run's database when the process ends (whatever is still connected).
inline void dropRunDatabase() {
    if (runDatabase().isEmpty()) return;
    try {
        admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(runDatabase()));
    } catch (const DbError&) {
    }
    runDatabase().clear();
}

// The server's copy of the demo database file: one per file, its name from
// the file's path, size and time, so a changed file is copied again.
inline QString serverTemplate(const QString& from) {
    const QFileInfo fi(from);
    const QByteArray key = (fi.absoluteFilePath() + QString::number(fi.size()) +
                            QString::number(fi.lastModified().toMSecsSinceEpoch()))
                               .toUtf8();
    const QString name =
        QStringLiteral("kelvora_bench_") + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Md5).toHex().left(12));
    if (databasesLike(name).contains(name)) return name;
    // Copied into a database of its own and renamed when complete: a run cut short is never used.
    const QString making = name + QStringLiteral("_making");
    admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(making));
    admin(QStringLiteral("CREATE DATABASE %1").arg(making));
    ServerConfig target = ServerConfig::parse(server());
    target.database = making;
    std::fprintf(stderr, "copying %s to the server ...\n", qPrintable(from));
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(KELVORA_TOOL), {QStringLiteral("copy"), from, target.uri()});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(making));
        return QString();
    }
    {
        const QString conn = QStringLiteral("kelvora-bench-analyse");
        {
            QSqlDatabase db = ServerConnection::open(target, conn);
            ServerConnection::run(db, QStringLiteral("VACUUM ANALYZE"));
        }
        ServerConnection::close(conn);
    }
    admin(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(making, name));
    return name;
}

// A fresh database made from the server's copy of from; its URI in
// folder/Data/server.conf. False when it cannot be made.
inline bool copyToServer(const QString& from, const QString& file) {
    try {
        // Databases of runs that ended without dropping theirs.
        for (const QString& db : databasesLike(QStringLiteral("kelvora_bench_run_"))) {
            const QString pid = db.section(QLatin1Char('_'), 3, 3);
            if (!QFileInfo::exists(QStringLiteral("/proc/") + pid))
                admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(db));
        }
        const QString name = serverTemplate(from);
        if (name.isEmpty()) return false;
        dropRunDatabase();
        runDatabase() = QStringLiteral("kelvora_bench_run_%1").arg(QCoreApplication::applicationPid());
        admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(runDatabase()));
        admin(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(runDatabase(), name));
        static const bool registered = std::atexit(dropRunDatabase) == 0;
        (void)registered;
        ServerConfig c = ServerConfig::parse(server());
        c.database = runDatabase();
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile conf(QFileInfo(file).absoluteDir().filePath(QStringLiteral("server.conf")));
        if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        conf.write(c.uri().toUtf8() + "\n");
        return true;
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return false;
    }
}

} // namespace detail

// Copies the demo database to file, with its write-ahead log when it has
// one (committed rows may still stand there); with make, the default demo
// database is made first when there is none. False when there is no demo
// database or it cannot be copied; nothing is left at file then. On a
// server (KELVORA_BENCH_SERVER) the copy is a database there, named in
// server.conf beside file, and the default demo is always made when missing
// (the benches' generated data is written for the file only).
inline bool copyTo(const QString& file, bool make = false) {
    const QString from = source();
    if (!server().isEmpty()) make = true;
    if (!QFile::exists(from) && !(make && qEnvironmentVariableIsEmpty("KELVORA_BENCH_DB") && makeDemo())) return false;
    if (!server().isEmpty()) return detail::copyToServer(from, file);
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (!QFile::copy(from, file)) return false;
    for (const char* side : {"-wal", "-shm"}) {
        const QString s = from + QLatin1String(side);
        if (QFile::exists(s) && !QFile::copy(s, file + QLatin1String(side))) {
            QFile::remove(file);
            return false;
        }
    }
    return true;
}

// Opens what copyTo made for file: the server named in server.conf beside
// it, else the file.
inline void open(TfrmDM& dm, const QString& file) {
    const QString folder = QFileInfo(QFileInfo(file).absolutePath()).absolutePath();
    if (TfrmDM::folderUsesServer(folder)) dm.openFolder(folder);
    else dm.open(file);
    std::fprintf(stderr, "engine: %s (%s)\n", engine(), qPrintable(dm.where()));
}

// A second storage, `articles` articles and 1,000,000 ledger rows over them
// in two storages (ten movements per stock row, ending at the stock the row
// holds), the stock rows, and 100,000 purchase headers over ten years.
// Runs inside the caller's transaction.
inline void fillLedger(Db& db, int articles) {
    db.exec(QStringLiteral("insert into SStorage(SName, thePY) values('备件仓库', 'BJCK')"));
    db.exec(QStringLiteral(
                "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                "insert into UArticle(theNum, theDate, AName, APrice, FJCount) select printf('%08d', i), '2020-01-01', "
                "'物品' || i, 1, 0 from n")
                .arg(articles));
    db.exec(QStringLiteral(
                "with recursive n(i) as (select 0 union all select i + 1 from n where i < 999999) "
                "insert into UWList(theType, theNum, SID, AID, theIn, theOut, theDate, UName, KCCount) "
                "select '采购入库', '2001010001', 1 + (i / %1) % 2, 1 + i % %1, 1, 0, "
                "printf('20%02d-%02d-%02d', 14 + i / 100000, 1 + i % 12, 1 + i % 28), '系统管理员', 1 + i / 100000 from n")
                .arg(articles));
    db.exec(QStringLiteral("insert into UWare(AID, SID, WCount) select AID, SID, max(KCCount) from UWList group by AID, SID"));
    db.exec(QStringLiteral(
        "with recursive n(i) as (select 0 union all select i + 1 from n where i < 99999) "
        "insert into UIn_CG(theNum, myDate, theDate, theDel) select printf('%010d', i), "
        "printf('20%02d-%02d-%02d', 14 + i / 10000, 1 + i % 12, 1 + i % 28), "
        "printf('20%02d-%02d-%02d', 14 + i / 10000, 1 + i % 12, 1 + i % 28), 0 from n"));
}

} // namespace BenchDatabase
