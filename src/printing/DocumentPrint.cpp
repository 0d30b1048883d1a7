/*
 * Reads one stored document of any of the nine kinds and turns it into a Report for preview. Each
 * kind's spec gives its service name, header field rows, footer fields and signature lines, while
 * its tables, price column and supplier column come from docKind. read finds the spec by header
 * table name, queries the header row and, unless it is missing or cancelled, the lines, then fills
 * a Document of display strings and totals. report hands that Document to layout, show previews
 * the result, and the Print… functions are per-kind entry points that take only the number.
 */
#include "printing/DocumentPrint.h"

#include "app/DocKinds.h"
#include "app/TfrmDM.h"
#include "platform/Clock.h"
#include "platform/SqlDialect.h"
#include "platform/Db.h"
#include "platform/Money.h"

#include <QDate>
#include <QSqlRecord>

#include <vector>

namespace DocumentPrint {

namespace {

// ---- the nine kinds ---------------------------------------------------------

struct FieldSpec {
    const char* label;
    const char* column;   // of the header row as read (see headerSql)
};

struct KindSpec {
    DocKind kind;             // tables, price column (none: no price or amount columns) and supplier from the kinds table
    const char* service;
    bool lineStorage;         // the lines show their storage ("入库仓库")
    std::vector<std::vector<FieldSpec>> headerRows;  // "编号：" is added at the end of the last row
    std::vector<FieldSpec> footerFields;
    std::vector<const char*> signatures;
};

// In menu order. The person columns: theCGPro buyer, theTHPro returner,
// theLYPro requisitioner or borrower, theGHPro returner of loans, theSQPro
// applicant, thePZPro approver, theBGPro handler.
const std::vector<KindSpec>& specs() {
    // The order here is the order kinds() returns. Every kind has at least one header row, which
    // read needs because it appends "编号：" to the last row.
    static const std::vector<KindSpec> s = {
        {DocKind::SQ, "PrintSQ", false,
         {{{"申请日期：", "myDate"}, {"申请人：", "theSQPro"}, {"经办人：", "theBGPro"}}},
         {},
         {"申请人签字：", "审批人签字：", "经办人签字："}},
        {DocKind::CG, "PrintIn_CG", false,
         {{{"商家名称：", "MName"}}},
         {{"采购日期：", "myDate"}, {"采购人：", "theCGPro"}, {"经办人：", "theBGPro"}, {"入库仓库：", "StorageName"}},
         {"采购人签字：", "经办人签字："}},
        {DocKind::TH, "PrintOut_TH", false,
         {{{"商家名称：", "MName"}}},
         {{"退货日期：", "myDate"}, {"退货人：", "theTHPro"}, {"经办人：", "theBGPro"}, {"出库仓库：", "StorageName"}},
         {"退货人签字：", "经办人签字："}},
        {DocKind::LY, "PrintOut_LY", false,
         {{{"领用日期：", "myDate"}}, {{"出库仓库：", "SName"}, {"领用人：", "theLYPro"}, {"经办人：", "theBGPro"}}},
         {},
         {"领用人签字：", "经办人签字：", "审批人签字："}},
        {DocKind::JY, "PrintOut_JC", false,
         {{{"借用日期：", "myDate"}, {"出库仓库：", "SName"}},
          {{"借用人：", "theLYPro"}, {"审批人：", "thePZPro"}, {"经办人：", "theBGPro"}}},
         {},
         {"借用人签字：", "审批人签字：", "经办人签字："}},
        {DocKind::GH, "PrintIn_GH", true,
         {{{"归还日期：", "myDate"}, {"归还人：", "theGHPro"}, {"经办人：", "theBGPro"}}},
         {},
         {"归还人签字：", "经办人签字："}},
        {DocKind::DB, "PrintDB", false,
         {{{"调拨日期：", "myDate"}}, {{"调拨仓库：", "DBName"}, {"入库仓库：", "RKName"}, {"经办人：", "theBGPro"}}},
         {},
         {"经办人签字："}},
        {DocKind::BS, "PrintOut_BS", false,
         {{{"报损日期：", "myDate"}}, {{"出库仓库：", "SName"}, {"审批人：", "thePZPro"}, {"经办人：", "theBGPro"}}},
         {},
         {"审批人签字：", "经办人签字："}},
        {DocKind::BY, "PrintIn_BY", false,
         {{{"报溢日期：", "myDate"}}, {{"入库仓库：", "SName"}, {"审批人：", "thePZPro"}, {"经办人：", "theBGPro"}}},
         {},
         {"审批人签字：", "经办人签字："}},
    };
    return s;
}

// A linear search by header table name; an unknown name gives null.
const KindSpec* specOf(const QString& headerTable) {
    for (const KindSpec& k : specs())
        if (headerTable == docKind(k.kind).headerTable) return &k;
    return nullptr;
}

const KindSpec& requireSpec(const QString& headerTable) {
    const KindSpec* k = specOf(headerTable);
    // An unknown table name ends the print with a DbError rather than an empty report.
    if (!k) throw DbError(QStringLiteral("没有这种单据：") + headerTable);
    return *k;
}

QString u(const char* s) { return QString::fromUtf8(s); }

const QString kUnderscores = QStringLiteral("_____________________");  // 21

// ---- reading ------------------------------------------------------------------

// The table names come from the kinds table, never from the caller's text.
QString headerSql(Db& db, const KindSpec& k) {
    // Kinds with a supplier column also join the merchant and the storage; the storage name comes
    // from SStorage by SID and falls back to the header's own SName. ORDER BY H.ID makes the
    // lowest ID win when several headers share a number.
    const DocKindInfo& info = docKind(k.kind);
    const QString h = info.headerTable;
    if (!info.supplierColumn.isEmpty())
        return dialectOf(db).firstRow(QStringLiteral("SELECT H.*, M.MName AS MName, coalesce(S.SName, H.SName) AS StorageName FROM %1 H "
                                                    "LEFT JOIN UMerchant M ON M.ID = H.MID LEFT JOIN SStorage S ON S.ID = H.SID "
                                                    "WHERE H.theNum = ? ORDER BY H.ID")
                                         .arg(h));
    return dialectOf(db).firstRow(QStringLiteral("SELECT H.* FROM %1 H WHERE H.theNum = ? ORDER BY H.ID").arg(h));
}

// A loan's lines show when they are due back ("应还日期").
bool dueDates(const KindSpec& k) { return k.kind == DocKind::JY; }

QString linesSql(const KindSpec& k) {
    const DocKindInfo& info = docKind(k.kind);
    // Kinds without a price column select 0 as the price, so theSum is 0 as well.
    const QString price = info.priceColumn.isEmpty() ? QStringLiteral("0") : QStringLiteral("L.") + info.priceColumn;
    // %1 is the lines table, %2 the price, %3 the line's storage name, %4 the storage join (ending
    // in a space before WHERE), and %5 the loan days. Lines with a non-zero theDel are left out.
    // read takes the columns by position 0–10, so their order must not change.
    return QStringLiteral("SELECT L.myID, A.theNum AS ANum, A.AName, A.AStandard, A.AUnit, %2 AS APrice, L.theCount, "
                          "%2 * L.theCount AS theSum, L.Remark, %3 AS SName, %5 AS theGH FROM %1 L "
                          "LEFT JOIN UArticle A ON A.ID = L.AID %4"
                          "WHERE L.theNum = ? AND L.theDel = 0 ORDER BY L.myID, L.ID")
        .arg(info.linesTable, price, k.lineStorage ? QStringLiteral("S.SName") : QStringLiteral("NULL"),
             k.lineStorage ? QStringLiteral("LEFT JOIN SStorage S ON S.ID = L.SID ") : QString(),
             dueDates(k) ? QStringLiteral("L.theGH") : QStringLiteral("NULL"));
}

// A null value prints as empty, doubles and floats through Money::text, and anything else through
// toString.
QString textOf(const QVariant& v) {
    if (v.isNull()) return QString();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return Money::text(v.toDouble());
    default: return v.toString();
    }
}

} // namespace

