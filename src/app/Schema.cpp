#include "app/Schema.h"

#include "app/DocKinds.h"
#include "app/MenuCatalogue.h"
#include "app/ServerSchema.h"
#include "platform/Db.h"
#include "platform/SqlDialect.h"
#include "platform/Money.h"
#include "platform/Os.h"
#include "platform/TempFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Column helpers. Text columns ignore ASCII case in comparisons; a text column
// with a width refuses longer values, as the original engine did.
QString text(const char* name, int width = 0) {
    QString n = QString::fromLatin1(name);
    QString s = n + QStringLiteral(" TEXT COLLATE NOCASE");
    if (width > 0) s += QStringLiteral(" CHECK (length(%1) <= %2)").arg(n).arg(width);
    return s;
}
// Number columns refuse text: a value the engine cannot take for a number
// ("1..2", "") is an error, never a stored text.
QString numeric(const QString& name) {
    return QStringLiteral(" CHECK (typeof(%1) IN ('integer', 'real', 'null'))").arg(name);
}
QString integer(const char* name, int def = 0, bool withDefault = true) {
    const QString n = QString::fromLatin1(name);
    QString s = n + QStringLiteral(" INTEGER");
    if (withDefault) s += QStringLiteral(" DEFAULT %1").arg(def);
    return s + numeric(n);
}
QString money(const char* name) {
    const QString n = QString::fromLatin1(name);
    return n + QStringLiteral(" REAL DEFAULT 0") + numeric(n);
}
QString bit(const char* name) {
    const QString n = QString::fromLatin1(name);
    return n + QStringLiteral(" INTEGER DEFAULT 0") + numeric(n);
}

QString table(const QString& name, const QStringList& columns) {
    return QStringLiteral("CREATE TABLE %1 (ID INTEGER PRIMARY KEY AUTOINCREMENT, %2)").arg(name, columns.join(QStringLiteral(", ")));
}

// The columns of each kind's header and lines tables beyond those every kind
// has; names and titles come from the kinds table.
struct KindColumns {
    DocKind kind;
    QStringList headerExtra;
    QStringList lineExtra;
};

std::vector<KindColumns> kindColumns() {
    return {
        {DocKind::SQ, {text("theSQPro", 20), text("DName")},
         {money("APrice"), money("theCG"), money("theLY"), money("theJY")}},
        {DocKind::CG, {text("theCGPro", 20), integer("MID", 0, false), integer("SID", 0, false), text("SName", 20)},
         {money("APrice"), integer("SID", 0, false)}},
        {DocKind::TH, {text("theTHPro", 20), integer("MID", 0, false), integer("SID", 0, false), text("SName", 20)},
         {money("APrice"), integer("SID", 0, false)}},
        {DocKind::LY, {text("theLYPro", 20), text("DName"), text("SName", 20)},
         {money("thePrice"), integer("SID", 0, false), money("GHCount")}},
        {DocKind::JC, {text("theLYPro", 20), text("thePZPro", 20), text("DName"), text("SName", 20)},
         {money("thePrice"), integer("SID", 0, false), money("GHCount"), integer("theGH")}},
        {DocKind::GH, {text("theGHPro", 20)},
         {integer("SID", 0, false), integer("JYID", 0, false), text("JYT", 20)}},
        {DocKind::DB, {text("DBName", 20), text("RKName", 20)},
         {money("thePrice"), integer("DBID", 0, false), integer("RKID", 0, false)}},
        {DocKind::BS, {text("thePZPro", 20), text("SName", 20)},
         {money("thePrice"), integer("SID", 0, false)}},
        {DocKind::BY, {text("thePZPro", 20), text("SName", 20)},
         {money("thePrice"), integer("SID", 0, false)}},
    };
}

// The stocktake's two tables. theStatus is "盘点中", "已过账" or "已作废";
// theMark is the last ledger row (UWList.ID) when the snapshot was taken, so
// movements booked during the count are the ledger rows after it; theBS and
// theBY are the write-off and surplus numbers of the posting. A line's
// theExpect is the stock at the snapshot (also for an article added later,
// theExtra 1), theCount the counted quantity once theCounted is 1, thePrice
// the article's price at posting. thePos is the last ledger row when the line
// was counted (0: at the snapshot), so the book stock it is compared with is
// theExpect plus the ledger rows of the article after theMark up to thePos;
// theMove is that net movement, fixed at posting.
QStringList stocktakeTables() {
    return {table("UPD", {text("theNum", 12), text("myDate", 10), text("theDate", 10), text("theUser", 12),
                          text("theBGPro", 20), text("thePZPro", 20), text("Remark", 100), integer("SID", 0, false),
                          text("SName", 20), text("AType", 20), text("PName", 20), bit("theZero"), bit("theBlind"),
                          text("theStatus", 6), integer("theMark"), bit("theZeroUn"), text("theBS", 12), text("theBY", 12),
                          text("thePostDate", 10)}),
            table("UPD_Bill", {text("theNum", 12), integer("AID", 0, false), money("theExpect"), money("theCount"),
                               bit("theCounted"), bit("theExtra"), money("thePrice"), integer("thePos"),
                               money("theMove")})};
}

// What a clearing took away (maintenance): per document, article and
// storage the lines' stock effect or the ledger's net that went, and per
// requisition or loan line the quantity of the returns that went, so that
// the documents and the ledger still add up after it.
QString clearingTable() {
    return table("UClean", {text("theDate", 10), text("theTable", 12), text("theNum", 12), integer("AID"), integer("SID"),
                            money("theLines"), money("theLedger"), text("JYT", 20), integer("JYID")});
}

