#include "platform/EngineText.h"

#include <QDir>

#include <cerrno>
#include <cstring>

namespace EngineText {

namespace {
struct Known {
    const char* engine;  // lower case, found anywhere in the engine's text
    const char* told;
};
const Known known[] = {
    {"database or disk is full", "磁盘已满，数据没有写入数据库文件，本次操作已撤销"},
    {"attempt to write a readonly database", "数据库文件是只读的（或它所在的文件夹不可写入），不能写入"},
    {"database disk image is malformed", "数据库文件已损坏"},
    {"file is not a database", "不是数据库文件，或文件已损坏"},
    {"disk i/o error", "读写数据库文件时出错（磁盘故障，或文件被移走）"},
    {"unable to open database file", "无法打开数据库文件（文件或文件夹不存在，或没有权限）"},
    {"database is locked", "数据库文件正被其他程序占用，请稍后再试"},
    {"database table is locked", "数据库文件正被其他程序占用，请稍后再试"},
    {"is a directory", "这是一个文件夹，不是文件"},
    // A server that takes no writes (a standby, or read-only by its settings).
    {"read-only transaction", "数据库服务器现在只允许读取（例如连接的是只读的备用服务器），不能写入，本次操作已撤销"},
    // The server's disk.
    {"no space left on device", "数据库服务器的磁盘已满，数据没有写入，本次操作已撤销"},
    // A server's login that the administrator did not grant the table.
    {"permission denied for", "数据库服务器不允许本登录用户访问这些数据（没有权限）"},
};
} // namespace

QString explained(const QString& engine, const QString& file) {
    const QString lower = engine.toLower();
    for (const Known& k : known)
        if (lower.contains(QLatin1String(k.engine)))
            return QStringLiteral("%1：%2（引擎信息：%3）").arg(QString::fromUtf8(k.told), QDir::toNativeSeparators(file), engine);
    return engine;
}

} // namespace EngineText
