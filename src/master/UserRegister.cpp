/*
 * Describes the user table as a RegisterSpec and writes a user's password wherever the database
 * keeps it. On every save, the spec's insertValues and editValues put a hashed default password
 * into UPass in the same statement as the row. On a server, afterInsert and afterEdit then call
 * storePassword inside that same transaction. When server accounts exist, storePassword moves the
 * password to the account and empties UPass. beforeDelete drops the account before the row is
 * deleted, and a single guard keeps the last user.
 */
#include "master/UserRegister.h"

#include "app/ServerAccounts.h"
#include "platform/Db.h"
#include "platform/PasswordHash.h"
#include "platform/SqlDialect.h"

namespace UserRegister {

void storePassword(Db& db, qlonglong userId, const QString& password) {
    // A server database whose users have no accounts yet keeps the hash
    // until the administrator's login makes them.
    if (db.isServer() && ServerAccounts::present(db.raw())) {
        ServerAccounts::setPassword(db.raw(), userId, password);
        db.exec(QStringLiteral("UPDATE SUser SET UPass = NULL WHERE ID = ?"), {userId});
    } else {
        // An empty password stores NULL rather than the hash of an empty text, so a file database
        // also shows "no password" as a NULL UPass.
        db.exec(QStringLiteral("UPDATE SUser SET UPass = ? WHERE ID = ?"), {password.isEmpty() ? QString() : PasswordHash::hash(password), userId});
    }
}

RegisterSpec spec() {
    // This lambda is shared by the three rights columns, so a new user starts with each right set
    // to 否.
    const auto no = [] { return QVariant(QStringLiteral("否")); };
    RegisterSpec s;
    s.className = QStringLiteral("TfrmUser");
    s.caption = QStringLiteral("用户管理");
    s.group = QStringLiteral("用户信息");
    s.table = QStringLiteral("SUser");
    // UPass and thePY are loaded but hidden. ID must be in the query as the spec's idField (ID by
    // default), or edits and deletes cannot find the row.
    s.loadQuery = {QStringLiteral("select UName as 用户名,Remark as 备注,theM as 修改,theD as 删除,theE as 导出,thePY,UPass,ID "
                                  "from SUser order by ") +
                   sqlDialect().gbkOrder(QStringLiteral("UName"))};
    s.hidden = {QStringLiteral("thePY"), QStringLiteral("UPass"), QStringLiteral("ID")};
    RegisterEditor name;
    name.name = QStringLiteral("DBEdit1");
    name.column = QStringLiteral("UName");
    name.field = QStringLiteral("用户名");
    name.label = QStringLiteral("用  户  名：");
    name.maxLength = 12;
    RegisterEditor remark;
    remark.name = QStringLiteral("DBEdit2");
    remark.column = QStringLiteral("Remark");
    remark.field = QStringLiteral("备注");
    remark.label = QStringLiteral("备       注：");
    remark.maxLength = 50;
    s.editors = {name, remark};
    s.keyEditor = QStringLiteral("DBEdit1");
    s.required = {{QStringLiteral("UName"), QStringLiteral("用户名 不能为空！请重新录入！")}};
    s.uniqueColumn = QStringLiteral("UName");
    s.duplicateMessage = QStringLiteral("用户名 添加重复！");
    s.pinyinColumn = QStringLiteral("thePY");
    s.pinyinFrom = QStringLiteral("UName");
    // A new user has the default password and no rights until they are granted.
    s.insertValues = {{QStringLiteral("UPass"), [] { return QVariant(PasswordHash::hash(kDefaultPassword)); }},
                      {QStringLiteral("theM"), no},
                      {QStringLiteral("theD"), no},
                      {QStringLiteral("theE"), no}};
    // A changed user gets the default password again.
    s.editValues = {{QStringLiteral("UPass"), [] { return QVariant(PasswordHash::hash(kDefaultPassword)); }}};
    // On a server the account carries the password instead.
    s.afterInsert = [](Db& db, const RegisterValues&, qlonglong id) {
        // This runs after the insert statement has already written the hashed UPass. On a server
        // with accounts, it replaces that hash with the account's password and a NULL UPass, in
        // the same transaction.
        if (db.isServer()) storePassword(db, id, kDefaultPassword);
    };
    s.afterEdit = [](Db& db, qlonglong id) {
        if (db.isServer()) storePassword(db, id, kDefaultPassword);
    };
    s.beforeDelete = [](Db& db, qlonglong id) {
        if (db.isServer()) ServerAccounts::removeUser(db.raw(), id);
    };
    // The select takes no parameters and lists every user. ExactlyOneRow therefore refuses the
    // delete only when the table holds a single row, the one being deleted; with two or more users
    // it passes.
    s.guards = {{QStringLiteral("select ID from SUser"), {}, DeleteGuard::Refuse::ExactlyOneRow,
                 QStringLiteral("用户只有一个了，不能删除！"), QString()}};
    return s;
}

} // namespace UserRegister
