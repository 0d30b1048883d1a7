/*
 * Reads one worksheet of an .xlsx or .xls file as text cells. kindOf picks the format from the
 * file's first bytes. For .xlsx, the package parts are unzipped and parsed as streamed XML in a
 * fixed order: package, shared strings, styles, then the sheet. For .xls, freexl is used. Both
 * readers hand each row's filled cells, in ascending columns, to a RowSink: readWorksheet keeps
 * them whole, while readTableKeeping packs them into a SheetRows under the first non-blank row as
 * headers. Limits on rows, columns, text, cell count and unzipped size refuse oversized files with
 * SheetError, and a CellKeep lets a caller drop or cut columns it does not use.
 */
#include "platform/SheetReader.h"

#include "platform/Os.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <freexl.h>
#include <unzip.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

// The message is kept twice: converted to a standard string for what(), and as the QString for
// callers that show it.
SheetError::SheetError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}

// Two lookups, the row and then the column within it; null when either is absent.
const SheetCell* Worksheet::at(int row, int col) const {
    const auto r = cells.constFind(row);
    if (r == cells.constEnd()) return nullptr;
    const auto c = r->constFind(col);
    return c == r->constEnd() ? nullptr : &c.value();
}

// An absent cell reads as a null text, not an error.
QString Worksheet::text(int row, int col) const {
    const SheetCell* c = at(row, col);
    return c ? c->text : QString();
}

SheetRows::SheetRows(const QList<QStringList>& rows) {
    for (const QStringList& r : rows) append(r);
}

// Only non-empty texts are stored, each with its column index. The visible columns then start
// again at column 0, and the width grows to the longest row given; e.g. {"a","","b"} stores
// columns 0 and 2 and makes the width at least 3.
void SheetRows::append(const QStringList& row) {
    QVector<QPair<int, QString>> cells;
    for (int c = 0; c < row.size(); ++c)
        if (!row[c].isEmpty()) cells.append({c, row[c]});
    appendSparse(cells);
    first_ = 0;
    width_ = std::max(width_, static_cast<int>(row.size()));
}

// Storage is columnar. Every cell's UTF-8 text goes onto one buffer, cellEnd_ records where it
// ends and cellCol_ its 16-bit column, and rowStart_ holds the index of each row's first cell. A
// row without cells still gets its rowStart_ entry, so row numbers stay aligned. Cells must come
// in ascending column order, because cell() stops at the first column past the one sought.
void SheetRows::appendSparse(const QVector<QPair<int, QString>>& cells) {
    rowStart_.push_back(static_cast<quint32>(cellCol_.size()));
    for (const auto& c : cells) {
        text_ += c.second.toUtf8();
        // The offsets are 32 bits wide; the reader refuses sheets long before.
        if (text_.size() > (qsizetype(1) << 31))
            throw SheetError(QStringLiteral("工作表中的文字过多，无法读取。"));
        cellEnd_.push_back(static_cast<quint32>(text_.size()));
        cellCol_.push_back(static_cast<quint16>(c.first));
    }
}

// The visible column is shifted by first_ to the stored column, then the row's cells are scanned.
// A cell's bytes run from the previous cell's end to its own; e.g. with ends 3 and 8, the second
// cell is bytes 3 to 8, and the very first cell of all starts at 0. Rows or columns out of range,
// and absent cells, give a null text.
QString SheetRows::cell(int row, int col) const {
    if (row < 0 || row >= size() || col < 0 || col >= width_) return QString();
    const size_t from = rowStart_[static_cast<size_t>(row)];
    // The last row has no next rowStart_ entry, so its cells run to the end of cellCol_.
    const size_t to = static_cast<size_t>(row) + 1 < rowStart_.size() ? rowStart_[static_cast<size_t>(row) + 1] : cellCol_.size();
    const int want = first_ + col;
    for (size_t i = from; i < to; ++i) {
        if (cellCol_[i] == want) {
            const quint32 start = i == 0 ? 0 : cellEnd_[i - 1];
            return QString::fromUtf8(text_.constData() + start, static_cast<qsizetype>(cellEnd_[i] - start));
        }
        // Columns ascend within a row, so passing the wanted column means it is absent.
        if (cellCol_[i] > want) break;
    }
    return QString();
}

// Builds a row of exactly width_ texts, null where nothing is stored. Stored columns outside the
// visible range are dropped.
QStringList SheetRows::at(int row) const {
    QStringList out;
    if (row < 0 || row >= size()) return out;
    out.reserve(width_);
    for (int c = 0; c < width_; ++c) out << QString();
    const size_t from = rowStart_[static_cast<size_t>(row)];
    const size_t to = static_cast<size_t>(row) + 1 < rowStart_.size() ? rowStart_[static_cast<size_t>(row) + 1] : cellCol_.size();
    for (size_t i = from; i < to; ++i) {
        const int c = cellCol_[i] - first_;
        if (c < 0 || c >= width_) continue;
        const quint32 start = i == 0 ? 0 : cellEnd_[i - 1];
        out[c] = QString::fromUtf8(text_.constData() + start, static_cast<qsizetype>(cellEnd_[i] - start));
    }
    return out;
}

// Each row is rebuilt through at() to width_ entries before comparing. An expected row must
// therefore list every column up to the width, using empty texts where nothing is.
bool SheetRows::operator==(const QList<QStringList>& other) const {
    if (other.size() != size()) return false;
    for (int r = 0; r < size(); ++r)
        if (at(r) != other[r]) return false;
    return true;
}

// Only the argument is trimmed, and headers must match it exactly. The first of duplicate headers
// wins; -1 when none matches.
int SheetTable::column(const QString& header) const {
    const QString h = header.trimmed();
    for (int i = 0; i < headers.size(); ++i)
        if (headers[i] == h) return i;
    return -1;
}

namespace {

// The path as shown in messages: absolute, with the platform's separators.
QString shown(const QString& file) { return QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()); }

[[noreturn]] void damaged(const QString& file) {
    throw SheetError(QStringLiteral("Excel文件已损坏，无法读取：%1").arg(shown(file)));
}

// ---------------------------------------------------------------- numbers

enum class FmtKind { General, Text, Fixed, Date, Time, DateTime };
// What a number format means for how a cell's number is written; the two counts are only used for
// Fixed.
struct NumFmt {
    FmtKind kind = FmtKind::General;
    int intDigits = 1;  // Fixed: at least this many digits before the point
    int decimals = 0;   // Fixed: exactly this many after it
};

// Sorts a format code by its first section. Empty or General stays General, and "@" is Text. Zeros
// with optional decimal zeros ("000", "0.00") are Fixed with their digit counts. Otherwise, the
// letters left after stripping decide: y, d or e mean a date, h or s a time, and both a date-time.
// An m alone is a date, while m beside h or s counts as minutes. E.g. "yyyy-mm-dd hh:mm" is
// DateTime, "mm:ss" is Time and "#,##0.00" is General.
NumFmt classify(const QString& code) {
    NumFmt f;
    if (code.isEmpty() || code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0) return f;
    if (code == QLatin1String("@")) {
        f.kind = FmtKind::Text;
        return f;
    }
    // Only the first section (positive numbers) decides.
    QString first = code.section(QLatin1Char(';'), 0, 0);
    static const QRegularExpression fixed(QStringLiteral("^(0+)(?:\\.(0+))?$"));
    const auto m = fixed.match(first);
    if (m.hasMatch()) {
        f.kind = FmtKind::Fixed;
        f.intDigits = m.captured(1).size();
        f.decimals = m.captured(2).size();
        return f;
    }
    // Strip quoted text, escaped characters and [..] sections before looking for date letters.
    QString bare;
    bool quoted = false;
    for (int i = 0; i < first.size(); ++i) {
        const QChar c = first[i];
        if (c == QLatin1Char('"')) { quoted = !quoted; continue; }
        if (quoted) continue;
        // Each of these consumes the character after it, which is skipped along with it.
        if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) { ++i; continue; }
        // An unclosed bracket takes the rest of the code as its content and ends the scan.
        if (c == QLatin1Char('[')) {
            const int end = first.indexOf(QLatin1Char(']'), i);
            const QString inner = first.mid(i + 1, end < 0 ? -1 : end - i - 1).toLower();
            // Elapsed-time sections ([h], [mm], [ss]) are times; colours and conditions are not.
            if (!inner.isEmpty() && (inner[0] == QLatin1Char('h') || inner[0] == QLatin1Char('m') || inner[0] == QLatin1Char('s')) &&
                inner.count(inner[0]) == inner.size())
                bare += inner;
            if (end < 0) break;
            i = end;
            continue;
        }
        bare += c.toLower();
    }
    // A scientific format ("0.0E+00", "##0.0e-0") is a number; its "e" is no era year.
    static const QRegularExpression scientific(QStringLiteral("[0#?.]e[+-]"));
    if (scientific.match(bare).hasMatch()) return f;
    const bool hasDate = bare.contains(QLatin1Char('y')) || bare.contains(QLatin1Char('d')) || bare.contains(QLatin1Char('e'));
    const bool hasTime = bare.contains(QLatin1Char('h')) || bare.contains(QLatin1Char('s'));
    const bool hasMonth = bare.contains(QLatin1Char('m'));
    // This test comes after the letter tests but before they are used, because "general" contains
    // an e that would otherwise read as a date.
    if (bare.contains(QLatin1String("general"))) return f;
    if (hasDate && hasTime) f.kind = FmtKind::DateTime;
    else if (hasDate || (hasMonth && !hasTime)) f.kind = FmtKind::Date;
    else if (hasTime) f.kind = FmtKind::Time;
    return f;
}

