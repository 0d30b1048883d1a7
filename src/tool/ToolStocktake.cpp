// A stocktake from the shell: the storage is counted as the counts sheet
// (物品编码, 实盘数量) says, the differences are printed as tab-separated text
// (a header line, then one line per article with a difference) and, with
// --post, booked as one write-off and one surplus, whose numbers are printed
// ("-" where there is none). Without --post nothing is kept. Any error: the
// reason on standard error, exit 1, nothing written; a wrong command line:
// exit 2.

#include "tool/ToolStocktake.h"
#include "tool/ToolCommon.h"

#include "app/Session.h"
#include "app/TfrmDM.h"
#include "platform/SqlDialect.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Db.h"
#include "platform/Money.h"
#include "platform/WriteRetry.h"
#include "stocktake/Stocktake.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cmath>

namespace {

const char* const kUsage =
    "用法：kelvora-tool stocktake [DIR] --storage NAME --counts FILE [--post] [--zero-uncounted]\n"
    "                     [--handler NAME] [--approver NAME]\n"
    "  --storage NAME     盘点的仓库\n"
    "  --counts FILE      实盘数量的 Excel 文件（列：物品编码、实盘数量）\n"
    "  --post             过账：盘亏记入报损单，盘盈记入报溢单（不加此项只输出差异，不保存）\n"
    "  --zero-uncounted   未盘物品按零处理\n"
    "  --handler NAME     经办人（默认：系统管理员）\n"
    "  --approver NAME    审批人（默认：系统管理员）\n"
    "  --help             显示本说明\n"
    "差异金额保留 2 位小数。\n";

// Takes "--name VALUE" out of args; false when the value is missing.
bool takeValue(QStringList& args, const QString& name, QString* value) {
    const int at = args.indexOf(name);
    if (at < 0) return true;
    if (at + 1 >= args.size()) return false;
    *value = args.at(at + 1);
    args.remove(at, 2);
    return true;
}

bool takeFlag(QStringList& args, const QString& name) { return args.removeAll(name) > 0; }

// An amount as the tool prints it: 2 decimals, half away from zero, never "-0.00".
QString amountText(double v) {
    const double cents = std::round(Money::round4(v) * 100);
    return QString::number(cents == 0 ? 0.0 : cents / 100, 'f', 2);
}

} // namespace

int toolStocktake(const QStringList& argsIn) {
    QTextStream out(stdout), err(stderr);
    QStringList args = argsIn;
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        out << kUsage;
        return 0;
    }
    QString storage, counts, handler, approver;
    const std::pair<const char*, QString*> valued[] = {
        {"--storage", &storage}, {"--counts", &counts}, {"--handler", &handler}, {"--approver", &approver}};
    for (const auto& [name, value] : valued) {
        if (!takeValue(args, QString::fromLatin1(name), value)) {
            err << QStringLiteral("选项 %1 缺少值！\n").arg(QString::fromLatin1(name)) << kUsage;
            return 2;
        }
    }
    const bool post = takeFlag(args, QStringLiteral("--post"));
    const bool zero = takeFlag(args, QStringLiteral("--zero-uncounted"));
    for (const QString& a : args)
        if (a.startsWith(QLatin1Char('-'))) {
            err << QStringLiteral("未知的选项：%1\n").arg(a) << kUsage;
            return 2;
        }
    if (storage.isEmpty() || counts.isEmpty() || args.size() > 1) {
        err << kUsage;
        return 2;
    }
    const QString dir = args.isEmpty() ? AppPaths::toolDefaultFolder() : args.first();
    const QString sheet = QFileInfo(counts).absoluteFilePath();
    // A pipe or device would be read for ever.
    if (QFileInfo::exists(sheet) && !QFileInfo(sheet).isFile()) {
        err << QStringLiteral("实盘数量文件不是普通文件（是文件夹、设备或管道），不能读取：%1\n").arg(QDir::toNativeSeparators(sheet));
        return 1;
    }
    try {
        TfrmDM dm;
        Tool::openData(dm, dir);
        Db& db = dm.db();
        Tool::actAsAdministrator(db);
        const QVariant sid = db.scalar(dialectOf(db).firstRow(QStringLiteral("SELECT ID FROM SStorage WHERE SName = ? ORDER BY ID")), {storage});
        if (!sid.isValid()) {
            err << QStringLiteral("没有名为 %1 的仓库！\n").arg(storage);
            return 1;
        }
        const SheetTable table = Stocktake::readCounts(sheet);

        // Everything in one transaction, kept only when posted. Another
        // program drawing a number or changing the stock at the same moment
        // makes it run again, whole, as a save does.
        struct Result {
            bool ok;
            QString message;  // the refusal
            QString text;
        };
        const Result r = WriteRetry::run(db, [&]() -> Result {
            Transaction tx(db);
            Stocktake::StartOptions o;
            o.storageId = sid.toString();
            o.handler = handler.isEmpty() ? session().UserName : handler;
            o.approver = approver.isEmpty() ? session().UserName : approver;
            o.remark = QStringLiteral("kelvora-tool stocktake");
            const Stocktake::Outcome started = Stocktake::start(dm, o);
            if (!started.ok) return {false, started.message, {}};
            Stocktake::importCounts(dm, started.number, table);
            Stocktake::DiffOptions d;
            d.onlyDifferences = true;
            d.zeroUncounted = zero;
            const Stocktake::Differences diff = Stocktake::differences(db, started.number, d);
            QString text = QStringLiteral("物品编码\t物品名称\t账面数量\t实盘数量\t差异数量\t差异金额\n");
            for (const Stocktake::Line& l : diff.lines)
                text += Tool::fields({l.code, l.name, Money::text(l.expected), l.wasCounted ? Money::text(l.counted) : QStringLiteral("-"),
                                      Money::text(l.difference), amountText(l.amount)})
                            .join(QLatin1Char('\t')) +
                        QLatin1Char('\n');
            if (post) {
                const Stocktake::PostOutcome p = Stocktake::post(dm, started.number, zero);
                if (!p.posted) return {false, p.message, {}};
                tx.commit();
                text += QStringLiteral("盘点单\t%1\n报损单\t%2\n报溢单\t%3\n")
                            .arg(started.number, p.writeOff.isEmpty() ? QStringLiteral("-") : p.writeOff,
                                 p.surplus.isEmpty() ? QStringLiteral("-") : p.surplus);
            }
            return {true, QString(), text};
        });
        if (!r.ok) {
            err << r.message << "\n";
            return 1;
        }
        const QString text = r.text;
        out << text;
        return 0;
    } catch (const SheetError& e) {
        err << e.text() << "\n";
        return 1;
    } catch (const DbError& e) {
        err << e.text() << "\n";
        return 1;
    }
}
