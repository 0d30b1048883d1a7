/*
 * Backs up and restores a program folder's database from the command line. toolBackup checks the
 * arguments, the target folder and, for a file database, that the file exists. It then names the
 * backup from the folder's absolute path and today's date and copies the database over its own
 * writable connection. toolRestore opens the data module. For a file database the program refuses,
 * it replaces the whole file with the backup; otherwise it restores through the open module. Any
 * DbError ends a command with exit 1 and its text on standard error.
 */
#include "tool/ToolBackup.h"
#include "tool/ToolCommon.h"

#include "app/TfrmDM.h"
#include "maintenance/Maintenance.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Db.h"
#include "platform/ServerConfig.h"

#include <QDir>
#include <QFileInfo>

using Tool::err;
using Tool::out;

int toolBackup(const QStringList& args) {
    // One argument is FOLDER in the default program folder; two are DIR then FOLDER.
    if (args.isEmpty() || args.size() > 2) {
        err() << "用法：kelvora-tool backup [DIR] FOLDER\n";
        return 2;
    }
    const QString dir = args.size() == 2 ? args.at(0) : AppPaths::toolDefaultFolder();
    const QString folder = args.last();
    // The folder is checked before any database is opened, so a bad folder fails without touching
    // the data.
    const QString problem = Maintenance::folderProblem(folder);
    if (!problem.isEmpty()) {
        err() << "备份失败：" << problem << "\n";
        return 1;
    }
    const QString database = Tool::databaseFileOf(dir);
    // A server folder has no Data/db.edb to require, so the file check applies only to file
    // databases.
    if (!Tool::usesServer(dir) && !QFileInfo(database).isFile()) {
        err() << "备份失败：数据库文件不存在：" << database << "\n";
        return 1;
    }
    // The folder is made absolute here, so a relative FOLDER resolves against the current
    // directory and the printed path is absolute.
    const QString target = Maintenance::backupFileName(QFileInfo(folder).absoluteFilePath(), Clock::todayText());
    try {
        // A server's database is written as the same kind of file.
        Db db;
        // With readOnly false, openDb opens an existing file and never creates one.
        Tool::openDb(db, dir, false);
        Maintenance::backupTo(db, target);
    } catch (const DbError& e) {
        err() << "备份失败：" << e.text() << "\n";
        return 1;
    }
    out() << QDir::toNativeSeparators(target) << "\n";
    return 0;
}

int toolRestore(const QStringList& args) {
    if (args.isEmpty() || args.size() > 2) {
        err() << "用法：kelvora-tool restore [DIR] FILE\n";
        return 2;
    }
    const QString dir = args.size() == 2 ? args.at(0) : AppPaths::toolDefaultFolder();
    const QString file = QFileInfo(args.last()).absoluteFilePath();
    const QString database = Tool::databaseFileOf(dir);
    if (!Tool::usesServer(dir) && !QFileInfo(database).isFile()) {
        err() << "恢复失败：数据库文件不存在：" << database << "\n";
        return 1;
    }
    try {
        TfrmDM dm;
        // The inner try separates a refused open, which a file restore can still recover, from a
        // failure of the restore itself.
        try {
            Tool::openData(dm, dir);
        } catch (const DbError& refused) {
            // A server database cannot be replaced as a file, so its refusal goes to the outer
            // handler and exits 1.
            if (Tool::usesServer(dir)) throw;
            // A database the program refuses is replaced as a whole by the checked backup.
            Maintenance::restoreOver(database, file);
            out() << "已用 " << QDir::toNativeSeparators(file) << " 恢复数据库 " << QDir::toNativeSeparators(database)
                  << "（原数据库不能使用：" << refused.text() << "）。\n";
            return 0;
        }
        Maintenance::restore(dm, file);
        if (dm.db().isServer())
            out() << "已用 " << QDir::toNativeSeparators(file) << " 恢复" << dm.db().serverConfig().where() << "。\n";
        else
            out() << "已用 " << QDir::toNativeSeparators(file) << " 恢复数据库 " << QDir::toNativeSeparators(database) << "。\n";
        return 0;
    } catch (const DbError& e) {
        err() << "恢复失败：" << e.text() << "\n";
        return 1;
    }
}