// Kinds for built-in format IDs that have no numFmt entry in the file; any ID not listed is
// General. Fixed entries keep intDigits 1, so formatted() writes them as plain numbers.
NumFmt builtinFormat(int id) {
    NumFmt f;
    switch (id) {
    case 1: f.kind = FmtKind::Fixed; break;
    case 2: f.kind = FmtKind::Fixed; f.decimals = 2; break;
    case 14: case 15: case 16: case 17:
    case 27: case 28: case 29: case 30: case 31: case 34: case 35: case 36:
    case 50: case 51: case 52: case 53: case 54: case 57: case 58:
        f.kind = FmtKind::Date; break;
    case 22: f.kind = FmtKind::DateTime; break;
    case 18: case 19: case 20: case 21: case 32: case 33: case 45: case 46: case 47: case 55: case 56:
        f.kind = FmtKind::Time; break;
    case 49: f.kind = FmtKind::Text; break;
    default: break;
    }
    return f;
}

// The integer part counts days and the fraction is rounded to whole seconds; e.g. 0.5 gives
// 12:00:00. A fraction that rounds up to 86400 seconds carries into the next day. Values that are
// not finite, that are negative, or that lie past the last allowed serial are written as plain
// numbers. In the 1900 system, serials 60 and 61 give the same day: the two bases differ by one
// day from 61 on.
QString serialText(double serial, FmtKind kind, bool date1904) {
    if (!std::isfinite(serial) || serial < 0 || serial > 2958465.0) return SheetReader::numberText(serial);
    qint64 days = static_cast<qint64>(std::floor(serial));
    qint64 secs = std::llround((serial - static_cast<double>(days)) * 86400.0);
    if (secs >= 86400) { ++days; secs -= 86400; }
    QDate d;
    if (date1904) d = QDate(1904, 1, 1).addDays(days);
    // The 1900 system counts a 29 February 1900 that never was.
    else d = days >= 61 ? QDate(1899, 12, 30).addDays(days) : QDate(1899, 12, 31).addDays(days);
    const QTime t = QTime(0, 0).addSecs(static_cast<int>(secs));
    switch (kind) {
    case FmtKind::Time: return t.toString(QStringLiteral("hh:mm:ss"));
    case FmtKind::DateTime: return d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + t.toString(QStringLiteral("hh:mm:ss"));
    default: return d.toString(QStringLiteral("yyyy-MM-dd"));
    }
}

// Only an integer under 1e15, under a Fixed format with two or more integer digits and no
// decimals, is padded: 42 under "0000" gives "0042", and -7 gives "-0007". Other Fixed values,
// General and Text go to numberText. Date and time kinds go to serialText.
QString formatted(double v, const NumFmt& f, bool date1904) {
    switch (f.kind) {
    case FmtKind::Fixed: {
        // The stored value, not what the format rounds it to ("0.00" shows
        // 1.2345 as 1.23, "0" shows 2.5 as 3); only an integer shown with
        // leading zeros ("0000": a code) reads as shown.
        if (f.decimals > 0 || f.intDigits <= 1 || v != std::floor(v) || std::fabs(v) >= 1e15)
            return SheetReader::numberText(v);
        QString s = QString::number(std::fabs(v), 'f', 0);
        const int point = s.indexOf(QLatin1Char('.'));
        const int intLen = point < 0 ? s.size() : point;
        if (intLen < f.intDigits) s.prepend(QString(f.intDigits - intLen, QLatin1Char('0')));
        // A value that prints as zeros alone, such as negative zero, gets no minus sign.
        bool zero = true;
        for (QChar c : s)
            if (c.isDigit() && c != QLatin1Char('0')) zero = false;
        return (v < 0 && !zero) ? QLatin1Char('-') + s : s;
    }
    case FmtKind::Date:
    case FmtKind::Time:
    case FmtKind::DateTime: return serialText(v, f.kind, date1904);
    default: return SheetReader::numberText(v);
    }
}

// "_x000D_" in stored text stands for the character U+000D.
QString unescapeOoxml(const QString& s) {
    // Each _xHHHH_ becomes the UTF-16 unit its four hex digits give; e.g. "a_x0041_b" becomes
    // "aAb". Text without "_x" comes back untouched, and the expression is not run.
    if (!s.contains(QLatin1String("_x"))) return s;
    static const QRegularExpression esc(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype last = 0;
    auto it = esc.globalMatch(s);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(s).mid(last, m.capturedStart() - last);
        out += QChar(static_cast<char16_t>(m.captured(1).toUShort(nullptr, 16)));
        last = m.capturedEnd();
    }
    out += QStringView(s).mid(last);
    return out;
}

// Limits on a sheet. Rows and columns are counts, so the last index is one less. kMaxText is the
// longest cell text in characters. kMaxCells bounds both the filled cells of one sheet and the
// shared strings of one file.
constexpr int kMaxRows = 1048576;
constexpr int kMaxCols = 16384;
constexpr int kMaxText = 32767;
constexpr qint64 kMaxCells = 20000000;

// "AB12" -> row 11, column 27. False for anything else: letters other than
// A-Z, a column past XFD, row 0, a row past 1,048,576, signs, blanks.
bool parseRef(QStringView ref, int* row, int* col) {
    // Up to four letters are read as a base-26 column with A as 1, case-insensitively; e.g. AB is
    // 1*26+2 = 28, index 27. A fifth letter is left for the digit loop, which refuses it. The row
    // must start with a non-zero digit, and the running check stops it before it can overflow.
    int c = 0, i = 0;
    while (i < ref.size() && i < 4) {
        const char16_t ch = ref[i].unicode();
        char16_t up = ch >= u'a' && ch <= u'z' ? static_cast<char16_t>(ch - 32) : ch;
        if (up < u'A' || up > u'Z') break;
        c = c * 26 + (up - u'A' + 1);
        ++i;
    }
    if (i == 0 || c > kMaxCols) return false;
    if (i >= ref.size() || ref[i] == u'0') return false;
    qint64 r = 0;
    for (int k = i; k < ref.size(); ++k) {
        const char16_t ch = ref[k].unicode();
        if (ch < u'0' || ch > u'9') return false;
        r = r * 10 + (ch - u'0');
        if (r > kMaxRows) return false;
    }
    if (r < 1) return false;
    *row = static_cast<int>(r - 1);
    *col = c - 1;
    return true;
}

// A row number attribute: 1 to 1,048,576, digits only.
bool parseRowNumber(QStringView text, int* row) {
    // At most seven digits, so the sum cannot overflow before the range check. Leading zeros are
    // accepted: "007" is row 7, index 6.
    if (text.isEmpty() || text.size() > 7) return false;
    qint64 r = 0;
    for (QChar ch : text) {
        if (ch < u'0' || ch > u'9') return false;
        r = r * 10 + (ch.unicode() - u'0');
    }
    if (r < 1 || r > kMaxRows) return false;
    *row = static_cast<int>(r - 1);
    return true;
}