QStringList kinds() {
    QStringList out;
    for (const KindSpec& k : specs()) out << docKind(k.kind).headerTable;
    return out;
}

bool isKind(const QString& headerTable) { return specOf(headerTable) != nullptr; }

QString serviceName(const QString& headerTable) {
    const KindSpec* k = specOf(headerTable);
    // An unknown kind gives an empty service name.
    return k ? QLatin1String(k->service) : QString();
}

// The unit name with the lowest ID starts every document title.
QString PrintUnit(Db& db) { return db.scalar(dialectOf(db).firstRow(QStringLiteral("SELECT UName FROM SUnit ORDER BY ID"))).toString(); }

QString PrintDJ(Db& db, const QString& key) {
    return db.scalar(dialectOf(db).firstRow(QStringLiteral("SELECT theName FROM SDJ WHERE theT = ? ORDER BY ID")), {key}).toString();
}

Document read(Db& db, const QString& headerTable, const QString& number) {
    const KindSpec& k = requireSpec(headerTable);
    Document d;
    d.headerTable = headerTable;
    // Title is the unit name followed by the document name stored under this header table's key in
    // SDJ.
    d.title = PrintUnit(db) + PrintDJ(db, headerTable);
    d.priced = !docKind(k.kind).priceColumn.isEmpty();
    d.dueDates = dueDates(k);

    QSqlRecord header;
    QSqlQuery hq = db.query(headerSql(db, k), {number});
    // With no header row, found stays false and every header value below is empty, but a document
    // is still built and laid out.
    if (hq.next()) {
        header = hq.record();
        d.found = true;
        // A non-zero theDel marks the document cancelled, and its lines are then not read.
        d.cancelled = header.value(QStringLiteral("theDel")).toLongLong() != 0;
    }
    auto value = [&](const char* column) { return d.found ? textOf(header.value(QLatin1String(column))) : QString(); };

    for (const auto& row : k.headerRows) {
        QList<Field> fields;
        for (const FieldSpec& f : row) fields.append({u(f.label), value(f.column)});
        d.headerRows.append(fields);
    }
    // The number always closes the last header row, where layout sets it right-aligned.
    d.headerRows.last().append({QStringLiteral("编号："), value("theNum")});
    for (const FieldSpec& f : k.footerFields) d.footerFields.append({u(f.label), value(f.column)});
    d.remark = value("Remark");
    // Each signature label is followed by a blank line of underscores to sign on.
    for (const char* s : k.signatures) d.signatures << u(s) + kUnderscores;
    d.printTime = Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));

    double count = 0;
    double amount = 0;
    if (d.found && !d.cancelled) {
        QSqlQuery lq = db.query(linesSql(k), {number});
        while (lq.next()) {
            Line l;
            l.myID = textOf(lq.value(0));
            l.code = lq.value(1).toString();
            l.name = lq.value(2).toString();
            l.standard = lq.value(3).toString();
            l.unit = lq.value(4).toString();
            // The raw count and the SQL-computed amount feed the totals before any formatting.
            const double lineCount = lq.value(6).toDouble();
            const double lineAmount = lq.value(7).toDouble();
            // Kinds without a price leave the price and amount cells empty.
            if (d.priced) {
                l.price = Reports::amountText(lq.value(5).toDouble());
                l.amount = Reports::amountText(lineAmount);
            }
            l.count = Money::text(lineCount);
            l.remark = lq.value(8).toString();
            l.storage = lq.value(9).toString();
            if (d.dueDates) {
                // Due back: the document's date plus the line's loan days.
                const QDate lent = QDate::fromString(value("myDate"), QStringLiteral("yyyy-MM-dd"));
                if (lent.isValid() && !lq.value(10).isNull())
                    l.due = lent.addDays(lq.value(10).toLongLong()).toString(QStringLiteral("yyyy-MM-dd"));
            }
            count += lineCount;
            amount += lineAmount;
            d.lines.append(l);
        }
    }
    // The count sum is passed through Money::round4 before formatting, so floating noise from
    // adding such values as 0.1 and 0.2 does not reach the page.
    d.totalCount = Money::text(Money::round4(count));
    d.totalAmount = Reports::amountText(amount);
    return d;
}

