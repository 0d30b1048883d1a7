/*
 * Checks a whole database for the invariants of saved documents. A DocumentTally is first fed
 * every ledger row through ledgerRow, either from documents or from StockLedgerCheck::run in all.
 * Its finish then reads each kind's header and lines tables once, plus the return lines and the
 * recorded clearings. It compares, per kind, document, article and storage, the lines' stock
 * effect against the ledger's net, live lines against live headers, and returned quantities
 * against return lines. Headers and lines also feed a PeriodTotals tally, compared with the stored
 * totals; recordClearing writes the UClean rows that finish later counts for deleted documents.
 */
#include "documents/DocumentInvariants.h"

#include "app/StockLedgerCheck.h"
#include "app/DocKinds.h"
#include "app/PeriodTotals.h"
#include "platform/Db.h"
#include "platform/FlatIndex.h"
#include "platform/SqlDialect.h"
#include "platform/Money.h"

#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace DocumentInvariants {

namespace {

// u turns the UTF-8 message literals into QString; m formats a money value read from a query.
QString u(const char* s) { return QString::fromUtf8(s); }
QString m(const QVariant& v) { return Money::text(v.toDouble()); }

// Quoted list of the ledger types a kind books, for an IN (...) of constants
// from the kind table (never from data).
QStringList typesOf(const DocKindInfo& k) {
    QStringList t;
    // Empty names are left out, so only the types a kind really has enter the type lookup and the
    // IN lists.
    for (const QString& s : {k.saveType, k.saveTypeIn, k.cancelType, k.adjustType})
        if (!s.isEmpty()) t << s;
    return t;
}

// The stock effect of a kind's live lines: theNum, AID, SID, e (what the
// ledger should net to), a = 0.
QString lineEffects(const DocKindInfo& k) {
    // Outgoing lines count negative. A transfer yields two rows per line: a count of 3 moved from
    // storage 1 to 2 gives e = -3 under SID 1 and e = 3 under SID 2. A kind that moves nothing
    // gives an empty statement.
    switch (k.move) {
    case StockMove::In:
        return QStringLiteral("SELECT theNum, AID, %1 AS SID, theCount AS e, 0 AS a FROM %2 WHERE theDel = 0").arg(k.lineStorageColumn, k.linesTable);
    case StockMove::Out:
        return QStringLiteral("SELECT theNum, AID, %1 AS SID, -theCount AS e, 0 AS a FROM %2 WHERE theDel = 0").arg(k.lineStorageColumn, k.linesTable);
    case StockMove::Transfer:
        return QStringLiteral("SELECT theNum, AID, %1 AS SID, -theCount AS e, 0 AS a FROM %3 WHERE theDel = 0 UNION ALL "
                              "SELECT theNum, AID, %2 AS SID, theCount AS e, 0 AS a FROM %3 WHERE theDel = 0")
            .arg(k.lineStorageColumn, k.lineStorage2Column, k.linesTable);
    case StockMove::None: break;
    }
    return QString();
}

// One question mark per bound ledger type, comma-joined: 3 gives "?,?,?".
QString placeholders(int n) {
    QStringList marks;
    for (int i = 0; i < n; ++i) marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// Files written before clearings were recorded have no UClean.
bool hasCleared(Db& db) { return db.hasTable(QStringLiteral("UClean")); }

// A document number as the columns compare it (NOCASE: ASCII letters without
// regard to case), the key under which its rows meet.
std::string numberKey(QByteArrayView utf8) {
    // Only the 26 ASCII capitals change; the bytes of multibyte UTF-8 characters are above 127 and
    // stay as they are.
    std::string k(utf8.data(), size_t(utf8.size()));
    for (char& c : k)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return k;
}

// A value that compares equal to 0 in a statement's "theDel = 0".
bool isZero(const Db::Row& row, int i) { return !row.isNull(i) && !row.isText(i) && row.number(i) == 0; }

// A column that may hold null, as the statements group it: null is a group of its own.
constexpr qlonglong nullId = std::numeric_limits<qlonglong>::min();
// nullId, the smallest qlonglong, stands for null, so a null AID or SID forms its own group and
// sorts before any real ID; idText prints it empty.
qlonglong idOf(const Db::Row& row, int i) { return row.isNull(i) ? nullId : row.integer(i); }
QString idText(qlonglong id) { return id == nullId ? QString() : QString::number(id); }

// The documents' invariants, gathered while the ledger is read (ledgerRow)
// and then from one read of each header and lines table (finish).
class DocumentTally {
public:
    // types_ maps each case-folded ledger type of a stock-moving kind to that kind's index; a type
    // named by two kinds ends up with the later one, since the assignment overwrites.
    explicit DocumentTally(Db& db) : cleared_(hasCleared(db)) {
        const auto& kinds = docKinds();
        for (int k = 0; k < int(kinds.size()); ++k)
            if (kinds[k].move != StockMove::None)
                for (const QString& t : typesOf(kinds[k])) types_[numberKey(t.toUtf8())] = k;
    }

    // A ledger row (the columns of StockLedgerCheck::run): its change counts toward its
    // kind's document, article and storage.
    void ledgerRow(const Db::Row& row) {
        // Column positions are looked up on the first row only; number = -1 marks them as not yet
        // known.
        LedgerColumns& c = ledger_;
        if (c.number < 0)
            c = {row.column("AID"_L1), row.column("SID"_L1), row.column("theIn"_L1), row.column("theOut"_L1),
                 row.column("theType"_L1), row.column("theNum"_L1)};
        // Ledger rows without a document number belong to no document; recordClearing likewise
        // records only rows with theNum <> ''.
        if (row.isNull(c.number) || row.text(c.number).isEmpty()) return;
        const auto kind = types_.find(numberKey(row.text(c.type)));
        if (kind == types_.end()) return;
        const double net = row.isNull(c.in) || row.isNull(c.out) ? 0 : row.number(c.in) - row.number(c.out);
        nets_.push_back({kind->second, doc(row.text(c.number)), idOf(row, c.aid), idOf(row, c.sid), 0, net});
    }

    // Must follow every ledgerRow, because it sorts and groups nets_. Problems come back in
    // blocks: net differences kind by kind, lines without a live header, returned-quantity faults,
    // unknown return sources, then the period totals' differences.
    QStringList finish(Db& db) {
        const auto& kinds = docKinds();
        const int n = int(kinds.size());
        std::vector<QStringList> netProblems(n), headerProblems(n), returnProblems(n);
        QStringList sourceProblems;
        // Which documents have a live header, per kind (one bit each), and
        // the date and storage under which the reports' totals count them.
        for (int k = 0; k < n; ++k) {
            // A kind without a PeriodTotals code is not reported, and its headers are read with
            // null date and storage. A per-article kind counts its headers under the literal ''
            // instead of a storage name.
            const bool reported = !PeriodTotals::codeOf(kinds[k].kind).isEmpty();
            const QString storage = reported && !PeriodTotals::perArticle(kinds[k].kind) ? kinds[k].storageNameColumn : QStringLiteral("''");
            struct {
                int number = -1, date, storage;
            } c;
            db.scan(QStringLiteral("SELECT theNum, %2 FROM %1 WHERE theDel = 0")
                        .arg(kinds[k].headerTable,
                             reported ? QStringLiteral("myDate AS headDate, %1 AS headStorage").arg(storage)
                                      : QStringLiteral("NULL AS headDate, NULL AS headStorage")),
                    {}, [&](const Db::Row& row) {
                        if (c.number < 0) c = {row.column("theNum"_L1), row.column("headDate"_L1), row.column("headStorage"_L1)};
                        if (row.isNull(c.number)) return;  // a null number matches no line
                        const int d = doc(row.text(c.number));
                        // Bit k of the document's mask marks a live header of kind k, so one
                        // number used by two kinds keeps each kind's header apart.
                        liveHeader_[d] |= 1u << k;
                        if (reported && !row.isNull(c.date)) periods_.header(kinds[k].kind, d, row.text(c.date), row.text(c.storage));
                    });
        }
        // Returns per requisition or loan line: live return lines, and what a clearing took.
        std::unordered_map<qlonglong, double> returned[2];
        // Gives 0 for a row naming the requisition lines table and 1 for the loan lines table,
        // following the order of returnTables_, compared case-folded. Null or any other table
        // gives -1.
        auto sourceOf = [&](const Db::Row& row, int i) {
            if (row.isNull(i)) return -1;
            const std::string t = numberKey(row.text(i));
            for (int r = 0; r < 2; ++r)
                if (t == numberKey(returnTables_[r].toUtf8())) return r;
            return -1;
        };
        const DocKindInfo& gh = docKind(DocKind::GH);
        struct {
            int id = -1, number, count, del, sourceTable, sourceLine;
        } g;
        // Every return line is read, deleted ones too. Only live lines add their count to the
        // source line's total in returned, but a line of any unknown source table is reported.
        db.scan(QStringLiteral("SELECT ID, theNum, theCount, theDel, JYT, JYID FROM %1 ORDER BY ID").arg(gh.linesTable), {},
                [&](const Db::Row& row) {
                    if (g.id < 0)
                        g = {row.column("ID"_L1), row.column("theNum"_L1), row.column("theCount"_L1), row.column("theDel"_L1),
                             row.column("JYT"_L1), row.column("JYID"_L1)};
                    const int source = sourceOf(row, g.sourceTable);
                    if (source >= 0 && isZero(row, g.del)) returned[source][row.integer(g.sourceLine)] += row.number(g.count);
                    if (source < 0)
                        sourceProblems << u("归还入库单 %1 明细 ID=%2：来源表“%3”不是借用或领用明细")
                                              .arg(row.value(g.number).toString(), row.value(g.id).toString(),
                                                   row.value(g.sourceTable).toString());
                });
        // Clearing rows stand in for deleted documents. Return totals add to returned per source
        // line. Header-table rows re-enter nets_ with the recorded line effect and ledger net, so
        // what remains still balances.
        if (cleared_) {
            struct {
                int table = -1, number, aid, sid, lines, ledger, sourceTable, sourceLine;
            } c;
            db.scan(QStringLiteral("SELECT theTable, theNum, AID, SID, theLines, theLedger, JYT, JYID FROM UClean"), {},
                    [&](const Db::Row& row) {
                        if (c.table < 0)
                            c = {row.column("theTable"_L1), row.column("theNum"_L1),   row.column("AID"_L1),
                                 row.column("SID"_L1),      row.column("theLines"_L1), row.column("theLedger"_L1),
                                 row.column("JYT"_L1),      row.column("JYID"_L1)};
                        const std::string table = numberKey(row.text(c.table));
                        // recordClearing stores return totals under the return lines table's name
                        // and stock effects under header table names; that name tells the two
                        // apart here.
                        if (table == numberKey(gh.linesTable.toUtf8())) {
                            const int source = sourceOf(row, c.sourceTable);
                            if (source >= 0) returned[source][row.integer(c.sourceLine)] += row.number(c.lines);
                            return;
                        }
                        for (int k = 0; k < n; ++k)
                            if (kinds[k].move != StockMove::None && table == numberKey(kinds[k].headerTable.toUtf8()))
                                nets_.push_back({k, doc(row.text(c.number), row.isNull(c.number)), idOf(row, c.aid), idOf(row, c.sid),
                                                 row.number(c.lines), row.number(c.ledger)});
                    });
        }
        // Every kind's lines once: their stock effect, live lines without a
        // live header, and the returned quantities of requisitions and loans.
        for (int k = 0; k < n; ++k) {
            const DocKindInfo& kind = kinds[k];
            const bool moves = kind.move != StockMove::None;
            const bool transfer = kind.move == StockMove::Transfer;
            // The index into returned for a requisition (0) or loan (1) kind, chosen by its lines
            // table; -1 for kinds that are not returnable.
            const int source = kind.returnable ? (kind.linesTable == returnTables_[0] ? 0 : 1) : -1;
            // The storage, the second storage (a transfer) or the returned
            // quantity (a returnable kind), and the price the reports' totals
            // value the line at (null: none of its own).
            QString columns = QStringLiteral("ID, theNum, theDel, theCount, AID, %1 AS lineStorage")
                                  .arg(moves ? kind.lineStorageColumn : QStringLiteral("NULL"));
            // Every kind's statement yields the same nine columns, with NULL where a kind has
            // none, so the positions in c are found the same way for each.
            if (transfer) columns += QStringLiteral(", %1 AS secondStorage, NULL AS returnedCount").arg(kind.lineStorage2Column);
            else if (kind.returnable) columns += QStringLiteral(", NULL AS secondStorage, GHCount AS returnedCount");
            else columns += QStringLiteral(", NULL AS secondStorage, NULL AS returnedCount");
            const bool reported = !PeriodTotals::codeOf(kind.kind).isEmpty();
            // A line values its own price into the totals only for a reported kind that is not per
            // article and has a price column; otherwise linePrice is null and periods_.line is
            // told the price is absent.
            const bool ownPrice = reported && !PeriodTotals::perArticle(kind.kind) && !kind.priceColumn.isEmpty();
            columns += QStringLiteral(", %1 AS linePrice").arg(ownPrice ? kind.priceColumn : QStringLiteral("NULL"));
            // Outgoing and transfer lines take their count negatively at lineStorage; a transfer
            // adds the positive count at secondStorage as a second entry.
            const double sign = kind.move == StockMove::Out || transfer ? -1 : 1;
            struct {
                int id = -1, number, del, count, aid, storage, storage2, returned, price;
            } c;
            db.scan(QStringLiteral("SELECT %1 FROM %2 ORDER BY ID").arg(columns, kind.linesTable), {}, [&](const Db::Row& row) {
                if (c.id < 0)
                    c = {row.column("ID"_L1),          row.column("theNum"_L1),        row.column("theDel"_L1),
                         row.column("theCount"_L1),    row.column("AID"_L1),           row.column("lineStorage"_L1),
                         row.column("secondStorage"_L1), row.column("returnedCount"_L1), row.column("linePrice"_L1)};
                // Only a numeric 0 in theDel is live. A null number gets the one shared null
                // document, whose header bit the header scan never sets, so such a live line is
                // reported as having no header.
                const bool live = isZero(row, c.del);
                const int d = doc(row.text(c.number), row.isNull(c.number));
                // A null count or price is passed as 0 with its present flag false; a null article
                // is passed as -1.
                if (live && reported && !row.isNull(c.number))
                    periods_.line(kind.kind, d, row.isNull(c.aid) ? -1 : row.integer(c.aid),
                                  row.isNull(c.count) ? 0 : row.number(c.count), !row.isNull(c.count),
                                  row.isNull(c.price) ? 0 : row.number(c.price), !row.isNull(c.price));
                if (live && !(liveHeader_[d] & (1u << k)))
                    headerProblems[k] << u("%1 %2 明细 ID=%3：有效明细没有有效的单据头")
                                             .arg(kind.caption, row.value(c.number).toString(), row.value(c.id).toString());
                if (live && moves) {
                    // A live line of a moving kind adds its signed count with ledger 0.
                    const double count = row.number(c.count);
                    nets_.push_back({k, d, idOf(row, c.aid), idOf(row, c.storage), sign * count, 0});
                    if (transfer) nets_.push_back({k, d, idOf(row, c.aid), idOf(row, c.storage2), count, 0});
                }
                // Every requisition or loan line, live or deleted, has its GHCount checked. It may
                // not be below 0 or above theCount, and it must equal its live return lines plus
                // cleared returns. Example: theCount 10, GHCount 4 and return lines of 3 and 1
                // pass; GHCount 5 is reported with the total 4.
                if (source >= 0) {
                    const double given = row.number(c.count), back = row.number(c.returned);
                    const auto r = returned[source].find(row.integer(c.id));
                    const double lines = Money::round4(r == returned[source].end() ? 0 : r->second);
                    // The message names each part that differs, joined by the full-width comma.
                    if (back < -0.00005 || back > given + 0.00005 || std::abs(back - lines) >= 0.0001) {
                        QStringList what;
                        if (back < 0 && !Money::equal(back, 0)) what << u("已归还数小于0");
                        if (back > given && !Money::equal(back, given)) what << u("已归还数大于数量 %1").arg(Money::text(given));
                        if (!Money::equal(back, lines)) what << u("有效归还明细合计 %1").arg(Money::text(lines));
                        returnProblems[k] << u("%1 %2 明细 ID=%3：已归还数 %4，%5")
                                                 .arg(kind.caption, row.value(c.number).toString(), row.value(c.id).toString(),
                                                      Money::text(back), what.join(u("，")));
                    }
                }
            });
        }
        // Per kind, document, article and storage: the lines' effect against the ledger's net.
        std::sort(nets_.begin(), nets_.end(), [](const Net& a, const Net& b) {
            return std::tie(a.kind, a.doc, a.aid, a.sid) < std::tie(b.kind, b.doc, b.aid, b.sid);
        });
        // Differences carry the case-folded number as key so that they list in the order of the
        // numbers' text, not the order in which doc met them.
        struct Found {
            std::string key;
            qlonglong aid, sid;
            QString text;
        };
        std::vector<std::vector<Found>> found(n);
        // After the sort every entry of one kind, document, article and storage is adjacent; each
        // run sums its lines and ledger sides.
        for (size_t i = 0; i < nets_.size();) {
            const Net& first = nets_[i];
            double lines = 0, ledger = 0;
            size_t j = i;
            for (; j < nets_.size() && nets_[j].kind == first.kind && nets_[j].doc == first.doc && nets_[j].aid == first.aid
                   && nets_[j].sid == first.sid;
                 ++j) {
                lines += nets_[j].lines;
                ledger += nets_[j].ledger;
            }
            if (std::abs(Money::round4(lines - ledger)) >= 0.0001)
                found[first.kind].push_back({numberKey(names_[first.doc].toUtf8()), first.aid, first.sid,
                                             u("%1 %2 物品ID=%3 仓库ID=%4：有效明细合计 %5，流水合计 %6")
                                                 .arg(kinds[first.kind].caption, names_[first.doc], idText(first.aid), idText(first.sid),
                                                      Money::text(Money::round4(lines)), Money::text(Money::round4(ledger)))});
            i = j;
        }
        for (int k = 0; k < n; ++k) {
            // Within a kind, by number text, then article ID, then storage ID.
            std::sort(found[k].begin(), found[k].end(),
                      [](const Found& a, const Found& b) { return std::tie(a.key, a.aid, a.sid) < std::tie(b.key, b.aid, b.sid); });
            for (const Found& f : found[k]) netProblems[k] << f.text;
        }
        QStringList problems;
        for (const QStringList& p : netProblems) problems += p;
        for (const QStringList& p : headerProblems) problems += p;
        for (const QStringList& p : returnProblems) problems += p;
        problems += sourceProblems;
        // The reports' period totals against the same documents, recounted in this pass.
        if (db.hasTable(PeriodTotals::tableName()))
            problems += PeriodTotals::differences(db, periods_);
        return problems;
    }

private:
    // One contribution to a kind, document, article and storage group. Ledger rows fill only
    // ledger and lines fill only lines; a UClean row brings both as stored.
    struct Net {
        int kind, doc;
        qlonglong aid, sid;
        double lines, ledger;
    };

    // The document of a number (null its own document), numbered as met. A
    // number of digits alone (the program's numbers) is found through the flat
    // index by its value and length, any other by its text.
    int doc(QByteArrayView number, bool null = false) {
        const int next = int(names_.size());
        int d;
        quint64 value = 0;
        // Only 1 to 18 ASCII digits take the numeric path through numbers_. Any other number goes
        // through texts_ by its case-folded bytes, and so does the null document, under a key
        // beginning with a NUL byte.
        bool digits = !null && number.size() > 0 && number.size() <= 18;
        for (qsizetype i = 0; digits && i < number.size(); ++i) {
            const char c = number[i];
            digits = c >= '0' && c <= '9';
            value = value * 10 + quint64(c - '0');
        }
        if (digits) d = numbers_.add(quint64(number.size()) << 60 | value, next);
        else d = texts_.try_emplace(null ? std::string("\0null", 5) : numberKey(number), next).first->second;
        // An index equal to next means a new document: its name (empty for null) and an empty
        // header mask are appended, which keeps names_ and liveHeader_ indexed by document.
        if (d == next) {
            names_ << (null ? QString() : QString::fromUtf8(number));
            liveHeader_.push_back(0);
        }
        return d;
    }

    // Where the ledger's columns are in the rows ledgerRow is handed (found at the first).
    struct LedgerColumns {
        int aid, sid, in, out, type, number = -1;
    };
    LedgerColumns ledger_;
    bool cleared_;
    // The requisition and loan lines tables, in the order that returned and sourceOf use for their
    // indices.
    const QString returnTables_[2] = {docKind(DocKind::LY).linesTable, docKind(DocKind::JY).linesTable};
    std::unordered_map<std::string, int> types_;
    FlatIndex numbers_;
    std::unordered_map<std::string, int> texts_;
    QStringList names_;
    std::vector<quint32> liveHeader_;
    std::vector<Net> nets_;
    PeriodTotals::Tally periods_;
};

// Lists, by ID, each request line whose purchase, requisition or loan counter is below 0 by more
// than 0.00005, naming all three counters in the message.
void requestCounters(Db& db, QStringList& problems) {
    QSqlQuery q = db.query(QStringLiteral("SELECT ID, theNum, theCG, theLY, theJY FROM USQ_Bill "
                                          "WHERE theCG < -0.00005 OR theLY < -0.00005 OR theJY < -0.00005 ORDER BY ID"));
    const int id = Db::column(q, "ID"_L1), number = Db::column(q, "theNum"_L1), bought = Db::column(q, "theCG"_L1),
              taken = Db::column(q, "theLY"_L1), lent = Db::column(q, "theJY"_L1);
    while (q.next())
        problems << u("物品申请单 %1 明细 ID=%2：采购数 %3，领用数 %4，借用数 %5，不能小于0")
                        .arg(q.value(number).toString(), q.value(id).toString(), m(q.value(bought)), m(q.value(taken)), m(q.value(lent)));
}

} // namespace

QStringList documents(Db& db) {
    // The ledger goes into the tally first because finish groups nets_ with the ledger's rows
    // already in it; request counters come after the tally's problems.
    DocumentTally tally(db);
    db.scan(QStringLiteral("SELECT ID, AID, SID, theIn, theOut, KCCount, theType, theNum FROM UWList"), {},
            [&](const Db::Row& row) { tally.ledgerRow(row); });
    QStringList problems = tally.finish(db);
    requestCounters(db, problems);
    return problems;
}

QStringList all(Db& db) {
    // The ledger once, for the stock and the documents alike.
    DocumentTally tally(db);
    QStringList problems = StockLedgerCheck::run(db, [&](const Db::Row& row) { tally.ledgerRow(row); });
    // The document problems follow the stock and ledger ones, and the request counters follow
    // them.
    problems += tally.finish(db);
    requestCounters(db, problems);
    return problems;
}

void recordClearing(Db& db, const QString& date, const QStringList& headerTables, bool ledger) {
    const SqlDialect& d = dialectOf(db);
    for (const DocKindInfo& k : docKinds()) {
        // Each listed moving kind gets one row per number, article and storage, under its header
        // table name. The rounded sum of its live lines' effect goes into theLines, with theLedger
        // 0.
        if (headerTables.contains(k.headerTable) && k.move != StockMove::None)
            db.exec(QStringLiteral("INSERT INTO UClean(theDate, theTable, theNum, AID, SID, theLines, theLedger) "
                                   "SELECT ?, ?, theNum, AID, SID, %2, 0 FROM (%1) AS effects GROUP BY theNum, AID, SID")
                        .arg(lineEffects(k), d.round4(QStringLiteral("sum(e)"))),
                    {date, k.headerTable});
        // Listing the return kind's header table also records its live returned quantity, summed
        // per source table and line, under its lines table name with an empty number; finish adds
        // these into returned.
        if (headerTables.contains(k.headerTable) && k.kind == DocKind::GH)
            db.exec(QStringLiteral("INSERT INTO UClean(theDate, theTable, theNum, theLines, JYT, JYID) "
                                   "SELECT ?, ?, '', %1, JYT, JYID FROM %2 "
                                   "WHERE theDel = 0 GROUP BY JYT, JYID")
                        .arg(d.round4(QStringLiteral("sum(theCount)")), k.linesTable),
                    {date, k.linesTable});
        // With ledger set, every moving kind, listed or not, gets its ledger net recorded as
        // theLedger per number, article and storage. Only rows with a number and one of the kind's
        // types count.
        if (ledger && k.move != StockMove::None) {
            const QStringList types = typesOf(k);
            QVariantList params = {date, k.headerTable};
            for (const QString& t : types) params << t;
            db.exec(QStringLiteral("INSERT INTO UClean(theDate, theTable, theNum, AID, SID, theLines, theLedger) "
                                   "SELECT ?, ?, theNum, AID, SID, 0, %2 FROM UWList "
                                   "WHERE theNum <> '' AND theType IN (%1) GROUP BY theNum, AID, SID")
                        .arg(placeholders(int(types.size())), d.round4(QStringLiteral("sum(theIn - theOut)"))),
                    params);
        }
    }
}

} // namespace DocumentInvariants