// Every refusal names both the reason and the file.
[[noreturn]] void tooLarge(const QString& file, const QString& why) {
    throw SheetError(QStringLiteral("Excel文件中的工作表过大或不合规范（%1），无法读取：%2").arg(why, shown(file)));
}

// The cells of one row, as the reader hands them on: ascending columns, filled cells only.
struct RowCell {
    // Column index within the sheet (0 for A).
    int col;
    SheetCell cell;
};
using RowSink = std::function<void(int row, const QVector<RowCell>& cells)>;

// How much of a cell the caller keeps: the most characters of a cell of the
// column (blanks in front not counted), 0 for none, -1 for all. Set by
// readTable from the headers once they are read; a reader without it keeps
// everything.
struct CellKeep {
    std::function<int(int col)> column;  // null: everything
    int most = -1;                       // the most any column keeps (shared strings are cut to it), -1: all

    // Without a column function every column is kept whole (-1).
    int of(int col) const { return column ? column(col) : -1; }
};

// A text cut to keep characters, blanks in front left out; a character
// outside the basic plane is never split. Texts that fit stay as they are.
QString kept(const QString& text, int keep) {
    // E.g. keep 3 on "  abcdef" gives "abc", and keep 0 gives an empty text. A text no longer than
    // keep comes back as it is, leading blanks included. When a cut would end on a high surrogate,
    // one more unit is taken so the pair stays whole.
    if (keep < 0 || text.size() <= keep) return text;
    qsizetype from = 0;
    while (from < text.size() && text.at(from).isSpace()) ++from;
    qsizetype n = std::min<qsizetype>(keep, text.size() - from);
    if (n > 0 && n < text.size() - from && text.at(from + n - 1).isHighSurrogate()) ++n;
    return text.mid(from, n);
}

// ---------------------------------------------------------------- xlsx

class ZipFile {
public:
    // Opens the archive through minizip's 64-bit API with Os::narrowPath's form of the path; an
    // archive it cannot open counts as damaged. At most one entry is open at a time, and open_
    // tracks it.
    explicit ZipFile(const QString& file) : file_(file) {
        zip_ = unzOpen64(Os::narrowPath(file).constData());
        if (!zip_) damaged(file);
    }
    // Closes an entry left open, for example when a read stopped by throwing, before closing the
    // archive.
    ~ZipFile() {
        if (open_) unzCloseCurrentFile(zip_);
        if (zip_) unzClose(zip_);
    }
    ZipFile(const ZipFile&) = delete;
    ZipFile& operator=(const ZipFile&) = delete;

    bool has(const QString& name) const {
        // A sensitivity of 2 asks minizip for a case-insensitive name match.
        return unzLocateFile(zip_, name.toUtf8().constData(), 2) == UNZ_OK;
    }

    // The whole entry (small parts: relationships, workbook, styles); a
    // missing entry gives a null array.
    QByteArray read(const QString& name) {
        // Reads under kMaxSmall, so a part over 64 MB unzipped refuses the file. An entry present
        // but empty comes back as an empty, non-null array, which keeps "missing" (null) and
        // "empty" apart for callers such as readRels.
        if (!openEntry(name)) return QByteArray();
        QByteArray out;
        QByteArray chunk;
        while (readChunk(&chunk, kMaxSmall)) out += chunk;
        if (out.isNull()) out = QByteArray("");
        return out;
    }

    // Streams an entry chunk by chunk: openEntry, then readChunk until false.
    // More than limit bytes of uncompressed data refuses the file.
    bool openEntry(const QString& name) {
        // An entry still open is closed first, because minizip reads one current entry at a time.
        // read_ restarts at 0, so the limit counts this entry alone. A missing entry returns
        // false; an entry that exists but will not open is damage.
        if (open_) {
            unzCloseCurrentFile(zip_);
            open_ = false;
        }
        if (unzLocateFile(zip_, name.toUtf8().constData(), 2) != UNZ_OK) return false;
        if (unzOpenCurrentFile(zip_) != UNZ_OK) damaged(file_);
        open_ = true;
        read_ = 0;
        return true;
    }
    // Reads up to 64 KiB and resizes chunk to what came. Returns false with an empty chunk at the
    // end, or when no entry is open. A read error, or more than limit bytes in total, throws; e.g.
    // under kMaxSmall the 1025th full chunk pushes read_ past 64 MB.
    bool readChunk(QByteArray* chunk, quint64 limit) {
        if (!open_) {
            chunk->clear();
            return false;
        }
        chunk->resize(1 << 16);
        const int n = unzReadCurrentFile(zip_, chunk->data(), static_cast<unsigned>(chunk->size()));
        if (n < 0) {
            unzCloseCurrentFile(zip_);
            open_ = false;
            damaged(file_);
        }
        if (n == 0) {
            open_ = false;
            // A wrong checksum shows up when the entry is closed.
            if (unzCloseCurrentFile(zip_) != UNZ_OK) damaged(file_);
            chunk->clear();
            return false;
        }
        chunk->resize(n);
        read_ += static_cast<quint64>(n);
        if (read_ > limit) tooLarge(file_, QStringLiteral("解压后超过 %1 MB").arg(limit >> 20));
        return true;
    }

    // Unzipped size limits for one entry: a small part, a worksheet, and the shared strings.
    static constexpr quint64 kMaxSmall = 64ull << 20;
    static constexpr quint64 kMaxSheet = 2048ull << 20;
    static constexpr quint64 kMaxStrings = 1024ull << 20;

private:
    QString file_;
    unzFile zip_ = nullptr;
    bool open_ = false;
    quint64 read_ = 0;
};

// Parses an entry as it is unzipped: the reader gets more data whenever it
// runs out, so only a chunk of the XML is held at a time.
class XmlStream {
public:
    // The caller opens the entry first (openEntry); each chunk is read under limit.
    XmlStream(ZipFile& zip, const QString& file, quint64 limit) : zip_(zip), file_(file), limit_(limit) {}
    // The next token; EndDocument at the end. A malformed entry throws.
    QXmlStreamReader::TokenType next() {
        for (;;) {
            const auto tok = r_.readNext();
            if (!r_.hasError()) return tok;
            if (r_.error() != QXmlStreamReader::PrematureEndOfDocumentError || done_) damaged(file_);
            QByteArray chunk;
            if (zip_.readChunk(&chunk, limit_)) r_.addData(squeezeBlanks(chunk));
            else {
                done_ = true;
                damaged(file_);
            }
        }
    }
    QXmlStreamReader& reader() { return r_; }
    // Reads the entry to its end, where a wrong checksum shows.
    void finish() {
        QByteArray rest;
        while (zip_.readChunk(&rest, limit_)) {
        }
    }

private:
    // A run of blanks longer than any cell may hold is cut to that length
    // (a cell holding it is refused all the same), so a file inflated with
    // blanks between its elements never makes the parser hold them.
    static bool blank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
    // Runs are counted across chunk boundaries in blankRun_. A first pass only scans: when no run
    // passes kMaxText+1 (32768), the chunk is handed on without copying. Otherwise, the prefix up
    // to the first excess blank is copied, and every blank beyond 32768 in a row is dropped from
    // the rest; e.g. a run of 40000 spaces leaves 32768.
    QByteArray squeezeBlanks(const QByteArray& in) {
        // Most chunks hold no such run: they are handed on as they are.
        const char* p = in.constData();
        const qsizetype n = in.size();
        qint64 run = blankRun_;
        qsizetype i = 0;
        for (; i < n; ++i) {
            if (!blank(p[i])) run = 0;
            else if (++run > kMaxText + 1) break;
        }
        if (i == n) {
            blankRun_ = run;
            return in;
        }
        QByteArray out;
        out.reserve(n);
        out.append(p, i);
        blankRun_ = run - 1;  // the blank at i is counted again below
        for (; i < n; ++i) {
            if (blank(p[i])) {
                if (++blankRun_ > kMaxText + 1) continue;
            } else {
                blankRun_ = 0;
            }
            out.append(p[i]);
        }
        return out;
    }
    // Length of the blank run at the end of the data fed so far, carried into the next chunk.
    qint64 blankRun_ = 0;

    ZipFile& zip_;
    QString file_;
    quint64 limit_;
    QXmlStreamReader r_;
    bool done_ = false;
};

