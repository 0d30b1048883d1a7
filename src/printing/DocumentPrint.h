#pragma once
// The document prints: one A4 report per document, the same layout for the
// nine kinds, which differ only by a row of a table (header fields, footer
// fields, signatures, the line price column; see DocumentPrint.cpp).
//
// A print reads the document straight from its tables: the header row
// whatever its theDel (with its supplier and storage names where the kind
// has them, joined so that a deleted supplier leaves the name empty and the
// document printable), and the live lines (theDel 0) ordered by myID, each
// with its article's code, name, specification and unit. Lines print only
// under a live header: a cancelled document prints its header and no lines,
// and a number that matches no document prints an empty document (title,
// empty fields, no lines, zero totals) without a message.
//
// Prices and amounts show two decimals with thousands separators
// ("1,234.50"), quantities their shortest form ("2.5"); the print time is the
// clock's now as "yyyy-MM-dd hh:mm:ss".

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/Report.h"

class Db;

namespace DocumentPrint {

struct Field {
    QString label;   // "编号：", printed as it stands
    QString value;
};

struct Line {
    QString myID, code, name, standard, unit, price, count, amount, storage, remark;
    QString due;   // a loan line: the date it is due back (document date + its loan days)
};

// What one print shows, as text.
struct Document {
    QString headerTable;            // "UIn_CG"
    QString title;                  // organisation name immediately followed by the kind's title
    bool found = false;             // a header row with the number exists
    bool cancelled = false;         // its theDel is set
    bool priced = true;             // the columns "单价" and "金额" (not on the return of loans)
    bool dueDates = false;          // the column "应还日期" (the loan)
    QList<QList<Field>> headerRows; // the header fields row by row; "编号：" ends the last row
    QList<Line> lines;
    QString totalCount;             // "0" when there are no lines
    QString totalAmount;            // "0.00" when there are no lines
    QList<Field> footerFields;      // the purchase and the return to supplier only
    QString remark;                 // the header's Remark
    QString printTime;
    QStringList signatures;         // each label followed by its 21 underscores
};

// The header tables of the nine kinds, in menu order ("USQ", "UIn_CG", ...).
QStringList kinds();
bool isKind(const QString& headerTable);
// The service name of a kind ("PrintIn_CG" for "UIn_CG").
QString serviceName(const QString& headerTable);

// The organisation's name (the first SUnit row).
QString PrintUnit(Db& db);
// The printed title of a kind (its SDJ row); empty when it has none.
QString PrintDJ(Db& db, const QString& key);

// Reads document number of the kind. Throws DbError for an unknown kind.
Document read(Db& db, const QString& headerTable, const QString& number);
// The A4 report of a document.
Reports::Report layout(const Document& doc);
// read + layout.
Reports::Report report(Db& db, const QString& headerTable, const QString& number);

// Shows the document's report in the print preview (the data module's
// database). This is the service installed as the document print hook.
void show(const QString& headerTable, const QString& number);

// The nine services by their names.
void PrintIn_CG(const QString& number);
void PrintOut_TH(const QString& number);
void PrintOut_LY(const QString& number);
void PrintOut_JC(const QString& number);
void PrintIn_GH(const QString& number);
void PrintDB(const QString& number);
void PrintOut_BS(const QString& number);
void PrintIn_BY(const QString& number);
void PrintSQ(const QString& number);

} // namespace DocumentPrint
