/*
 * Holds the program user for the whole process and states it on a connection: stateUser records
 * name and ID, statedUser reads the name, and tellUser sends both to the server in one statement.
 */
#include "platform/ServerUser.h"

#include <QSqlQuery>
#include <QSysInfo>

namespace ServerConnection {

namespace {
struct Stated {
    QString name, id;
};
// A function-local static, so there is one record per process, built on first use.
Stated& stated() {
    static Stated s;
    return s;
}
} // namespace

void stateUser(const QString& name, const QString& id) { stated() = {name, id}; }

QString statedUser() { return stated().name; }

void tellUser(QSqlDatabase& db) {
    const QString user = stated().name;
    // The server keeps 63 bytes of application_name: the host is cut, never the user.
    QString application = QStringLiteral("kelvora");
    if (!stated().id.isEmpty()) {
        application += QLatin1Char(' ') + stated().id + QLatin1Char('@');
        QByteArray host = QSysInfo::machineHostName().toUtf8();
        // Bytes left for the host within 63; a prefix of 20 bytes leaves 43, and no room at all
        // cuts the host to nothing.
        const qsizetype room = 63 - application.toUtf8().size();
        if (host.size() > room) host.truncate(std::max<qsizetype>(room, 0));
        application += QString::fromUtf8(host);
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT set_config('application_name', ?, false), set_config('kelvora.user', ?, false)"));
    q.addBindValue(application);
    q.addBindValue(user);
    q.exec();
}

} // namespace ServerConnection