// The parts of the package that lead to the worksheets.
struct Package {
    // The workbook part as found through the root relationships, or this default.
    QString workbook;                     // e.g. "xl/workbook.xml"
    QList<QPair<QString, QString>> sheets;  // name -> part
    // Empty when the workbook's relationships name no such part.
    QString sharedStrings;
    QString styles;
    // From workbookPr: serials then count days from the 1904 base in serialText.
    bool date1904 = false;
};

// A target starting with "/" is taken from the archive's root without the slash. Any other target
// is relative to base's folder and cleaned: base "xl/workbook.xml" with target
// "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", and "../x" gives "x".
QString resolvePart(const QString& base, const QString& target) {
    if (target.startsWith(QLatin1Char('/'))) return target.mid(1);
    const QString dir = base.contains(QLatin1Char('/')) ? base.left(base.lastIndexOf(QLatin1Char('/')) + 1) : QString();
    return QDir::cleanPath(dir + target);
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; a part without a folder gives
// "_rels/NAME.rels".
QString relsOf(const QString& part) {
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// Id -> (type, target) of a relationships part.
QHash<QString, QPair<QString, QString>> readRels(const QByteArray& xml, const QString& file) {
    // A null array (the part is missing) gives an empty map, and malformed XML is damage. With
    // duplicate Ids, the later one replaces the earlier.
    QHash<QString, QPair<QString, QString>> out;
    if (xml.isNull()) return out;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("Relationship")) {
            const auto a = r.attributes();
            out.insert(a.value(QLatin1String("Id")).toString(),
                       {a.value(QLatin1String("Type")).toString(), a.value(QLatin1String("Target")).toString()});
        }
    }
    if (r.hasError()) damaged(file);
    return out;
}

// The order matters. The root relationships find the workbook, falling back to xl/workbook.xml.
// The workbook's own relationships then give the shared strings and styles parts. Finally the
// workbook gives date1904 and each sheet's name and relationship, with sheets kept in the
// workbook's order. A missing workbook means the file is no spreadsheet at all.
Package readPackage(ZipFile& zip, const QString& file) {
    Package p;
    p.workbook = QStringLiteral("xl/workbook.xml");
    const QByteArray rootRels = zip.read(QStringLiteral("_rels/.rels"));
    if (!rootRels.isNull()) {
        for (const auto& rel : readRels(rootRels, file))
            if (rel.first.endsWith(QLatin1String("/officeDocument"))) p.workbook = resolvePart(QString(), rel.second);
    }
    const QByteArray wbXml = zip.read(p.workbook);
    if (wbXml.isNull())
        throw SheetError(QStringLiteral("%1 不是Excel文件（.xls 或 .xlsx），无法读取。").arg(shown(file)));
    const auto rels = readRels(zip.read(relsOf(p.workbook)), file);
    for (const auto& rel : rels) {
        if (rel.first.endsWith(QLatin1String("/sharedStrings"))) p.sharedStrings = resolvePart(p.workbook, rel.second);
        else if (rel.first.endsWith(QLatin1String("/styles"))) p.styles = resolvePart(p.workbook, rel.second);
    }

    QXmlStreamReader r(wbXml);
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement) continue;
        if (r.name() == QLatin1String("workbookPr")) {
            const QStringView v = r.attributes().value(QLatin1String("date1904"));
            p.date1904 = v == QLatin1String("1") || v == QLatin1String("true");
        } else if (r.name() == QLatin1String("sheet")) {
            QString name, id;
            for (const QXmlStreamAttribute& a : r.attributes()) {
                if (a.name() == QLatin1String("name")) name = a.value().toString();
                else if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty()) id = a.value().toString();
            }
            // Only a namespaced id attribute is taken as the sheet's relationship; a sheet whose
            // id matches no relationship is left out.
            const auto it = rels.constFind(id);
            // Chart sheets and dialog sheets hold no cells.
            if (it != rels.constEnd() && it->first.endsWith(QLatin1String("/worksheet")))
                p.sheets.append({name, resolvePart(p.workbook, it->second)});
        }
    }
    if (r.hasError()) damaged(file);
    return p;
}

// The shared strings, streamed, kept compactly (a SheetRows of one cell per row).
SheetRows readSharedStrings(ZipFile& zip, const QString& part, const QString& file, int keep) {
    // Each si item becomes one row with its text in column 0, so string i is out.cell(i, 0). Text
    // runs inside an item are joined. Runs inside phonetic parts are left out; those parts are
    // counted so that nesting is tracked. No part, or a part missing from the archive, gives an
    // empty list, and any shared-string cell then reads as damage.
    SheetRows out;
    if (part.isEmpty() || !zip.openEntry(part)) return out;
    XmlStream xml(zip, file, ZipFile::kMaxStrings);
    QString current;
    int phonetic = 0;
    bool inItem = false, inText = false;
    QVector<QPair<int, QString>> one(1);
    for (;;) {
        const auto tok = xml.next();
        if (tok == QXmlStreamReader::EndDocument) break;
        QXmlStreamReader& r = xml.reader();
        if (tok == QXmlStreamReader::StartElement) {
            if (r.name() == QLatin1String("si")) {
                inItem = true;
                current.clear();
            } else if (r.name() == QLatin1String("rPh")) {
                ++phonetic;
            } else if (r.name() == QLatin1String("t") && inItem && phonetic == 0) {
                inText = true;
            }
        } else if (tok == QXmlStreamReader::Characters) {
            if (inText) {
                current += r.text();
                if (current.size() > kMaxText) tooLarge(file, QStringLiteral("文字超过 %1 个字符").arg(kMaxText));
            }
        } else if (tok == QXmlStreamReader::EndElement) {
            if (r.name() == QLatin1String("t")) {
                inText = false;
            } else if (r.name() == QLatin1String("si")) {
                // Each string is kept only as far as a column can use it.
                one[0] = {0, kept(unescapeOoxml(current), keep)};
                out.appendSparse(one);
                if (out.size() > kMaxCells) tooLarge(file, QStringLiteral("共享文字过多"));
                inItem = false;
            } else if (r.name() == QLatin1String("rPh")) {
                --phonetic;
            }
        }
    }
    xml.finish();
    out.setColumns(0, 1);
    return out;
}

