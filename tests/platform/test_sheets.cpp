// The workbook writer and the worksheet reader: files written by other
// programs, files written by us and read back, and files that cannot be read.
#include <gtest/gtest.h>

#include "TempFolder.h"
#include "platform/SheetReader.h"
#include "platform/Workbook.h"

#include <QDir>
#include <QFile>

namespace {
// Joins the fixture folder under the source tree to a file name; KELVORA_SOURCE_DIR has to expand
// to a string literal, since the compiler glues it to the literal that follows.
QString fixture(const char* name) {
    return QStringLiteral(KELVORA_SOURCE_DIR "/tests/exchange/fixtures/") + QString::fromUtf8(name);
}
// Every literal holding Chinese text passes through here, so it is decoded as UTF-8 before it is
// compared.
QString s(const char* utf8) { return QString::fromUtf8(utf8); }
} // namespace

TEST(SheetReader, ArticlesFromOpenpyxlKeepWhatTheFileShows) {
    // sheetNames lists every sheet in the order the file stores them.
    EXPECT_EQ(SheetReader::sheetNames(fixture("articles.xlsx")), (QStringList{s("说明"), s("Sheet1")}));
    // readTable gets no sheet name and still reads Sheet1, which the file lists second, after 说明;
    // the sheet's first row becomes the headers.
    const SheetTable t = SheetReader::readTable(fixture("articles.xlsx"));
    ASSERT_EQ(t.headers.size(), 9);
    EXPECT_EQ(t.headers[0], s("物品名称"));
    // column() gives the index of a header by its exact text, or -1 for a header the sheet lacks.
    EXPECT_EQ(t.column(s("物品编码")), 1);
    EXPECT_EQ(t.column(s("不存在")), -1);
    // The empty row between the records is no record.
    ASSERT_EQ(t.rows.size(), 7);
    // Each record has as many entries as there are headers, empty ones included: row 0 ends in an
    // empty text at column 7.
    for (const QStringList& r : t.rows) EXPECT_EQ(r.size(), 9);
    // The row numbers are record indexes, counted without the header row and without the skipped
    // empty row.
    struct Case { int row; int col; const char* text; } cases[] = {
        {0, 0, "扳手(大)?"}, {0, 1, "0012"},  // a code typed as text keeps its zeros
        {0, 5, "12.5"}, {0, 6, "3"}, {0, 7, ""},
        {1, 1, "12"},                          // a code stored as a number: 12, not 12.0
        {2, 1, ""}, {2, 5, ""},                // empty cells
        {4, 0, ""}, {4, 1, "X1"},
        {5, 1, "0007"},                        // 7 shown through the format 0000
        {6, 1, "E001"},
    };
    for (const auto& c : cases) EXPECT_EQ(t.rows[c.row][c.col], s(c.text)) << c.row << "," << c.col;
}

// The same checks for the legacy .xls format: sheet order as stored, and Sheet1 picked though it
// comes second.
TEST(SheetReader, PersonsFromXlwt) {
    EXPECT_EQ(SheetReader::sheetNames(fixture("persons.xls")), (QStringList{s("Other"), s("Sheet1")}));
    const SheetTable t = SheetReader::readTable(fixture("persons.xls"));
    EXPECT_EQ(t.headers, (QStringList{s("工号"), s("部门名称"), s("人员姓名"), s("职务"), s("联系方式"), s("身份证号"),
                                      s("住址"), s("备注")}));
    ASSERT_EQ(t.rows.size(), 6);
    EXPECT_EQ(t.rows[0][0], s("1001"));
    // An 18-digit identity number comes back with all of its digits.
    EXPECT_EQ(t.rows[0][5], s("110101199001011234"));
    // Leading zeros of a code survive in .xls as well.
    EXPECT_EQ(t.rows[1][0], s("0002"));
    // An empty cell compares equal to an empty QString.
    EXPECT_EQ(t.rows[2][0], QString());
    EXPECT_EQ(t.rows[2][2], s("王五"));
}

