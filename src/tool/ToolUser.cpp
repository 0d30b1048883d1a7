// The users from the shell, with the user window's checks and texts: a new
// user's name is required, at most 12 characters and not taken; the last
// user is never removed. A password comes from a file (never from the
// command line, which others can see), at most 12 characters as the password
// windows take it, and is stored as its hash (on a server database with
// accounts: as the user's account's password). Each command writes in one
// transaction, or not at all. Lines of the list are tab-separated: name,
// server account (the user's role on a server database, else empty),
// storages (、), menu codes (,).

#include "tool/ToolUser.h"
#include "tool/ToolCommon.h"

#include "app/ServerAccounts.h"
#include "app/Session.h"
#include "app/TfrmDM.h"
#include "master/RegisterLogic.h"
#include "master/UserRegister.h"
#include "platform/Db.h"
#include "platform/PasswordHash.h"
#include "platform/SqlDialect.h"
#include "platform/WriteRetry.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace {

using Tool::err;
using Tool::out;

const char* const kUsage =
    "用法：kelvora-tool user list [DIR]\n"
    "      kelvora-tool user add [DIR] NAME --password-file FILE [--storage NAME]... [--menu CODE]...\n"
    "      kelvora-tool user passwd [DIR] NAME --password-file FILE\n"
    "      kelvora-tool user remove [DIR] NAME\n"
    "  密码文件的第一行为密码（最多 12 个字符）；--storage 授予仓库权限，--menu 授予菜单（操作）权限，均可重复。\n";

int usage() {
    err() << kUsage;
    return 2;
}

// A refusal: the reason, and that nothing was written.
int refuse(const QString& why) {
    err() << why << "\n未做任何改动。\n";
    return 1;
}

// Takes every "--option VALUE" out of args; false when one lacks its value.
bool takeOption(QStringList& args, const QString& option, QStringList* values) {
    for (int at = args.indexOf(option); at >= 0; at = args.indexOf(option)) {
        if (at + 1 >= args.size()) return false;
        *values << args.at(at + 1);
        args.remove(at, 2);
    }
    return true;
}

// The password of a password file: its first line, without the line's end.
// Empty with *why set when the file cannot give one.
QString passwordFrom(const QString& file, QString* why) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("无法读取密码文件：%1").arg(QFileInfo(file).absoluteFilePath());
        return QString();
    }
    QByteArray line = f.readLine(4096);
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    const QString password = QString::fromUtf8(line);
    if (password.isEmpty()) *why = QStringLiteral("密码文件的第一行是空的，没有密码：%1").arg(QFileInfo(file).absoluteFilePath());
    else if (password.size() > UserRegister::kPasswordWidth)
        *why = QStringLiteral("密码最多 %1 个字符，密码文件中的密码有 %2 个字符。").arg(UserRegister::kPasswordWidth).arg(password.size());
    return why->isEmpty() ? password : QString();
}

// The IDs of the users of a name (as the database compares names).
QList<qlonglong> usersNamed(Db& db, const QString& name) {
    QList<qlonglong> ids;
    QSqlQuery q = db.query(QStringLiteral("SELECT ID FROM SUser WHERE UName = ? ORDER BY ID"), {name.trimmed()});
    while (q.next()) ids << q.value(0).toLongLong();
    return ids;
}

// The one user of a name, or a refusal's text in *why.
qlonglong oneUserNamed(Db& db, const QString& name, QString* why) {
    const QList<qlonglong> ids = usersNamed(db, name);
    if (ids.isEmpty()) *why = QStringLiteral("没有名为 %1 的用户。").arg(name);
    else if (ids.size() > 1)
        *why = QStringLiteral("有 %1 个名为 %2 的用户，无法确定是哪一个；请先在“用户管理”窗口中给他们不同的名字。").arg(ids.size()).arg(name);
    return why->isEmpty() ? ids.first() : 0;
}

int list(TfrmDM& dm) {
    Db& db = dm.db();
    const bool accounts = db.isServer() && ServerAccounts::present(db.raw());
    const QString database = db.isServer() ? db.serverConfig().database : QString();
    QSqlQuery q = db.query(QStringLiteral("SELECT ID, UName FROM SUser ORDER BY ") + sqlDialect().gbkOrder(QStringLiteral("UName")) +
                           QStringLiteral(", ID"));
    while (q.next()) {
        const qlonglong id = q.value(0).toLongLong();
        QStringList storages, codes;
        QSqlQuery w = db.query(QStringLiteral("SELECT SName FROM SLW WHERE UID = ? ORDER BY ") + sqlDialect().gbkOrder(QStringLiteral("SName")),
                               {id});
        while (w.next()) storages << w.value(0).toString();
        QSqlQuery m = db.query(QStringLiteral("SELECT MNum FROM SLevel WHERE UID = ? ORDER BY MNum"), {id});
        while (m.next()) codes << m.value(0).toString();
        const QString role = accounts ? ServerAccounts::userRole(database, id) : QString();
        out() << Tool::fields({q.value(1).toString(), role, storages.join(QStringLiteral("、")), codes.join(QLatin1Char(','))})
                     .join(QLatin1Char('\t'))
              << "\n";
    }
    return 0;
}