// One NumFmt per xf inside cellXfs, in order, so a cell's style attribute indexes the vector; xf
// elements elsewhere are skipped. Custom numFmt entries override built-in IDs, and they must come
// before cellXfs, because each xf is resolved as it is read. Without a styles part the vector is
// empty and every cell reads as General.
QVector<NumFmt> readStyles(const QByteArray& xml, const QString& file) {
    QVector<NumFmt> out;
    if (xml.isNull()) return out;
    QHash<int, NumFmt> custom;
    QXmlStreamReader r(xml);
    bool inCellXfs = false;
    while (!r.atEnd()) {
        const auto tok = r.readNext();
        if (tok == QXmlStreamReader::StartElement) {
            if (r.name() == QLatin1String("numFmt")) {
                const auto a = r.attributes();
                custom.insert(a.value(QLatin1String("numFmtId")).toInt(), classify(a.value(QLatin1String("formatCode")).toString()));
            } else if (r.name() == QLatin1String("cellXfs")) {
                inCellXfs = true;
            } else if (inCellXfs && r.name() == QLatin1String("xf")) {
                const int id = r.attributes().value(QLatin1String("numFmtId")).toInt();
                out << custom.value(id, builtinFormat(id));
            }
        } else if (tok == QXmlStreamReader::EndElement && r.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    if (r.hasError()) damaged(file);
    return out;
}

// Whether a stored number already reads as the General format shows it, so
// that parsing and printing it again can be skipped: an integer of at most 15
// digits, or a decimal of at most 15 significant digits, without leading or
// trailing zeros ("-12", "0.25", "1.5"; not "1.50", "007", "1e3", "0.00001").
bool shortestAsStored(const QString& v) {
    // E.g. "0.05" starts its decimals with a zero, so it is reparsed and numberText decides how it
    // reads.
    const QChar* p = v.constData();
    qsizetype i = 0, n = v.size();
    if (n > 0 && p[0] == u'-') ++i;
    const qsizetype intStart = i;
    while (i < n && p[i] >= u'0' && p[i] <= u'9') ++i;
    const qsizetype intLen = i - intStart;
    if (intLen == 0 || intLen > 15) return false;
    const bool zeroInt = p[intStart] == u'0';
    if (zeroInt && intLen > 1) return false;  // leading zero
    if (i == n) return !zeroInt || intStart == 0;  // "0" but not "-0"
    if (p[i] != u'.') return false;
    const qsizetype fracStart = ++i;
    while (i < n && p[i] >= u'0' && p[i] <= u'9') ++i;
    const qsizetype fracLen = i - fracStart;
    if (i != n || fracLen == 0 || p[n - 1] == u'0') return false;
    // Below 1 the first decimal must be a digit other than 0 (no exponent form, no lost digits).
    if (zeroInt) return p[fracStart] != u'0' && fracLen <= 15;
    return intLen + fracLen <= 15;
}

// Streams the worksheet's rows to sink, in order; merges and page set-up go to meta.
void readSheetXml(ZipFile& zip, const QString& part, const QString& file, const SheetRows& shared,
                  const QVector<NumFmt>& formats, bool date1904, const RowSink& sink, Worksheet* meta, const CellKeep& keep) {
    // Walks the sheet once, keeping the current row and column. Rows and cells must ascend, and
    // going back throws; a missing reference means the next row or column. A row's filled cells
    // are gathered and sent to sink at its end tag, so each row is sent once and in order. Each
    // value becomes text by its type: a shared index, an inline or formula string, a boolean, an
    // ISO date, or a number formatted by its style.
    if (!zip.openEntry(part)) damaged(file);
    XmlStream xml(zip, file, ZipFile::kMaxSheet);
    int row = -1, col = -1;
    bool inRow = false;
    QVector<RowCell> cells;
    qint64 filled = 0;
    // The current cell.
    enum class Type { Number, Shared, Inline, Str, Bool, Date, Other };
    Type type = Type::Number;
    QString value;
    int style = 0;
    bool inCell = false, inValue = false, inInline = false, inInlineText = false, phonetic = false;
    // Runs when a row element ends, and when cells outside any row move down a row. A row element
    // with no cells still reaches the sink, with an empty list.
    auto flushRow = [&] {
        if (!cells.isEmpty() || inRow) sink(row, cells);
        cells.clear();
    };
    for (;;) {
        const auto tok = xml.next();
        if (tok == QXmlStreamReader::EndDocument) break;
        QXmlStreamReader& r = xml.reader();
        if (tok == QXmlStreamReader::StartElement) {
            const QStringView n = r.name();
            if (n == QLatin1String("row")) {
                const QStringView ref = r.attributes().value(QLatin1String("r"));
                // Without r the row follows the last one; e.g. after index 4 it is 5. A number
                // equal to or before the last row, or past the row limit, throws.
                int rr = row + 1;
                if (!ref.isEmpty() && !parseRowNumber(ref, &rr))
                    tooLarge(file, QStringLiteral("无效的行号 %1").arg(ref.left(20)));
                if (rr <= row || rr >= kMaxRows) tooLarge(file, QStringLiteral("行号 %1 无效或顺序颠倒").arg(rr + 1));
                row = rr;
                col = -1;
                inRow = true;
            } else if (n == QLatin1String("c")) {
                const auto a = r.attributes();
                const QStringView ref = a.value(QLatin1String("r"));
                int rr = 0, cc = 0;
                if (!ref.isEmpty()) {
                    if (!parseRef(ref, &rr, &cc)) tooLarge(file, QStringLiteral("无效的单元格引用 %1").arg(ref.left(20)));
                    // Cells outside a row element: moving down flushes the gathered cells and
                    // starts the new row; moving up throws.
                    if (!inRow) {
                        if (rr < row) tooLarge(file, QStringLiteral("单元格 %1 顺序颠倒").arg(ref.left(20)));
                        if (rr > row) { flushRow(); row = rr; col = -1; }
                    } else if (rr != row) {
                        tooLarge(file, QStringLiteral("单元格 %1 不在它所在的行").arg(ref.left(20)));
                    }
                } else {
                    // An unreferenced cell takes the next column of the current row, in row 0 when
                    // no row has begun.
                    if (row < 0) row = 0;
                    rr = row;
                    cc = col + 1;
                }
                // Columns must strictly ascend within a row; SheetRows::cell stops its scan
                // relying on that.
                if (cc <= col || cc >= kMaxCols) tooLarge(file, QStringLiteral("第 %1 行的单元格无效或顺序颠倒").arg(row + 1));
                col = cc;
                const QStringView t = a.value(QLatin1String("t"));
                // Attributes "str" and "e" are both read as plain text. Any unknown type falls to
                // the numeric branch below, where a value that is not a number is damage.
                type = t.isEmpty() || t == QLatin1String("n") ? Type::Number
                       : t == QLatin1String("s")             ? Type::Shared
                       : t == QLatin1String("inlineStr")     ? Type::Inline
                       : t == QLatin1String("str") || t == QLatin1String("e") ? Type::Str
                       : t == QLatin1String("b")             ? Type::Bool
                       : t == QLatin1String("d")             ? Type::Date
                                                             : Type::Other;
                // Indexes the readStyles vector; a missing or non-numeric attribute gives style 0.
                style = a.value(QLatin1String("s")).toInt();
                value.resize(0);  // keeps its buffer for the next cell
                inCell = true;
            } else if (inCell && n == QLatin1String("v")) {
                inValue = true;
            } else if (inCell && n == QLatin1String("is")) {
                inInline = true;
            } else if (inInline && n == QLatin1String("rPh")) {
                phonetic = true;
            } else if (inInline && !phonetic && n == QLatin1String("t")) {
                inInlineText = true;
            } else if (n == QLatin1String("mergeCell")) {
                // At most 100000 merge ranges are recorded.
                if (meta && meta->merges.size() < 100000) meta->merges << r.attributes().value(QLatin1String("ref")).toString();
            } else if (n == QLatin1String("pageSetup")) {
                if (meta) meta->landscape = r.attributes().value(QLatin1String("orientation")) == QLatin1String("landscape");
            }
        } else if (tok == QXmlStreamReader::Characters) {
            // Text is gathered only inside a value or an inline text run outside phonetic parts,
            // and is capped at kMaxText characters.
            if (inValue || inInlineText) {
                value += r.text();
                if (value.size() > kMaxText) tooLarge(file, QStringLiteral("单元格文字超过 %1 个字符").arg(kMaxText));
            }
        } else if (tok == QXmlStreamReader::EndElement) {
            const QStringView n = r.name();
            if (n == QLatin1String("v")) {
                inValue = false;
            } else if (n == QLatin1String("t")) {
                inInlineText = false;
            } else if (n == QLatin1String("rPh")) {
                phonetic = false;
            } else if (n == QLatin1String("is")) {
                inInline = false;
            } else if (n == QLatin1String("row")) {
                flushRow();
                inRow = false;
            } else if (n == QLatin1String("c") && inCell) {
                inCell = false;
                // The keep is asked before converting, so a dropped column costs no parsing or
                // formatting.
                const int keepHere = keep.of(col);
                if (keepHere == 0) continue;  // a column the caller does not use
                SheetCell cell;
                // The value is the string's index; one that is not a number or lies outside the
                // list is damage.
                if (type == Type::Shared) {
                    bool ok = false;
                    const int i = value.toInt(&ok);
                    if (!ok || i < 0 || i >= shared.size()) damaged(file);
                    cell.text = shared.cell(i, 0);
                } else if (type == Type::Inline || type == Type::Str) {
                    cell.text = unescapeOoxml(value);
                } else if (type == Type::Bool) {
                    cell.text = value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                } else if (type == Type::Date) {
                    // An ISO 8601 date in the cell itself.
                    const QDateTime dt = QDateTime::fromString(value.trimmed(), Qt::ISODate);
                    // A valid date-time at midnight is written as a date alone, any other with
                    // seconds. Text that does not parse stays as given, trimmed. Either way the
                    // cell counts as a number.
                    cell.text = !dt.isValid() ? value.trimmed()
                                : dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                                           : dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
                    cell.number = true;
                } else if (!value.isEmpty()) {
                    // A style index outside the vector reads as General. A plain number under
                    // General that already reads as shortestAsStored requires is kept as stored.
                    // Anything else is parsed and formatted, and a value that fails to parse is
                    // damage; e.g. "1.50" under General is reparsed and reads "1.5".
                    const NumFmt fmt = style >= 0 && style < formats.size() ? formats[style] : NumFmt{};
                    if (type != Type::Number || fmt.kind != FmtKind::General || !shortestAsStored(value)) {
                        bool ok = false;
                        const double v = value.trimmed().toDouble(&ok);
                        if (!ok) damaged(file);
                        cell.text = formatted(v, fmt, date1904);
                    } else {
                        cell.text = value;
                    }
                    cell.number = true;
                }
                // Cutting comes after formatting. A cell whose text ends up empty is neither
                // counted nor sent, so an empty string cell vanishes like an absent one. Kept
                // cells count toward kMaxCells across the whole sheet.
                cell.text = kept(cell.text, keepHere);
                if (!cell.text.isEmpty()) {
                    if (++filled > kMaxCells) tooLarge(file, QStringLiteral("超过 %1 个单元格").arg(kMaxCells));
                    cells.append({col, std::move(cell)});
                }
            }
        }
    }
    xml.finish();
    // Cells gathered outside a row element after the last flush are sent here.
    if (!cells.isEmpty()) sink(row, cells);
}

// Uses the caller's open archive when one is given, else opens its own for this call. The package
// can be handed back through pkg, so readXlsx does not read it twice.
QStringList xlsxSheetNames(const QString& file, Package* pkg = nullptr, ZipFile* zipIn = nullptr) {
    std::unique_ptr<ZipFile> own;
    ZipFile* zip = zipIn;
    if (!zip) {
        own = std::make_unique<ZipFile>(file);
        zip = own.get();
    }
    Package p = readPackage(*zip, file);
    QStringList names;
    for (const auto& s : p.sheets) names << s.first;
    if (pkg) *pkg = p;
    return names;
}

// The message lists the sheets the file does have, or says there are none.
[[noreturn]] void noSheet(const QString& sheet, const QStringList& names) {
    throw SheetError(QStringLiteral("Excel文件中没有名为 %1 的工作表。\n文件中的工作表：%2")
                         .arg(sheet, names.isEmpty() ? QStringLiteral("（无）") : names.join(QStringLiteral("、"))));
}

// Streams the rows of a worksheet of an .xlsx file; the sheet's name and meta go to meta.
void readXlsx(const QString& file, const QString& sheet, const RowSink& sink, Worksheet* meta, const CellKeep& keep) {
    // Sheet names match case-insensitively and the first match wins; meta takes the name as
    // written in the file, so meta must not be null. Shared strings, cut to keep.most, and styles
    // are read whole before the sheet is streamed, because cells refer to both.
    ZipFile zip(file);
    Package p;
    const QStringList names = xlsxSheetNames(file, &p, &zip);
    QString part;
    for (const auto& s : p.sheets)
        if (s.first.compare(sheet, Qt::CaseInsensitive) == 0) {
            part = s.second;
            meta->name = s.first;
            break;
        }
    if (part.isEmpty()) noSheet(sheet, names);
    // A sheet that is listed but whose part is absent is damage.
    if (!zip.has(part)) damaged(file);
    const SheetRows shared = readSharedStrings(zip, p.sharedStrings, file, keep.most);
    const QVector<NumFmt> formats = p.styles.isEmpty() ? QVector<NumFmt>() : readStyles(zip.read(p.styles), file);
    readSheetXml(zip, part, file, shared, formats, p.date1904, sink, meta, keep);
}

// ---------------------------------------------------------------- xls

// Whether a compound file (the container of .xls files) holds a stream
// named "EncryptedPackage": an .xlsx saved with a password to open it is
// such a container. Directory entries start on 128-byte boundaries with
// their name in UTF-16; the file is read in pieces.
bool encryptedPackage(const QString& file) {
    // A file that will not open counts as not encrypted. Pieces of 2^20 bytes keep the 128-byte
    // steps aligned with the file's start in every piece.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray name = QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0\0\0", 34);
    for (;;) {
        const QByteArray piece = f.read(1 << 20);  // a multiple of 128
        if (piece.isEmpty()) return false;
        for (qsizetype at = 0; at + name.size() <= piece.size(); at += 128)
            if (std::memcmp(piece.constData() + at, name.constData(), static_cast<size_t>(name.size())) == 0) return true;
    }
}

// The longest text cell of an .xls file, found without freexl (which loses
// its way in such texts): the compound file's "Workbook" stream is read
// through its sector table, the shared strings' lengths are taken from the
// SST record and its continuations, and the sheets' LABELSST records name
// the cells. "Sheet1!H2 (16,400 个字符)"; empty when the file cannot be
// walked this way.
QString longestTextCell(const QString& file) {
    // Reads files of at most 256 MB whole into memory. The sector size comes from a header shift,
    // accepting only 9 or 12 (512 or 4096 bytes), and sector n lies at (n+1) times that size, just
    // past the header. Any inconsistency gives an empty text rather than an error, which leaves
    // the caller's message without a cell.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.size() > (256 << 20)) return QString();
    const QByteArray all = f.readAll();
    // Little-endian reads that give 0 past the end of the buffer, so a short file reads zeros
    // instead of running past its data.
    auto u16 = [&](const QByteArray& b, qsizetype at) -> quint32 {
        return at + 2 <= b.size() ? quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 : 0;
    };
    auto u32 = [&](const QByteArray& b, qsizetype at) -> quint32 { return u16(b, at) | u16(b, at + 2) << 16; };
    if (all.size() < 512) return QString();
    const quint32 shift = u16(all, 0x1E);
    if (shift != 9 && shift != 12) return QString();
    const qsizetype ss = qsizetype(1) << shift;
    auto sector = [&](quint32 n) { return all.mid(ss * (qsizetype(n) + 1), ss); };
    // The sector table: the sectors the header lists, then the DIFAT chain.
    QList<quint32> fatSectors;
    const quint32 nFat = u32(all, 0x2C);
    // Up to 109 sector numbers come from the header. More come from a chain of sectors, whose last
    // four bytes name the next one. The guard counters bound the loops a looping chain would
    // otherwise make endless.
    for (int i = 0; i < 109 && quint32(fatSectors.size()) < nFat; ++i) fatSectors << u32(all, 0x4C + 4 * i);
    for (quint32 d = u32(all, 0x44), guard = 0; d < 0xFFFFFFFA && quint32(fatSectors.size()) < nFat && guard < 100000; ++guard) {
        const QByteArray b = sector(d);
        for (qsizetype i = 0; i + 4 < b.size() && quint32(fatSectors.size()) < nFat; i += 4) fatSectors << u32(b, i);
        d = u32(b, b.size() - 4);
    }
    QByteArray fat;
    for (quint32 n : fatSectors) fat += sector(n);
    // Follows the next-sector links in fat from start until a value of 0xFFFFFFFA or above, the
    // byte limit, or the guard, then cuts the result to limit.
    auto chain = [&](quint32 start, qint64 limit) {
        QByteArray out;
        for (quint32 n = start, guard = 0; n < 0xFFFFFFFA && out.size() < limit && guard < 4000000; ++guard) {
            out += sector(n);
            n = u32(fat, 4 * qsizetype(n));
        }
        return out.left(limit);
    };
    const QByteArray dir = chain(u32(all, 0x30), 64 << 20);
    QByteArray book;
    // Directory entries are 128 bytes. The name's byte length includes its terminator, hence /2 -
    // 1 characters. Only an entry of type 2 named Workbook or Book is taken.
    for (qsizetype at = 0; at + 128 <= dir.size(); at += 128) {
        const int nameBytes = int(u16(dir, at + 0x40));
        if (dir[at + 0x42] != 2 || nameBytes < 2 || nameBytes > 64) continue;
        const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(dir.constData() + at), nameBytes / 2 - 1);
        if (name != QLatin1String("Workbook") && name != QLatin1String("Book")) continue;
        const quint32 size = u32(dir, at + 0x78);
        if (size < u32(all, 0x38)) return QString();  // kept in the mini stream: not walked
        book = chain(u32(dir, at + 0x74), size);
        break;
    }
    if (book.isEmpty()) return QString();
    // The records: the SST with its continuations, the sheets, their cells.
    struct Record { quint32 id; qsizetype at, len; };
    QList<Record> records;
    // Each record is a 16-bit id and a 16-bit length followed by its data; records keeps the order
    // and the data offsets.
    for (qsizetype at = 0; at + 4 <= book.size();) {
        const quint32 id = u16(book, at), len = u16(book, at + 2);
        records.append({id, at + 4, qsizetype(len)});
        at += 4 + len;
    }
    QList<quint32> lengths;  // characters of each shared string
    // The first record of that id, plus the run of records of the continuation id right after it,
    // forms parts. The strings start at offset 8 of the first part, and the count at offset 4 says
    // how many there are.
    for (int r = 0; r < records.size(); ++r) {
        if (records[r].id != 0x00FC) continue;
        QList<QByteArray> parts{book.mid(records[r].at, records[r].len)};
        for (int c = r + 1; c < records.size() && records[c].id == 0x003C; ++c) parts << book.mid(records[c].at, records[c].len);
        int part = 0;
        qsizetype pos = 8;
        // Moves on only when the current part is used up (pos at its end), then tells whether n
        // bytes fit. A string header split across parts gives false and ends the scan.
        auto need = [&](qsizetype n) {  // moves to the next part when this one is used up
            while (part < parts.size() && pos + n > parts[part].size() && pos >= parts[part].size()) { ++part; pos = 0; }
            return part < parts.size() && pos + n <= parts[part].size();
        };
        const quint32 unique = u32(parts[0], 4);
        for (quint32 i = 0; i < unique; ++i) {
            if (!need(3)) break;
            // Each string: a character count, a flags byte, optional counts (by flags 0x8 and 0x4)
            // of bytes to skip after the characters, and then the characters, one or two bytes
            // each by flag bit 0x1.
            const quint32 cch = u16(parts[part], pos);
            const quint8 flags = quint8(parts[part][pos + 2]);
            pos += 3;
            qint64 skip = 0;
            if (flags & 0x8) { if (!need(2)) break; skip += 4 * qint64(u16(parts[part], pos)); pos += 2; }
            if (flags & 0x4) { if (!need(4)) break; skip += u32(parts[part], pos); pos += 4; }
            // The characters, continued in the next part after a new flags byte.
            quint32 left = cch;
            bool wide = flags & 0x1;
            // When characters continue in the next part, that part opens with a fresh flags byte
            // that sets the width from then on. E.g. 10 one-byte characters with 6 bytes left take
            // 6 here and 4 in the next part, starting at its offset 1.
            while (left > 0) {
                if (pos >= parts[part].size()) {
                    if (++part >= parts.size()) break;
                    pos = 0;
                    wide = quint8(parts[part][0]) & 0x1;
                    pos = 1;
                }
                const qsizetype room = (parts[part].size() - pos) / (wide ? 2 : 1);
                const quint32 take = quint32(std::min<qsizetype>(room, left));
                if (take == 0) { pos = parts[part].size(); continue; }
                pos += take * (wide ? 2 : 1);
                left -= take;
            }
            while (skip > 0 && part < parts.size()) {
                const qint64 here = std::min<qint64>(skip, parts[part].size() - pos);
                pos += here;
                skip -= here;
                if (skip > 0) { ++part; pos = 0; }
            }
            lengths << cch;
        }
        break;
    }
    QString where;
    quint32 longest = 0;
    // A sheet record's first four bytes give where its records start in the stream, followed by a
    // one-byte name length and a width flag before the name. Those records are walked up to the
    // sheet's end record. Each cell record naming a shared string (row, column, index) is
    // measured, and the first longest across all sheets wins.
    for (const Record& r : records) {
        if (r.id != 0x0085 || r.len < 8) continue;  // a sheet: its position and name
        const qsizetype start = u32(book, r.at);
        const int cch = quint8(book[r.at + 6]);
        const bool wide = quint8(book[r.at + 7]) & 0x1;
        const QString sheet = wide ? QString::fromUtf16(reinterpret_cast<const char16_t*>(book.constData() + r.at + 8), cch)
                                   : QString::fromLatin1(book.constData() + r.at + 8, cch);
        for (qsizetype at = start; at + 4 <= book.size();) {
            const quint32 id = u16(book, at), len = u16(book, at + 2);
            if (id == 0x000A) break;  // the sheet's end
            if (id == 0x00FD && len >= 10) {
                const quint32 row = u16(book, at + 4), col = u16(book, at + 6), isst = u32(book, at + 10);
                if (isst < quint32(lengths.size()) && lengths[isst] > longest) {
                    longest = lengths[isst];
                    QString letters;
                    // Column index 7 gives H, and 26 gives AA.
                    for (int c = int(col) + 1; c > 0; c = (c - 1) / 26) letters.prepend(QChar('A' + (c - 1) % 26));
                    where = QStringLiteral("%1!%2%3").arg(sheet, letters).arg(row + 1);
                }
            }
            at += 4 + len;
        }
    }
    return where.isEmpty() ? QString() : QStringLiteral("%1（%2 个字符）").arg(where).arg(longest);
}

class XlsFile {
public:
    // Opens through freexl. On failure, a compound file holding an encrypted package is reported
    // as encrypted, and anything else as damaged. The handle is closed before every throw, because
    // the destructor does not run when the constructor throws.
    explicit XlsFile(const QString& file) : file_(file) {
        const int rc = freexl_open(Os::narrowPath(file).constData(), &h_);
        if (rc != FREEXL_OK) {
            if (h_) freexl_close(h_);
            h_ = nullptr;
            if (encryptedPackage(file)) encrypted(file);
            damaged(file);
        }
        unsigned int password = 0;
        // A workbook freexl reports as password-protected is refused as encrypted.
        if (freexl_get_info(h_, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED) {
            freexl_close(h_);
            h_ = nullptr;
            encrypted(file);
        }
        // The reader loses its way in a text too long for it (one of more
        // than about 16,000 characters, 8,000 of them Chinese, spread over
        // more than two records of the file) and then finds no worksheet.
        unsigned int sheets = 0;
        if (freexl_get_info(h_, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0) {
            freexl_close(h_);
            h_ = nullptr;
            const QString cell = longestTextCell(file);
            throw SheetError(QStringLiteral("无法读取 .xls 文件：%1\n文件中的工作表无法识别，通常是因为有单元格的文字太长（.xls 文件的单元格最多能读约 "
                                            "16,000 个字符，汉字约 8,000 个）%2。请在 Excel 中缩短这个单元格，或把文件另存为 .xlsx 后再导入。")
                                 .arg(shown(file), cell.isEmpty() ? QString() : QStringLiteral("；最长的文字在单元格 ") + cell));
        }
    }
    [[noreturn]] static void encrypted(const QString& file) {
        throw SheetError(QStringLiteral("Excel文件已加密（设有打开密码），无法读取：%1\n请在 Excel 中去掉密码后再导入。").arg(shown(file)));
    }
    ~XlsFile() {
        if (h_) freexl_close(h_);
    }
    XlsFile(const XlsFile&) = delete;
    XlsFile& operator=(const XlsFile&) = delete;

    // Sheet names in the workbook's order, converted from UTF-8; a null name becomes empty.
    QStringList names() const {
        unsigned int count = 0;
        if (freexl_get_info(h_, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) damaged(file_);
        QStringList out;
        for (unsigned int i = 0; i < count; ++i) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(h_, static_cast<unsigned short>(i), &name) != FREEXL_OK) damaged(file_);
            out << QString::fromUtf8(name ? name : "");
        }
        return out;
    }

    // Selects the sheet matched case-insensitively and checks its dimensions against the limits.
    // It then asks for every cell, row by row, skipping columns the keep drops. Integers print as
    // integers and doubles go through numberText. Dates and times keep freexl's text and count as
    // numbers; other types give no text. Rows without a kept cell are not sent, unlike an empty
    // row element in .xlsx.
    void read(const QString& sheet, const RowSink& sink, Worksheet* meta, const CellKeep& keep) const {
        const QStringList all = names();
        int index = -1;
        for (int i = 0; i < all.size(); ++i)
            if (all[i].compare(sheet, Qt::CaseInsensitive) == 0) {
                index = i;
                break;
            }
        if (index < 0) noSheet(sheet, all);
        meta->name = all[index];
        if (freexl_select_active_worksheet(h_, static_cast<unsigned short>(index)) != FREEXL_OK) damaged(file_);
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(h_, &rows, &cols) != FREEXL_OK) damaged(file_);
        if (rows > static_cast<unsigned>(kMaxRows) || cols > kMaxCols) tooLarge(file_, QStringLiteral("行数或列数超出范围"));
        QVector<RowCell> cells;
        for (unsigned int r = 0; r < rows; ++r) {
            cells.clear();
            for (unsigned short c = 0; c < cols; ++c) {
                const int keepHere = keep.of(c);
                if (keepHere == 0) continue;
                FreeXL_CellValue v;
                if (freexl_get_cell_value(h_, r, c, &v) != FREEXL_OK) damaged(file_);
                SheetCell cell;
                switch (v.type) {
                case FREEXL_CELL_INT:
                    cell.text = QString::number(v.value.int_value);
                    cell.number = true;
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell.text = SheetReader::numberText(v.value.double_value);
                    cell.number = true;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    cell.text = QString::fromUtf8(v.value.text_value);
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    cell.text = QString::fromUtf8(v.value.text_value);
                    cell.number = true;
                    break;
                default: break;
                }
                cell.text = kept(cell.text, keepHere);
                if (!cell.text.isEmpty()) cells.append({c, std::move(cell)});
            }
            if (!cells.isEmpty()) sink(static_cast<int>(r), cells);
        }
    }

private:
    QString file_;
    // freexl's handle; null once closed.
    const void* h_ = nullptr;
};

// ---------------------------------------------------------------- kind

enum class Kind { Xlsx, Xls };

// The first eight bytes decide: the zip signature means .xlsx, and the compound file signature
// means .xls. Any other start with "PK" is damage, and anything else, a shorter file included, is
// no spreadsheet.
Kind kindOf(const QString& file) {
    QFile f(file);
    if (!f.exists()) throw SheetError(QStringLiteral("文件不存在：%1").arg(shown(file)));
    if (!f.open(QIODevice::ReadOnly)) throw SheetError(QStringLiteral("无法打开文件：%1\n%2").arg(shown(file), f.errorString()));
    const QByteArray head = f.read(8);
    if (head.startsWith("PK\x03\x04")) return Kind::Xlsx;
    if (head == QByteArray::fromHex("D0CF11E0A1B11AE1")) return Kind::Xls;
    // An empty archive, or a zip whose start was lost.
    if (head.startsWith("PK")) damaged(file);
    throw SheetError(QStringLiteral("%1 不是Excel文件（.xls 或 .xlsx），无法读取。").arg(shown(file)));
}

} // namespace