// Every table of the newest schema, by name, with its CREATE TABLE statement.
QList<QPair<QString, QString>> tableStatements() {
    QStringList s;
    // Settings and users.
    s << table("SUser", {text("UName", 12), text("UPass", 12), text("Remark", 50), text("thePY", 255),
                         text("theM", 2), text("theD", 2), text("theE", 2)});
    s << table("SMenu", {text("MNum", 3), text("MName", 50)});
    s << table("SLevel", {integer("UID", 0, false), text("MNum", 3)});
    s << table("SLW", {integer("UID", 0, false), text("SName", 20)});
    s << table("SMRX", {integer("theCK", 1), text("theJBR", 20), text("theCGR", 20), text("thePZR", 20), bit("theFKC"),
                        bit("theTX"), integer("theGH", 7), bit("YJMin"), bit("YJMax"), bit("Z_LY"), bit("Z_JY"),
                        bit("Z_GH"), bit("Z_DB"), text("ImgPath", 50)});
    s << table("SUnit", {text("UName", 40)});
    s << table("SDJ", {text("theT", 20), text("theName", 20)});
    s << table("RUser", {text("UName", 20)});
    // Master data.
    s << table("SStorage", {text("SName", 20), text("Remark", 50), text("thePY", 255)});
    s << table("SPlace", {text("PName", 20), text("Remark", 50)});
    s << table("SDepartment", {text("DName", 20), text("thePY", 255), text("Remark", 50)});
    s << table("SPerson", {text("theNum", 16), text("DName", 20), text("PName", 20), text("theJob", 20), text("thePhone", 50),
                           text("theIDCard", 20), text("theAddress", 100), text("Remark", 50), text("thePY", 255)});
    s << table("UMerchant", {text("MName", 50), text("MPhone", 30), text("MProson", 20), text("MAddress", 100),
                             text("Remark", 50), text("thePY", 255)});
    s << table("UAType", {text("theName", 20), text("Remark", 50)});
    s << table("UArticle", {text("theNum", 16), text("theDate", 10), text("AType", 20), text("AName", 50),
                            text("AStandard", 20), text("AUnit", 10), money("APrice"), text("thePY", 255),
                            text("Remark", 50), text("PName", 20), integer("FJCount"), integer("YJMin", 0, false),
                            integer("YJMax", 0, false), text("theYJ", 2)});
    s << table("UAccessory", {integer("AID", 0, false), text("theName", 30), integer("theCount"), text("Remark", 50)});
    s << table("UAFiles", {integer("AID", 0, false), text("FType", 10), money("FSize")});
    s << table("UAPack", {text("theName", 20), text("Remark", 50)});
    s << table("UAPList", {text("theName", 20), integer("AID", 0, false), money("APrice"), money("theCount"),
                           text("Remark", 50), integer("myID")});
    // Stock and ledger.
    s << table("UWare", {integer("AID", 0, false), integer("SID", 0, false), money("WCount")});
    s << table("UWList", {text("theType", 10), text("theNum", 12), integer("SID", 0, false), integer("AID", 0, false),
                          money("theIn"), money("theOut"), text("theDate", 10), text("UName", 20), money("KCCount")});
    // Documents.
    for (const KindColumns& k : kindColumns()) {
        const QString h = docKind(k.kind).headerTable;
        QStringList hc = {text("theNum", 12), text("myDate", 10), text("theDate", 10), text("theUser", 12),
                          text("theBGPro", 20), text("Remark", 100), integer("theDel")};
        hc << k.headerExtra;
        s << table(h, hc);
        QStringList lc = {text("theNum", 12), integer("AID", 0, false), money("theCount"), text("Remark", 50),
                          integer("myID"), integer("theDel")};
        lc << k.lineExtra;
        s << table(docKind(k.kind).linesTable, lc);
    }
    s << clearingTable();
    // Report work table.
    QStringList ubb = {text("myDate", 30)};
    for (const char* k : {"SQ", "CG", "LY", "JY", "GH", "BS"}) {
        const QString c1 = QString::fromLatin1(k) + "1", c2 = QString::fromLatin1(k) + "2", c3 = QString::fromLatin1(k) + "3";
        ubb << QStringLiteral("%1 INTEGER DEFAULT 0").arg(c1) + numeric(c1);
        ubb << QStringLiteral("%1 REAL DEFAULT 0").arg(c2) + numeric(c2);
        ubb << QStringLiteral("%1 REAL DEFAULT 0").arg(c3) + numeric(c3);
    }
    s << table("UBB", ubb);
    // Stocktakes: the header, and one line per article of the snapshot (or
    // added while counting) with its expected and counted quantity.
    for (const QString& st : stocktakeTables()) s << st;

    QList<QPair<QString, QString>> out;
    for (const QString& st : s) {
        const QString name = st.section(QLatin1Char(' '), 2, 2);
        out.append({name, st});
    }
    return out;
}

