#pragma once
// What every kelvora-tool command shares: one pair of streams for standard
// output and error (so the lines of several commands' files never come out of
// order), and the session a command that saves works in.

#include "app/Session.h"
#include "platform/Clock.h"
#include "platform/Db.h"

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

// A command that saves works as the administrator (the first user), on
// today's date, with every storage and the negative-stock setting of the file.
inline void actAsAdministrator(Db& db) {
    Session& s = session();
    s.UserName = db.scalar(QStringLiteral("SELECT UName FROM SUser ORDER BY ID LIMIT 1")).toString();
    s.LoginDate = Clock::todayText();
    s.UserStorageNames.clear();
    s.AllowNegativeStock = db.scalar(QStringLiteral("SELECT theFKC FROM SMRX WHERE ID = 1")).toInt() != 0;
}

} // namespace Tool
