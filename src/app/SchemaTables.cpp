#include "app/SchemaTables.h"

#include "app/DocKinds.h"
#include "app/MenuCatalogue.h"
#include "platform/PasswordHash.h"

#include <vector>

namespace SchemaTables {

namespace {

// Text columns ignore ASCII case in comparisons; a text column with a width
// refuses longer values, as the original engine did.
ColumnDef text(const char* name, int width = 0) {
    ColumnDef c;
    c.name = QString::fromLatin1(name);
    c.kind = ColumnDef::Text;
    c.width = width;
    return c;
}
// A date the program writes as yyyy-MM-dd.
ColumnDef date(const char* name, int width = 10) {
    ColumnDef c = text(name, width);
    c.fixedForm = true;
    return c;
}
// A document's number: the date and a running count (TfrmDM::numberOf).
// The codes of articles and people, also theNum, are typed by the user: text().
ColumnDef docNumber(const char* name = "theNum") { return date(name, 12); }
// A name the large lists, statistics and finders sort by.
ColumnDef sorted(ColumnDef c) {
    c.gbkKey = true;
    return c;
}
// Number columns refuse text.
ColumnDef integer(const char* name, int def = 0, bool withDefault = true) {
    ColumnDef c;
    c.name = QString::fromLatin1(name);
    c.kind = ColumnDef::Integer;
    if (withDefault) c.defaultValue = QString::number(def);
    return c;
}
// An ID of another table's row; no default.
ColumnDef ref(const char* name) { return integer(name, 0, false); }
ColumnDef money(const char* name) {
    ColumnDef c;
    c.name = QString::fromLatin1(name);
    c.kind = ColumnDef::Number;
    c.defaultValue = QStringLiteral("0");
    return c;
}
ColumnDef bit(const char* name) { return integer(name, 0); }
ColumnDef since(int version, ColumnDef c) {
    c.since = version;
    return c;
}
// A text column that version widened from its older width.
ColumnDef widened(int version, int olderWidth, ColumnDef c) {
    c.widenedIn = version;
    c.olderWidth = olderWidth;
    return c;
}

IndexDef index(const QString& name, const QStringList& columns, bool unique = false) { return {name, QString(), columns, unique}; }
// The index named after its table and columns ("UWare_AID_SID").
IndexDef on(const QStringList& columns, bool unique = false) { return {QString(), QString(), columns, unique}; }
IndexDef uniqueOn(const QStringList& columns) { return on(columns, true); }

TableDef table(const QString& name, QList<ColumnDef> columns, QList<IndexDef> indexes = {}, int sinceVersion = 0) {
    TableDef t;
    t.name = name;
    ColumnDef id;
    id.name = QStringLiteral("ID");
    id.kind = ColumnDef::Key;
    t.columns << id << columns;
    for (IndexDef& i : indexes) {
        i.table = name;
        if (i.name.isEmpty()) i.name = name + QLatin1Char('_') + i.columns.join(QLatin1Char('_'));
    }
    t.indexes = indexes;
    t.since = sinceVersion;
    return t;
}

// The columns of each kind's header and lines tables beyond those every kind
// has, and the covering indexes the periodic reports and item lists read
// (empty: none); names and titles come from the kinds table.
struct KindColumns {
    DocKind kind;
    QList<ColumnDef> headerExtra;
    QList<ColumnDef> lineExtra;
    QStringList headerReport;
    QStringList linesReport;
};

std::vector<KindColumns> kindColumns() {
    const QStringList head = {QStringLiteral("myDate"), QStringLiteral("theDel"), QStringLiteral("theNum")};
    const QStringList lines = {QStringLiteral("theNum"), QStringLiteral("theDel"), QStringLiteral("theCount")};
    const QString sName = QStringLiteral("SName"), aid = QStringLiteral("AID"), price = QStringLiteral("thePrice");
    // Requisitions and loans: also what their item lists total and sort by
    // (returned quantity, article, recipient), so that a year's list is read
    // from the indexes alone.
    const QStringList lent = lines + QStringList{price, QStringLiteral("GHCount"), aid};
    const QStringList lentHead = head + QStringList{sName, QStringLiteral("theLYPro")};
    return {
        {DocKind::SQ, {text("theSQPro", 20), text("DName")},
         {money("APrice"), money("theCG"), money("theLY"), money("theJY")}, head, lines + QStringList{aid}},
        {DocKind::CG, {sorted(text("theCGPro", 20)), ref("MID"), ref("SID"), sorted(text("SName", 20))},
         {money("APrice"), ref("SID")}, head + QStringList{sName}, lines + QStringList{QStringLiteral("APrice")}},
        {DocKind::TH, {sorted(text("theTHPro", 20)), ref("MID"), ref("SID"), sorted(text("SName", 20))},
         {money("APrice"), ref("SID")}, {}, {}},
        {DocKind::LY, {sorted(text("theLYPro", 20)), sorted(text("DName")), text("SName", 20)},
         {money("thePrice"), ref("SID"), money("GHCount")}, lentHead, lent},
        {DocKind::JY, {sorted(text("theLYPro", 20)), text("thePZPro", 20), sorted(text("DName")), text("SName", 20)},
         {money("thePrice"), ref("SID"), money("GHCount"), integer("theGH")}, lentHead, lent},
        {DocKind::GH, {text("theGHPro", 20)}, {ref("SID"), ref("JYID"), text("JYT", 20)}, head, lines + QStringList{aid}},
        {DocKind::DB, {text("DBName", 20), text("RKName", 20)}, {money("thePrice"), ref("DBID"), ref("RKID")}, {}, {}},
        {DocKind::BS, {sorted(text("thePZPro", 20)), text("SName", 20)}, {money("thePrice"), ref("SID")},
         head + QStringList{sName}, lines + QStringList{price}},
        {DocKind::BY, {sorted(text("thePZPro", 20)), text("SName", 20)}, {money("thePrice"), ref("SID")}, {}, {}},
    };
}

QList<TableDef> build() {
    QList<TableDef> s;
    // Settings and users.
    s << table(QStringLiteral("SUser"), {text("UName", 12), widened(10, 12, text("UPass", PasswordHash::storedWidth())), text("Remark", 50), text("thePY", 255),
                                         text("theM", 2), text("theD", 2), text("theE", 2)});
    s << table(QStringLiteral("SMenu"), {text("MNum", 3), text("MName", 50)});
    s << table(QStringLiteral("SLevel"), {ref("UID"), text("MNum", 3)}, {on({QStringLiteral("UID")})});
    s << table(QStringLiteral("SLW"), {ref("UID"), text("SName", 20)}, {on({QStringLiteral("UID")})});
    s << table(QStringLiteral("SMRX"), {integer("theCK", 1), text("theJBR", 20), text("theCGR", 20), text("thePZR", 20),
                                        bit("theFKC"), bit("theTX"), integer("theGH", 7), bit("YJMin"), bit("YJMax"),
                                        bit("Z_LY"), bit("Z_JY"), bit("Z_GH"), bit("Z_DB"), text("ImgPath", 50)});
    s << table(QStringLiteral("SUnit"), {text("UName", 40)});
    s << table(QStringLiteral("SDJ"), {text("theT", 20), text("theName", 20)});
    s << table(QStringLiteral("RUser"), {text("UName", 20)});
    // Master data.
    s << table(QStringLiteral("SStorage"), {sorted(text("SName", 20)), text("Remark", 50), text("thePY", 255)});
    s << table(QStringLiteral("SPlace"), {text("PName", 20), text("Remark", 50)});
    s << table(QStringLiteral("SDepartment"), {text("DName", 20), text("thePY", 255), text("Remark", 50)});
    s << table(QStringLiteral("SPerson"),
               {text("theNum", 16), text("DName", 20), text("PName", 20), text("theJob", 20), text("thePhone", 50),
                text("theIDCard", 20), text("theAddress", 100), text("Remark", 50), text("thePY", 255)},
               {on({QStringLiteral("DName")}), on({QStringLiteral("theNum")})});
    s << table(QStringLiteral("UMerchant"),
               {text("MName", 50), text("MPhone", 30), text("MProson", 20), text("MAddress", 100), text("Remark", 50),
                text("thePY", 255)},
               {on({QStringLiteral("MName")})});
    s << table(QStringLiteral("UAType"), {text("theName", 20), text("Remark", 50)});
    s << table(QStringLiteral("UArticle"),
               {text("theNum", 16), date("theDate"), sorted(text("AType", 20)), sorted(text("AName", 50)),
                sorted(text("AStandard", 20)), sorted(text("AUnit", 10)), money("APrice"), text("thePY", 255),
                text("Remark", 50), text("PName", 20), integer("FJCount"), ref("YJMin"), ref("YJMax"), text("theYJ", 2)},
               {on({QStringLiteral("theNum")}), on({QStringLiteral("theDate")}), on({QStringLiteral("thePY")})});
    s << table(QStringLiteral("UAccessory"), {ref("AID"), text("theName", 30), integer("theCount"), text("Remark", 50)},
               {on({QStringLiteral("AID")})});
    s << table(QStringLiteral("UAFiles"), {ref("AID"), text("FType", 10), money("FSize")}, {on({QStringLiteral("AID")})});
    s << table(QStringLiteral("UAPack"), {text("theName", 20), text("Remark", 50)});
    s << table(QStringLiteral("UAPList"),
               {text("theName", 20), ref("AID"), money("APrice"), money("theCount"), text("Remark", 50), integer("myID")},
               {on({QStringLiteral("theName")})});
    // Stock and ledger: one stock row per article and storage.
    s << table(QStringLiteral("UWare"), {ref("AID"), ref("SID"), money("WCount")},
               {uniqueOn({QStringLiteral("AID"), QStringLiteral("SID")}), on({QStringLiteral("SID")})});
    s << table(QStringLiteral("UWList"),
               {text("theType", 10), docNumber(), ref("SID"), ref("AID"), money("theIn"), money("theOut"), date("theDate"),
                text("UName", 20), money("KCCount")},
               {on({QStringLiteral("AID"), QStringLiteral("SID")}), on({QStringLiteral("theDate")}), on({QStringLiteral("theNum")})});
    // Documents: a document's number is its own (no two headers of a kind
    // share one); the person columns the finders and queries filter on
    // (theLYPro, theCGPro, ...) are indexed. The periodic reports read a
    // range of document dates and, per document, its live lines' quantity
    // and price (or article): covering indexes.
    for (const KindColumns& k : kindColumns()) {
        const DocKindInfo& info = docKind(k.kind);
        QList<IndexDef> hi = {uniqueOn({QStringLiteral("theNum")}), on({QStringLiteral("theDate")}), on({QStringLiteral("myDate")})};
        for (const ColumnDef& c : k.headerExtra)
            if (c.name.endsWith(QLatin1String("Pro"))) hi << on({c.name});
        if (!k.headerReport.isEmpty()) hi << index(info.headerTable + QStringLiteral("_report"), k.headerReport);
        QList<ColumnDef> hc = {docNumber(), date("myDate"), date("theDate"), text("theUser", 12), text("theBGPro", 20),
                               text("Remark", 100), integer("theDel")};
        s << table(info.headerTable, hc + k.headerExtra, hi);
        QList<IndexDef> li = {on({QStringLiteral("theNum")}), on({QStringLiteral("AID")})};
        if (!k.linesReport.isEmpty()) li << index(info.linesTable + QStringLiteral("_report"), k.linesReport);
        QList<ColumnDef> lc = {docNumber(), ref("AID"), money("theCount"), text("Remark", 50), integer("myID"), integer("theDel")};
        TableDef lt = table(info.linesTable, lc + k.lineExtra, li);
        lt.linesOf = info.headerTable;
        s << lt;
    }
    // What a clearing took away (maintenance): per document, article and
    // storage the lines' stock effect or the ledger's net that went, and per
    // requisition or loan line the quantity of the returns that went, so that
    // the documents and the ledger still add up after it.
    s << table(QStringLiteral("UClean"),
               {date("theDate"), text("theTable", 12), docNumber(), integer("AID"), integer("SID"), money("theLines"),
                money("theLedger"), text("JYT", 20), integer("JYID")},
               {}, 6);
    // Report work table.
    QList<ColumnDef> ubb = {date("myDate", 30)};
    for (const char* k : {"SQ", "CG", "LY", "JY", "GH", "BS"}) {
        const QByteArray p(k);
        ubb << integer((p + "1").constData()) << money((p + "2").constData()) << money((p + "3").constData());
    }
    s << table(QStringLiteral("UBB"), ubb);
    // The reports' period totals (PeriodTotals): what the daily, monthly and
    // yearly reports show, per period (theSpan 1 day, 2 month, 3 year; myDate
    // the period's key), report kind, storage and, for requests and returns,
    // article, kept with every booking. An amount is theAmount plus
    // theAmountRest / 10000 (its digits beyond the fourth decimal), so that
    // both engines keep it exactly.
    s << table(QStringLiteral("UBBSum"),
               {integer("theSpan", 0, false), date("myDate"), text("theKind", 2), text("SName", 20), integer("AID", 0, false),
                integer("theDocs"), money("theCount"), money("theAmount"), money("theAmountRest")},
               {index(QStringLiteral("UBBSum_key"),
                      {QStringLiteral("theSpan"), QStringLiteral("myDate"), QStringLiteral("theKind"), QStringLiteral("SName"),
                       QStringLiteral("AID")},
                      true)},
               9);
    // Stocktakes: the header, and one line per article of the snapshot (or
    // added while counting) with its expected and counted quantity.
    // theStatus is "盘点中", "已过账" or "已作废"; theMark is the last ledger
    // row (UWList.ID) when the snapshot was taken, so movements booked during
    // the count are the ledger rows after it; theBS and theBY are the
    // write-off and surplus numbers of the posting. A line's theExpect is the
    // stock at the snapshot (also for an article added later, theExtra 1),
    // theCount the counted quantity once theCounted is 1, thePrice the
    // article's price at posting. thePos is the last ledger row when the line
    // was counted (0: at the snapshot), so the book stock it is compared with
    // is theExpect plus the ledger rows of the article after theMark up to
    // thePos; theMove is that net movement, fixed at posting. One line per
    // article and stocktake: two counters adding the same article at once
    // cannot make it twice.
    s << table(QStringLiteral("UPD"),
               {docNumber(), date("myDate"), date("theDate"), text("theUser", 12), text("theBGPro", 20), text("thePZPro", 20),
                text("Remark", 100), ref("SID"), text("SName", 20), text("AType", 20), text("PName", 20), bit("theZero"),
                bit("theBlind"), text("theStatus", 6), integer("theMark"), bit("theZeroUn"), docNumber("theBS"),
                docNumber("theBY"), date("thePostDate")},
               {uniqueOn({QStringLiteral("theNum")}), on({QStringLiteral("myDate")})}, 5);
    s << table(QStringLiteral("UPD_Bill"),
               {docNumber(), ref("AID"), money("theExpect"), money("theCount"), bit("theCounted"), bit("theExtra"),
                money("thePrice"), since(8, integer("thePos")), since(8, money("theMove"))},
               {uniqueOn({QStringLiteral("theNum"), QStringLiteral("AID")})}, 5);
    return s;
}

// The server's dialect reads from the installed tables which columns it keeps
// a GBK key of; every program that opens a database links this file.
const bool installed = [] {
    TableDefs::install(tables());
    return true;
}();

} // namespace

const QList<TableDef>& tables() {
    static const QList<TableDef> t = build();
    return t;
}

const TableDef* find(const QString& name) {
    for (const TableDef& t : tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

QList<IndexDef> indexes() {
    QList<IndexDef> out;
    for (const TableDef& t : tables()) out << t.indexes;
    return out;
}

const QList<OlderIndex>& olderIndexes() {
    static const QList<OlderIndex> t = [] {
        QList<OlderIndex> l;
        // A document's number became unique with version 7.
        QStringList numbered;
        for (const DocKindInfo& k : docKinds()) numbered << k.headerTable;
        numbered << QStringLiteral("UPD");
        for (const QString& n : numbered) l.append({7, {n + QStringLiteral("_theNum"), n, {QStringLiteral("theNum")}, false}});
        // The requisition and loan indexes grew columns with version 4.
        for (const char* h : {"UOut_LY", "UOut_JC"}) {
            const QString n = QString::fromLatin1(h), b = n + QStringLiteral("_Bill");
            l.append({4, {b + QStringLiteral("_report"), b,
                          {QStringLiteral("theNum"), QStringLiteral("theDel"), QStringLiteral("theCount"), QStringLiteral("thePrice")},
                          false}});
            l.append({4, {n + QStringLiteral("_report"), n,
                          {QStringLiteral("myDate"), QStringLiteral("theDel"), QStringLiteral("theNum"), QStringLiteral("SName")},
                          false}});
        }
        return l;
    }();
    return t;
}

QList<Row> initialRows(const QString& unitName) {
    QList<Row> r;
    r.append({QStringLiteral("SMRX"),
              {QStringLiteral("ID"), QStringLiteral("theCK"), QStringLiteral("theJBR"), QStringLiteral("theCGR"), QStringLiteral("thePZR"),
               QStringLiteral("theFKC"), QStringLiteral("theTX"), QStringLiteral("theGH"), QStringLiteral("YJMin"), QStringLiteral("YJMax"),
               QStringLiteral("Z_LY"), QStringLiteral("Z_JY"), QStringLiteral("Z_GH"), QStringLiteral("Z_DB"), QStringLiteral("ImgPath")},
              {1, 1, QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), 0, 1, 7, 0, 0, 0, 0, 0, 0, QStringLiteral("")}});
    r.append({QStringLiteral("SUnit"), {QStringLiteral("UName")}, {unitName}});
    for (const DocKindInfo& k : docKinds())
        r.append({QStringLiteral("SDJ"), {QStringLiteral("theT"), QStringLiteral("theName")}, {k.headerTable, k.title}});
    r.append({QStringLiteral("SUser"),
              {QStringLiteral("UName"), QStringLiteral("UPass"), QStringLiteral("Remark"), QStringLiteral("thePY"), QStringLiteral("theM"),
               QStringLiteral("theD"), QStringLiteral("theE")},
              {QStringLiteral("系统管理员"), PasswordHash::hash(QString()), QStringLiteral(""), QStringLiteral("XTGLY"), QStringLiteral("是"), QStringLiteral("是"),
               QStringLiteral("是")}});
    for (const MenuEntry* e : codedEntries()) {
        r.append({QStringLiteral("SMenu"), {QStringLiteral("MNum"), QStringLiteral("MName")}, {e->code, menuName(*e)}});
        r.append({QStringLiteral("SLevel"), {QStringLiteral("UID"), QStringLiteral("MNum")}, {1, e->code}});
    }
    r.append({QStringLiteral("SStorage"), {QStringLiteral("SName"), QStringLiteral("Remark"), QStringLiteral("thePY")},
              {QStringLiteral("物品仓库"), QStringLiteral(""), QStringLiteral("WPCK")}});
    r.append({QStringLiteral("SLW"), {QStringLiteral("UID"), QStringLiteral("SName")}, {1, QStringLiteral("物品仓库")}});
    return r;
}

} // namespace SchemaTables