int add(TfrmDM& dm, const QString& name, const QString& password, const QStringList& storageArgs, const QStringList& menuArgs) {
    Db& db = dm.db();
    // Every storage and menu code named must exist, each granted once.
    QStringList storages, codes;
    for (const QString& s : storageArgs) {
        const QVariant stored = db.scalar(dialectOf(db).firstRow(QStringLiteral("SELECT SName FROM SStorage WHERE SName = ? ORDER BY ID")), {s});
        if (!stored.isValid()) return refuse(QStringLiteral("没有名为 %1 的仓库。").arg(s));
        if (!storages.contains(stored.toString(), Qt::CaseInsensitive)) storages << stored.toString();
    }
    for (const QString& c : menuArgs) {
        if (db.count(QStringLiteral("SELECT 1 FROM SMenu WHERE MNum = ?"), {c}) == 0)
            return refuse(QStringLiteral("没有编号为 %1 的菜单。").arg(c));
        if (!codes.contains(c)) codes << c;
    }
    RegisterSpec spec = UserRegister::spec();
    // In the insert's transaction: the password and the grants go with the user.
    spec.afterInsert = [&](Db& d, const RegisterValues&, qlonglong id) {
        UserRegister::storePassword(d, id, password);
        for (const QString& s : storages) d.exec(QStringLiteral("INSERT INTO SLW(UID, SName) VALUES(?, ?)"), {id, s});
        for (const QString& c : codes) d.exec(QStringLiteral("INSERT INTO SLevel(UID, MNum) VALUES(?, ?)"), {id, c});
    };
    RegisterLogic logic(spec, dm);
    const RegisterResult r = logic.saveNew({{QStringLiteral("UName"), name}, {QStringLiteral("Remark"), QString()}});
    if (!r.ok) return refuse(r.message);
    out() << QStringLiteral("已添加用户：%1").arg(name.trimmed()) << "\n";
    return 0;
}

int passwd(TfrmDM& dm, const QString& name, const QString& password) {
    Db& db = dm.db();
    QString why;
    const qlonglong id = oneUserNamed(db, name, &why);
    if (!why.isEmpty()) return refuse(why);
    const bool stored = WriteRetry::run(db, [&] {
        Transaction tx(db);
        if (db.count(QStringLiteral("SELECT ID FROM SUser WHERE ID = ?"), {id}) == 0) return false;
        UserRegister::storePassword(db, id, password);
        tx.commit();
        return true;
    });
    if (!stored) return refuse(QStringLiteral("没有名为 %1 的用户。").arg(name));
    out() << QStringLiteral("已修改用户 %1 的密码").arg(name.trimmed()) << "\n";
    return 0;
}

int remove(TfrmDM& dm, const QString& name) {
    Db& db = dm.db();
    QString why;
    const qlonglong id = oneUserNamed(db, name, &why);
    if (!why.isEmpty()) return refuse(why);
    const RegisterSpec spec = UserRegister::spec();
    RegisterLogic logic(spec, dm);
    RegisterRow row;
    row.insert(QStringLiteral("ID"), id);
    const RegisterResult r = logic.remove(row, [] { return true; });
    if (!r.ok) return refuse(r.message.isEmpty() ? QStringLiteral("用户 %1 没有删除。").arg(name) : r.message);
    out() << QStringLiteral("已删除用户：%1").arg(name.trimmed()) << "\n";
    return 0;
}

} // namespace

int toolUser(const QStringList& argsIn) {
    QStringList args = argsIn;
    QStringList passwordFiles, storages, menus;
    if (!takeOption(args, QStringLiteral("--password-file"), &passwordFiles) ||
        !takeOption(args, QStringLiteral("--storage"), &storages) || !takeOption(args, QStringLiteral("--menu"), &menus))
        return usage();
    if (args.isEmpty()) return usage();
    const QString cmd = args.takeFirst();
    for (const QString& a : args)
        if (a.startsWith(QLatin1String("--"))) return usage();
    const bool needsName = cmd != QLatin1String("list");
    const bool needsPassword = cmd == QLatin1String("add") || cmd == QLatin1String("passwd");
    if (cmd != QLatin1String("list") && cmd != QLatin1String("add") && cmd != QLatin1String("passwd") && cmd != QLatin1String("remove"))
        return usage();
    const int positional = needsName ? 1 : 0;
    if (args.size() < positional || args.size() > positional + 1) return usage();
    if (passwordFiles.size() != (needsPassword ? 1 : 0)) return usage();
    if ((!storages.isEmpty() || !menus.isEmpty()) && cmd != QLatin1String("add")) return usage();
    const QString dir = args.size() > positional ? args.takeFirst() : AppPaths::toolDefaultFolder();
    const QString name = needsName ? args.takeFirst() : QString();

    QString password;
    if (needsPassword) {
        QString why;
        password = passwordFrom(passwordFiles.first(), &why);
        if (!why.isEmpty()) return refuse(why);
    }
    try {
        TfrmDM dm;
        Tool::openData(dm, dir);
        Tool::actAsAdministrator(dm.db());
        session().CanDelete = QStringLiteral("是");
        if (cmd == QLatin1String("list")) return list(dm);
        if (cmd == QLatin1String("add")) return add(dm, name, password, storages, menus);
        if (cmd == QLatin1String("passwd")) return passwd(dm, name, password);
        return remove(dm, name);
    } catch (const DbError& e) {
        return refuse(e.text());
    }
}
