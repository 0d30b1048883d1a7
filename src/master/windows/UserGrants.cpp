/*
 * Reads and writes a user's grants and password through TfrmDM's database, and builds the user
 * register's spec, whose setup hook adds the grant dialogs to the grid's popup menu. Each read
 * runs two queries and merges them in memory through a QSet of granted keys. Each grant write
 * deletes all of the user's rows and reinserts the deduplicated ticked set, inside a Transaction
 * within WriteRetry::run, and commits only after the last statement. changePassword checks its
 * three inputs against each other and the session before it touches the database, and updates
 * session().UserPass only after the commit.
 */
#include "master/windows/UserGrants.h"

#include "app/Session.h"
#include "app/TfrmDM.h"
#include "master/UserRegister.h"
#include "master/windows/TfrmRegister.h"
#include "master/windows/UserWindows.h"
#include "platform/Db.h"
#include "platform/Guard.h"
#include "platform/PasswordHash.h"
#include "platform/SqlDialect.h"
#include "platform/WriteRetry.h"

#include <QAction>
#include <QMenu>
#include <QSet>
#include <QSqlQuery>

namespace UserGrants {

namespace {
QString yes() { return QStringLiteral("是"); }
QString no() { return QStringLiteral("否"); }

// Starts from a copy of UserRegister's spec and adds only a setup hook. The hook adds two notes
// below the editors, then the popup actions L1 and W1. Each action opens a modal dialog for the
// current row's ID and 用户名 fields, and does nothing when the grid has no current row.
RegisterSpec makeUserSpec() {
    RegisterSpec s = UserRegister::spec();
    s.setup = [](TfrmRegister& w) {
        w.addNote(QStringLiteral("Label3"), QStringLiteral("新增或修改后用户密码为470913"));
        w.addNote(QStringLiteral("Label4"), QStringLiteral("保存后，请在用户列表处鼠标右键设置权限"));
        QMenu* menu = w.popupMenu();
        QAction* L1 = menu->addAction(QStringLiteral("操作权限 &L"));
        L1->setObjectName(QStringLiteral("L1"));
        QAction* W1 = menu->addAction(QStringLiteral("仓库权限 &W"));
        W1->setObjectName(QStringLiteral("W1"));
        // The window is captured by reference and is also passed as the connection's context
        // object.
        connectGuarded(L1, &QAction::triggered, &w, [&w] {
            if (!w.hasCurrent()) return;
            const RegisterRow row = w.currentRow();
            TfrmLevel dlg(&w, row.value(QStringLiteral("ID")).toLongLong(), row.value(QStringLiteral("用户名")).toString());
            dlg.exec();
        });
        connectGuarded(W1, &QAction::triggered, &w, [&w] {
            if (!w.hasCurrent()) return;
            const RegisterRow row = w.currentRow();
            TfrmLW dlg(&w, row.value(QStringLiteral("ID")).toLongLong(), row.value(QStringLiteral("用户名")).toString());
            dlg.exec();
        });
    };
    return s;
}
} // namespace

// This is a function-local static, so makeUserSpec runs once, on the first call, and every caller
// shares the same spec.
const RegisterSpec& userSpec() {
    static const RegisterSpec s = makeUserSpec();
    return s;
}

// The granted codes are loaded first so that each SMenu row can be ticked by an exact string match
// on MNum. Items come in MNum order, because the query sorts them.
QList<CheckItem> menuItems(TfrmDM& dm, qlonglong uid) {
    QSet<QString> granted;
    QSqlQuery g = dm.db().query(QStringLiteral("Select MNum from SLevel where (UID=?)"), {uid});
    while (g.next()) granted.insert(g.value(0).toString());
    QList<CheckItem> out;
    QSqlQuery q = dm.db().query(QStringLiteral("select MNum, MName from SMenu Order by MNum"));
    while (q.next()) {
        const QString num = q.value(0).toString();
        out.append({num + QLatin1Char('&') + q.value(1).toString(), granted.contains(num)});
    }
    return out;
}

// When no SUser row has this ID, all three rights stay false. Only an exact "是" counts as granted.
Rights rights(TfrmDM& dm, qlonglong uid) {
    Rights r;
    QSqlQuery q = dm.db().query(QStringLiteral("SELECT theM, theD, theE FROM SUser WHERE (ID = ?) "), {uid});
    if (q.next()) {
        r.modify = q.value(0).toString() == yes();
        r.remove = q.value(1).toString() == yes();
        r.exportData = q.value(2).toString() == yes();
    }
    return r;
}

// The grants are replaced rather than merged, so an empty tickedItems list leaves the user with no
// SLevel rows. The rights are still written.
void saveMenuGrants(TfrmDM& dm, qlonglong uid, const QStringList& tickedItems, const Rights& r) {
    Db& db = dm.db();
    WriteRetry::run(db, [&] {
        Transaction tx(db);
        db.exec(QStringLiteral("Delete from SLevel where UID=?"), {uid});
        QSet<QString> done;
        for (const QString& item : tickedItems) {
            // The code is the first three characters of the item text, so "102&采购入库单" gives "102".
            // Several items with the same code produce one row.
            const QString code = item.left(3);
            if (done.contains(code)) continue;
            done.insert(code);
            db.exec(QStringLiteral("insert into SLevel(UID,MNum) Values(?,?)"), {uid, code});
        }
        db.exec(QStringLiteral("UPDATE SUser SET theM = ?, theD = ?, theE = ? WHERE (ID = ?)"),
                {r.modify ? yes() : no(), r.remove ? yes() : no(), r.exportData ? yes() : no(), uid});
        tx.commit();
    });
}

// Storages appear in the order SStorage returns them, since the query has no ORDER BY.
QList<CheckItem> storageItems(TfrmDM& dm, qlonglong uid) {
    QSet<QString> granted;
    QSqlQuery g = dm.db().query(QStringLiteral("SELECT SName FROM SLW WHERE (UID = ?)"), {uid});
    while (g.next()) granted.insert(g.value(0).toString().toLower());
    QList<CheckItem> out;
    QSqlQuery q = dm.db().query(QStringLiteral("SELECT SName FROM SStorage"));
    while (q.next()) {
        const QString name = q.value(0).toString();
        // Names compare as the database compares them (ASCII case ignored).
        out.append({name, granted.contains(name.toLower())});
    }
    return out;
}

// Names are inserted exactly as ticked. Only exact duplicates are skipped, so names that differ
// only in case would each get a row.
void saveStorageGrants(TfrmDM& dm, qlonglong uid, const QStringList& names) {
    Db& db = dm.db();
    WriteRetry::run(db, [&] {
        Transaction tx(db);
        db.exec(QStringLiteral("DELETE FROM SLW WHERE (UID = ?)"), {uid});
        QSet<QString> done;
        for (const QString& name : names) {
            if (done.contains(name)) continue;
            done.insert(name);
            db.exec(QStringLiteral("INSERT INTO SLW (UID, SName) VALUES (?, ?) "), {uid, name});
        }
        tx.commit();
    });
}

PasswordResult changePassword(TfrmDM& dm, const QString& oldPass, const QString& newPass, const QString& confirm) {
    // All three checks run before any database work and return a focus code for the dialog. The
    // old password is compared with the session's plain text, not with the stored value.
    if (oldPass != session().UserPass) return {false, QStringLiteral("原密码 错误，请重新录入！"), 1};
    if (newPass == oldPass) return {false, QStringLiteral("新密码 与 原密码 一样，请重新录入！"), 2};
    if (confirm != newPass) return {false, QStringLiteral("新密码 与 确认密码 不一致，请重新录入！"), 3};
    Db& db = dm.db();
    // Any early return inside this lambda skips tx.commit(), so the session's password stays
    // unchanged on every failure path.
    return WriteRetry::run(db, [&]() -> PasswordResult {
        Transaction tx(db);
        // The logged-in user's own row: two users may share a name.
        bool idOk = false;
        const qlonglong uid = session().UserID.toLongLong(&idOk);
        // On a server, the user's existence is checked by ID before UserRegister::storePassword is
        // called. If UserID does not parse as a number, that also counts as a missing user.
        if (db.isServer()) {
            // The server's account keeps the password (the user's own role may change it).
            if (!idOk || db.count(QStringLiteral("select ID from SUser Where ID=?"), {uid}) == 0)
                return {false, QStringLiteral("密码修改 失败：当前用户已不存在，密码没有保存！"), 0};
            UserRegister::storePassword(db, uid, newPass);
        } else {
            // Locally only the hash is stored. The update targets the row by ID when UserID
            // parses, and falls back to UName otherwise.
            const QString stored = PasswordHash::hash(newPass);
            if (idOk) db.exec(QStringLiteral("Update SUser set UPass=? Where ID=?"), {stored, uid});
            else db.exec(QStringLiteral("Update SUser set UPass=? Where UName=?"), {stored, session().UserName});
            // The user's row may have been deleted meanwhile: then nothing was saved, and that is said.
            if (db.changes() == 0) return {false, QStringLiteral("密码修改 失败：当前用户已不存在，密码没有保存！"), 0};
        }
        tx.commit();
        // The session follows the new password only after the commit, so the next old-password
        // check compares against it.
        session().UserPass = newPass;
        return {true, QStringLiteral("密码修改 保存成功！请重新登录软件！"), 0};
    });
}

} // namespace UserGrants
