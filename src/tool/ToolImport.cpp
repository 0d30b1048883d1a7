// The same import as the import windows, for administrators loading data
// from scripts: one worksheet "Sheet1", all rows or none. The window's
// messages go to standard error; the exit is 0 when anything was written
// (records added, or with --storage stock booked, also for articles already
// present), 1 when nothing was (a refusal, an error, or only rows already
// present and no stock), 2 for a wrong command line.

#include "tool/ToolImport.h"
#include "tool/ToolCommon.h"
#include "platform/AppPaths.h"
#include "platform/SqlDialect.h"

#include "app/Session.h"
#include "app/TfrmDM.h"
#include "exchange/SheetImport.h"
#include "platform/Clock.h"
#include "platform/Db.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

const char* const kUsage =
    "用法：kelvora-tool import articles|persons|suppliers [DIR] FILE [--storage NAME]\n"
    "  --storage NAME  （仅 articles）把“库存数量”作为期初库存记入名为 NAME 的仓库，如窗口中的“保存库存”\n";

} // namespace

// --storage is removed first, wherever it appears, so the rest reads as KIND [DIR] FILE. For
// example, "articles d f.xlsx --storage S" gives storage S and the arguments articles, d, f.xlsx.
int toolImport(const QStringList& argsIn) {
    QTextStream err(stderr);
    QStringList args = argsIn;
    QString storage;
    const int at = args.indexOf(QStringLiteral("--storage"));
    if (at >= 0) {
        // A --storage with no name after it is a usage error, exit 2.
        if (at + 1 >= args.size()) { err << kUsage; return 2; }
        storage = args.at(at + 1);
        args.remove(at, 2);
    }
    if (args.size() < 2 || args.size() > 3) { err << kUsage; return 2; }
    const QString kind = args.takeFirst();
    if (kind != QLatin1String("articles") && kind != QLatin1String("persons") && kind != QLatin1String("suppliers")) {
        err << kUsage;
        return 2;
    }
    // Only an articles import can book stock.
    if (!storage.isEmpty() && kind != QLatin1String("articles")) { err << kUsage; return 2; }
    const QString dir = args.size() == 2 ? args.takeFirst() : AppPaths::toolDefaultFolder();
    const QString sheet = QFileInfo(args.takeFirst()).absoluteFilePath();

    try {
        TfrmDM dm;
        Tool::openData(dm, dir);
        Db& db = dm.db();
        // The import's records and stock are saved as the administrator, on today's date.
        Tool::actAsAdministrator(db);

        SheetImport::ArticleOptions options;
        if (!storage.isEmpty()) {
            // When several storages share the name, the one with the lowest ID is used. An invalid
            // result means no storage has that name.
            const QVariant id = db.scalar(dialectOf(db).firstRow(QStringLiteral("SELECT ID FROM SStorage WHERE SName = ? ORDER BY ID")), {storage});
            if (!id.isValid()) {
                err << QStringLiteral("没有名为 %1 的仓库。\n没有导入任何数据。\n").arg(storage);
                return 1;
            }
            options.saveStock = true;
            options.storageId = id.toString();
        }
        // Each kind reads Sheet1 with its own column set. The headers are checked against that
        // kind's list only after reading.
        const SheetTable table = SheetReader::readTable(sheet, QStringLiteral("Sheet1"),
                                                        kind == QLatin1String("articles") ? SheetImport::articleColumns()
                                                        : kind == QLatin1String("persons") ? SheetImport::personColumns()
                                                                                           : SheetImport::supplierColumns());
        int count = 0;
        QString done;
        if (kind == QLatin1String("articles")) {
            SheetImport::requireHeaders(table, SheetImport::articleHeaders());
            int stockRows = 0;
            count = SheetImport::importArticles(dm, table, options, &stockRows);
            err << SheetImport::articlesDoneText(count, stockRows, options.saveStock) << "\n";
            // Articles report through their own text and return here. The command succeeds when
            // any record was added or any stock row was booked, even if every article already
            // existed.
            return count > 0 || stockRows > 0 ? 0 : 1;
        } else if (kind == QLatin1String("persons")) {
            SheetImport::requireHeaders(table, SheetImport::personHeaders());
            count = SheetImport::importPersons(dm, table);
            done = QStringLiteral("成功导入人员数据 %1 条！");
        } else {
            SheetImport::requireHeaders(table, SheetImport::supplierHeaders());
            count = SheetImport::importSuppliers(dm, table);
            done = QStringLiteral("成功导入供应商数据 %1 条！");
        }
        err << done.arg(count) << "\n";
        // Persons and suppliers succeed only when at least one record was added.
        return count > 0 ? 0 : 1;
    } catch (const SheetError& e) {
        // A sheet error prints its text alone; a database error adds that nothing was imported.
        err << e.text() << "\n";
    } catch (const DbError& e) {
        err << e.text() << "\n没有导入任何数据。\n";
    }
    return 1;
}
