#include "app/Schema.h"

#include "app/DocKinds.h"
#include "app/MenuCatalogue.h"
#include "app/PeriodTotals.h"
#include "app/SchemaTables.h"
#include "app/ServerAudit.h"
#include "app/ServerSchema.h"
#include "app/ServerObjects.h"
#include "platform/Db.h"
#include "platform/SqlDialect.h"
#include "platform/SqliteDialect.h"
#include "platform/Money.h"
#include "platform/Os.h"
#include "platform/PasswordHash.h"
#include "platform/TempFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Every clear password left in SUser becomes its hash (a user without one,
// NULL, keeps none and matches no password, as before).
void hashClearPasswords(Db& db) {
    QList<QPair<qlonglong, QString>> clear;
    {
        QSqlQuery q = db.query(QStringLiteral("SELECT ID, UPass FROM SUser WHERE UPass IS NOT NULL"));
        while (q.next())
            if (!PasswordHash::isHash(q.value(1).toString())) clear.append({q.value(0).toLongLong(), q.value(1).toString()});
    }
    for (const auto& u : clear)
        db.exec(QStringLiteral("UPDATE SUser SET UPass = ? WHERE ID = ?"), {PasswordHash::hash(u.second), u.first});
}

// Every table of the newest schema, by name, with its statement as a file
// keeps it.
QList<QPair<QString, QString>> tableStatements() {
    QList<QPair<QString, QString>> out;
    for (const TableDef& t : SchemaTables::tables()) out.append({t.name, sqliteDialect().createTable(t)});
    return out;
}

// Every index of the newest schema. Written "IF NOT EXISTS": opening a
// database creates the ones it lacks, so adding an index needs no migration.
QStringList indexStatements(const SqlDialect& dialect) {
    QStringList out;
    for (const IndexDef& i : SchemaTables::indexes()) out << dialect.createIndex(i);
    return out;
}

// Creates the tables of the newest schema that a migration to version
// brought, where the database lacks them.
void createTablesOf(Db& db, int version) {
    for (const TableDef& t : SchemaTables::tables())
        if (t.since == version && !db.hasTable(t.name)) db.exec(dialectOf(db).createTable(t));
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
            if (db.count(dialectOf(db).firstRow(QStringLiteral("SELECT 1 FROM %1 WHERE theNum = ?").arg(table)), {number}) == 0) {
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
             createTablesOf(db, 5);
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
        {6, QStringLiteral("table of what clearing took"), [](Db& db) { createTablesOf(db, 6); }},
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
             if (db.isServer()) {
                 QStringList add;
                 for (const ColumnDef& c : SchemaTables::find(QStringLiteral("UPD_Bill"))->columns)
                     if (c.since == 8) add << QStringLiteral("ADD COLUMN IF NOT EXISTS ") + dialectOf(db).columnDefinition(c);
                 db.exec(QStringLiteral("ALTER TABLE UPD_Bill ") + add.join(QStringLiteral(", ")));
             } else if (db.hasTable(QStringLiteral("UPD_Bill")))
                 Schema::rebuildTable(db, QStringLiteral("UPD_Bill"));
         }},
        // The reports' period totals: the table, its key, and the totals
        // of every document the database holds.
        {9, QStringLiteral("period totals of the reports"), [](Db& db) {
             // (The index list makes its key afterwards.)
             createTablesOf(db, 9);
             PeriodTotals::rebuild(db);
         }},
        // Passwords are kept as hashes: the column takes one, and every
        // clear password becomes its hash.
        {10, QStringLiteral("passwords hashed"), [](Db& db) {
             if (db.isServer())
                 db.exec(QStringLiteral("ALTER TABLE SUser DROP CONSTRAINT IF EXISTS suser_upass_check, "
                                        "ADD CONSTRAINT suser_upass_check CHECK (char_length(UPass) <= %1)")
                             .arg(PasswordHash::storedWidth()));
             else
                 Schema::rebuildTable(db, QStringLiteral("SUser"));
             hashClearPasswords(db);
         }},
        // A server records every change of the program's tables; what it
        // holds at the upgrade is where the record starts. A file keeps no
        // record (its permissions are its boundary). Both get the menu entry
        // "操作日志", granted to the administrator (user 1); on a file it
        // says that only the network edition keeps the record.
        {11, QStringLiteral("changes recorded on the server"), [](Db& db) {
             const QString code = QStringLiteral("010");
             if (db.count(QStringLiteral("SELECT 1 FROM SMenu WHERE MNum = ?"), {code}) == 0)
                 db.exec(QStringLiteral("INSERT INTO SMenu(MNum, MName) VALUES(?, ?)"), {code, QStringLiteral("操作日志")});
             db.exec(QStringLiteral("INSERT INTO SLevel(UID, MNum) SELECT ID, ? FROM SUser WHERE ID = 1 "
                                    "AND NOT EXISTS (SELECT 1 FROM SLevel WHERE UID = 1 AND MNum = ?)"),
                     {code, code});
             if (db.isServer()) ServerAudit::install(db.raw());
         }},
        // On a server, every object of the program in its own schema (an
        // earlier program made them in public) and the build that wrote the
        // database recorded beside its version. Nothing to do in a file.
        {12, QStringLiteral("own schema and recorded build on a server"), [](Db& db) {
             if (!db.isServer()) return;
             ServerSchema::moveIntoProgramSchema(db.raw());
             db.forgetCached();
             db.exec(QStringLiteral("ALTER TABLE kelvora_version ADD COLUMN IF NOT EXISTS build integer"));
         }},
        // The per-article rows of the period totals take spans of their own
        // (11 to 13), so that the documents' rows of a report's periods are
        // one range of the key; rows left at zero by a cancel go.
        {14, QStringLiteral("period totals by kind of row"), [](Db& db) {
             db.exec(QStringLiteral("UPDATE UBBSum SET theSpan = theSpan + %1 WHERE AID <> 0 AND theSpan < %1")
                         .arg(PeriodTotals::ArticleSpan));
             PeriodTotals::removeZeroRows(db);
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
    for (const QString& n : db.indexes()) names << n.toLower();
    return names;
}

} // namespace