namespace SheetReader {

// NaN and infinity read as #NUM!. A whole number under 1e17 prints as an integer, e.g. 3.0 gives
// "3". Others print with 15 significant digits. When that shows a negative exponent of at most 20,
// the number is written out with 14 more decimals and trailing zeros removed: 5e-05 becomes
// "0.00005". 1e-25 and 1e+20 keep the exponent.
QString numberText(double v) {
    if (std::isnan(v)) return QStringLiteral("#NUM!");
    if (std::isinf(v)) return QStringLiteral("#NUM!");
    // Also catches negative zero, which reads as "0".
    if (v == 0) return QStringLiteral("0");
    if (v == std::floor(v) && std::fabs(v) < 1e17) return QString::number(static_cast<qlonglong>(v));
    const QString g = QString::number(v, 'g', 15);
    // A small number is written out ("0.00005", not "5e-05"), so that a price
    // or quantity cell reads as a number; only large ones keep the exponent.
    const qsizetype e = g.indexOf(QLatin1String("e-"));
    if (e < 0) return g;
    const int exponent = g.mid(e + 2).toInt();
    if (exponent > 20) return g;
    QString f = QString::number(v, 'f', exponent + 14);
    while (f.endsWith(QLatin1Char('0'))) f.chop(1);
    if (f.endsWith(QLatin1Char('.'))) f.chop(1);
    return f;
}

// Sheet names in the file's order, for either format.
QStringList sheetNames(const QString& file) {
    if (kindOf(file) == Kind::Xlsx) return xlsxSheetNames(file);
    return XlsFile(file).names();
}

namespace {
// The default keep holds every column whole.
void readRows(const QString& file, const QString& sheet, const RowSink& sink, Worksheet* meta, const CellKeep& keep = {}) {
    if (kindOf(file) == Kind::Xlsx) readXlsx(file, sheet, sink, meta, keep);
    else XlsFile(file).read(sheet, sink, meta, keep);
}
} // namespace

// Every cell is kept in the map. An empty row element in .xlsx still creates an empty row entry,
// because the row is looked up before its cells are inserted.
Worksheet readWorksheet(const QString& file, const QString& sheet) {
    Worksheet ws;
    readRows(file, sheet, [&ws](int row, const QVector<RowCell>& cells) {
        auto& r = ws.cells[row];
        for (const RowCell& c : cells) r.insert(c.col, c.cell);
    }, &ws);
    return ws;
}

namespace {

// A header longer than this names no column a caller looks for.
constexpr int kHeaderKeep = 255;

// The first row with any non-blank cell is the header, and blank rows are skipped throughout. Each
// later row is stored sparse with its 1-based sheet row number. The table spans from the leftmost
// to the rightmost column holding a non-blank text in any row, header included. E.g. texts only in
// C and E give columns C to E, and an empty header in D becomes "F2".
SheetTable readTableKeeping(const QString& file, const QString& sheet, const SheetColumns* use) {
    // The rows are kept as they come, with their sheet columns; the table's
    // columns (from the first to the last that holds anything, from the
    // header row on) are known once all are read.
    SheetTable t;
    Worksheet meta;
    bool haveHeader = false;
    QMap<int, QString> header;
    int firstCol = INT_MAX, width = 0;
    QVector<QPair<int, QString>> sparse;
    // With the columns the caller uses: the header row is kept (each header
    // cut), then of every row only those columns, each cell cut to its width
    // plus one character.
    CellKeep keep;
    QHash<int, int> keepOf;
    if (use) {
        // keep.most is at least 255 and at least one more than any width asked, so shared strings
        // are never cut shorter than a column needs.
        keep.most = kHeaderKeep;
        for (auto it = use->constBegin(); it != use->constEnd(); ++it) keep.most = std::max(keep.most, it.value() + 1);
        // haveHeader is read live, so the switch takes effect from the row after the header.
        // Before it, every column keeps 255 characters. After it, only columns whose header is a
        // key of use are kept, at their width plus one, so a text longer than the width still
        // reads as longer; all other columns keep nothing.
        keep.column = [&](int col) { return haveHeader ? keepOf.value(col, 0) : kHeaderKeep; };
    }
    readRows(file, sheet, [&](int row, const QVector<RowCell>& cells) {
        bool blank = true;
        for (const RowCell& c : cells)
            if (!c.cell.text.trimmed().isEmpty()) {
                blank = false;
                firstCol = std::min(firstCol, c.col);
                width = std::max(width, c.col + 1);
            }
        // Only non-blank texts widen the span, but the blank-looking cells of a row that is kept
        // are stored too.
        if (blank) return;
        if (!haveHeader) {
            haveHeader = true;
            for (const RowCell& c : cells) {
                header.insert(c.col, c.cell.text);
                if (use) {
                    const auto w = use->constFind(c.cell.text.trimmed());
                    if (w != use->constEnd()) keepOf.insert(c.col, w.value() + 1);
                }
            }
            return;
        }
        sparse.clear();
        for (const RowCell& c : cells) sparse.append({c.col, c.cell.text});
        t.rows.appendSparse(sparse);
        t.rowNumbers << row + 1;
    }, &meta, keep);
    // No row held a non-blank text, so firstCol was never set.
    if (!haveHeader)
        throw SheetError(QStringLiteral("工作表 %1 是空的：第一行应为表格头部。").arg(meta.name));
    for (int c = firstCol; c < width; ++c) {
        const QString h = header.value(c).trimmed();
        t.headers << (h.isEmpty() ? QStringLiteral("F%1").arg(c - firstCol + 1) : h);
    }
    // Offsets the stored columns, so table column 0 is sheet column firstCol.
    t.rows.setColumns(firstCol, width - firstCol);
    return t;
}

} // namespace

SheetTable readTable(const QString& file, const QString& sheet) { return readTableKeeping(file, sheet, nullptr); }

// Only the header row and the columns use names are read past the header, each cut as
// readTableKeeping sets.
SheetTable readTable(const QString& file, const QString& sheet, const SheetColumns& use) {
    return readTableKeeping(file, sheet, &use);
}

} // namespace SheetReader
