/*
 * Turns a window's result set into a spreadsheet file. run looks up the window's layout, checks
 * the export right and fetches every row. build then writes the title, header row, numbered
 * records and totals into a Workbook; for the flow record it writes the article row and its
 * sections instead. run saves the workbook under a fresh time-stamped name in folder() and asks
 * the platform to open it. Above kProgressRows rows a cancellable progress dialog appears, and
 * writeRecords reports to it every 200 rows; a cancel stops the writing and nothing is saved.
 */
#include "exchange/ExcelExport.h"

#include "app/Session.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Money.h"
#include "platform/Ui.h"
#include "platform/Workbook.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>
#include <QUrl>

#include <memory>
#include <stdexcept>

namespace ExcelExport {
namespace {

// Font of the title row (size 16) and of the bordered table (size 9) in the Standard and
// FlowRecord layouts.
const QString kFont = QStringLiteral("宋体");
// Centre footer of Standard layouts whose footer flag is set; &N and &P are the spreadsheet's
// page-count and page-number codes.
const QString kFooter = QStringLiteral("Kelvora物品管理软件 https://www.kelvora.example/ 共&N页，第&P页");
// Exports of more rows than this show their progress and can be cancelled.
constexpr int kProgressRows = 2000;

// A text the spreadsheet would read as a number when typed: digits with an
// optional sign and decimal part. A leading zero ("0012") and more digits
// than a number keeps exactly (an identity number) stay text.
bool looksLikeNumber(const QString& s) {
    // The pattern lets "-3.50" and "0" through but rejects "0012", "1." and "1e5", which stay
    // text.
    static const QRegularExpression re(QStringLiteral("^[+-]?(0|[1-9][0-9]*)(\\.[0-9]+)?$"));
    if (!re.match(s).hasMatch()) return false;
    // Only digits are counted, so "-123.45" counts 5. A double holds at most 15 decimal digits
    // exactly, so a 16- or 18-digit code is kept as text.
    int digits = 0;
    for (QChar c : s) digits += c.isDigit() ? 1 : 0;
    return digits <= 15;
}

// A field value into a cell: numbers as numbers, everything in a text column
// as its exact text; null leaves the cell empty.
void put(Workbook& wb, int row, int col, const QVariant& v, bool asText) {
    // An invalid or null variant writes nothing, so the cell stays empty rather than showing 0.
    if (!v.isValid() || v.isNull()) return;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // Integers in a text column, such as a numeric 工号, are written as their digits so the
        // spreadsheet does not reformat them.
        if (asText) wb.setText(row, col, v.toString());
        else wb.setNumber(row, col, v.toDouble());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        // Floating values go through Money: Money::text in a text column, otherwise a number
        // passed through Money::round4.
        if (asText) wb.setText(row, col, Money::text(v.toDouble()));
        else wb.setNumber(row, col, Money::round4(v.toDouble()));
        return;
    default: break;
    }
    // Every other type (strings, dates, booleans) uses its string form. An empty string writes
    // nothing, and a numeric-looking string outside a text column becomes a number, so "12.5" is a
    // number but "0012" stays text.
    const QString s = v.toString();
    if (!asText && looksLikeNumber(s)) wb.setNumber(row, col, s.toDouble());
    else if (!s.isEmpty()) wb.setText(row, col, s);
}

// Field name -> column of a result set, by its horizontal headers (ignoring case).
class Fields {
public:
    // A null model leaves the map empty, so every later column() call throws.
    explicit Fields(const QAbstractItemModel* m) : m_(m) {
        if (!m) return;
        for (int c = 0; c < m->columnCount(); ++c) {
            const QString name = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            // With duplicate headers the leftmost column keeps the name.
            if (!index_.contains(name)) index_.insert(name, c);
        }
    }
    int column(const QString& field) const {
        // A layout field that is not among the headers aborts the export with a runtime_error
        // naming the field; neither build nor run catches it.
        if (!index_.contains(field))
            throw std::runtime_error(QStringLiteral("导出失败：结果中没有字段“%1”").arg(field).toStdString());
        return index_.value(field);
    }
    QVariant value(int row, int col) const {
        const QModelIndex i = m_->index(row, col);
        // The edit role gives the raw value; models that give none there fall back to the
        // displayed text.
        QVariant v = m_->data(i, Qt::EditRole);
        if (!v.isValid()) v = m_->data(i, Qt::DisplayRole);
        return v;
    }

private:
    const QAbstractItemModel* m_;
    // Header text to column index, filled once in the constructor.
    FieldMap<int> index_;
};

// Query models fetch lazily, so rowCount alone may cover only the first batch. Fetching until
// canFetchMore is false makes the count, the progress total and the written rows complete. A null
// model counts as zero.
int fetchAll(QAbstractItemModel* m) {
    if (!m) return 0;
    while (m->canFetchMore(QModelIndex())) m->fetchMore(QModelIndex());
    return m->rowCount();
}

// The rows of a result set under the given columns (the first is the running
// number), starting at sheet row `at`. Returns false when cancelled.
bool writeRecords(Workbook& wb, const std::vector<Column>& cols, QAbstractItemModel* rows, int at, int* done, int all,
                  const std::function<bool(int, int)>& progress) {
    // A null or empty result set writes nothing and counts as finished, so a FlowRecord section
    // without a model keeps only its title and header rows.
    const int n = rows ? rows->rowCount() : 0;
    if (n == 0) return true;
    const Fields fields(rows);
    std::vector<int> source(cols.size(), -1);
    // All field lookups happen before any row is written, so a missing field throws before the
    // sheet gets records. Column 0 has no source because it holds the running number.
    for (size_t c = 1; c < cols.size(); ++c) source[c] = fields.column(cols[c].field);
    for (int r = 0; r < n; ++r) {
        // The running number starts at 1 on each call: with at = 2, model row 0 goes to sheet row
        // 2 numbered 1.
        wb.setNumber(at + r, 0, r + 1);
        for (size_t c = 1; c < cols.size(); ++c)
            put(wb, at + r, static_cast<int>(c), fields.value(r, source[c]), cols[c].text);
        // done is shared across calls, so FlowRecord sections count on from each other. The
        // callback runs at every 200th row overall, and a false return stops at once.
        if (progress && (++*done % 200) == 0 && !progress(*done, all)) return false;
    }
    return true;
}

QString titleOf(const Layout& l, const Request& r) {
    // Ledger and Plain layouts use the title text as it is. Every other kind puts
    // session().UnitName in front, so "采购表" becomes the unit name followed by 采购表.
    const QString text = l.title + r.titleSuffix;
    if (l.kind == Kind::Ledger || l.kind == Kind::Plain) return text;
    return session().UnitName + text;
}

QString captionOf(const Layout& l, const Request& r) {
    // Only layouts flagged captionWithoutUnit drop the unit name from the caption; their title row
    // in the sheet still carries it through titleOf.
    if (l.captionWithoutUnit) return l.title + r.titleSuffix;
    return titleOf(l, r);
}

void headerRow(Workbook& wb, int row, const std::vector<Column>& cols, int from = 0) {
    // from = 1 leaves column A empty, which the FlowRecord article row uses.
    for (size_t c = from; c < cols.size(); ++c) wb.setText(row, static_cast<int>(c), cols[c].header);
}

void widths(Workbook& wb, const std::vector<Column>& cols) {
    // Width 0, which comes from a header given without a width, keeps the sheet's default.
    for (size_t c = 0; c < cols.size(); ++c)
        if (cols[c].width > 0) wb.setColumnWidth(static_cast<int>(c), cols[c].width);
}

QString fileNameOf(const QString& caption) {
    // Path separators, wildcards, quotes, pipes and control characters become "_", and the name is
    // cut to 80 characters; "A/B" gives "A_B".
    QString name = caption.trimmed();
    static const QRegularExpression bad(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    name.replace(bad, QStringLiteral("_"));
    name = name.left(80).trimmed();
    // An empty name, or one starting with a dot, gets "导出" in front, so an empty caption still
    // yields a visible file.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.'))) name.prepend(QStringLiteral("导出"));
    return name;
}

QString freshPath(const QString& caption) {
    // The time stamp has second resolution; two exports in the same second get "_2", "_3" and so
    // on before the extension instead of overwriting.
    const QString base = folder() + fileNameOf(caption) + QLatin1Char('_') +
                         Clock::now().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    QString path = base + QStringLiteral(".xlsx");
    for (int i = 2; QFileInfo::exists(path); ++i) path = base + QStringLiteral("_%1.xlsx").arg(i);
    return path;
}

} // namespace

// The path ends with a slash so freshPath can append the file name directly.
QString folder() { return AppPaths::appPath() + QStringLiteral("Export/"); }

FieldValues totalsOf(const QAbstractItemModel& model, int row) {
    FieldValues out;
    // A row outside the model, including row 0 of an empty totals query, gives an empty map, and
    // every total cell then stays empty.
    if (row < 0 || row >= model.rowCount()) return out;
    for (int c = 0; c < model.columnCount(); ++c) {
        const QModelIndex i = model.index(row, c);
        QVariant v = model.data(i, Qt::EditRole);
        if (!v.isValid()) v = model.data(i, Qt::DisplayRole);
        // Keys are the horizontal header texts, which build matches against each total column's
        // field.
        out.insert(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), v);
    }
    return out;
}

