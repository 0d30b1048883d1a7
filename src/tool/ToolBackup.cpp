#include "tool/ToolBackup.h"
#include "tool/ToolCommon.h"
#include "platform/AppPaths.h"

#include "maintenance/Maintenance.h"
#include "platform/Clock.h"
#include "platform/Db.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

int toolBackup(const QStringList& args) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.isEmpty() || args.size() > 2) {
        err << "用法：kelvora-tool backup [DIR] FOLDER\n";
        return 2;
    }
    const QString dir = args.size() == 2 ? args.at(0) : AppPaths::toolDefaultFolder();
    const QString folder = args.last();
    const QString problem = Maintenance::folderProblem(folder);
    if (!problem.isEmpty()) {
        err << "备份失败：" << problem << "\n";
        return 1;
    }
    const QString database = Tool::databaseFileOf(dir);
    if (!Tool::usesServer(dir) && !QFileInfo(database).isFile()) {
        err << "备份失败：数据库文件不存在：" << database << "\n";
        return 1;
    }
    const QString target = Maintenance::backupFileName(QFileInfo(folder).absoluteFilePath(), Clock::todayText());
    try {
        Db db;
        Tool::openDb(db, dir, false);
        Maintenance::backupTo(db, target);
    } catch (const DbError& e) {
        err << "备份失败：" << e.text() << "\n";
        return 1;
    }
    out << target << "\n";
    return 0;
}