// Reads cells stored as inline strings and cells that carry no reference attribute.
TEST(SheetReader, InlineStringsAndCellsWithoutReferences) {
    const SheetTable t = SheetReader::readTable(fixture("suppliers.xlsx"));
    ASSERT_EQ(t.rows.size(), 4);
    // This row has no cell in the fifth column, which is filled with an empty text so the record
    // matches the five headers.
    EXPECT_EQ(t.rows[0], (QStringList{s("华通五金"), s("88886666"), s("赵六"), s("东大街1号"), QString()}));
    EXPECT_EQ(t.rows[1][0], s("O'Brien Supply"));
    EXPECT_EQ(t.rows[1][1], s("010-5555 6666"));
    // The row whose cells carry no reference is read cell after cell.
    EXPECT_EQ(t.rows[2], (QStringList{QString(), s("12345"), s("无名"), QString(), QString()}));
}

// A sheet with a header row and nothing under it gives five headers and zero records, not an
// error.
TEST(SheetReader, HeaderOnlySheetHasNoRows) {
    const SheetTable t = SheetReader::readTable(fixture("header_only.xlsx"));
    EXPECT_EQ(t.headers.size(), 5);
    EXPECT_TRUE(t.rows.isEmpty());
}

// Each unreadable file must throw SheetError whose text holds the phrase listed for it; the
// missing file is named inside a fresh temporary folder, so it cannot exist.
TEST(SheetReader, FilesThatCannotBeReadSayWhy) {
    TempFolder tmp;
    struct Case { QString file; const char* says; } cases[] = {
        {fixture("not_a_sheet.xlsx"), "不是Excel文件"},
        {fixture("damaged.xlsx"), "已损坏"},
        {fixture("checksum.xlsx"), "已损坏"},
        {fixture("damaged.xls"), "已损坏"},
        {fixture("no_sheet1.xlsx"), "没有名为 Sheet1 的工作表"},
        {fixture("empty_sheet.xlsx"), "是空的"},
        {tmp.file(QStringLiteral("missing.xlsx")), "文件不存在"},
    };
    // A zero-byte .xls is made here; its message is not checked, only that reading it throws
    // SheetError.
    QFile empty(tmp.file(QStringLiteral("empty.xls")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    for (const auto& c : cases) {
        try {
            SheetReader::readTable(c.file);
            // Reached only when readTable returned; an exception of another type escapes the
            // catch, and gtest reports it as a failure.
            ADD_FAILURE() << c.file.toStdString() << " was read";
        } catch (const SheetError& e) {
            EXPECT_TRUE(e.text().contains(s(c.says))) << c.file.toStdString() << ": " << e.text().toStdString();
        }
    }
    EXPECT_THROW(SheetReader::readTable(empty.fileName()), SheetError);
}

// numberText rounds to 15 significant digits: 0.1 + 0.2 is stored as 0.30000000000000004 and
// rounds to 0.3, and 1/3 keeps fifteen threes. Negative zero reads as 0, and 1e20 takes an
// exponent.
TEST(SheetReader, NumbersReadAsTheGeneralFormatShowsThem) {
    struct Case { double v; const char* text; } cases[] = {
        {12, "12"}, {12.5, "12.5"}, {0.1 + 0.2, "0.3"}, {-0.0, "0"}, {-3, "-3"},
        {13800001111.0, "13800001111"}, {1.0 / 3, "0.333333333333333"}, {1e20, "1e+20"},
        // Small numbers without an exponent, so an import reads them as numbers.
        {0.00005, "0.00005"}, {-1.5e-7, "-0.00000015"}, {1.0 / 30000, "0.0000333333333333333"},
    };
    for (const auto& c : cases) EXPECT_EQ(SheetReader::numberText(c.v), s(c.text)) << c.v;
}

// Writes a small workbook through every kind of setter and reads it back through SheetReader; row
// and column indexes are zero-based.
TEST(Workbook, WrittenCellsReadBack) {
    TempFolder tmp;
    Workbook wb;
    wb.setTitle(s("标题"));
    wb.setText(0, 0, s("单位物品信息"));
    // Ranges are {first row, first column, last row, last column}: row 0 with columns 0 to 3 reads
    // back as A1:D1.
    wb.mergeAcross({0, 0, 0, 3});
    wb.setFont({0, 0, 0, 3}, s("宋体"), 16);
    wb.setBold({0, 0, 1, 3});
    wb.setText(1, 0, s("序号"));
    wb.setText(1, 1, s("物品编码"));
    // setNumber stores a numeric cell and setText a text cell; the checks below tell them apart
    // through the cell's number flag.
    wb.setNumber(2, 0, 1);
    wb.setText(2, 1, s("0012"));
    wb.setNumber(2, 2, 12.5);
    // Ampersand, angle brackets and quotes have to be escaped when written and must come back
    // unchanged.
    wb.setText(2, 3, s("a & <b> \"c\""));
    wb.setBorders({1, 0, 2, 4});  // the empty cell E3 gets a border too
    wb.setColumnWidth(1, 12);
    wb.setLandscape(true);
    wb.setCentreFooter(s("Kelvora 共&N页，第&P页 R&D"));
    // The folder out does not exist yet, so save has to create it.
    const QString file = tmp.file(QStringLiteral("out/book.xlsx"));
    wb.save(file);

    // readWorksheet keeps each cell with its number flag, where readTable gives only texts.
    const Worksheet ws = SheetReader::readWorksheet(file);
    EXPECT_EQ(ws.name, s("Sheet1"));
    EXPECT_EQ(ws.text(0, 0), s("单位物品信息"));
    EXPECT_EQ(ws.merges, QStringList{s("A1:D1")});
    EXPECT_TRUE(ws.landscape);
    // at() gives nullptr where no cell is stored, so the pointer is checked before it is
    // dereferenced below.
    ASSERT_NE(ws.at(2, 1), nullptr);
    EXPECT_FALSE(ws.at(2, 1)->number);
    // Written as text, 0012 keeps its zeros and is not turned into the number 12.
    EXPECT_EQ(ws.text(2, 1), s("0012"));
    EXPECT_TRUE(ws.at(2, 0)->number);
    EXPECT_EQ(ws.text(2, 2), s("12.5"));
    EXPECT_TRUE(ws.at(2, 2)->number);
    EXPECT_EQ(ws.text(2, 3), s("a & <b> \"c\""));
}

// A save builds the workbook beside its target and puts it in place whole:
// one that fails half way (here on a footer longer than the format takes)
// leaves the file that was there and nothing beside it, in a folder named
// in Chinese too.
TEST(Workbook, AFailingSaveLeavesTheFileThatWasThere) {
    TempFolder tmp;
    // The folder name holds Chinese characters and a space; the first save creates the folder, and
    // later saves replace the file in it.
    const QString file = tmp.file(s("张三 的导出/book.xlsx"));
    Workbook good;
    good.setText(0, 0, s("原来的"));
    good.save(file);

    Workbook bad;
    bad.setText(0, 0, s("新的"));
    // A 300-character footer is too long for the format, so this save throws after it has already
    // started.
    bad.setCentreFooter(QString(300, QLatin1Char('x')));
    EXPECT_THROW(bad.save(file), WorkbookError);
    // The earlier file is still whole and readable, with its old content.
    EXPECT_EQ(SheetReader::readWorksheet(file).text(0, 0), s("原来的"));
    // Listing hidden files too makes sure no temporary file is left beside the target.
    EXPECT_EQ(QDir(tmp.file(s("张三 的导出"))).entryList(QDir::Files | QDir::Hidden), QStringList{s("book.xlsx")});

    // A save after the failed one still works at the same path and replaces the content.
    Workbook again;
    again.setText(0, 0, s("新的"));
    again.save(file);
    EXPECT_EQ(SheetReader::readWorksheet(file).text(0, 0), s("新的"));
    EXPECT_EQ(QDir(tmp.file(s("张三 的导出"))).entryList(QDir::Files | QDir::Hidden), QStringList{s("book.xlsx")});
}

// Save must throw WorkbookError when the target's folder cannot be made.
TEST(Workbook, UnwritableFileIsReported) {
    TempFolder tmp;
    // A plain file named file blocks the folder of the same name that the path below needs.
    QFile blocker(tmp.file(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Workbook wb;
    wb.setText(0, 0, s("x"));
    // A folder cannot be made under a plain file.
    EXPECT_THROW(wb.save(tmp.file(QStringLiteral("file/book.xlsx"))), WorkbookError);
    // A negative row is refused at once by setText, before any save.
    EXPECT_THROW(wb.setText(-1, 0, s("x")), WorkbookError);
}

// ------------------------------------------------------------ hand-made packages

#include <zip.h>

#include <QFileInfo>

#include <functional>

namespace {

// Writes an .xlsx package with the given sheet XML (the part inside
// <sheetData>, or the whole document when it starts with "<?xml"), styles and
// shared strings. Large parts may be produced piece by piece through writer.
void writeXlsx(const QString& file, const QByteArray& sheetData, const QByteArray& numFmts = {}, const QByteArray& cellXfs = {},
               const QStringList& shared = {}, const std::function<void(const std::function<void(const QByteArray&)>&)>& writer = {}) {
    // Append mode 0 makes minizip create a new archive; ASSERT_NE returns from writeXlsx when it
    // cannot.
    zipFile z = zipOpen64(QFile::encodeName(file).constData(), 0);
    ASSERT_NE(z, nullptr);
    // Writes one whole part, deflated at level 6; the final 1 asks for zip64 records.
    auto put = [&](const char* name, const QByteArray& data) {
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip64(z, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 1), ZIP_OK);
        zipWriteInFileInZip(z, data.constData(), static_cast<unsigned>(data.size()));
        zipCloseFileInZip(z);
    };
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    // The package's root relationship points to xl/workbook.xml, where the reader starts.
    put("_rels/.rels", "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                       "Target=\"xl/workbook.xml\"/></Relationships>");
    // One sheet, named Sheet1, whose rId1 is resolved through workbook.xml.rels below to
    // worksheets/sheet1.xml.
    put("xl/workbook.xml", "<?xml version=\"1.0\"?><workbook " + ns + "><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>"
                           "</sheets></workbook>");
    put("xl/_rels/workbook.xml.rels",
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
        "</Relationships>");
    // The first xf uses numFmtId 0, so style index 0 is the general format and the caller's
    // cellXfs start at index 1.
    put("xl/styles.xml", "<?xml version=\"1.0\"?><styleSheet " + ns + "><numFmts>" + numFmts + "</numFmts><cellXfs>"
                         "<xf numFmtId=\"0\"/>" + cellXfs + "</cellXfs></styleSheet>");
    QByteArray sst = "<?xml version=\"1.0\"?><sst " + ns + ">";
    // Shared strings go in unescaped, so callers must pass text without XML-special characters;
    // their order gives the indexes that t="s" cells name.
    for (const QString& t : shared) sst += "<si><t>" + t.toUtf8() + "</t></si>";
    put("xl/sharedStrings.xml", sst + "</sst>");
    zip_fileinfo info{};
    // The sheet part is written last and in pieces at level 1, so a writer can stream hundreds of
    // megabytes without building them in memory first.
    ASSERT_EQ(zipOpenNewFileInZip64(z, "xl/worksheets/sheet1.xml", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1, 1), ZIP_OK);
    auto write = [&](const QByteArray& d) { zipWriteInFileInZip(z, d.constData(), static_cast<unsigned>(d.size())); };
    write("<?xml version=\"1.0\"?><worksheet " + ns + "><sheetData>");
    write(sheetData);
    // The writer's output lands after the fixed sheetData passed in and before the closing tags.
    if (writer) writer(write);
    write("</sheetData></worksheet>");
    zipCloseFileInZip(z);
    // Until zipClose writes the central directory, the file is not a readable archive.
    zipClose(z, nullptr);
}

// The peak memory of the process from now (the high-water mark is reset).
struct PeakMemory {
    PeakMemory() {
        // Writing 5 to clear_refs resets the process's peak resident size (VmHWM) on Linux; if the
        // file cannot be opened, the peak keeps its earlier history.
        QFile f(QStringLiteral("/proc/self/clear_refs"));
        if (f.open(QIODevice::WriteOnly)) f.write("5");
        // base is the resident size right after the reset, so growth counts only what comes later.
        base = current();
    }
    // Finds the line of /proc/self/status that starts with key and turns its kB figure into bytes:
    // "VmHWM:\t 20480 kB" gives 20480 × 1024 = 20,971,520. An unreadable file or an absent key
    // gives 0.
    static qint64 read(const char* key) {
        QFile f(QStringLiteral("/proc/self/status"));
        if (!f.open(QIODevice::ReadOnly)) return 0;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith(key)) return line.mid(static_cast<int>(strlen(key))).trimmed().split(' ').value(0).toLongLong() * 1024;
        return 0;
    }
    static qint64 current() { return read("VmRSS:"); }
    // The peak since the reset, minus the resident size at construction.
    qint64 growth() const { return read("VmHWM:") - base; }
    qint64 base = 0;
};

} // namespace

// Number cells read as their stored value, not as their format rounds them; only an integer under
// a zero-padded format and a date format change the text.
TEST(SheetReader, NumbersAreTheirStoredValuesAndCodesStayText) {
    TempFolder tmp;
    const QString file = tmp.file(QStringLiteral("cells.xlsx"));
    // Styles: 1 "0.00", 2 builtin "0", 3 "0000", 4 "0.0E+00", 5 builtin date, 6 "##0.0e-0".
    writeXlsx(file,
              "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
              "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>1.2345</v></c><c r=\"B2\" s=\"2\"><v>2.5</v></c><c r=\"C2\" s=\"3\"><v>12</v></c>"
              "<c r=\"D2\" t=\"s\"><v>2</v></c><c r=\"E2\" s=\"4\"><v>12345</v></c><c r=\"F2\" s=\"5\"><v>45358</v></c>"
              "<c r=\"G2\"><v>0.30000000000000004</v></c><c r=\"H2\" s=\"6\"><v>0.00012</v></c><c r=\"I2\" s=\"1\"><v>-7</v></c>"
              "<c r=\"J2\" s=\"3\"><v>12.5</v></c></row>",
              "<numFmt numFmtId=\"164\" formatCode=\"0.00\"/><numFmt numFmtId=\"165\" formatCode=\"0000\"/>"
              "<numFmt numFmtId=\"166\" formatCode=\"0.0E+00\"/><numFmt numFmtId=\"167\" formatCode=\"##0.0e-0\"/>",
              "<xf numFmtId=\"164\"/><xf numFmtId=\"1\"/><xf numFmtId=\"165\"/><xf numFmtId=\"166\"/><xf numFmtId=\"14\"/><xf numFmtId=\"167\"/>",
              {s("单价"), s("库存"), s("0012")});
    // All cases sit in the second sheet row, index 1; the first row holds shared strings 0 and 1
    // as headers.
    const Worksheet ws = SheetReader::readWorksheet(file);
    struct Case { int col; const char* text; bool number; } cases[] = {
        {0, "1.2345", true},   // shown "1.23" through "0.00"
        {1, "2.5", true},      // shown "3" through "0"
        {2, "0012", true},     // an integer through "0000": a code, as shown
        {3, "0012", false},    // a code written as text
        {4, "12345", true},    // scientific, not a date
        {5, "2024-03-07", true},
        {6, "0.3", true},
        {7, "0.00012", true},  // scientific with a lower-case e
        {8, "-7", true},
        {9, "12.5", true},     // not an integer: the stored value
    };
    // SCOPED_TRACE adds the column to any failure message from this iteration.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.col);
        ASSERT_NE(ws.at(1, c.col), nullptr);
        EXPECT_EQ(ws.text(1, c.col), s(c.text));
        EXPECT_EQ(ws.at(1, c.col)->number, c.number);
    }
}

TEST(SheetReader, StoredNumbersOfEveryShapeReadAsTheGeneralFormatShowsThem) {
    // Stored texts that already are the shown text are taken as they are;
    // every other shape goes through the value.
    struct Case { const char* stored; const char* shown; } cases[] = {
        {"12", "12"}, {"-12", "-12"}, {"0", "0"}, {"-0", "0"}, {"1.5", "1.5"}, {"1.50", "1.5"}, {"007", "7"},
        {"0.25", "0.25"}, {"-0.5", "-0.5"}, {"0.05", "0.05"}, {"0.00001", "0.00001"}, {"1E3", "1000"}, {".5", "0.5"},
        {" 5 ", "5"}, {"123456789012345", "123456789012345"}, {"1234567890123456", "1234567890123456"},
        {"0.1234567890123456", "0.123456789012346"}, {"12345.678901234567", "12345.6789012346"},
        {"99999999999999.9", "99999999999999.9"}, {"999999999999999.9", "1e+15"},
    };
    // Row 1 holds the headers h0 to h19, and row 2 holds one value per case in the same order with
    // no r attributes, so case i lands in column i.
    QByteArray row = "<row r=\"1\">";
    QByteArray values = "<row r=\"2\">";
    const int n = static_cast<int>(std::size(cases));
    for (int i = 0; i < n; ++i) {
        row += "<c t=\"inlineStr\"><is><t>h" + QByteArray::number(i) + "</t></is></c>";
        values += QByteArray("<c><v>") + cases[i].stored + "</v></c>";
    }
    TempFolder tmp;
    const QString file = tmp.file(QStringLiteral("numbers.xlsx"));
    writeXlsx(file, row + "</row>" + values + "</row>");
    const Worksheet ws = SheetReader::readWorksheet(file);
    // 999999999999999.9 rounded to 15 significant digits becomes 1000000000000000, sixteen digits,
    // hence 1e+15; 99999999999999.9 has exactly 15 and stays. 1234567890123456 is already in its
    // shown form and is kept.
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(cases[i].stored);
        ASSERT_NE(ws.at(1, i), nullptr);
        EXPECT_EQ(ws.text(1, i), s(cases[i].shown));
        EXPECT_TRUE(ws.at(1, i)->number);
    }
}

