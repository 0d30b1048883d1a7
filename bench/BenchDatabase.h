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
#include "platform/Db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <cstdio>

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

// Copies the demo database to file, with its write-ahead log when it has
// one (committed rows may still stand there); with make, the default demo
// database is made first when there is none. False when there is no demo
// database or it cannot be copied; nothing is left at file then.
inline bool copyTo(const QString& file, bool make = false) {
    const QString from = source();
    if (!QFile::exists(from) && !(make && qEnvironmentVariableIsEmpty("KELVORA_BENCH_DB") && makeDemo())) return false;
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
