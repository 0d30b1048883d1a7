/*
 * Prints a daily, monthly or yearly report as tab-separated text. The arguments are read first:
 * the report kind, then the flags and an optional DIR. The dates, their order, the number of
 * periods and the storage name are then checked in that order. Next, the database is opened and
 * compute fills what viewStatement reads, so compute must run before the query. The output is a
 * line of column titles, then one line per row of the view.
 */
#include "tool/ToolReport.h"
#include "tool/ToolCommon.h"
#include "platform/AppPaths.h"

#include "app/TfrmDM.h"
#include "platform/Db.h"
#include "platform/Money.h"
#include "reports/PeriodicReport.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTextStream>

using namespace PeriodicReport;

namespace {

int usageError(QTextStream& err, const QString& text) {
    err << text << "\n"
        << "用法：kelvora-tool report daily|monthly|yearly [DIR] --from YYYY-MM-DD --to YYYY-MM-DD [--storage NAME]\n";
    err.flush();
    return 2;
}

} // namespace

int toolReport(const QStringList& args) {
    QTextStream out(stdout), err(stderr);
    Span span;
    // The first argument must be the report kind; spanOf turns it into the span.
    if (args.isEmpty() || !spanOf(args.first(), &span)) return usageError(err, QStringLiteral("缺少报表种类 daily、monthly 或 yearly。"));
    QString dir, storage, fromText, toText;
    bool haveStorage = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // value() advances i past the flag's value, so that value is never read again as DIR or as
        // a flag.
        auto value = [&](QString* into) {
            if (i + 1 >= args.size()) return false;
            *into = args[++i];
            return true;
        };
        if (a == QLatin1String("--from")) { if (!value(&fromText)) return usageError(err, QStringLiteral("--from 缺少日期。")); }
        else if (a == QLatin1String("--to")) { if (!value(&toText)) return usageError(err, QStringLiteral("--to 缺少日期。")); }
        else if (a == QLatin1String("--storage")) {
            if (!value(&storage)) return usageError(err, QStringLiteral("--storage 缺少仓库名称。"));
            haveStorage = true;
        } else if (a.startsWith(QLatin1String("--")) || !dir.isEmpty()) {
            return usageError(err, QStringLiteral("无法识别的参数：") + a);
        } else {
            dir = a;
        }
    }
    QDate from, to;
    // Both dates are required. An absent date is empty, and parseDate refuses any text that is not
    // exactly ten characters.
    if (!Tool::parseDate(fromText, &from) || !Tool::parseDate(toText, &to))
        return usageError(err, QStringLiteral("--from 与 --to 须为 YYYY-MM-DD 形式的日期。"));
    // The dates parsed, so a reversed range is a content error, exit 1, not a usage error.
    if (from > to) {
        err << rangeMessage() << "\n";
        err.flush();
        return 1;
    }
    // periodCount is measured in the kind's units, so the same dates can pass as monthly and fail
    // as daily.
    if (periodCount(span, from, to) > MaxPeriods) {
        err << lengthMessage(span) << "\n";
        err.flush();
        return 1;
    }
    // An explicit empty storage name is a usage error. No --storage leaves the name empty, which
    // compute receives unchanged.
    if (haveStorage && storage.isEmpty()) return usageError(err, QStringLiteral("--storage 缺少仓库名称。"));

    const QString file = Tool::databaseFileOf(dir);
    if (!Tool::usesServer(dir) && !QFileInfo::exists(file)) {
        err << "找不到数据库文件：" << file << "\n";
        err.flush();
        return 1;
    }
    try {
        TfrmDM dm;
        Tool::openData(dm, dir);
        // compute writes the report's rows into the opened database, which the query on the next
        // lines then reads.
        compute(dm.db(), span, from, to, storage);
        out << columnTitles(span).join(QLatin1Char('\t')) << "\n";
        QSqlQuery q = dm.db().query(viewStatement(span));
        // The number of cells per row follows the titles, so each line has as many fields as the
        // title line.
        const int n = columnTitles(span).size();
        while (q.next()) {
            QStringList cells{Tool::field(q.value(0).toString())};
            // The first column is text, escaped by Tool::field; the others are read as numbers and
            // formatted by Money::text.
            for (int i = 1; i < n; ++i) cells << Money::text(q.value(i).toDouble());
            out << cells.join(QLatin1Char('\t')) << "\n";
        }
        // These streams are local to this function, so they are flushed explicitly before
        // returning.
        out.flush();
        return 0;
    } catch (const DbError& e) {
        err << e.text() << "\n";
        err.flush();
        return 1;
    }
}