FieldValues totalsOf(const QSqlRecord& record) {
    FieldValues out;
    // The record's field names serve as keys, as the headers do in the model overload.
    for (int i = 0; i < record.count(); ++i) out.insert(record.fieldName(i), record.value(i));
    return out;
}

bool build(const Layout& l, const Request& r, Workbook& wb, const std::function<bool(int, int)>& progress) {
    // The workbook title is the caption; run later derives the file name from it.
    wb.setTitle(captionOf(l, r));
    const int last = static_cast<int>(l.columns.size()) - 1;
    int done = 0;

    switch (l.kind) {
    case Kind::Ledger:
    case Kind::Plain: {
        // Ledger and Plain write the header in row 0 and records from row 1. Only Ledger sets
        // column widths; neither has a title row, formatting or page setup.
        const int all = fetchAll(r.rows);
        if (l.kind == Kind::Ledger) widths(wb, l.columns);
        headerRow(wb, 0, l.columns);
        return writeRecords(wb, l.columns, r.rows, 1, &done, all, progress);
    }

    case Kind::Standard: {
        // Fetched first so that all, the last data row and the progress total agree with what
        // writeRecords writes.
        const int all = fetchAll(r.rows);
        wb.setText(0, 0, titleOf(l, r));
        wb.mergeAcross({0, 0, 0, last});
        wb.setFont({0, 0, 0, last}, kFont, 16);
        // Rows 0 and 1, the title and the header row, are centred and bold.
        wb.setCentred({0, 0, 1, last});
        wb.setBold({0, 0, 1, last});
        widths(wb, l.columns);
        headerRow(wb, 1, l.columns);
        if (!writeRecords(wb, l.columns, r.rows, 2, &done, all, progress)) return false;
        // Records occupy rows 2 to 1 + all: with 3 rows they are rows 2, 3 and 4, so end = 4 and a
        // totals row lands on row 5.
        int end = 1 + all;  // the last row written
        // Only the running-number column is centred, and only when there are records.
        if (all > 0) wb.setCentred({2, 0, end, 0});
        if (!l.totals.isEmpty()) {
            ++end;
            wb.setText(end, 0, QStringLiteral("合计"));
            wb.setCentred({end, 0, end, 0});
            for (int c = 1; c <= last; ++c) {
                const Column& col = l.columns[c];
                // A total is written only under a header listed in totals. Its value is looked up
                // by the column's field in the request's totals and is never forced to text; a
                // total missing from the request leaves its cell empty.
                if (l.totals.contains(col.header)) put(wb, end, c, r.totals.value(col.field), false);
            }
        }
        // Borders and the small font span the header row through the last written row; the title
        // row is left out.
        wb.setBorders({1, 0, end, last});
        wb.setFont({1, 0, end, last}, kFont, 9);
        wb.setLandscape(l.landscape);
        if (l.footer) wb.setCentreFooter(kFooter);
        return true;
    }

    case Kind::FlowRecord: {
        int all = 0;
        // The progress total is the sum of the rows of every section model.
        for (QAbstractItemModel* m : r.sections) all += fetchAll(m);
        wb.setText(0, 0, titleOf(l, r));
        wb.mergeAcross({0, 0, 0, last});
        wb.setFont({0, 0, 0, last}, kFont, 16);
        wb.setCentred({0, 0, 1, last});
        wb.setBold({0, 0, 1, last});
        widths(wb, l.columns);
        headerRow(wb, 1, l.columns, 1);
        // The article's values fill row 2 from column B, under their labels in row 1. Values
        // beyond the last column are skipped, and put turns a numeric-looking price into a number.
        for (int c = 1; c <= last && c - 1 < r.headValues.size(); ++c) put(wb, 2, c, r.headValues[c - 1], false);
        // Sections start at row 3: each takes a merged title row, a header row, then its records.
        // With 4 purchase records the title is row 3, the headers row 4, the records rows 5 to 8,
        // and the next section's title row 9.
        int row = 3;
        for (size_t s = 0; s < l.sections.size(); ++s) {
            const Section& sec = l.sections[s];
            wb.setText(row, 0, sec.title);
            wb.mergeAcross({row, 0, row, last});
            ++row;
            headerRow(wb, row, sec.columns);
            ++row;
            // A request with fewer models than the layout has sections gets nullptr here, so those
            // sections show only their title and headers.
            QAbstractItemModel* m = static_cast<int>(s) < r.sections.size() ? r.sections[s] : nullptr;
            if (!writeRecords(wb, sec.columns, m, row, &done, all, progress)) return false;
            row += m ? m->rowCount() : 0;
        }
        // row is one past the last written row, so borders and font cover row 1 up to it.
        wb.setBorders({1, 0, row - 1, last});
        wb.setFont({1, 0, row - 1, last}, kFont, 9);
        return true;
    }
    }
    // A kind without a case above produces no workbook and counts as a failure.
    return false;
}