// Every index of the newest schema. Written "IF NOT EXISTS": opening a
// database creates the ones it lacks, so adding an index needs no migration.
QStringList indexStatements() {
    QStringList s;
    for (const KindColumns& k : kindColumns()) {
        const QString h = docKind(k.kind).headerTable, b = docKind(k.kind).linesTable;
        // A document's number is its own: no two headers of a kind share one.
        s << QStringLiteral("CREATE UNIQUE INDEX %1_theNum ON %1(theNum)").arg(h);
        s << QStringLiteral("CREATE INDEX %1_theDate ON %1(theDate)").arg(h);
        s << QStringLiteral("CREATE INDEX %1_myDate ON %1(myDate)").arg(h);
        s << QStringLiteral("CREATE INDEX %1_theNum ON %1(theNum)").arg(b);
        s << QStringLiteral("CREATE INDEX %1_AID ON %1(AID)").arg(b);
        // The person columns the finders and queries filter on (theLYPro, theCGPro, ...).
        for (const QString& c : k.headerExtra) {
            const QString col = c.section(QLatin1Char(' '), 0, 0);
            if (col.endsWith(QLatin1String("Pro")))
                s << QStringLiteral("CREATE INDEX %1_%2 ON %1(%2)").arg(h, col);
        }
    }
    // The periodic reports read a range of document dates and, per document,
    // its live lines' quantity and price (or article): covering indexes.
    s << QStringLiteral("CREATE INDEX USQ_Bill_report ON USQ_Bill(theNum, theDel, theCount, AID)");
    s << QStringLiteral("CREATE INDEX UIn_CG_Bill_report ON UIn_CG_Bill(theNum, theDel, theCount, APrice)");
    // Requisitions and loans: also what their item lists total and sort by
    // (returned quantity, article, recipient), so a year's list is read from
    // the indexes alone.
    s << QStringLiteral("CREATE INDEX UOut_LY_Bill_report ON UOut_LY_Bill(theNum, theDel, theCount, thePrice, GHCount, AID)");
    s << QStringLiteral("CREATE INDEX UOut_JC_Bill_report ON UOut_JC_Bill(theNum, theDel, theCount, thePrice, GHCount, AID)");
    s << QStringLiteral("CREATE INDEX UIn_GH_Bill_report ON UIn_GH_Bill(theNum, theDel, theCount, AID)");
    s << QStringLiteral("CREATE INDEX UOut_BS_Bill_report ON UOut_BS_Bill(theNum, theDel, theCount, thePrice)");
    for (const char* h : {"USQ", "UIn_GH"})
        s << QStringLiteral("CREATE INDEX %1_report ON %1(myDate, theDel, theNum)").arg(QString::fromLatin1(h));
    for (const char* h : {"UIn_CG", "UOut_BS"})
        s << QStringLiteral("CREATE INDEX %1_report ON %1(myDate, theDel, theNum, SName)").arg(QString::fromLatin1(h));
    for (const char* h : {"UOut_LY", "UOut_JC"})
        s << QStringLiteral("CREATE INDEX %1_report ON %1(myDate, theDel, theNum, SName, theLYPro)").arg(QString::fromLatin1(h));
    // Indexes the services need on large data.
    s << QStringLiteral("CREATE UNIQUE INDEX UWare_AID_SID ON UWare(AID, SID)");
    s << QStringLiteral("CREATE INDEX UWare_SID ON UWare(SID)");
    s << QStringLiteral("CREATE INDEX UWList_AID_SID ON UWList(AID, SID)");
    s << QStringLiteral("CREATE INDEX UWList_theDate ON UWList(theDate)");
    s << QStringLiteral("CREATE INDEX UWList_theNum ON UWList(theNum)");
    s << QStringLiteral("CREATE INDEX UArticle_theNum ON UArticle(theNum)");
    s << QStringLiteral("CREATE INDEX UArticle_theDate ON UArticle(theDate)");
    s << QStringLiteral("CREATE INDEX UArticle_thePY ON UArticle(thePY)");
    s << QStringLiteral("CREATE INDEX UAccessory_AID ON UAccessory(AID)");
    s << QStringLiteral("CREATE INDEX UAFiles_AID ON UAFiles(AID)");
    s << QStringLiteral("CREATE INDEX UAPList_theName ON UAPList(theName)");
    s << QStringLiteral("CREATE INDEX SLevel_UID ON SLevel(UID)");
    s << QStringLiteral("CREATE INDEX SLW_UID ON SLW(UID)");
    s << QStringLiteral("CREATE INDEX SPerson_DName ON SPerson(DName)");
    s << QStringLiteral("CREATE INDEX SPerson_theNum ON SPerson(theNum)");
    s << QStringLiteral("CREATE INDEX UMerchant_MName ON UMerchant(MName)");
    // One line per article and stocktake: two counters adding the same
    // article at once cannot make it twice.
    s << QStringLiteral("CREATE UNIQUE INDEX UPD_Bill_theNum_AID ON UPD_Bill(theNum, AID)");
    s << QStringLiteral("CREATE UNIQUE INDEX UPD_theNum ON UPD(theNum)");
    s << QStringLiteral("CREATE INDEX UPD_myDate ON UPD(myDate)");
    for (QString& st : s) {
        st.replace(QStringLiteral("CREATE INDEX "), QStringLiteral("CREATE INDEX IF NOT EXISTS "));
        st.replace(QStringLiteral("CREATE UNIQUE INDEX "), QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS "));
    }
    return s;
}

} // namespace

namespace Schema {

const QStringList& documentTables() {
    static const QStringList t = [] {
        QStringList l;
        for (const DocKindInfo& k : docKinds()) l << k.headerTable;
        return l;
    }();
    return t;
}

const QStringList& numberedTables() {
    static const QStringList t = documentTables() + QStringList{QStringLiteral("UPD")};
    return t;
}

int separateRepeatedNumbers(Db& db, const QString& table) {
    if (!numberedTables().contains(table)) throw DbError(QStringLiteral("未知的表：%1").arg(table));
    const int width = columnWidth(db, table, QStringLiteral("theNum"));
    // Every row after the first of a number (the column ignores case, as the index does).
    QList<QPair<qlonglong, QString>> later;
    {
        QSqlQuery q = db.query(QStringLiteral("SELECT ID, theNum FROM %1 WHERE theNum IN "
                                              "(SELECT theNum FROM %1 GROUP BY theNum HAVING count(*) > 1) ORDER BY theNum, ID")
                                   .arg(table));
        QString previous;
        bool first = true;
        while (q.next()) {
            const QString number = q.value(1).toString();
            if (!first && number.compare(previous, Qt::CaseInsensitive) == 0) later.append({q.value(0).toLongLong(), number});
            previous = number;
            first = false;
        }
    }
    std::sort(later.begin(), later.end());
    for (const auto& row : later) {
        for (int k = 2;; ++k) {
            const QString suffix = QStringLiteral("-%1").arg(k);
            QString number = row.second + suffix;
            if (width > 0 && characterCount(number) > width) number = row.second.left(std::max(0, width - int(suffix.size()))) + suffix;
            if (db.count(QStringLiteral("SELECT 1 FROM %1 WHERE theNum = ? LIMIT 1").arg(table), {number}) == 0) {
                db.exec(QStringLiteral("UPDATE %1 SET theNum = ? WHERE ID = ?").arg(table), {number, row.first});
                break;
            }
        }
    }
    return static_cast<int>(later.size());
}

const QStringList& requiredTables() {
    static const QStringList t = {QStringLiteral("RUser"), QStringLiteral("SUnit")};
    return t;
}

const std::vector<Migration>& migrations() {
    static const std::vector<Migration> m = {
        // A return to supplier from a storage with a long name did not fit.
        {2, QStringLiteral("UOut_TH.SName 20 wide"), [](Db& db) { Schema::rebuildTable(db, QStringLiteral("UOut_TH")); }},
        // Number columns refuse text; every table is rebuilt with the checks.
        {3, QStringLiteral("number columns refuse text"), [](Db& db) {
             for (const auto& t : tableStatements())
                 if (db.hasTable(t.first)) Schema::rebuildTable(db, t.first);
         }},
        // The requisition and loan indexes grew columns: the narrower ones go
        // and the index list makes them again.
        {4, QStringLiteral("wider requisition and loan indexes"), [](Db& db) {
             for (const char* name : {"UOut_LY_report", "UOut_LY_Bill_report", "UOut_JC_report", "UOut_JC_Bill_report"})
                 db.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QString::fromLatin1(name)));
         }},
        // Stocktakes: their two tables, the menu entries "库存盘点单" and
        // "库存盘点查询" (with the separators before them), granted to the
        // administrator (user 1). Self-contained: it reads nothing of a later
        // schema.
        {5, QStringLiteral("stocktakes"), [](Db& db) {
             for (const QString& st : stocktakeTables()) {
                 const QString name = st.section(QLatin1Char(' '), 2, 2);
                 if (!db.hasTable(name)) db.exec(st);
             }
             const struct { const char* code; const char* name; } entries[] = {
                 {"114", "-"}, {"115", "库存盘点单"}, {"220", "-"}, {"221", "库存盘点查询"}};
             for (const auto& e : entries) {
                 const QString code = QString::fromLatin1(e.code);
                 if (db.count(QStringLiteral("SELECT 1 FROM SMenu WHERE MNum = ?"), {code}) == 0)
                     db.exec(QStringLiteral("INSERT INTO SMenu(MNum, MName) VALUES(?, ?)"), {code, QString::fromUtf8(e.name)});
                 db.exec(QStringLiteral("INSERT INTO SLevel(UID, MNum) SELECT ID, ? FROM SUser WHERE ID = 1 "
                                        "AND NOT EXISTS (SELECT 1 FROM SLevel WHERE UID = 1 AND MNum = ?)"),
                         {code, code});
             }
         }},
        // Clearing records what it takes away. Self-contained as above.
        {6, QStringLiteral("table of what clearing took"), [](Db& db) {
             if (!db.hasTable(QStringLiteral("UClean"))) db.exec(clearingTable());
         }},
        // Each header table holds a number once. A file written before may
        // hold one twice (two programs on one file, a copy from elsewhere):
        // nothing is dropped, the later rows get a number of their own, and
        // the plain number index goes so that the index list makes the
        // unique one.
        {7, QStringLiteral("document numbers unique"), [](Db& db) {
             for (const QString& t : Schema::numberedTables()) {
                 if (!db.hasTable(t)) continue;
                 Schema::separateRepeatedNumbers(db, t);
                 db.exec(QStringLiteral("DROP INDEX IF EXISTS %1_theNum").arg(t));
             }
         }},
        // A count line keeps the ledger position at which it was counted
        // (thePos) and, once posted, the movement up to it (theMove). Lines
        // counted before keep 0: compared with the snapshot, as they were.
        {8, QStringLiteral("count lines keep their ledger position"), [](Db& db) {
             if (db.isServer())
                 db.exec(QStringLiteral("ALTER TABLE UPD_Bill ADD COLUMN IF NOT EXISTS thePos bigint DEFAULT 0, "
                                        "ADD COLUMN IF NOT EXISTS theMove numeric(18,4) DEFAULT 0"));
             else if (db.hasTable(QStringLiteral("UPD_Bill")))
                 Schema::rebuildTable(db, QStringLiteral("UPD_Bill"));
         }},
    };
    return m;
}

