// kelvora-tool: the administrator's companion on the command line.

#include "documents/DatabaseCheck.h"
#include "tool/ToolCommon.h"
#include "app/Schema.h"
#include "pinyin/PinyinTool.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "printing/QrTool.h"
#include "platform/Db.h"
#include "platform/ServerConfig.h"
#include "platform/ServerUser.h"
#include "platform/SqlDialect.h"
#include "platform/Version.h"
#include "tool/Demo.h"
#include "tool/ToolReport.h"
#include "tool/ToolImport.h"
#include "tool/ToolPrint.h"
#include "tool/ToolBackup.h"
#include "tool/ToolBookingClient.h"
#include "tool/ToolServer.h"
#include "tool/ToolStocktake.h"
#include "tool/ToolUser.h"
#include "tool/ToolAudit.h"
#include "stocktake/Stocktake.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>
#include <memory>

namespace {

using Tool::err;
using Tool::out;

void usage() {
    err() << "用法：\n"
             "  kelvora-tool init [DIR]               在 DIR/Data/db.edb 新建数据库（不覆盖已有文件）\n"
             "  kelvora-tool init DIR --server URI    在 PostgreSQL 服务器的空数据库中建库，并写入 DIR/Data/server.conf\n"
             "                                        （URI 形如 postgresql://用户@主机:端口/数据库名，密码放在 ~/.pgpass）\n"
             "  kelvora-tool copy 源 目标             把全部数据复制到新的目标（各为数据库文件或 postgresql:// URI），\n"
             "                                        输出每个表的行数和校验和\n"
             "  kelvora-tool demo [DIR] [--scale N]   在 DIR 的数据库中填入示例数据\n"
             "  kelvora-tool check [DIR] [--full]     检查数据库文件是否完好、库存与流水等数据是否一致（只读，不改动文件；\n"
             "                                        --full 逐条核对索引，较慢）\n"
             "  kelvora-tool upgrade [DIR]            把较早版本的程序建立的数据库升级到本程序的版本（一次事务）\n"
             "  kelvora-tool report daily|monthly|yearly [DIR] --from YYYY-MM-DD --to YYYY-MM-DD [--storage NAME]\n"
             "                                        日报表、月报表、年报表，以制表符分隔输出\n"
             "  kelvora-tool import articles|persons|suppliers [DIR] FILE [--storage NAME]\n"
             "                                        从 Excel 文件导入物品、人员或供应商（全部导入或都不导入）\n"
             "  kelvora-tool stocktake [DIR] --storage NAME --counts FILE [--post] [--zero-uncounted]\n"
             "                                        按 Excel 中的实盘数量（物品编码、实盘数量）盘点仓库，输出差异；--post 过账\n"
             "  kelvora-tool user list [DIR]          列出用户：用户名、服务器账户、仓库权限、菜单权限（以制表符分隔）\n"
             "  kelvora-tool user add [DIR] NAME --password-file FILE [--storage NAME]... [--menu CODE]...\n"
             "                                        新建用户（检查同“用户管理”窗口），密码取自文件的第一行\n"
             "  kelvora-tool user passwd [DIR] NAME --password-file FILE   修改用户的密码\n"
             "  kelvora-tool user remove [DIR] NAME   删除用户（最后一个用户不能删除）\n"
             "  kelvora-tool audit [DIR] --from YYYY-MM-DD --to YYYY-MM-DD [--user NAME] [--table NAME]\n"
             "                                       列出网络版的操作日志（以制表符分隔）\n"
             "  kelvora-tool backup [DIR] FOLDER      把数据库备份为 FOLDER/<今天日期>.edb（程序运行时也可；\n"
             "                                        数据在服务器上时，把服务器上的数据库备份为同样的文件）\n"
             "  kelvora-tool restore [DIR] FILE       用备份文件 FILE 恢复数据库（数据在服务器上时恢复到服务器，\n"
             "                                        在一个事务中替换全部数据；文件不合格时不做任何改动）\n"
             "  kelvora-tool pinyin [TEXT...]         输出拼音首字母码（无参数时逐行读标准输入）\n"
             "  kelvora-tool qr [选项] TEXT            输出二维码的 PBM 文本（选项：--version N --level L|M|Q|H\n"
             "                                        --emode -1..3 --mask -1..7 --mode single|connect|plus\n"
             "                                        --count N --pxmag N --escapes）\n"
             "  kelvora-tool print [DIR] KIND NUMBER --pdf FILE   把单据输出为 PDF（KIND 为单据表名 UIn_CG … USQ）\n"
             "  kelvora-tool labels [DIR] barcode|a4|qr --pdf FILE [物品编码...]   把物品标签输出为 PDF（无编码为全部物品）\n"
             "  kelvora-tool --version                输出版本和数据文件夹\n"
             "DIR 为程序文件夹（数据文件夹），缺省为当前文件夹；从软件包安装的程序缺省为其数据文件夹。\n";
    err().flush();
}

QString dbFileOf(const QString& dir) {
    return QDir(dir.isEmpty() ? AppPaths::toolDefaultFolder() : dir).absoluteFilePath(QStringLiteral("Data/db.edb"));
}

// The version, and the data folder a command without DIR uses.
int version(const QStringList& args) {
    if (!args.isEmpty()) { usage(); return 2; }
    out() << "kelvora-tool " << Version::text() << "\n";
    const QString folder = AppPaths::toolDefaultFolder();
    out() << "数据文件夹：" << QDir::toNativeSeparators(QDir(folder).absolutePath()) << "\n";
    // Which edition the folder is, without connecting anywhere.
    const QString conf = ServerConfig::fileOf(folder);
    if (QFileInfo::exists(conf)) {
        try {
            out() << "网络版：" << ServerConfig::readFile(conf).where() << "\n";
        } catch (const DbError& e) {
            out() << "网络版：" << e.text() << "\n";
        }
    } else {
        out() << "单机版：" << QDir::toNativeSeparators(dbFileOf(folder)) << "\n";
    }
    return 0;
}

int init(QStringList args) {
    const int server = args.indexOf(QStringLiteral("--server"));
    if (server >= 0) {
        if (server + 1 >= args.size()) { usage(); return 2; }
        const QString uri = args.at(server + 1);
        args.remove(server, 2);
        if (args.size() != 1) { usage(); return 2; }
        return toolInitServer(args.at(0), uri);
    }
    if (args.size() > 1) { usage(); return 2; }
    const QString file = dbFileOf(args.value(0));
    if (QFileInfo::exists(file)) {
        err() << "数据库文件已存在，未做任何改动：" << file << "\n";
        return 1;
    }
    try {
        Schema::createFile(file);
    } catch (const DbError& e) {
        err() << e.text() << "\n";
        return 1;
    }
    out() << "已创建数据库：" << QDir::toNativeSeparators(file) << "\n";
    return 0;
}

int check(const QStringList& arguments) {
    QStringList args = arguments;
    const bool full = args.removeAll(QStringLiteral("--full")) > 0;
    if (args.size() > 1) { usage(); return 2; }
    try {
        Db db;
        // Read-only: checking never changes the file, not even its journal mode;
        // on a server the whole check reads one snapshot.
        Tool::openDb(db, args.value(0), true);
        // A server database keeps only the newest program's definitions to
        // be checked against: an older one is named, not checked.
        if (db.isServer() && (Schema::version(db) < Schema::latestVersion() || ServerSchema::needsRefresh(db.raw()))) {
            err() << db.where() << " 由较早的程序建立，尚未升级到本程序的版本，未做检查。"
                                   "请先用 kelvora-tool upgrade 或由系统管理员用本程序登录一次（升级在一次事务中完成），然后再检查。\n";
            return 1;
        }
        const QStringList problems = DatabaseCheck::run(db, full, Stocktake::check);
        // One line per problem: a value quoted in it never starts a line of its own.
        for (const QString& p : problems) out() << Tool::field(p) << "\n";
        if (!problems.isEmpty()) {
            out() << "共 " << problems.size() << " 处不一致。\n";
            return 1;
        }
        out() << "数据一致。\n";
        return 0;
    } catch (const DbError& e) {
        err() << e.text() << "\n";
        return 1;
    }
}

// Brings a database of an earlier program up to this program's schema, in
// one transaction under the schema's lock, as the program's own open does.
int upgrade(const QStringList& args) {
    if (args.size() > 1) { usage(); return 2; }
    try {
        // Whether the database lacks anything of this program's schema:
        // an older version, or a server's objects of an earlier build.
        auto behind = [](Db& db) {
            return Schema::version(db) < Schema::latestVersion() || (db.isServer() && ServerSchema::needsRefresh(db.raw()));
        };
        bool wasBehind = false;
        int before = 0;
        {
            Db probe;
            Tool::openDb(probe, args.value(0), true);
            before = Schema::version(probe);
            wasBehind = behind(probe);
        }
        TfrmDM dm;
        dm.openFolder(Tool::folderOf(args.value(0)));
        ServerUpgrade::run(dm.db(), ServerUpgrade::ownBuild());
        const int after = Schema::version(dm.db());
        if (!wasBehind)
            out() << dm.where() << " 已是本程序的版本（" << after << "），未做任何改动。\n";
        else if (behind(dm.db()))
            throw DbError(QStringLiteral("%1 未能升级到本程序的版本（%2）。").arg(dm.where()).arg(Schema::latestVersion()));
        else
            out() << "已把 " << dm.where() << " 从版本 " << before << " 升级到本程序的版本（" << after << "）。\n";
        return 0;
    } catch (const DbError& e) {
        err() << e.text() << "\n";
        return 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    // Prints and labels lay out text in fonts, which needs a Gui application
    // (offscreen: never a display). Every other command, a backup from cron
    // among them, runs as a plain core application.
    const bool paints = argc > 1 && (qstrcmp(argv[1], "print") == 0 || qstrcmp(argv[1], "labels") == 0);
    std::unique_ptr<QCoreApplication> application;
    if (paints) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication& app = *application;
    // KELVORA_TODAY=yyyy-MM-dd (or yyyy-MM-ddThh:mm:ss) fixes the clock, so that the
    // demo data, reports and prints of a run can be compared with those of another.
    if (const QString today = qEnvironmentVariable("KELVORA_TODAY"); !today.isEmpty()) {
        QDateTime at = QDateTime::fromString(today, Qt::ISODate);
        if (!at.isValid()) at = QDateTime(QDate::fromString(today, Qt::ISODate), QTime(12, 0));
        if (!at.isValid()) {
            err() << "KELVORA_TODAY 应为 yyyy-MM-dd：" << today << "\n";
            return 2;
        }
        Clock::setFixed(at);
    }
    // KELVORA_BUSY_LIMIT_MS=n: how long a command waits for another program
    // writing into the same database before it gives up (the engine's wait
    // when unset).
    if (const QString wait = qEnvironmentVariable("KELVORA_BUSY_LIMIT_MS"); !wait.isEmpty()) {
        bool ok = false;
        const int ms = wait.toInt(&ok);
        if (!ok || ms <= 0) {
            err() << "KELVORA_BUSY_LIMIT_MS 应为正整数（毫秒）：" << wait << "\n";
            return 2;
        }
        Db::setBusyLimitMs(ms);
    }
    // The tool's commands book as the administrator (the first user): the
    // server's record of changes names him.
    ServerConnection::stateUser(QStringLiteral("系统管理员"), QStringLiteral("1"));
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) { usage(); return 2; }
    const QString cmd = args.takeFirst();
    int rc = 2;
    if (cmd == QLatin1String("--version")) rc = version(args);
    else if (cmd == QLatin1String("init")) rc = init(args);
    else if (cmd == QLatin1String("check")) rc = check(args);
    else if (cmd == QLatin1String("upgrade")) rc = upgrade(args);
    else if (cmd == QLatin1String("copy")) rc = toolCopy(args);
    else if (cmd == QLatin1String("backup")) rc = toolBackup(args);
    else if (cmd == QLatin1String("restore")) rc = toolRestore(args);
    else if (cmd == QLatin1String("demo")) rc = Demo::main(args);
    else if (cmd == QLatin1String("report")) rc = toolReport(args);
    else if (cmd == QLatin1String("import")) rc = toolImport(args);
    else if (cmd == QLatin1String("stocktake")) rc = toolStocktake(args);
    else if (cmd == QLatin1String("user")) rc = toolUser(args);
    else if (cmd == QLatin1String("audit")) rc = toolAudit(args);
    else if (cmd == QLatin1String("pinyin")) rc = pinyinToolMain(args);
    else if (cmd == QLatin1String("qr")) rc = qrToolMain(args);
    else if (cmd == QLatin1String("print")) rc = toolPrint(args);
    else if (cmd == QLatin1String("labels")) rc = toolLabels(args);
    else if (cmd == QLatin1String("booking-client")) rc = toolBookingClient(args);
    else usage();
    out().flush();
    err().flush();
    return rc;
}
