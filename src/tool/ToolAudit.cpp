/*
 * Handles the audit command. It reads an optional directory and the --from, --to, --user and
 * --table options, checks the date range and the table name, and refuses databases not kept on a
 * server. It then opens the data and prints each matching ServerAudit entry as one tab-separated
 * line under a header. It exits with 2 for a usage error, 1 for other failures, and 0 on success.
 */
#include "tool/ToolAudit.h"
#include "tool/ToolCommon.h"

#include "app/ServerAudit.h"
#include "app/TfrmDM.h"
#include "platform/Db.h"

#include <QDate>
#include <QFileInfo>

namespace {

int usageError(const QString& text) {
    Tool::err() << text << "\n"
                << "用法：kelvora-tool audit [DIR] --from YYYY-MM-DD --to YYYY-MM-DD [--user NAME] [--table NAME]\n";
    Tool::err().flush();
    return 2;
}

} // namespace

int toolAudit(const QStringList& args) {
    QString dir, fromText, toText;
    ServerAudit::Filter filter;
    bool haveTable = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&](QString* into) {
            // Takes the next argument as the option's value and moves i past it, so the value is
            // not parsed again as an option or a directory.
            if (i + 1 >= args.size()) return false;
            *into = args[++i];
            return true;
        };
        if (a == QLatin1String("--from")) {
            if (!value(&fromText)) return usageError(QStringLiteral("--from 缺少日期。"));
        } else if (a == QLatin1String("--to")) {
            if (!value(&toText)) return usageError(QStringLiteral("--to 缺少日期。"));
        } else if (a == QLatin1String("--user")) {
            // An empty value counts as missing.
            if (!value(&filter.user) || filter.user.isEmpty()) return usageError(QStringLiteral("--user 缺少用户名。"));
        } else if (a == QLatin1String("--table")) {
            if (!value(&filter.table) || filter.table.isEmpty()) return usageError(QStringLiteral("--table 缺少表名。"));
            haveTable = true;
        } else if (a.startsWith(QLatin1String("--")) || !dir.isEmpty()) {
            return usageError(QStringLiteral("无法识别的参数：") + a);
        } else {
            dir = a;
        }
    }
    if (fromText.isEmpty() || toText.isEmpty()) return usageError(QStringLiteral("须用 --from 和 --to 给出日期范围。"));
    if (!Tool::parseDate(fromText, &filter.from) || !Tool::parseDate(toText, &filter.to))
        return usageError(QStringLiteral("--from 与 --to 须为 YYYY-MM-DD 形式的日期。"));
    // An inverted range is not a usage error, so it exits with 1, not 2.
    if (filter.from > filter.to) {
        Tool::err() << "起始日期晚于结束日期，请检查 --from 与 --to。\n";
        Tool::err().flush();
        return 1;
    }
    if (haveTable) {
        bool known = false;
        // The table name is matched against the audited tables regardless of case; an unknown name
        // lists the known tables.
        for (const QString& t : ServerAudit::tables())
            if (t.compare(filter.table, Qt::CaseInsensitive) == 0) known = true;
        if (!known) {
            Tool::err() << "操作日志中没有表 " << filter.table << "。记录改动的表有：" << ServerAudit::tables().join(QStringLiteral("、"))
                        << "\n";
            Tool::err().flush();
            return 1;
        }
    }
    // The file checks run before any connection is made. They distinguish a database file that is
    // missing from one that exists but has no audit log.
    if (!Tool::usesServer(dir)) {
        const QString file = Tool::databaseFileOf(dir);
        if (!QFileInfo::exists(file)) Tool::err() << "找不到数据库文件：" << file << "\n";
        else Tool::err() << "操作日志只在网络版（数据在数据库服务器上）中记录；数据库文件 " << file << " 没有操作日志。\n";
        Tool::err().flush();
        return 1;
    }
    try {
        TfrmDM dm;
        Tool::openData(dm, dir);
        Tool::out() << "时间\t用户\t服务器账户\t客户端地址\t应用\t表\t行ID\t操作\t原值\t新值\n";
        ServerAudit::each(dm.db(), filter, [](const ServerAudit::Entry& e) {
            // A row ID of zero is printed as an empty field.
            Tool::out() << Tool::fields({e.at, e.user, e.role, e.client, e.application, e.table,
                                         e.key ? QString::number(e.key) : QString(), ServerAudit::actionText(e.action),
                                         e.oldValues, e.newValues})
                               .join(QLatin1Char('\t'))
                        << "\n";
        });
        Tool::out().flush();
        return 0;
    } catch (const DbError& e) {
        Tool::err() << e.text() << "\n";
        Tool::err().flush();
        return 1;
    }
}
