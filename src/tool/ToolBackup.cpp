#include "tool/ToolBackup.h"
#include "tool/ToolCommon.h"

#include "app/TfrmDM.h"
#include "maintenance/Maintenance.h"
#include "maintenance/ServerBackup.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Db.h"
#include "platform/ServerConfig.h"

#include <QDir>
#include <QFileInfo>

using Tool::err;
using Tool::out;

int toolBackup(const QStringList& args) {
    if (args.isEmpty() || args.size() > 2) {
        err() << "用法：kelvora-tool backup [DIR] FOLDER\n";
        return 2;
    }
    const QString dir = args.size() == 2 ? args.at(0) : AppPaths::toolDefaultFolder();
    const QString folder = args.last();
    const QString problem = Maintenance::folderProblem(folder);
    if (!problem.isEmpty()) {
        err() << "备份失败：" << problem << "\n";
        return 1;
    }
    const QString target = Maintenance::backupFileName(QFileInfo(folder).absoluteFilePath(), Clock::todayText());
    try {
        ServerConfig server;
        if (ServerBackup::serverOf(dir, &server)) {
            ServerBackup::backupTo(server, target);
        } else {
            const QString database = QDir(dir).absoluteFilePath(QStringLiteral("Data/db.edb"));
            if (!QFileInfo(database).isFile()) {
                err() << "备份失败：数据库文件不存在：" << database << "\n";
                return 1;
            }
            Db db;
            db.openExisting(database);
            Maintenance::backupTo(db, target);
        }
    } catch (const DbError& e) {
        err() << "备份失败：" << e.text() << "\n";
        return 1;
    }
    out() << target << "\n";
    return 0;
}

int toolRestore(const QStringList& args) {
    if (args.isEmpty() || args.size() > 2) {
        err() << "用法：kelvora-tool restore [DIR] FILE\n";
        return 2;
    }
    const QString dir = args.size() == 2 ? args.at(0) : AppPaths::toolDefaultFolder();
    const QString file = QFileInfo(args.last()).absoluteFilePath();
    try {
        ServerConfig server;
        if (ServerBackup::serverOf(dir, &server)) {
            ServerBackup::restoreFrom(file, server);
            out() << "已用 " << QDir::toNativeSeparators(file) << " 恢复" << server.where() << "。\n";
            return 0;
        }
        const QString database = QDir(dir).absoluteFilePath(QStringLiteral("Data/db.edb"));
        if (!QFileInfo(database).isFile()) {
            err() << "恢复失败：数据库文件不存在：" << database << "\n";
            return 1;
        }
        TfrmDM dm;
        dm.open(database);
        Maintenance::restore(dm, file);
        out() << "已用 " << QDir::toNativeSeparators(file) << " 恢复数据库 " << QDir::toNativeSeparators(database) << "。\n";
        return 0;
    } catch (const DbError& e) {
        err() << "恢复失败：" << e.text() << "\n";
        return 1;
    }
}
