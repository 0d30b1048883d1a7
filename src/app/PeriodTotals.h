#pragma once
// The period totals the daily, monthly and yearly reports show, kept with
// every booking in the table UBBSum, so that a report of a decade reads a
// few thousand totals instead of every document line of the decade.
//
// A row holds, for one period (theSpan 1: a day "yyyy-mm-dd", 2: a month
// "yyyy-mm", 3: a year "yyyy", in myDate; the per-article rows below take
// 11, 12 and 13, so that a report reads either kind of row as one range of
// the table's key), one report kind (theKind "SQ",
// "CG", "LY", "JY", "GH", "BS") and one storage (SName, the document's; ""
// for requests and returns, which every storage report counts):
//   AID 0     theDocs  the documents of the period that have a live line
//                      (a live header whose lines are all cancelled counts no more),
//             theCount the quantity of their live lines,
//             theAmount their amount, each line at its own price
//                       (requests and returns: 0, see below), to four
//                       decimals, and theAmountRest the rest of it times
//                       10000 (a quantity of four decimals times a price of
//                       four has eight): both engines keep it exactly;
//   AID <> 0  requests and returns only: theCount, the quantity of the live
//             lines of that article (-1: lines naming no article). Their
//             amount is valued at the article's price when a report reads
//             it, as the reports always valued them (a purchase changes the
//             price of its articles, and with it every earlier request's
//             amount); a deleted article takes its amount out and leaves its
//             quantity.
// A document counts in the period of its own document date, however late it
// was entered.
//
// Every write to the documents of these kinds changes the totals in its own
// transaction:
//
//   PeriodTotals::Upkeep upkeep(db, DocKind::LY, {number});  // the figures before
//   ... the document's header and lines change ...
//   upkeep.done();                                           // the difference, written
//
// The same tally (Tally) computes what one document adds, what a whole
// database holds (rebuild, at the upgrade that brought the table) and what
// the check recomputes from the documents.

#include "app/DocKinds.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

class Db;

