#pragma once
// Reads a worksheet of an .xlsx file (Office Open XML, unzipped with minizip
// and parsed with QXmlStreamReader) or an .xls file (BIFF, through freexl).
// The kind is told by the file's first bytes, not by its name.
//
// Every value comes back as text: a number as its stored value in the
// shortest form the General format shows (12 stays "12", not "12.0"; 0.1+0.2
// reads "0.3"; a price 1.2345 shown through "0.00" reads "1.2345"), an
// integer shown with leading zeros through a format like "0000" as it shows
// ("0012", a code), a date as "yyyy-mm-dd"; text cells are returned as stored.
// Scientific formats ("0.0E+00") are numbers.
//
// Memory stays bounded: the worksheet is read as a stream, only filled cells
// are kept, compactly, and a sheet beyond the format's limits (a row past
// 1,048,576, a column past XFD, an invalid cell reference, rows or cells out
// of order, a text longer than 32,767 characters, more than 20 million filled
// cells, more than 2 GB of worksheet XML) is refused.
//
// A file that cannot be read throws SheetError with a message for the user:
// not a spreadsheet, a damaged or encrypted file, no worksheet of that name,
// an empty worksheet, a worksheet too large.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <stdexcept>
#include <vector>

class SheetError : public std::runtime_error {
public:
    explicit SheetError(const QString& text);
    QString text() const { return text_; }

private:
    QString text_;
};

struct SheetCell {
    QString text;
    bool number = false;  // stored as a number (or date) rather than as text
};

// The filled cells of one worksheet, from A1; cells the file leaves out are empty.
struct Worksheet {
    QString name;
    QMap<int, QMap<int, SheetCell>> cells;  // row -> column -> cell, 0-based
    QStringList merges;      // "A1:I1" (xlsx only)
    bool landscape = false;  // page set to landscape (xlsx only)

    const SheetCell* at(int row, int col) const;  // 0-based; null when empty
    QString text(int row, int col) const;
    int rowCount() const { return cells.isEmpty() ? 0 : cells.lastKey() + 1; }
};

// The records of a table, held compactly (the texts of the filled cells as
// UTF-8 in one block): a million rows of eight cells take about a tenth of
// what a list of string lists would. Each row reads as a QStringList of one
// text per column.
class SheetRows {
public:
    SheetRows() = default;
    SheetRows(const QList<QStringList>& rows);  // NOLINT: a table written by hand (tests)

    int size() const { return static_cast<int>(rowStart_.size()); }
    int count() const { return size(); }
    bool isEmpty() const { return rowStart_.empty(); }
    int columns() const { return width_; }

    QStringList at(int row) const;
    QStringList operator[](int row) const { return at(row); }
    // One cell; empty outside the table.
    QString cell(int row, int col) const;

    void append(const QStringList& row);
    SheetRows& operator<<(const QStringList& row) {
        append(row);
        return *this;
    }
    bool operator==(const QList<QStringList>& other) const;

    class const_iterator {
    public:
        const_iterator(const SheetRows* rows, int i) : rows_(rows), i_(i) {}
        QStringList operator*() const { return rows_->at(i_); }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator!=(const const_iterator& o) const { return i_ != o.i_; }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }

    private:
        const SheetRows* rows_;
        int i_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // For the reader: one row of (sheet column, text) in ascending columns;
    // the table's columns are set once all rows are in.
    void appendSparse(const QVector<QPair<int, QString>>& cells);
    void setColumns(int first, int width) {
        first_ = first;
        width_ = width;
    }
    qint64 cellCount() const { return static_cast<qint64>(cellCol_.size()); }

private:
    QByteArray text_;                // UTF-8 of every filled cell, one after the other
    std::vector<quint32> cellEnd_;   // end of each cell's text in text_
    std::vector<quint16> cellCol_;   // sheet column of each cell
    std::vector<quint32> rowStart_;  // first cell of each row
    int first_ = 0;                  // sheet column of the table's first column
    int width_ = 0;
};

// A worksheet read as a table: the first row that holds anything gives the
// headers (an empty header is named F1, F2, ... by its position), each
// further row that holds anything is one record with one text per header.
struct SheetTable {
    QStringList headers;
    SheetRows rows;
    QList<int> rowNumbers;  // the sheet row (from 1) each record came from

    // The position of a header (exact match after trimming), -1 when absent.
    int column(const QString& header) const;
};

// Columns a reader of a table keeps, by header, with the most characters a
// value of each can use.
using SheetColumns = QHash<QString, int>;

namespace SheetReader {

// The names of the worksheets, in workbook order.
QStringList sheetNames(const QString& file);
// One worksheet by name (names compare without regard to ASCII case, as the
// spreadsheet programs do).
Worksheet readWorksheet(const QString& file, const QString& sheet = QStringLiteral("Sheet1"));
// The worksheet as headers and rows of text. An empty worksheet throws.
SheetTable readTable(const QString& file, const QString& sheet = QStringLiteral("Sheet1"));
// The same, keeping no more than the caller can use: of the columns whose
// header is named in use, each cell up to the width given plus one
// character (so that a text too long for its column still reads as too
// long; blanks in front of a longer text are left out); of other columns
// only the header. A hostile sheet of huge texts then costs no more memory
// than one of texts that fit.
SheetTable readTable(const QString& file, const QString& sheet, const SheetColumns& use);

// The text a number shows under the General format: integers without a
// decimal part, others with up to 15 significant digits.
QString numberText(double v);

} // namespace SheetReader
