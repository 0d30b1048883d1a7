/*
 * Collects a spreadsheet in memory as ragged rows of cells, whose styles are interned into a
 * shared table, and writes it through libxlsxwriter in save(). The setters check the sheet's
 * limits and then grow the rows on demand. restyle copies a cell's style, changes the copy and
 * interns it, so equal styles share one index. save() builds one format per non-default style,
 * writes the widths, the cells and the merges, and moves a randomly named part file over the
 * target only after the library has closed it without error.
 */
#include "platform/Workbook.h"

#include "platform/Os.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>

#include <xlsxwriter.h>

#include <memory>

namespace {
// Excel's sheet limits; indexes are zero-based, so the last valid row is 1048575.
constexpr int kMaxRows = 1048576;
constexpr int kMaxCols = 16384;

void checkCell(int row, int col) {
    // The message counts from one, so row 0 is reported as row 1.
    if (row < 0 || row >= kMaxRows || col < 0 || col >= kMaxCols)
        throw WorkbookError(QStringLiteral("单元格超出工作表范围：第 %1 行，第 %2 列").arg(row + 1).arg(col + 1));
}

QString lxwText(lxw_error e) { return QString::fromUtf8(lxw_strerror(e)); }
} // namespace

WorkbookError::WorkbookError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}

size_t qHash(const CellStyle& s, size_t seed) {
    return qHashMulti(seed, s.fontName, s.fontSize, s.bold, s.centred, s.border);
}

// Style index 0 is the default style, so a cell with style 0 needs no format; save() leaves
// formats[0] null.
Workbook::Workbook(const QString& sheetName) : sheetName_(sheetName) {
    styles_.push_back(CellStyle{});
    styleIndex_.insert(CellStyle{}, 0);
}

// Rows stay ragged: setting (3,5) alone leaves rows 0 to 2 empty and gives row 3 six cells.
Workbook::Cell& Workbook::cell(int row, int col) {
    checkCell(row, col);
    if (rows_.size() <= static_cast<size_t>(row)) rows_.resize(row + 1);
    auto& r = rows_[row];
    if (r.size() <= static_cast<size_t>(col)) r.resize(col + 1);
    return r[col];
}

void Workbook::setText(int row, int col, const QString& text) {
    Cell& c = cell(row, col);
    c.kind = Kind::Text;
    c.present = true;
    c.text = text;
}

void Workbook::setNumber(int row, int col, double value) {
    Cell& c = cell(row, col);
    c.kind = Kind::Number;
    c.present = true;
    c.number = value;
    c.text.clear();
}

// Returns the index of an equal stored style, or appends the style. Making one cell bold and then
// another bold yields a single new index that both share.
quint16 Workbook::intern(const CellStyle& s) {
    auto it = styleIndex_.constFind(s);
    if (it != styleIndex_.constEnd()) return *it;
    const quint16 i = static_cast<quint16>(styles_.size());
    styles_.push_back(s);
    styleIndex_.insert(s, i);
    return i;
}

template <typename Fn>
void Workbook::restyle(const CellRange& r, Fn fn) {
    checkCell(r.firstRow, r.firstCol);
    checkCell(r.lastRow, r.lastCol);
    for (int row = r.firstRow; row <= r.lastRow; ++row) {
        for (int col = r.firstCol; col <= r.lastCol; ++col) {
            Cell& c = cell(row, col);
            c.present = true;
            // The style is copied, not referenced, because intern may push onto styles_ and move
            // its storage.
            CellStyle s = styles_[c.style];
            fn(s);
            c.style = intern(s);
        }
    }
}

// Inverted or single-cell ranges are ignored. Otherwise the last corner is marked present, so
// rows_ reaches the merge's last row.
void Workbook::mergeAcross(const CellRange& r) {
    checkCell(r.firstRow, r.firstCol);
    checkCell(r.lastRow, r.lastCol);
    if (r.lastRow < r.firstRow || r.lastCol < r.firstCol || (r.lastRow == r.firstRow && r.lastCol == r.firstCol))
        return;
    cell(r.lastRow, r.lastCol).present = true;
    merges_.push_back(r);
}

void Workbook::setFont(const CellRange& r, const QString& name, double size) {
    restyle(r, [&](CellStyle& s) {
        s.fontName = name;
        s.fontSize = size;
    });
}
void Workbook::setFontSize(const CellRange& r, double size) {
    restyle(r, [&](CellStyle& s) { s.fontSize = size; });
}
void Workbook::setBold(const CellRange& r) {
    restyle(r, [](CellStyle& s) { s.bold = true; });
}
void Workbook::setCentred(const CellRange& r) {
    restyle(r, [](CellStyle& s) { s.centred = true; });
}
void Workbook::setBorders(const CellRange& r) {
    restyle(r, [](CellStyle& s) { s.border = true; });
}

