#include "platform/ServerConfig.h"

#include <QSqlQuery>
#include <QSysInfo>

namespace ServerConnection {

namespace {
QString& stated() {
    static QString name;
    return name;
}
} // namespace

void stateUser(const QString& name) { stated() = name; }

QString statedUser() { return stated(); }

void tellUser(QSqlDatabase& db) {
    const QString user = stated();
    // The server keeps 63 bytes of application_name: the host is cut, never the user.
    QString application = QStringLiteral("kelvora");
    if (!user.isEmpty()) {
        application += QLatin1Char(' ') + user + QLatin1Char('@');
        QByteArray host = QSysInfo::machineHostName().toUtf8();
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