namespace PeriodTotals {

// The table (its definition is the schema's, with the other tables').
QString tableName();

// The report's code of a kind ("LY"); "" for the kinds no report counts
// (returns to supplier, transfers, surpluses).
QString codeOf(DocKind kind);
// The kinds the reports count, in the reports' order.
const std::vector<DocKind>& kinds();
// Requests and returns: valued at the article's price, kept per article.
bool perArticle(DocKind kind);

enum Span { Day = 1, Month = 2, Year = 3 };
// A per-article row's theSpan is its period's span plus this.
inline constexpr int ArticleSpan = 10;

// The texts of the keys (periods, storages), each kept once for the
// process: a key holds their numbers (ASCII letters folded to small ones).
int textId(const QString& text);
const QString& textOf(int id);

// One row's key and figures.
struct Key {
    int span;
    int period;        // textId of "2024-03-05", "2024-03", "2024"
    int kind;          // the kind's place in kinds()
    int storage;       // textId of the storage; of "" for requests and returns
    qlonglong article; // 0: the documents' row
    bool operator<(const Key& o) const {
        return std::tie(span, period, kind, storage, article) < std::tie(o.span, o.period, o.kind, o.storage, o.article);
    }
    bool operator==(const Key& o) const {
        return span == o.span && period == o.period && kind == o.kind && storage == o.storage && article == o.article;
    }
};
// Quantities in ten-thousandths, amounts in hundred-millionths: exact.
using Amount = __int128;
struct Figures {
    qlonglong docs = 0;
    qlonglong count = 0;
    Amount amount = 0;
};
// A stored number of four decimals as a whole number of ten-thousandths.
qlonglong units4(double v);
using Totals = std::map<Key, Figures>;

// Adds up documents as the reports count them: the live headers first, then
// the live lines (a line whose header was not given counts nowhere).
class Tally {
public:
    void header(DocKind kind, QByteArrayView number, QByteArrayView date, QByteArrayView storage);
    // article: -1 for a line naming none; price: the line's own (ignored for
    // requests and returns); hasCount/hasPrice false for null columns.
    void line(DocKind kind, QByteArrayView number, qlonglong article, double count, bool hasCount, double price,
              bool hasPrice);
    // The same for a caller that numbers the documents itself (0, 1, 2 ...
    // one number per document number, as ASCII case folded): no text is
    // kept per document. A tally takes one way or the other.
    void header(DocKind kind, int doc, QByteArrayView date, QByteArrayView storage);
    void line(DocKind kind, int doc, qlonglong article, double count, bool hasCount, double price, bool hasPrice);
    // The rows the table holds for what was added up (rows of zeros left out).
    Totals totals() const;
    // The same in the order of their keys.
    std::vector<std::pair<Key, Figures>> rows() const;

private:
    // A document's date and storage (textId: few distinct ones among many
    // documents), and its live lines added up.
    struct Doc {
        int date = 0, storage = 0;
        bool counted = false;
        qlonglong count = 0;
        Amount amount = 0;
    };
    void addLine(int slot, Doc& d, qlonglong article, double count, bool hasCount, double price, bool hasPrice);
    void setHeader(int slot, Doc& d, QByteArrayView date, QByteArrayView storage);
    std::unordered_map<std::string, Doc> docs_[6];
    // By the caller's numbers: the kind of each (-1: none yet) and its
    // figures; a number met in a second kind is kept apart.
    std::vector<Doc> numbered_;
    std::vector<signed char> numberedSlot_;
    std::unordered_map<qlonglong, Doc> numberedElsewhere_;
    Doc* numberedDoc(int slot, int doc, bool make);
    // The key texts met, as given, and their textId once folded.
    std::unordered_map<std::string, int> textIds_;
    int textIdOf(QByteArrayView utf8);
    // Requests and returns: the quantity per kind, date and article.
    struct ArticleDay {
        int slot, date;
        qlonglong article;
        bool operator==(const ArticleDay& o) const { return slot == o.slot && date == o.date && article == o.article; }
    };
    struct ArticleDayHash {
        size_t operator()(const ArticleDay& a) const {
            return std::hash<qlonglong>()(a.article * 1000003 + a.date * 8 + a.slot);
        }
    };
    std::unordered_map<ArticleDay, qlonglong, ArticleDayHash> articleDays_;
};

// Reads the live headers and lines of the kind's documents numbered numbers
// into tally (a hundred numbers per statement).
void tallyDocuments(Db& db, DocKind kind, const QStringList& numbers, Tally& tally);

// A write to documents of one kind, inside the caller's transaction: made
// before the write (it reads the documents' figures), done() after it
// (it reads them again and adds the difference to the table). For a kind no
// report counts it does nothing.
class Upkeep {
public:
    Upkeep(Db& db, DocKind kind, const QStringList& numbers);
    void done();

private:
    Db& db_;
    DocKind kind_;
    QStringList numbers_;
    Totals before_;
};

// Adds differences (after - before) to the table, several rows a statement;
// a row that falls to zero (its documents cancelled) goes, so the table
// holds only periods that have something.
void apply(Db& db, const Totals& before, const Totals& after);

// Removes the rows that hold nothing (rows of zeros are never kept: a report
// and the check read a missing row as zeros).
void removeZeroRows(Db& db);

// Empties the table and fills it from every document, inside the caller's
// transaction (the upgrade that brings the table).
void rebuild(Db& db);

// Takes a kind's totals out (a clearing deleted all its documents).
void forget(Db& db, DocKind kind);

// The totals the table holds (rows of zeros left out).
Totals stored(Db& db);

// What differs between the table and a recomputation from the documents,
// one Chinese sentence per row that differs, at most limit of them and then
// one naming how many more.
QStringList differences(const Totals& table, const Totals& documents, int limit = 50);
// The same, the table read row by row against the documents added up in
// tally (the check: the table is never held whole).
QStringList differences(Db& db, const Tally& documents, int limit = 50);

} // namespace PeriodTotals
