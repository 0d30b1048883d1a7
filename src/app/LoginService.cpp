#include "app/LoginService.h"

#include "app/ServerAccounts.h"
#include "app/ServerUpgrade.h"
#include "app/Session.h"
#include "app/TfrmDM.h"
#include "platform/Clock.h"
#include "platform/PasswordHash.h"
#include "platform/ServerConfig.h"
#include "platform/ServerUser.h"

#include <QSqlQuery>

namespace LoginService {

namespace {
void readStorages(Db& db, qlonglong userId) {
    QSqlQuery w = db.query(QStringLiteral("SELECT SName FROM SLW WHERE (UID = ?)"), {userId});
    QStringList names;
    while (w.next()) names << w.value(0).toString();
    Session& s = session();
    s.UserStorageNames = names;
    s.UserStorages = names.join(QStringLiteral("','"));
}

// The one user of the name whose stored hash the password matches ("" when
// none or several).
QString matchingHash(Db& db, const QString& name, const QString& password) {
    QSqlQuery q = db.query(QStringLiteral("select ID, UPass from SUser where UName=?"), {name});
    QStringList ids;
    while (q.next())
        if (PasswordHash::matches(password, q.value(1).toString())) ids << q.value(0).toString();
    return ids.size() == 1 ? ids.first() : QString();
}

// On a server: the one user of the name whose role the server lets in with
// the password; the data module is then connected as that role.
QString serverLogin(Db& db, const QString& name, const QString& password, QString* notice) {
    const ServerConfig config = db.serverConfig();
    if (!ServerAccounts::present(db.raw())) {
        // No accounts yet: the stored hashes decide, as before, until the
        // administrator logs in with a password (the server keeps no empty
        // one) and his login makes them.
        const QString id = matchingHash(db, name, password);
        if (id.isEmpty() || password.isEmpty() || !ServerUpgrade::isAdministrator(db, id)) return id;
        Transaction tx(db);
        ServerAccounts::create(db.raw(), id.toLongLong(), password);
        tx.commit();
        if (notice) *notice = ServerAccounts::madeText();
        DM().openServer(ServerAccounts::forUser(config, id.toLongLong(), password));
        return id;
    }
    // The server never lets an account in with an empty password; none is
    // sent (the connection would take one from a password file instead).
    if (password.isEmpty()) return QString();
    QList<qlonglong> ids;
    QSqlQuery q = db.query(QStringLiteral("select ID from SUser where UName=? order by ID"), {name});
    while (q.next()) ids << q.value(0).toLongLong();
    QList<qlonglong> admitted;
    const QString probe = QStringLiteral("kelvora-login");
    for (qlonglong id : ids) {
        try {
            QSqlDatabase c = ServerConnection::open(ServerAccounts::forUser(config, id, password), probe);
            c = QSqlDatabase();
            ServerConnection::close(probe);
            admitted << id;
        } catch (const DbError& e) {
            if (e.engineCode() != QLatin1String(ServerConnection::kPasswordRefused)) throw;
        }
    }
    if (admitted.size() != 1) return QString();
    DM().openServer(ServerAccounts::forUser(config, admitted.first(), password));
    return QString::number(admitted.first());
}
} // namespace

Result attempt(const QString& name, const QString& password, QStringList* grants, QString* notice) {
    if (name.isEmpty()) return Result::NoUser;
    Db& db = DM().db();
    const QString id = db.isServer() ? serverLogin(db, name, password, notice) : matchingHash(db, name, password);
    if (id.isEmpty()) return Result::WrongPassword;
    QString m, d, e;
    QSqlQuery q = DM().db().query(QStringLiteral("select theM, theD, theE from SUser where ID=?"), {id.toLongLong()});
    if (q.next()) {
        m = q.value(0).toString();
        d = q.value(1).toString();
        e = q.value(2).toString();
    }

    Session& s = session();
    s.UserName = name;
    s.UserPass = password;
    s.LoginDate = Clock::todayText();
    s.UserID = id;

    if (grants) {
        grants->clear();
        QSqlQuery g = DM().db().query(QStringLiteral("select MNum from SLevel Where UID=? order by MNum"), {id.toLongLong()});
        while (g.next()) *grants << g.value(0).toString();
    }

    s.CanModify = m;
    s.CanDelete = d;
    s.CanExport = e;

    Db& now = DM().db();
    readStorages(now, id.toLongLong());
    // The server's record of changes names the user from here on.
    ServerConnection::stateUser(name, id);
    if (now.isServer() && now.transactionDepth() == 0) ServerConnection::tellUser(now.raw());
    return Result::Ok;
}

void reloadStorages() {
    const Session& s = session();
    if (s.UserID.isEmpty()) return;
    readStorages(DM().db(), s.UserID.toLongLong());
    DM().refillList(TfrmDM::LookupList::Storage);
}

void loadDefaults() {
    Db& db = DM().db();
    Session& s = session();
    QSqlQuery q = db.query(QStringLiteral("select theCK,theJBR,theCGR,theFKC,theTX,theGH,YJMin,YJMax,thePZR,Z_LY,Z_JY,Z_GH,"
                                          "Z_DB,ImgPath from SMRX Where ID=1"));
    if (q.next()) {
        s.DefStorageID = q.value(0).toString();
        s.DefHandler = q.value(1).toString();
        s.DefBuyer = q.value(2).toString();
        s.AllowNegativeStock = q.value(3).toInt() != 0;
        s.RemindOverdue = q.value(4).toInt() != 0;
        s.DefReturnDays = q.value(5).toString();
        s.WarnBelowMin = q.value(6).toInt() != 0;
        s.WarnAboveMax = q.value(7).toInt() != 0;
        s.DefApprover = q.value(8).toString();
        s.ZeroPriceLY = q.value(9).toInt() != 0;
        s.ZeroPriceJY = q.value(10).toInt() != 0;
        s.ZeroPriceGH = q.value(11).toInt() != 0;
        s.ZeroPriceDB = q.value(12).toInt() != 0;
        s.PictureFolder = q.value(13).toString();
    }
    if (s.PictureFolder.isEmpty()) s.PictureFolder = s.AppPath + QStringLiteral("Image");
    QSqlQuery u = db.query(QStringLiteral("select UName from SUnit"));
    if (u.next()) s.UnitName = u.value(0).toString();
}

} // namespace LoginService