Reports::Report report(Db& db, const QString& headerTable, const QString& number) {
    return layout(read(db, headerTable, number));
}

void show(const QString& headerTable, const QString& number) {
    // Uses the program's shared database from DM().
    const Reports::Report r = report(DM().db(), headerTable, number);
    r.preview();
}

// Each entry point names its kind by enum and takes the table name from docKind; the loan kind JY
// is printed by PrintOut_JC.
void PrintIn_CG(const QString& n) { show(docKind(DocKind::CG).headerTable, n); }
void PrintOut_TH(const QString& n) { show(docKind(DocKind::TH).headerTable, n); }
void PrintOut_LY(const QString& n) { show(docKind(DocKind::LY).headerTable, n); }
void PrintOut_JC(const QString& n) { show(docKind(DocKind::JY).headerTable, n); }
void PrintIn_GH(const QString& n) { show(docKind(DocKind::GH).headerTable, n); }
void PrintDB(const QString& n) { show(docKind(DocKind::DB).headerTable, n); }
void PrintOut_BS(const QString& n) { show(docKind(DocKind::BS).headerTable, n); }
void PrintIn_BY(const QString& n) { show(docKind(DocKind::BY).headerTable, n); }
void PrintSQ(const QString& n) { show(docKind(DocKind::SQ).headerTable, n); }

} // namespace DocumentPrint