namespace {

// Before a table is copied into its new definition, text left in a column
// that is a number there becomes a number: an empty text becomes the
// column's default (0, or nothing where there is none), a text that reads as
// a number (" 12", "2.5") that number. Any other text refuses the migration
// with the table, column, row and value, so nothing is guessed and the file
// stays as it was.
void numbersFromText(Db& db, const QString& table, const QString& newTable, const QStringList& columns) {
    struct Col { QString name; bool real; QVariant def; };
    QList<Col> numberCols;
    for (const SqlDialect::Column& col : dialectOf(db).columns(db, newTable)) {
        const QString& type = col.type;
        const QString& name = col.name;
        if ((type == QLatin1String("INTEGER") || type == QLatin1String("REAL")) && columns.contains(name, Qt::CaseInsensitive)
            && name.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0)
            numberCols.append({name, type == QLatin1String("REAL"),
                               col.defaultValue.isValid() ? QVariant(col.defaultValue.toString().toLongLong()) : QVariant()});
    }
    for (const Col& c : numberCols) {
        QList<QPair<qlonglong, QString>> texts;
        {
            QSqlQuery q = db.query(QStringLiteral("SELECT ID, CAST(%1 AS TEXT) FROM %2 WHERE typeof(%1) IN ('text', 'blob')").arg(c.name, table));
            while (q.next()) texts.append({q.value(0).toLongLong(), q.value(1).toString()});
        }
        for (const auto& t : texts) {
            const QString v = t.second.trimmed();
            QVariant number = c.def;
            if (!v.isEmpty()) {
                double d = 0;
                if (!Money::parse(v, &d) || (!c.real && d != std::floor(d)))
                    throw DbError(QStringLiteral("数据库升级失败：表 %1 的 %2 列（ID=%3）存的是文字“%4”，不是数字。请先改正这个值，数据库未做任何改动。")
                                      .arg(table, c.name).arg(t.first).arg(t.second));
                number = c.real ? QVariant(Money::round4(d)) : QVariant(static_cast<qlonglong>(d));
            }
            db.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE ID = ?").arg(table, c.name), {number, t.first});
        }
    }
}

int storedVersion(Db& db) {
    const int v = dialectOf(db).schemaVersion(db);
    // Files written before the schema had a version are version 1.
    return v == 0 ? 1 : v;
}

QStringList existingIndexes(Db& db) {
    QStringList names;
    QSqlQuery q = db.query(db.isServer()
                               ? QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()")
                               : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
    while (q.next()) names << q.value(0).toString().toLower();
    return names;
}

// The table of a "CREATE [UNIQUE] INDEX IF NOT EXISTS name ON table(...)".
QString indexTable(const QString& statement) {
    const int on = statement.indexOf(QStringLiteral(" ON "));
    const int paren = statement.indexOf(QLatin1Char('('), on);
    return on < 0 || paren < 0 ? QString() : statement.mid(on + 4, paren - on - 4).trimmed();
}

QString indexName(const QString& statement) {
    // "CREATE [UNIQUE] INDEX IF NOT EXISTS name ON ..."
    const QStringList words = statement.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const int on = words.indexOf(QStringLiteral("ON"));
    return on > 0 ? words.at(on - 1).toLower() : QString();
}

} // namespace

QHash<QString, int> columnWidths(Db& db, const QString& table) {
    QHash<QString, int> out;
    QString sql;
    if (db.isServer()) {
        // The server's tables are made from our definition, widths and all.
        for (const auto& t : tableStatements())
            if (t.first.compare(table, Qt::CaseInsensitive) == 0) sql = t.second;
    } else {
        sql = db.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {table}).toString();
    }
    static const QRegularExpression check(QStringLiteral("CHECK \\(length\\((\\w+)\\) <= (\\d+)\\)"));
    auto it = check.globalMatch(sql);
    while (it.hasNext()) {
        const auto m = it.next();
        out.insert(m.captured(1).toLower(), m.captured(2).toInt());
    }
    return out;
}

int columnWidth(Db& db, const QString& table, const QString& column) {
    return columnWidths(db, table).value(column.toLower(), 0);
}