QHash<QString, int> columnWidths(Db& db, const QString& table) {
    QHash<QString, int> out;
    if (db.isServer()) {
        // The server's tables are made from the description, widths and all.
        if (const TableDef* t = SchemaTables::find(table))
            for (const ColumnDef& c : t->columns)
                if (c.kind == ColumnDef::Text && c.width > 0) out.insert(c.name.toLower(), c.width);
        return out;
    }
    // A file keeps the widths its own statement gives (a table changed while
    // the program has it open is measured as it now is).
    const QString sql = db.tableStatement(table);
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

// Our tables and indexes by lower-case name, with their definitions as a
// file stores them.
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
        for (const IndexDef& i : SchemaTables::indexes()) h.insert(i.name.toLower(), comparable(sqliteDialect().createIndex(i, false)));
        return h;
    }();
    return t;
}
// The indexes of ours that a file of version may hold in an older form than
// the newest (SchemaTables::olderIndexes): an index of such a file is ours
// in either form, and the upgrade makes the newest one.
QHash<QString, QString> olderIndexesOf(int version) {
    QHash<QString, QString> h;
    for (const SchemaTables::OlderIndex& o : SchemaTables::olderIndexes())
        if (version < o.before) h.insert(o.index.name.toLower(), comparable(sqliteDialect().createIndex(o.index, false)));
    return h;
}
// The tables of ours that a file of version may hold in an older form than
// the newest, as those versions made them: without the columns a later
// version added (version 8 gave the stocktake's lines their ledger position
// and movement).
QHash<QString, QString> olderTablesOf(int version) {
    QHash<QString, QString> h;
    for (const TableDef& t : SchemaTables::tables()) {
        const TableDef then = t.asOf(version);
        if (t.since <= version && sqliteDialect().createTable(then) != sqliteDialect().createTable(t))
            h.insert(t.name.toLower(), comparable(sqliteDialect().createTable(then)));
    }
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
        for (const QString& i : ServerAudit::indexNames()) h.insert(i);
        return h;
    }();
    return t;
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
        for (const Db::StoredObject& o : db.storedObjects()) {
            const QString& name = o.name;
            if (o.type == QLatin1String("view")) out << QStringLiteral("视图 %1").arg(name);
            else if (o.type == QLatin1String("table")) {
                if (name != QLatin1String("kelvora_version") && name != ServerAudit::table() && !ourTables().contains(name.toLower())) out << QStringLiteral("表 %1").arg(name);
            } else if (!ourIndexes().contains(name.toLower()) && !serverIndexes().contains(name.toLower())) {
                out << QStringLiteral("索引 %1").arg(name);
            }
        }
        // A trigger is ours by its whole definition, whatever its name.
        out << ServerObjects::foreignTriggers(db) << ServerObjects::foreignFunctions(db);
        return out;
    }
    for (const Db::StoredObject& o : db.storedObjects()) {
        const QString &type = o.type, &name = o.name, lower = name.toLower();
        const QString sql = o.statement.toString();
        if (type == QLatin1String("table")) {
            const auto it = ourTables().constFind(lower);
            if (it == ourTables().constEnd()) out << QStringLiteral("表 %1").arg(name);
            else if (current && comparable(sql) != it.value() && comparable(sql) != olderTables.value(lower))
                out << QStringLiteral("表 %1（定义与本程序的不同）").arg(name);
        } else if (type == QLatin1String("index")) {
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

QStringList missingObjects(Db& db) {
    QStringList out;
    // An older file lacks the tables and columns later versions brought; the upgrade makes them.
    const int stored = storedVersion(db);
    const bool current = stored == latestVersion();
    for (const TableDef& t : SchemaTables::tables()) {
        if (!db.hasTable(t.name)) {
            if (current) out << QStringLiteral("表 %1").arg(t.name);
            continue;
        }
        QStringList have;
        for (const SqlDialect::Column& c : dialectOf(db).columns(db, t.name)) have << c.name;
        for (const ColumnDef& c : t.columns)
            if (!have.contains(c.name, Qt::CaseInsensitive) && c.since <= stored)
                out << QStringLiteral("表 %1 的 %2 列").arg(t.name, c.name);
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
        for (const SqlDialect::Column& c : dialectOf(db).columns(db, t.first))
            if ((c.type == QLatin1String("INTEGER") || c.type == QLatin1String("REAL")) && !c.primaryKey) numbers << c.name;
        if (numbers.isEmpty()) continue;
        QStringList where;
        for (const QString& c : numbers) where << QStringLiteral("typeof(%1) IN ('text', 'blob')").arg(c);
        // One pass over the table; the names come from the table's own definition.
        QSqlQuery q = db.query(dialectOf(db).limited(QStringLiteral("SELECT ID, %1 FROM %2 WHERE %3")
                                                         .arg(numbers.join(QStringLiteral(", ")), t.first, where.join(QStringLiteral(" OR "))),
                                                     limit - out.size()));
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

// Beyond this an ID is no longer a sane count of rows (and no longer exact as a double).
constexpr qint64 largestSaneId = 9007199254740991LL;  // 2^53 - 1

} // namespace

QStringList valueProblems(Db& db, int limit) {
    QStringList out;
    // The server's own types and constraints keep its values within bounds.
    if (db.isServer()) return out;
    // The autonumbers: one at the largest whole number hands out no ID any more.
    for (const Db::Autonumber& a : db.autonumbers()) {
        if (out.size() >= limit) break;
        const QVariant& seq = a.last;
        bool whole = seq.typeId() == QMetaType::LongLong || seq.typeId() == QMetaType::Int;
        if (!whole || seq.toLongLong() > largestSaneId || seq.toLongLong() < 0)
            out << QStringLiteral("表 %1 的自动编号是 %2，超出合理范围（0 到 %3），再添加记录会失败")
                       .arg(a.table, seq.toString())
                       .arg(largestSaneId);
    }
    for (const TableDef& def : SchemaTables::tables()) {
        if (out.size() >= limit) break;
        if (!db.hasTable(def.name)) continue;
        const QString& table = def.name;
        const QList<SqlDialect::Column> stored = dialectOf(db).columns(db, table);
        // IDs beyond the sane range.
        {
            QSqlQuery q = db.query(dialectOf(db).limited(
                QStringLiteral("SELECT ID FROM %1 WHERE ID > %2 OR ID < 0").arg(table).arg(largestSaneId), limit - out.size()));
            while (q.next())
                out << QStringLiteral("表 %1 的 ID %2 超出合理范围（0 到 %3）").arg(table, q.value(0).toString()).arg(largestSaneId);
        }
        // Every width of the table's columns the file has, evaluated on every
        // row (a file written around the engine may hold rows its checks
        // refuse; a check that yields null passes, as the engine counts it).
        // Text in a number column is textInNumberColumns' to tell.
        QStringList checks;
        for (const ColumnDef& c : def.columns) {
            const QString width = dialectOf(db).widthCheck(c);
            bool present = false;
            for (const SqlDialect::Column& have : stored) present = present || have.name.compare(c.name, Qt::CaseInsensitive) == 0;
            if (present && !width.isEmpty()) checks << width;
        }
        // Whole-number columns holding a number beyond 64 bits (the engine
        // keeps a value of an INTEGER column it cannot make an integer as a
        // real; a fraction there is the copy's to refuse, naming it).
        // Text holding a NUL, which no server text takes (a sheet's "_x0000_" once came in so).
        QStringList integers, texts;
        for (const SqlDialect::Column& c : stored) {
            if (c.type == QLatin1String("INTEGER") && !c.primaryKey) integers << c.name;
            if (c.type == QLatin1String("TEXT")) texts << c.name;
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
        QSqlQuery q = db.query(dialectOf(db).limited(QStringLiteral("SELECT ID, %1 FROM %2 WHERE %3")
                                                         .arg(columns.join(QStringLiteral(", ")), table, where.join(QStringLiteral(" OR "))),
                                                     limit - out.size()));
        while (q.next()) {
            const QString id = q.value(0).toString();
            for (int i = 0; i < checks.size(); ++i)
                if (q.value(1 + i).toInt() != 0)
                    out << QStringLiteral("表 %1 ID=%2 的值不符合这个表的约束 CHECK (%3)").arg(table, id, checks.at(i));
            for (int i = 0; i < integers.size(); ++i)
                if (q.value(1 + checks.size() + i).toInt() != 0)
                    out << QStringLiteral("表 %1 ID=%2 的 %3 列存的是 %4，超出 64 位整数的范围")
                               .arg(table, id, integers.at(i),
                                    QString::number(q.value(1 + tests.size() + i).toDouble(), 'g', 17));
            for (int i = 0; i < texts.size(); ++i)
                if (q.value(1 + checks.size() + integers.size() + i).toInt() != 0)
                    out << QStringLiteral("表 %1 ID=%2 的 %3 列含有空字符（NUL），服务器上的数据库不能保存它").arg(table, id, texts.at(i));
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

bool indexesMissing(Db& db) {
    const QStringList have = existingIndexes(db);
    for (const IndexDef& i : SchemaTables::indexes())
        if (!have.contains(i.name.toLower())) return true;
    return false;
}

bool upgrade(Db& db, const std::vector<Migration>& list) {
    const int latest = latestOf(list);
    auto indexesMissing = [&db] { return Schema::indexesMissing(db); };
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
    for (const QString& st : indexStatements(dialectOf(db))) db.exec(st);
    // 3. The version.
    dialectOf(db).setSchemaVersion(db, latest);
    tx.commit();
    return true;
}

void rebuildTable(Db& db, const QString& name) {
    const TableDef* def = SchemaTables::find(name);
    if (!def) throw DbError(QStringLiteral("未知的表：%1").arg(name));

    auto columnsOf = [&db](const QString& table) {
        QStringList cols;
        for (const SqlDialect::Column& c : dialectOf(db).columns(db, table)) cols << c.name;
        return cols;
    };
    Transaction tx(db);
    const QString temp = QStringLiteral("kelvora_rebuild_") + name;
    QVariant oldSeq;
    for (const Db::Autonumber& a : db.autonumbers())
        if (a.table == name) oldSeq = a.last;
    TableDef rebuilt = *def;
    rebuilt.name = temp;
    db.exec(dialectOf(db).createTable(rebuilt));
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
    if (oldSeq.isValid()) db.raiseAutonumber(name, oldSeq.toLongLong());
    // The table's own indexes went with it; the others' tables may not exist
    // yet in a migration that runs before the one creating them. A number
    // the file holds twice is separated first, for the unique index.
    if (numberedTables().contains(name)) separateRepeatedNumbers(db, name);
    for (const IndexDef& i : def->indexes) db.exec(dialectOf(db).createIndex(i));
    tx.commit();
}

void create(Db& db, const QString& unitName) {
    Transaction tx(db);
    for (const TableDef& t : SchemaTables::tables()) db.exec(dialectOf(db).createTable(t));
    for (const QString& st : indexStatements(dialectOf(db))) db.exec(st);
    dialectOf(db).setSchemaVersion(db, latestVersion());

    insertInitialRows([&db](const QString& sql, const QVariantList& params) { db.exec(sql, params); }, unitName);
    tx.commit();
}

QList<QPair<QString, QString>> tableDefinitions() { return tableStatements(); }

QStringList indexDefinitions() { return indexStatements(sqliteDialect()); }

void insertInitialRows(const std::function<void(const QString& sql, const QVariantList& params)>& exec, const QString& unitName) {
    for (const SchemaTables::Row& r : SchemaTables::initialRows(unitName))
        exec(QStringLiteral("INSERT INTO %1(%2) VALUES%3")
                 .arg(r.table, r.columns.join(QStringLiteral(", ")), Db::placeholders(int(r.columns.size()), 1)),
             r.values);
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
            dialectOf(db).writeBackLog(db);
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