// Each sheet breaks a limit of the format (last row 1048576, last column XFD, 32767 characters in
// a cell) or its order; the message must name both the problem and the file.
TEST(SheetReader, SheetsBeyondTheFormatsLimitsAreRefused) {
    TempFolder tmp;
    struct Case { const char* name; QByteArray data; const char* says; } cases[] = {
        {"row 2,000,000,000", "<row r=\"2000000000\"><c r=\"A2000000000\"><v>1</v></c></row>", "行号"},
        {"row past the last", "<row r=\"1048577\"><c><v>1</v></c></row>", "行号"},
        {"row number with a sign", "<row r=\"-3\"><c><v>1</v></c></row>", "行号"},
        {"rows out of order", "<row r=\"5\"><c><v>1</v></c></row><row r=\"2\"><c><v>1</v></c></row>", "顺序"},
        {"column past XFD", "<row r=\"3\"><c r=\"XFE3\"><v>1</v></c></row>", "XFE3"},
        {"row 0", "<row r=\"1\"><c r=\"A0\"><v>1</v></c></row>", "A0"},
        {"row past the last in a reference", "<row r=\"1\"><c r=\"A1048577\"><v>1</v></c></row>", "A1048577"},
        {"letters outside A-Z", "<row r=\"1\"><c r=\"\xC3\x84" "1\"><v>1</v></c></row>", "无效的单元格引用"},
        {"a cell of another row", "<row r=\"1\"><c r=\"A2\"><v>1</v></c></row>", "A2"},
        {"cells out of order", "<row r=\"1\"><c r=\"C1\"><v>1</v></c><c r=\"B1\"><v>1</v></c></row>", "顺序"},
        {"a text too long", "<row r=\"1\"><c t=\"inlineStr\"><is><t>" + QByteArray(40000, 'x') + "</t></is></c></row>", "32767"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes its own file named after the case, so the file-name check tells the
        // messages apart.
        const QString file = tmp.file(QString::fromLatin1(c.name) + QStringLiteral(".xlsx"));
        writeXlsx(file, c.data);
        try {
            SheetReader::readTable(file);
            ADD_FAILURE() << "read";
        } catch (const SheetError& e) {
            EXPECT_TRUE(e.text().contains(s(c.says))) << e.text().toStdString();
            // The message holds the file's name without its folder.
            EXPECT_TRUE(e.text().contains(QFileInfo(file).fileName())) << e.text().toStdString();
        }
    }
}

// 64 << 20 is 64 MiB. Filling in every cell up to the last one would take 10,000 × 16,384 =
// 163,840,000 entries in the first case and over a million rows in the second; the third inflates
// to 300 MiB of blanks.
TEST(SheetReader, MemoryStaysBoundedForSparseAndInflatedSheets) {
    TempFolder tmp;
    struct Case {
        const char* name;
        std::function<void(const std::function<void(const QByteArray&)>&)> writer;
        int rows;       // records expected
        qint64 limit;   // peak growth allowed while reading
    } cases[] = {
        {"one cell in XFD on each of 10,000 rows",
         [](const auto& w) {
             w("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>h</t></is></c></row>");
             // Each row puts its own number in column XFD, the 16,384th; row 1 is the header h, so
             // 10,000 records follow.
             for (int r = 2; r <= 10001; ++r) w(QStringLiteral("<row r=\"%1\"><c r=\"XFD%1\"><v>%1</v></c></row>").arg(r).toLatin1());
         },
         10000, 64 << 20},
        {"a row at the very end", [](const auto& w) {
             // Nothing is stored between row 1 and row 1048576; row 1 is the header, so one record
             // results.
             w("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"1048576\"><c r=\"XFD1048576\"><v>2</v></c></row>");
         }, 1, 64 << 20},
        {"300 MB of blanks that zip to little",
         [](const auto& w) {
             w("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
             const QByteArray blanks(1 << 20, ' ');
             // 300 chunks of 1 MiB of spaces go between two rows through the streaming writer, so
             // the test itself holds only one chunk.
             for (int i = 0; i < 300; ++i) w(blanks);
             w("<row r=\"2\"><c r=\"A2\"><v>2</v></c></row>");
         },
         1, 64 << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = tmp.file(QStringLiteral("sparse.xlsx"));
        // All cases share one path; removing it first makes each case start with no file.
        QFile::remove(file);
        writeXlsx(file, {}, {}, {}, {}, c.writer);
        // Made after the file is written, so writing does not count toward the peak.
        PeakMemory peak;
        const SheetTable t = SheetReader::readTable(file);
        EXPECT_EQ(t.rows.size(), c.rows);
        EXPECT_LT(peak.growth(), c.limit) << peak.growth() / (1 << 20) << " MB";
    }
}

// A compound file like the one an .xlsx saved with a password to open becomes:
// a root entry and one stream "EncryptedPackage" of 4,096 bytes.
static QByteArray encryptedContainer() {
    auto u32 = [](QByteArray& b, int at, quint32 v) {
        for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xff);
    };
    auto u16 = [](QByteArray& b, int at, quint16 v) { b[at] = char(v & 0xff), b[at + 1] = char(v >> 8); };
    // Eleven 512-byte blocks: the header, then sector 0 (the FAT) at 512, sector 1 (the directory)
    // at 1024, and sectors 2 to 9 holding the 8 × 512 = 4,096 bytes of the stream.
    QByteArray f(512 * 11, '\0');
    const QByteArray magic = QByteArray::fromHex("D0CF11E0A1B11AE1");
    f.replace(0, 8, magic);
    u16(f, 0x18, 0x3E), u16(f, 0x1A, 3), u16(f, 0x1C, 0xFFFE), u16(f, 0x1E, 9), u16(f, 0x20, 6);
    u32(f, 0x2C, 1), u32(f, 0x30, 1), u32(f, 0x38, 4096), u32(f, 0x3C, 0xFFFFFFFE), u32(f, 0x44, 0xFFFFFFFE);
    u32(f, 0x4C, 0);  // the FAT is sector 0
    for (int i = 1; i < 109; ++i) u32(f, 0x4C + 4 * i, 0xFFFFFFFF);
    // Sector 0, the FAT: itself, the directory (1), the stream (2..9).
    const int fat = 512;
    for (int i = 0; i < 128; ++i) u32(f, fat + 4 * i, 0xFFFFFFFF);
    u32(f, fat, 0xFFFFFFFD), u32(f, fat + 4, 0xFFFFFFFE);
    // Sectors 2 to 8 each point to the next, so the stream reads as one chain; sector 9 takes the
    // value that ends the directory's one-sector chain.
    for (int s = 2; s <= 9; ++s) u32(f, fat + 4 * s, s == 9 ? 0xFFFFFFFE : quint32(s + 1));
    // Sector 1, the directory.
    auto entry = [&](int at, const QString& name, quint8 type, quint32 child, quint32 start, quint32 size) {
        // Names are written as UTF-16 little-endian; the length field counts bytes including the
        // terminating zero: "Root Entry", 10 characters, gives 22.
        for (int i = 0; i < name.size(); ++i) u16(f, at + 2 * i, name.at(i).unicode());
        u16(f, at + 0x40, quint16(2 * (name.size() + 1)));
        f[at + 0x42] = char(type), f[at + 0x43] = 1;
        u32(f, at + 0x44, 0xFFFFFFFF), u32(f, at + 0x48, 0xFFFFFFFF), u32(f, at + 0x4C, child);
        u32(f, at + 0x74, start), u32(f, at + 0x78, size);
    };
    // Entries are 128 bytes apart, so the root's child 1 is the entry at 1024 + 128: the stream
    // that starts at sector 2 and holds 4,096 bytes.
    entry(1024, QStringLiteral("Root Entry"), 5, 1, 0xFFFFFFFE, 0);
    entry(1024 + 128, QStringLiteral("EncryptedPackage"), 2, 0xFFFFFFFF, 2, 4096);
    return f;
}

TEST(SheetReader, EncryptedAndOverlongXlsSayWhatTheyAre) {
    TempFolder tmp;
    const QString locked = tmp.file(QStringLiteral("locked.xlsx"));
    QFile out(locked);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The file is named .xlsx but holds a compound file, so the reader has to go by the content to
    // report encryption.
    out.write(encryptedContainer());
    out.close();
    struct Case { QString file; const char* says; } cases[] = {
        {locked, "已加密（设有打开密码）"},
        {fixture("long_text.xls"), "单元格的文字太长（.xls 文件的单元格最多能读约 16,000 个字符，汉字约 8,000 个）；最长的文字在单元格 Sheet1!H2（16400 个字符）"},
        {fixture("damaged.xls"), "已损坏"},
    };
    for (const auto& c : cases) {
        try {
            SheetReader::readTable(c.file);
            ADD_FAILURE() << c.file.toStdString() << " was read";
        } catch (const SheetError& e) {
            EXPECT_TRUE(e.text().contains(s(c.says))) << c.file.toStdString() << ": " << e.text().toStdString();
        }
    }
}

TEST(SheetReader, ATableKeepsOfEachCellOnlyWhatItsColumnCanUse) {
    TempFolder tmp;
    const QString file = tmp.file(QStringLiteral("huge.xlsx"));
    // Five blanks, then 30,000 letters A.
    const QString code = QString(5, ' ') + QString(30000, 'A');
    const QString name = QString::fromUtf8("名").repeated(20000);
    const QByteArray other = QByteArray(25000, 'z');
    writeXlsx(file,
              "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>物品编码</t></is></c><c r=\"B1\" t=\"s\"><v>0</v></c>"
              "<c r=\"C1\" t=\"inlineStr\"><is><t>其他</t></is></c></row>"
              "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>" + code.toUtf8() + "</t></is></c><c r=\"B2\" t=\"s\"><v>1</v></c>"
              "<c r=\"C2\" t=\"inlineStr\"><is><t>" + other + "</t></is></c></row>"
              "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>  B1</t></is></c><c r=\"B3\" t=\"s\"><v>2</v></c></row>"
              "<row r=\"4\"><c r=\"C4\" t=\"inlineStr\"><is><t>only other</t></is></c></row>",
              {}, {}, {s("物品名称"), name, s("短名")});
    // Each named column keeps at most its width plus one character; columns not named keep
    // nothing.
    const SheetColumns use = {{s("物品编码"), 16}, {s("物品名称"), 50}};
    // The code drops its blanks, then 30,000 A are cut to 16 + 1 = 17; 20,000 × 名 are cut to 50 +
    // 1 = 51.
    const SheetTable t = SheetReader::readTable(file, QStringLiteral("Sheet1"), use);
    // 其他 is still listed among the headers, though it is not in use.
    EXPECT_EQ(t.headers, (QStringList{s("物品编码"), s("物品名称"), s("其他")}));
    ASSERT_EQ(t.rows.size(), 2);  // the row with only an unused column holds nothing kept
    // Cut to the width and one more, blanks in front left out; texts that fit stay as they are.
    EXPECT_EQ(t.rows[0], (QStringList{QString(17, 'A'), QString::fromUtf8("名").repeated(51), QString()}));
    EXPECT_EQ(t.rows[1], (QStringList{s("  B1"), s("短名"), QString()}));
    // Read whole, the same sheet has every text as it stands.
    const SheetTable whole = SheetReader::readTable(file);
    EXPECT_EQ(whole.rows[0], (QStringList{code, name, QString::fromLatin1(other)}));
    EXPECT_EQ(whole.rows.size(), 3);
}