int characterCount(const QString& text) {
    int n = 0;
    for (QChar c : text)
        if (!c.isLowSurrogate()) ++n;
    return n;
}

namespace {
int latestOf(const std::vector<Migration>& list) { return list.empty() ? 1 : list.back().version; }
} // namespace

int latestVersion() { return latestOf(migrations()); }

int firstServerVersion() { return 7; }

int version(Db& db) { return storedVersion(db); }

namespace {
// A database a program with the migrations up to latest cannot take: one
// that a newer program wrote and, on a server, one older than any server
// database can be. The messages name the file, or the server and database.
void refuseVersion(Db& db, int from, int latest) {
    if (db.isServer()) {
        ServerSchema::checkVersion(from, latest, db.serverConfig());
        return;
    }
    if (from > latest)
        throw DbError(QStringLiteral("数据库文件由较新版本的程序创建（版本 %1，本程序支持到版本 %2），请使用新版本的程序打开：%3")
                          .arg(from).arg(latest).arg(QDir::toNativeSeparators(db.fileName())),
                      QString::fromLatin1(kNewerDatabaseCode));
}
void refuseNewer(Db& db, int from) { refuseVersion(db, from, latestVersion()); }
} // namespace

namespace {
// A stored definition as compared: the engine quotes a renamed table's name
// ("CREATE TABLE \"UOut_TH\" (...)") and keeps the spacing it was given.
QString comparable(QString sql) {
    sql.remove(QLatin1Char('"'));
    return sql.simplified();
}

// Our tables and indexes by lower-case name, with their definitions as stored.
const QHash<QString, QString>& ourTables() {
    static const QHash<QString, QString> t = [] {
        QHash<QString, QString> h;
        for (const auto& st : tableStatements()) h.insert(st.first.toLower(), comparable(st.second));
        return h;
    }();
    return t;
}
const QHash<QString, QString>& ourIndexes() {
    static const QHash<QString, QString> t = [] {
        QHash<QString, QString> h;
        for (QString st : indexStatements()) {
            const QString name = indexName(st);
            st.remove(QStringLiteral("IF NOT EXISTS "));
            h.insert(name, comparable(st));
        }
        return h;
    }();
    return t;
}
// The indexes of ours that a file of version may hold in an older form than
// the newest (kept here as data, from the files those versions wrote): an
// index of such a file is ours in either form, and the upgrade makes the
// newest one.
QHash<QString, QString> olderIndexesOf(int version) {
    QHash<QString, QString> h;
    auto older = [&h](const QString& statement) { h.insert(indexName(statement), comparable(statement)); };
    if (version < 7)  // a document's number became unique with version 7
        for (const QString& t : Schema::numberedTables()) older(QStringLiteral("CREATE INDEX %1_theNum ON %1(theNum)").arg(t));
    if (version < 4)  // the requisition and loan indexes grew columns with version 4
        for (const char* t : {"UOut_LY", "UOut_JC"}) {
            const QString n = QString::fromLatin1(t);
            older(QStringLiteral("CREATE INDEX %1_Bill_report ON %1_Bill(theNum, theDel, theCount, thePrice)").arg(n));
            older(QStringLiteral("CREATE INDEX %1_report ON %1(myDate, theDel, theNum, SName)").arg(n));
        }
    return h;
}
// The tables of ours that a file of version may hold in an older form than
// the newest, as those versions made them: version 8 gave the stocktake's
// lines their ledger position and movement.
QHash<QString, QString> olderTablesOf(int version) {
    QHash<QString, QString> h;
    if (version < 8)
        h.insert(QStringLiteral("upd_bill"),
                 comparable(table("UPD_Bill", {text("theNum", 12), integer("AID", 0, false), money("theExpect"), money("theCount"),
                                               bit("theCounted"), bit("theExtra"), money("thePrice")})));
    return h;
}
// The oldest version whose definitions are compared: the upgrade of an
// older file rebuilds every table (and with it its indexes) from the newest ones.
constexpr int firstComparedVersion = 3;

// The indexes only the server has (over the lines' copies of their documents' dates).
const QSet<QString>& serverIndexes() {
    static const QSet<QString> t = [] {
        QSet<QString> h;
        for (const DocKindInfo& k : docKinds()) h.insert(ServerSchema::headCopyIndex(k.linesTable).toLower());
        return h;
    }();
    return t;
}
// The engine's own tables: the autonumbers, and the statistics ANALYZE keeps.
bool engineTable(const QString& lowerName) {
    return lowerName == QLatin1String("sqlite_sequence") || lowerName.startsWith(QLatin1String("sqlite_stat"));
}
} // namespace