QString run(const QString& window, const Request& request) {
    const Layout* l = layout(window);
    // An unknown window name is thrown to the caller instead of giving a silent empty result.
    if (!l) throw std::runtime_error(QStringLiteral("没有“%1”的导出格式").arg(window).toStdString());
    // A withheld right returns an empty path without any message; layouts with checkRight false
    // skip this check.
    if (l->checkRight && !session().mayExport()) return QString();

    int rows = 0;
    // Rows are counted before building so the dialog choice and its range use the full count;
    // build fetches again, but exhausted models have nothing more to fetch.
    if (request.rows) rows = fetchAll(request.rows);
    for (QAbstractItemModel* m : request.sections) rows += fetchAll(m);

    std::unique_ptr<Ui::Progress> dlg;
    std::function<bool(int, int)> progress;
    // 2000 rows or fewer export without a dialog and cannot be cancelled.
    if (rows > kProgressRows) {
        // The maximum is rows + 1, so setting the value to rows after building leaves the bar one
        // step short of its end while saving.
        dlg = Ui::get().progress(QStringLiteral("正在导出 %1 条记录……").arg(rows), QStringLiteral("取消"), rows + 1,
                                 request.parent);
        // setValue's result is passed back as the continue flag, so a false return from it cancels
        // the build.
        if (dlg) progress = [&dlg](int done, int) { return dlg->setValue(done); };
    }

    Workbook wb;
    if (!build(*l, request, wb, progress)) return QString();
    if (dlg) {
        // A cancel that arrives after the last 200-row check is still honoured here, before
        // anything is saved.
        if (dlg->cancelled()) return QString();
        dlg->setLabel(QStringLiteral("正在保存文件……"));
        // From here the save runs to the end; the new label and full value show that rows are no
        // longer being written.
        dlg->forbidCancel();
        dlg->setValue(rows);
    }

    // The file name comes from the workbook title, that is, the caption set in build.
    const QString path = freshPath(wb.title());
    try {
        wb.save(path);
    } catch (const WorkbookError& e) {
        // The dialog closes before the error is shown, so the message is not hidden behind it.
        dlg.reset();
        showError(e.text());
        return QString();
    }
    // The dialog is dropped before the file is opened, so it does not stay up over the opening
    // program.
    dlg.reset();

    // If opening fails the file still exists, so the user is told its location and the path is
    // still returned.
    if (!Ui::get().openExternal(QUrl::fromLocalFile(path)))
        showMessage(QStringLiteral("Excel文件已保存，但没有找到打开它的程序。\n文件位置：%1").arg(QDir::toNativeSeparators(path)));
    return path;
}

QString run(const QString& window, QAbstractItemModel& rows, const FieldValues& totals, const QString& titleSuffix) {
    // The short form sets no parent, so a progress dialog it opens has no owner window, and it
    // carries no FlowRecord data.
    Request r;
    r.rows = &rows;
    r.totals = totals;
    r.titleSuffix = titleSuffix;
    return run(window, r);
}

} // namespace ExcelExport
