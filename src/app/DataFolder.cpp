/*
 * For an installed program with no database file yet, creates the Data, Image, Files and Export
 * folders and then a new database. Otherwise it returns at once.
 */
#include "app/DataFolder.h"

#include "app/Schema.h"
#include "platform/AppPaths.h"
#include "platform/Db.h"

#include <QDir>
#include <QFileInfo>

namespace DataFolder {

void prepare() {
    if (!AppPaths::installed()) return;
    const QString file = AppPaths::databaseFile();
    if (QFileInfo::exists(file)) return;
    const QString root = AppPaths::appPath();
    for (const char* sub : {"Data", "Image", "Files", "Export"}) {
        // mkpath also returns true when the folder already exists.
        if (!QDir().mkpath(root + QLatin1String(sub)))
            throw DbError(QStringLiteral("无法创建数据文件夹：%1").arg(QDir::toNativeSeparators(root + QLatin1String(sub))));
    }
    Schema::createFile(file);
}

} // namespace DataFolder