// A repeated column replaces its earlier width instead of adding a second entry.
void Workbook::setColumnWidth(int col, double width) {
    checkCell(0, col);
    for (auto& w : widths_)
        if (w.first == col) {
            w.second = width;
            return;
        }
    widths_.emplace_back(col, width);
}

void Workbook::save(const QString& file) const {
    const QFileInfo fi(file);
    if (!QDir().mkpath(fi.absolutePath()))
        throw WorkbookError(QStringLiteral("无法创建文件夹：%1").arg(QDir::toNativeSeparators(fi.absolutePath())));

    // The workbook is built beside its target under a name of its own and
    // put in place whole, so a failing export leaves the file that was
    // there. The library opens it through the C library's narrow calls: an
    // ASCII name in the folder's narrow form (a folder named 张三 opens on
    // Windows too).
    const QString partName = QStringLiteral(".kelvora-%1.xlsx.part").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    const QString part = QDir(fi.absolutePath()).filePath(partName);
    // One file is spelled two ways: part in Qt's form, for removal and replacement, and path as
    // the narrow bytes the library opens. The name carries 64 random bits as 16 hex digits.
    const QByteArray path = Os::narrowPath(fi.absolutePath()) + '/' + partName.toLatin1();
    // Rows are written in order and flushed to disk as they go (the
    // library's constant-memory mode), so a large export does not hold the
    // sheet twice. Merges over several rows need the library's cell table.
    bool multiRowMerge = false;
    // A single merge spanning rows switches the whole workbook out of constant-memory mode.
    for (const CellRange& m : merges_)
        if (m.lastRow != m.firstRow) multiRowMerge = true;
    lxw_workbook_options options{};
    options.constant_memory = multiRowMerge ? LXW_FALSE : LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(path.constData(), &options);
    if (!wb) throw WorkbookError(QStringLiteral("无法创建Xls文件：%1").arg(QDir::toNativeSeparators(fi.absoluteFilePath())));
    // Closing frees the workbook; an early failure still closes it (and removes the file).
    struct Closer {
        lxw_workbook* wb;
        QString file;
        // Any throw before armed is cleared closes wb and deletes the part file.
        bool armed = true;
        ~Closer() {
            if (armed) {
                workbook_close(wb);
                QFile::remove(file);
            }
        }
    } closer{wb, part};

    const QByteArray sheet = sheetName_.toUtf8();
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.constData());
    if (!ws) throw WorkbookError(QStringLiteral("工作表名称无效：%1").arg(sheetName_));

    const QByteArray title = title_.toUtf8();
    lxw_doc_properties props{};
    // The library reads the title through this pointer; title stays alive until save returns.
    props.title = const_cast<char*>(title.constData());
    if (!title_.isEmpty()) workbook_set_properties(wb, &props);

    // One format per style in use; the default style needs none.
    std::vector<lxw_format*> formats(styles_.size(), nullptr);
    std::vector<QByteArray> fontNames(styles_.size());
    // The loop starts at 1, so formats[0] stays null and default-styled cells are written without
    // a format.
    for (size_t i = 1; i < styles_.size(); ++i) {
        const CellStyle& s = styles_[i];
        lxw_format* f = workbook_add_format(wb);
        if (!s.fontName.isEmpty()) {
            fontNames[i] = s.fontName.toUtf8();
            format_set_font_name(f, fontNames[i].constData());
        }
        if (s.fontSize > 0) format_set_font_size(f, s.fontSize);
        if (s.bold) format_set_bold(f);
        if (s.centred) {
            format_set_align(f, LXW_ALIGN_CENTER);
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        }
        if (s.border) format_set_border(f, LXW_BORDER_THIN);
        formats[i] = f;
    }

    // Turns a library error into a WorkbookError naming the one-based cell; the throw lets Closer
    // remove the part file.
    auto check = [&](lxw_error e, int row, int col) {
        if (e != LXW_NO_ERROR)
            throw WorkbookError(QStringLiteral("写入第 %1 行第 %2 列失败：%3").arg(row + 1).arg(col + 1).arg(lxwText(e)));
    };

    // Column widths before the rows, as the constant-memory mode asks.
    for (const auto& w : widths_)
        check(worksheet_set_column(ws, w.first, w.first, w.second, nullptr), 0, w.first);

    QByteArray utf8;
    auto writeMerge = [&](const CellRange& m) {
        const Cell* first = nullptr;
        if (static_cast<size_t>(m.firstRow) < rows_.size() && static_cast<size_t>(m.firstCol) < rows_[m.firstRow].size())
            first = &rows_[m.firstRow][m.firstCol];
        // The merged range takes the style and value of its top-left cell. A merge over cells
        // never set is written empty, with no format.
        lxw_format* f = first ? formats[first->style] : nullptr;
        utf8 = (first && first->kind == Kind::Text) ? first->text.toUtf8() : QByteArray();
        check(worksheet_merge_range(ws, m.firstRow, m.firstCol, m.lastRow, m.lastCol, utf8.constData(), f), m.firstRow,
              m.firstCol);
        // merge_range takes only text, so a number is written into the first cell after the range
        // is merged empty.
        if (first && first->kind == Kind::Number)
            check(worksheet_write_number(ws, m.firstRow, m.firstCol, first->number, f), m.firstRow, m.firstCol);
    };
    // The merges of each row, written with the row (they set its first cell).
    QHash<int, std::vector<CellRange>> mergesOfRow;
    if (!multiRowMerge)
        for (const CellRange& m : merges_) mergesOfRow[m.firstRow].push_back(m);
    // Rows run to the last stored row or the last row that starts a merge, whichever is further.
    // For example, 3 stored rows and a merge starting on row 5 give 6 rows.
    const size_t lastRow = std::max(rows_.size(), mergesOfRow.isEmpty() ? size_t(0)
                                                       : static_cast<size_t>(*std::max_element(mergesOfRow.keyBegin(), mergesOfRow.keyEnd())) + 1);
    for (size_t r = 0; r < lastRow; ++r) {
        const auto* merges = mergesOfRow.contains(int(r)) ? &mergesOfRow[int(r)] : nullptr;
        auto merged = [&](size_t c) {
            if (!merges) return false;
            for (const CellRange& m : *merges)
                if (int(c) >= m.firstCol && int(c) <= m.lastCol) return true;
            return false;
        };
        if (r < rows_.size()) {
            const auto& cells = rows_[r];
            for (size_t c = 0; c < cells.size(); ++c) {
                const Cell& cl = cells[c];
                // Cells inside one of this row's merges are skipped, because writeMerge writes the
                // range's content once.
                if (!cl.present || merged(c)) continue;
                lxw_format* f = formats[cl.style];
                const auto row = static_cast<lxw_row_t>(r);
                const auto col = static_cast<lxw_col_t>(c);
                switch (cl.kind) {
                case Kind::Text:
                    // Empty text is written as a blank only when it has a format, so an unstyled
                    // empty cell leaves nothing in the file.
                    if (cl.text.isEmpty()) {
                        if (f) check(worksheet_write_blank(ws, row, col, f), int(r), int(c));
                    } else {
                        utf8 = cl.text.toUtf8();
                        check(worksheet_write_string(ws, row, col, utf8.constData(), f), int(r), int(c));
                    }
                    break;
                case Kind::Number:
                    check(worksheet_write_number(ws, row, col, cl.number, f), int(r), int(c));
                    break;
                case Kind::Blank:
                    if (f) check(worksheet_write_blank(ws, row, col, f), int(r), int(c));
                    break;
                }
            }
        }
        // In constant-memory mode a row's merges follow its cells and come before the next row
        // starts.
        if (merges)
            for (const CellRange& m : *merges) writeMerge(m);
    }
    // With a multi-row merge, every merge is written after all cells, which the library's full
    // cell table allows.
    if (multiRowMerge)
        for (const CellRange& m : merges_) writeMerge(m);

    if (landscape_) worksheet_set_landscape(ws);
    if (!footer_.isEmpty()) {
        // "&" starts a code in a footer; a literal one is written "&&".
        QString text = footer_;
        // Escapes every & and then restores &N and &P, so the page codes still work: "A&B &P/&N"
        // becomes "A&&B &P/&N".
        text.replace(QStringLiteral("&"), QStringLiteral("&&"));
        text.replace(QStringLiteral("&&N"), QStringLiteral("&N")).replace(QStringLiteral("&&P"), QStringLiteral("&P"));
        // &C puts the text in the footer's centre section.
        const QByteArray footer = (QStringLiteral("&C") + text).toUtf8();
        const lxw_error e = worksheet_set_footer(ws, footer.constData());
        if (e != LXW_NO_ERROR) throw WorkbookError(QStringLiteral("页脚无效：%1").arg(lxwText(e)));
    }

    // Disarmed before the explicit close, so a failing close is handled here and wb is never
    // closed twice.
    closer.armed = false;
    const lxw_error e = workbook_close(wb);
    if (e != LXW_NO_ERROR) {
        QFile::remove(part);
        throw WorkbookError(QStringLiteral("无法写入Xls文件 %1：%2").arg(QDir::toNativeSeparators(fi.absoluteFilePath()), lxwText(e)));
    }
    QString error;
    // Reached only after a successful close; both failure paths remove the part file before
    // throwing.
    if (!Os::replaceFile(part, fi.absoluteFilePath(), &error)) {
        QFile::remove(part);
        throw WorkbookError(QStringLiteral("无法写入Xls文件 %1：%2").arg(QDir::toNativeSeparators(fi.absoluteFilePath()), error));
    }
}