QStringList foreignObjects(Db& db) {
    const int version = storedVersion(db);
    const bool current = version >= firstComparedVersion && version <= latestVersion();
    const QHash<QString, QString> olderIndexes = olderIndexesOf(version);
    const QHash<QString, QString> olderTables = olderTablesOf(version);
    QStringList out;
    if (db.isServer()) {
        // The server's tables and indexes are made from our definition (the
        // server's own forms of them): what is not ours by name is foreign.
        QSqlQuery t = db.query(QStringLiteral("SELECT table_name, table_type FROM information_schema.tables "
                                              "WHERE table_schema = current_schema() ORDER BY table_name"));
        while (t.next()) {
            const QString name = t.value(0).toString();
            if (t.value(1).toString() != QLatin1String("BASE TABLE")) out << QStringLiteral("视图 %1").arg(name);
            else if (name != QLatin1String("kelvora_version") && !ourTables().contains(name.toLower())) out << QStringLiteral("表 %1").arg(name);
        }
        QSqlQuery i = db.query(QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() ORDER BY indexname"));
        while (i.next()) {
            const QString name = i.value(0).toString();
            if (!name.endsWith(QLatin1String("_pkey")) && !ourIndexes().contains(name.toLower()) && !serverIndexes().contains(name.toLower()))
                out << QStringLiteral("索引 %1").arg(name);
        }
        QSqlQuery g = db.query(QStringLiteral("SELECT DISTINCT trigger_name FROM information_schema.triggers "
                                              "WHERE trigger_schema = current_schema() ORDER BY trigger_name"));
        while (g.next())
            if (!g.value(0).toString().startsWith(QLatin1String("kelvora_head_"))) out << QStringLiteral("触发器 %1").arg(g.value(0).toString());
        return out;
    }
    QSqlQuery q = db.query(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"));
    while (q.next()) {
        const QString type = q.value(0).toString(), name = q.value(1).toString(), lower = name.toLower();
        const QString sql = q.value(2).toString();
        if (type == QLatin1String("table")) {
            if (engineTable(lower)) continue;
            const auto it = ourTables().constFind(lower);
            if (it == ourTables().constEnd()) out << QStringLiteral("表 %1").arg(name);
            else if (current && comparable(sql) != it.value() && comparable(sql) != olderTables.value(lower))
                out << QStringLiteral("表 %1（定义与本程序的不同）").arg(name);
        } else if (type == QLatin1String("index")) {
            // The engine's own index of a constraint has no statement.
            if (q.value(2).isNull() && lower.startsWith(QLatin1String("sqlite_autoindex_"))) continue;
            const auto it = ourIndexes().constFind(lower);
            if (it == ourIndexes().constEnd()) out << QStringLiteral("索引 %1").arg(name);
            else if (current && comparable(sql) != it.value() && comparable(sql) != olderIndexes.value(lower))
                out << QStringLiteral("索引 %1（定义与本程序的不同）").arg(name);
        } else if (type == QLatin1String("trigger")) {
            out << QStringLiteral("触发器 %1").arg(name);
        } else if (type == QLatin1String("view")) {
            out << QStringLiteral("视图 %1").arg(name);
        } else {
            out << QStringLiteral("%1 %2").arg(type, name);
        }
    }
    return out;
}

namespace {
// Columns a migration added to an existing table: a database older than the
// migration's version lacks them until the upgrade adds them.
struct AddedColumn {
    int version;
    const char* table;
    const char* column;
};
constexpr AddedColumn kAddedColumns[] = {{8, "UPD_Bill", "thePos"}, {8, "UPD_Bill", "theMove"}};

bool addedLater(int stored, const QString& table, const QString& column) {
    for (const AddedColumn& a : kAddedColumns)
        if (stored < a.version && table.compare(QLatin1String(a.table), Qt::CaseInsensitive) == 0
            && column.compare(QLatin1String(a.column), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
} // namespace

QStringList missingObjects(Db& db) {
    QStringList out;
    // An older file lacks the tables and columns later versions brought; the upgrade makes them.
    const int stored = storedVersion(db);
    const bool current = stored == latestVersion();
    for (const auto& t : tableStatements()) {
        if (!db.hasTable(t.first)) {
            if (current) out << QStringLiteral("表 %1").arg(t.first);
            continue;
        }
        QStringList have;
        for (const SqlDialect::Column& c : dialectOf(db).columns(db, t.first)) have << c.name;
        // The columns of our definition: "name TYPE ..." after the opening parenthesis, split at the top level.
        const QString body = t.second.mid(t.second.indexOf(QLatin1Char('(')) + 1);
        int depth = 0;
        QString part;
        QStringList columns;
        for (QChar c : body) {
            if (c == QLatin1Char('(')) ++depth;
            if (c == QLatin1Char(')') && depth-- == 0) break;
            if (c == QLatin1Char(',') && depth == 0) {
                columns << part.trimmed().section(QLatin1Char(' '), 0, 0);
                part.clear();
                continue;
            }
            part += c;
        }
        columns << part.trimmed().section(QLatin1Char(' '), 0, 0);
        for (const QString& c : columns)
            if (!c.isEmpty() && !have.contains(c, Qt::CaseInsensitive) && !addedLater(stored, t.first, c))
                out << QStringLiteral("表 %1 的 %2 列").arg(t.first, c);
    }
    return out;
}

QStringList textInNumberColumns(Db& db, int limit) {
    QStringList out;
    // The server's number columns take numbers only.
    if (db.isServer()) return out;
    for (const auto& t : tableStatements()) {
        if (out.size() >= limit) break;
        if (!db.hasTable(t.first)) continue;
        QStringList numbers;
        {
            QSqlQuery q = db.query(QStringLiteral("PRAGMA table_info(\"%1\")").arg(t.first));
            while (q.next()) {
                const QString type = q.value(2).toString().toUpper();
                if ((type == QLatin1String("INTEGER") || type == QLatin1String("REAL")) && q.value(5).toInt() == 0)
                    numbers << q.value(1).toString();
            }
        }
        if (numbers.isEmpty()) continue;
        QStringList where;
        for (const QString& c : numbers) where << QStringLiteral("typeof(%1) IN ('text', 'blob')").arg(c);
        // One pass over the table; the names come from the table's own definition.
        QSqlQuery q = db.query(QStringLiteral("SELECT ID, %1 FROM %2 WHERE %3 LIMIT %4")
                                   .arg(numbers.join(QStringLiteral(", ")), t.first, where.join(QStringLiteral(" OR ")))
                                   .arg(limit - out.size()));
        while (q.next()) {
            for (int i = 0; i < numbers.size(); ++i) {
                const QVariant v = q.value(i + 1);
                if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray)
                    out << QStringLiteral("表 %1 ID=%2 的 %3 列存的是文字“%4”，不是数字（程序把它当作 0）")
                               .arg(t.first, q.value(0).toString(), numbers.at(i), v.toString());
            }
        }
    }
    return out;
}

namespace {

// The CHECK expressions of a stored CREATE TABLE statement, in order.
QStringList checksOf(const QString& statement) {
    QStringList out;
    static const QRegularExpression check(QStringLiteral("\\bCHECK\\s*\\("), QRegularExpression::CaseInsensitiveOption);
    auto it = check.globalMatch(statement);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        int depth = 1;
        qsizetype i = m.capturedEnd();
        const qsizetype from = i;
        bool quoted = false;
        for (; i < statement.size() && depth > 0; ++i) {
            const QChar c = statement.at(i);
            if (c == QLatin1Char('\'')) quoted = !quoted;
            else if (!quoted && c == QLatin1Char('(')) ++depth;
            else if (!quoted && c == QLatin1Char(')')) --depth;
        }
        if (depth == 0) out << statement.mid(from, i - 1 - from);
    }
    return out;
}

// Beyond this an ID is no longer a sane count of rows (and no longer exact as a double).
constexpr qint64 largestSaneId = 9007199254740991LL;  // 2^53 - 1

} // namespace

QStringList valueProblems(Db& db, int limit) {
    QStringList out;
    // The server's own types and constraints keep its values within bounds.
    if (db.isServer()) return out;
    // The autonumbers: one at the largest whole number hands out no ID any more.
    if (db.count(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_sequence'")) > 0) {
        QSqlQuery q = db.query(QStringLiteral("SELECT name, seq FROM sqlite_sequence"));
        while (q.next() && out.size() < limit) {
            const QVariant seq = q.value(1);
            bool whole = seq.typeId() == QMetaType::LongLong || seq.typeId() == QMetaType::Int;
            if (!whole || seq.toLongLong() > largestSaneId || seq.toLongLong() < 0)
                out << QStringLiteral("表 %1 的自动编号是 %2，超出合理范围（0 到 %3），再添加记录会失败")
                           .arg(q.value(0).toString(), seq.toString())
                           .arg(largestSaneId);
        }
    }
    for (const auto& t : tableStatements()) {
        if (out.size() >= limit) break;
        if (!db.hasTable(t.first)) continue;
        const QString stored =
            db.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"), {t.first})
                .toString();
        // IDs beyond the sane range.
        {
            QSqlQuery q = db.query(QStringLiteral("SELECT ID FROM %1 WHERE ID > %2 OR ID < 0 LIMIT %3")
                                       .arg(t.first)
                                       .arg(largestSaneId)
                                       .arg(limit - out.size()));
            while (q.next())
                out << QStringLiteral("表 %1 的 ID %2 超出合理范围（0 到 %3）").arg(t.first, q.value(0).toString()).arg(largestSaneId);
        }
        // Every CHECK of the table's stored definition, evaluated on every row
        // (a file written around the engine may hold rows its checks refuse;
        // a check that yields null passes, as the engine counts it). Text in a
        // number column is textInNumberColumns' to tell.
        QStringList checks;
        for (const QString& c : checksOf(stored))
            if (!c.trimmed().startsWith(QLatin1String("typeof("), Qt::CaseInsensitive)) checks << c;
        // Whole-number columns holding a number beyond 64 bits (the engine
        // keeps a value of an INTEGER column it cannot make an integer as a
        // real; a fraction there is the copy's to refuse, naming it).
        // Text holding a NUL, which no server text takes (a sheet's "_x0000_" once came in so).
        QStringList integers, texts;
        {
            QSqlQuery q = db.query(QStringLiteral("PRAGMA table_info(\"%1\")").arg(t.first));
            while (q.next()) {
                const QString type = q.value(2).toString().toUpper();
                if (type == QLatin1String("INTEGER") && q.value(5).toInt() == 0) integers << q.value(1).toString();
                if (type == QLatin1String("TEXT")) texts << q.value(1).toString();
            }
        }
        if (checks.isEmpty() && integers.isEmpty() && texts.isEmpty()) continue;
        // One pass over the table; the expressions come from its own definition.
        QStringList tests, where;
        for (const QString& c : checks) {
            tests << QStringLiteral("NOT coalesce((%1), 1)").arg(c);
            where << tests.last();
        }
        for (const QString& c : integers) {
            tests << QStringLiteral("(typeof(%1) = 'real' AND (%1 >= 9223372036854775808.0 OR %1 < -9223372036854775808.0))").arg(c);
            where << tests.last();
        }
        for (const QString& c : texts) {
            tests << QStringLiteral("coalesce(instr(CAST(%1 AS BLOB), x'00'), 0) > 0").arg(c);
            where << tests.last();
        }
        QStringList columns = tests;
        for (const QString& c : integers) columns << c;
        QSqlQuery q = db.query(QStringLiteral("SELECT ID, %1 FROM %2 WHERE %3 LIMIT %4")
                                   .arg(columns.join(QStringLiteral(", ")), t.first, where.join(QStringLiteral(" OR ")))
                                   .arg(limit - out.size()));
        while (q.next()) {
            const QString id = q.value(0).toString();
            for (int i = 0; i < checks.size(); ++i)
                if (q.value(1 + i).toInt() != 0)
                    out << QStringLiteral("表 %1 ID=%2 的值不符合这个表的约束 CHECK (%3)").arg(t.first, id, checks.at(i));
            for (int i = 0; i < integers.size(); ++i)
                if (q.value(1 + checks.size() + i).toInt() != 0)
                    out << QStringLiteral("表 %1 ID=%2 的 %3 列存的是 %4，超出 64 位整数的范围")
                               .arg(t.first, id, integers.at(i),
                                    QString::number(q.value(1 + tests.size() + i).toDouble(), 'g', 17));
            for (int i = 0; i < texts.size(); ++i)
                if (q.value(1 + checks.size() + integers.size() + i).toInt() != 0)
                    out << QStringLiteral("表 %1 ID=%2 的 %3 列含有空字符（NUL），服务器上的数据库不能保存它").arg(t.first, id, texts.at(i));
        }
    }
    return out;
}

void checkRequired(Db& db) {
    QStringList missing;
    for (const QString& t : requiredTables())
        if (!db.hasTable(t)) missing << t;
    const QString file = QDir::toNativeSeparators(db.fileName());
    if (!missing.isEmpty())
        throw DbError(QStringLiteral("不是本程序的数据库文件（缺少表 %1）：%2").arg(missing.join(QStringLiteral("、")), file));
    refuseNewer(db, storedVersion(db));
}

void checkOpenable(Db& db) {
    checkRequired(db);
    const QString file = QDir::toNativeSeparators(db.fileName());
    const QStringList lacking = missingObjects(db);
    if (!lacking.isEmpty())
        throw DbError(QStringLiteral("数据库文件缺少本程序的%1。程序不打开这个文件，文件未做任何改动：%2")
                          .arg(lacking.join(QStringLiteral("、")), file));
    const QStringList foreign = foreignObjects(db);
    if (!foreign.isEmpty())
        throw DbError(QStringLiteral("数据库文件中有本程序不会建立的对象：%1。程序不打开这个文件，文件未做任何改动：%2")
                          .arg(foreign.join(QStringLiteral("、")), file));
}

bool upgrade(Db& db) { return upgrade(db, migrations()); }

bool upgrade(Db& db, const std::vector<Migration>& list) {
    const int latest = latestOf(list);
    auto indexesMissing = [&db] {
        const QStringList have = existingIndexes(db);
        for (const QString& st : indexStatements())
            if (!have.contains(indexName(st))) return true;
        return false;
    };
    refuseVersion(db, storedVersion(db), latest);
    if (storedVersion(db) == latest && dialectOf(db).schemaVersion(db) == latest && !indexesMissing()) return false;

    Transaction tx(db);
    // Several workstations may start a new program at once: on a server the
    // first takes the version table, the others wait and then find the work
    // done. (A file's write transaction is taken at once, which does the same.)
    if (db.isServer()) db.exec(QStringLiteral("LOCK TABLE kelvora_version IN SHARE ROW EXCLUSIVE MODE"));
    // Read again inside the transaction: another may have upgraded meanwhile.
    const int from = storedVersion(db);
    refuseVersion(db, from, latest);
    // 1. The migrations the database lacks, in version order. A server
    // database starts at firstServerVersion(), so the server runs the ones
    // after it: those are written for both engines.
    for (const Migration& m : list)
        if (m.version > from) m.apply(db);
    // 2. Every index of the definition the database lacks.
    for (const QString& st : indexStatements()) db.exec(st);
    // 3. The version.
    dialectOf(db).setSchemaVersion(db, latest);
    tx.commit();
    return true;
}

void rebuildTable(Db& db, const QString& name) {
    QString createSql;
    for (const auto& t : tableStatements())
        if (t.first.compare(name, Qt::CaseInsensitive) == 0) createSql = t.second;
    if (createSql.isEmpty()) throw DbError(QStringLiteral("未知的表：%1").arg(name));

    auto columnsOf = [&db](const QString& table) {
        QStringList cols;
        for (const SqlDialect::Column& c : dialectOf(db).columns(db, table)) cols << c.name;
        return cols;
    };
    Transaction tx(db);
    const QString temp = QStringLiteral("kelvora_rebuild_") + name;
    const QVariant oldSeq = db.scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {name});
    QString tempSql = createSql;
    tempSql.replace(QStringLiteral("CREATE TABLE %1 (").arg(name), QStringLiteral("CREATE TABLE %1 (").arg(temp));
    db.exec(tempSql);
    const QStringList newCols = columnsOf(temp);
    QStringList common;
    for (const QString& c : columnsOf(name))
        for (const QString& n : newCols)
            if (n.compare(c, Qt::CaseInsensitive) == 0) common << n;
    numbersFromText(db, name, temp, common);
    const QString list = common.join(QStringLiteral(", "));
    db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(temp, list, name));
    db.exec(QStringLiteral("DROP TABLE %1").arg(name));
    db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(temp, name));
    // Autonumbers never go back: a new row must not take the ID of a deleted one.
    if (oldSeq.isValid()) {
        if (db.count(QStringLiteral("SELECT 1 FROM sqlite_sequence WHERE name = ?"), {name}) == 0)
            db.exec(QStringLiteral("INSERT INTO sqlite_sequence(name, seq) VALUES(?, ?)"), {name, oldSeq});
        else
            db.exec(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"), {oldSeq, name});
    }
    // The table's own indexes went with it; the others' tables may not exist
    // yet in a migration that runs before the one creating them. A number
    // the file holds twice is separated first, for the unique index.
    if (numberedTables().contains(name)) separateRepeatedNumbers(db, name);
    for (const QString& st : indexStatements())
        if (indexTable(st).compare(name, Qt::CaseInsensitive) == 0) db.exec(st);
    tx.commit();
}

void create(Db& db, const QString& unitName) {
    Transaction tx(db);
    for (const auto& t : tableStatements()) db.exec(t.second);
    for (const QString& st : indexStatements()) db.exec(st);
    dialectOf(db).setSchemaVersion(db, latestVersion());

    insertInitialRows([&db](const QString& sql, const QVariantList& params) { db.exec(sql, params); }, unitName);
    tx.commit();
}

QList<QPair<QString, QString>> tableDefinitions() { return tableStatements(); }

QStringList indexDefinitions() { return indexStatements(); }

void insertInitialRows(const std::function<void(const QString& sql, const QVariantList& params)>& exec, const QString& unitName) {
    exec(QStringLiteral("INSERT INTO SMRX(ID, theCK, theJBR, theCGR, thePZR, theFKC, theTX, theGH, YJMin, YJMax, "
                         "Z_LY, Z_JY, Z_GH, Z_DB, ImgPath) VALUES(1, 1, '', '', '', 0, 1, 7, 0, 0, 0, 0, 0, 0, '')"), {});
    exec(QStringLiteral("INSERT INTO SUnit(UName) VALUES(?)"), {unitName});
    for (const DocKindInfo& k : docKinds())
        exec(QStringLiteral("INSERT INTO SDJ(theT, theName) VALUES(?, ?)"), {k.headerTable, k.title});
    exec(QStringLiteral("INSERT INTO SUser(UName, UPass, Remark, thePY, theM, theD, theE) "
                         "VALUES('系统管理员', '', '', 'XTGLY', '是', '是', '是')"), {});
    for (const MenuEntry* e : codedEntries()) {
        exec(QStringLiteral("INSERT INTO SMenu(MNum, MName) VALUES(?, ?)"), {e->code, menuName(*e)});
        exec(QStringLiteral("INSERT INTO SLevel(UID, MNum) VALUES(1, ?)"), QVariantList{e->code});
    }
    exec(QStringLiteral("INSERT INTO SStorage(SName, Remark, thePY) VALUES('物品仓库', '', 'WPCK')"), {});
    exec(QStringLiteral("INSERT INTO SLW(UID, SName) VALUES(1, '物品仓库')"), {});
}

void createFile(const QString& file, const QString& unitName) {
    QFileInfo fi(file);
    if (fi.exists()) throw DbError(QStringLiteral("数据库文件已存在，不会覆盖：%1").arg(fi.absoluteFilePath()));
    if (!QDir().mkpath(fi.absolutePath()))
        throw DbError(QStringLiteral("无法创建文件夹：%1").arg(fi.absolutePath()));
    // Built under a temporary name and given its own name only when complete:
    // a killed run never leaves a file without tables under the database's name.
    const QString target = fi.absoluteFilePath();
    TempFiles::removeStale(target);
    const QString tmp = TempFiles::beside(target, QStringLiteral("init"));
    auto removeTemp = [&tmp] {
        for (const char* side : {"", "-wal", "-shm", "-journal"}) QFile::remove(tmp + QLatin1String(side));
    };
    removeTemp();
    {
        Db db;
        db.createNew(tmp);
        try {
            create(db, unitName);
            // The log folded into the file, which is then complete on its own.
            db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        } catch (...) {
            db.close();
            removeTemp();
            throw;
        }
    }
    // The file gets its name only when no file has it (never replacing one).
    bool existed = false;
    QString why;
    if (!Os::renameNoReplace(tmp, target, &existed, &why)) {
        removeTemp();
        if (existed) throw DbError(QStringLiteral("数据库文件已存在，不会覆盖：%1").arg(target));
        throw DbError(QStringLiteral("无法创建数据库文件 %1：%2").arg(QDir::toNativeSeparators(target), why));
    }
    removeTemp();
    Os::syncFolder(fi.absolutePath());
}

} // namespace Schema
