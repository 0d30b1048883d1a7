#pragma once
// What every kelvora-tool command shares: one pair of streams for standard
// output and error (so the lines of several commands' files never come out of
// order), and the session a command that saves works in.

#include "app/Session.h"
#include "app/ServerSchema.h"
#include "app/ServerUpgrade.h"
#include "app/TfrmDM.h"
#include "platform/AppPaths.h"
#include "platform/SqlDialect.h"
#include "platform/ServerConfig.h"
#include "platform/Clock.h"
#include "platform/Db.h"

#include <QDate>
#include <QDir>
#include <QTextStream>

namespace Tool {

inline QTextStream& out() {
    static QTextStream s(stdout);
    return s;
}
inline QTextStream& err() {
    static QTextStream s(stderr);
    return s;
}

// One value of a tab-separated line as printed: a control character in it
// (a tab or line feed that would start another field or line, an escape that
// would steer the terminal) comes out as \t, \n, \r or \xHH.
inline QString field(const QString& value) {
    bool plain = true;
    for (const QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) plain = false;
    if (plain) return value;
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (u == '\t') out += QLatin1String("\\t");
        else if (u == '\n') out += QLatin1String("\\n");
        else if (u == '\r') out += QLatin1String("\\r");
        else if (u < 0x20 || u == 0x7f) out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else out += c;
    }
    return out;
}
inline QStringList fields(const QStringList& values) {
    QStringList out;
    out.reserve(values.size());
    for (const QString& v : values) out << field(v);
    return out;
}

// The program folder a command works on: DIR, or without one the default
// folder (an installed program's data folder, else the current folder).
// A date given on the command line: exactly YYYY-MM-DD.
inline bool parseDate(const QString& text, QDate* out) {
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid() || text.size() != 10) return false;
    *out = d;
    return true;
}

inline QString folderOf(const QString& dir) {
    return QDir(dir.isEmpty() ? AppPaths::toolDefaultFolder() : dir).absolutePath();
}

// Whether the folder keeps its data on a server (Data/server.conf), which
// every command then uses instead of Data/db.edb.
inline bool usesServer(const QString& dir) { return TfrmDM::folderUsesServer(folderOf(dir)); }

// The embedded database file of a folder.
inline QString databaseFileOf(const QString& dir) { return QDir(folderOf(dir)).absoluteFilePath(QStringLiteral("Data/db.edb")); }

// Opens the data of a program folder in the data module: the server of its
// server.conf, else its database file (never created). Throws DbError.
// A server database an earlier program left is refused (upgrade brings it up).
inline void openData(TfrmDM& dm, const QString& dir) {
    dm.openFolder(folderOf(dir));
    if (ServerUpgrade::behind(dm.db())) {
        const QString where = dm.where();
        dm.db().close();
        throw DbError(ServerUpgrade::adminFirstText(where));
    }
}

// Opens the data of a program folder on a connection of its own, for a
// check that must not write (readOnly: a read-only connection; on a server
// every transaction is then one read-only snapshot) or for a backup.
inline void openDb(Db& db, const QString& dir, bool readOnly) {
    const QString folder = folderOf(dir);
    if (TfrmDM::folderUsesServer(folder)) {
        const ServerConfig c = ServerConfig::readFile(ServerConfig::fileOf(folder));
        db.openServer(c, [c](Db& probe) { ServerSchema::checkOpenable(probe.raw(), c); }, {}, readOnly);
    } else if (readOnly) {
        db.openReadOnly(databaseFileOf(dir));
    } else {
        db.openExisting(databaseFileOf(dir));
    }
}

// A command that saves works as the administrator (the first user), on
// today's date, with every storage and the negative-stock setting of the file.
inline void actAsAdministrator(Db& db) {
    Session& s = session();
    s.UserName = db.scalar(dialectOf(db).firstRow(QStringLiteral("SELECT UName FROM SUser ORDER BY ID"))).toString();
    s.LoginDate = Clock::todayText();
    s.UserStorageNames.clear();
    s.AllowNegativeStock = db.scalar(QStringLiteral("SELECT theFKC FROM SMRX WHERE ID = 1")).toInt() != 0;
}

} // namespace Tool
