/*
 * Keeps UBBSum, the day, month and year totals of six document kinds, in step with the documents.
 * A Tally takes document headers and lines, keyed by document number or by a dense integer id.
 * rows() folds each counted document into day totals and then each day into its month and year; SQ
 * and GH also get per-article rows. Upkeep tallies the affected documents before and after a
 * change, and apply writes the difference. rebuild refills the table from every document, and
 * stored and differences compare the table with the documents. Texts are interned into
 * process-wide integer ids, counts are kept as integers in ten-thousandths, and amounts in
 * hundred-millionths.
 */
#include "app/PeriodTotals.h"

#include "platform/Db.h"
#include "platform/Money.h"
#include "platform/SqlDialect.h"

#include <QHash>
#include <QVariantList>

#include <functional>

#include <algorithm>
#include <array>
#include <cmath>

namespace PeriodTotals {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// The table's texts compare without regard to ASCII case (the engine's
// NOCASE): totals are kept under the folded text, as its unique key sees it.
QString folded(QByteArrayView utf8) {
    // Lowers only ASCII A–Z, byte by byte, so multibyte UTF-8 sequences pass through unchanged,
    // e.g. "ÄbC" gives "Äbc".
    QByteArray b(utf8.data(), utf8.size());
    for (char& c : b)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return QString::fromUtf8(b);
}
// The same folding as folded, but kept as bytes: document numbers that differ only in ASCII case
// share one document.
std::string numberKey(QByteArrayView utf8) {
    std::string k(utf8.data(), size_t(utf8.size()));
    for (char& c : k)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return k;
}

// A kind missing from kinds() (TH, DB, BY) gives 6, the list's size, which header and line take as
// "not totalled".
int slot(DocKind kind) {
    const auto& k = kinds();
    return int(std::find(k.begin(), k.end(), kind) - k.begin());
}

// The period of each span that a document date falls in: the date itself,
// its first seven and its first four characters. A missing date is in none.
QString periodOf(int span, const QString& date) {
    switch (span) {
    case Day: return date;
    case Month: return date.left(7);
    case Year: return date.left(4);
    }
    // Reached only for a span other than Day, Month or Year.
    return date;
}

// The process's texts of keys.
struct Texts {
    // texts maps id to text, and ids maps text back to id. Ids are never freed and hold only
    // within the process, so they must never be stored; UBBSum gets the texts.
    QStringList texts;
    QHash<QString, int> ids;
};
Texts& texts() {
    static Texts t;
    return t;
}

// Per-article kinds are tallied without a price, so their amounts stay zero.
QString priceOf(DocKind kind) { return perArticle(kind) ? QString() : docKind(kind).priceColumn; }

// Nine values a row, so a full statement binds 450 parameters.
constexpr int RowsPerStatement = 50;

} // namespace

QString tableName() { return QStringLiteral("UBBSum"); }

// An empty code marks a kind that is not totalled; tallyDocuments, Upkeep and forget return early
// on it.
QString codeOf(DocKind kind) {
    switch (kind) {
    case DocKind::SQ: return QStringLiteral("SQ");
    case DocKind::CG: return QStringLiteral("CG");
    case DocKind::LY: return QStringLiteral("LY");
    case DocKind::JY: return QStringLiteral("JY");
    case DocKind::GH: return QStringLiteral("GH");
    case DocKind::BS: return QStringLiteral("BS");
    default: return {};
    }
}

// This order fixes the slot numbers 0..5 that Key.kind holds and that Tally's per-kind arrays are
// indexed by.
const std::vector<DocKind>& kinds() {
    static const std::vector<DocKind> k = {DocKind::SQ, DocKind::CG, DocKind::LY, DocKind::JY, DocKind::GH, DocKind::BS};
    return k;
}

bool perArticle(DocKind kind) { return kind == DocKind::SQ || kind == DocKind::GH; }

// ---- the tally ---------------------------------------------------------------

void Tally::header(DocKind kind, QByteArrayView number, QByteArrayView date, QByteArrayView storage) {
    const int s = slot(kind);
    // A header without a date belongs to no period. It makes no document, so that number's lines
    // are later dropped too. A second header for the same number overwrites the date and storage
    // and keeps the counts gathered so far.
    if (s >= 6 || date.isEmpty()) return;
    setHeader(s, docs_[s][numberKey(number)], date, storage);
}

void Tally::header(DocKind kind, int doc, QByteArrayView date, QByteArrayView storage) {
    const int s = slot(kind);
    // Negative dense ids are ignored; the document is created in numbered_ or in the overflow map.
    if (s >= 6 || date.isEmpty() || doc < 0) return;
    setHeader(s, *numberedDoc(s, doc, true), date, storage);
}

void Tally::setHeader(int slot, Doc& d, QByteArrayView date, QByteArrayView storage) {
    d.date = textIdOf(date);
    // Per-article kinds get the empty storage, so their document rows carry no storage name.
    d.storage = textIdOf(perArticle(kinds()[size_t(slot)]) ? QByteArrayView() : storage);
}

// A per-tally cache from raw bytes to interned id, so a text repeated across many rows is decoded
// and folded once. "ABC" and "abc" get different cache entries but the same id.
int Tally::textIdOf(QByteArrayView utf8) {
    std::string raw(utf8.data(), size_t(utf8.size()));
    const auto it = textIds_.find(raw);
    if (it != textIds_.end()) return it->second;
    const int id = textId(folded(utf8));
    textIds_.emplace(std::move(raw), id);
    return id;
}

// numbered_ is indexed by dense id, and numberedSlot_ records which slot owns each place (-1 when
// free). Growth is at least half again, e.g. size 10 and doc 12 give max(13, 15) = 15. When
// another slot already holds the place, the document goes to numberedElsewhere_ under doc*8+slot,
// e.g. doc 5 of slot 2 under 42; rows() recovers the slot as key % 8. With make false nothing is
// created.
Tally::Doc* Tally::numberedDoc(int slot, int doc, bool make) {
    if (size_t(doc) >= numbered_.size()) {
        if (!make) return nullptr;
        const size_t n = std::max(size_t(doc) + 1, numbered_.size() * 3 / 2);
        numbered_.resize(n);
        numberedSlot_.resize(n, -1);
    }
    signed char& owner = numberedSlot_[size_t(doc)];
    if (owner == slot) return &numbered_[size_t(doc)];
    if (owner < 0 && make) {
        owner = static_cast<signed char>(slot);
        return &numbered_[size_t(doc)];
    }
    const qlonglong key = qlonglong(doc) * 8 + slot;
    if (make) return &numberedElsewhere_[key];
    const auto it = numberedElsewhere_.find(key);
    return it == numberedElsewhere_.end() ? nullptr : &it->second;
}

int textId(const QString& text) {
    Texts& t = texts();
    const auto it = t.ids.constFind(text);
    if (it != t.ids.constEnd()) return *it;
    t.texts << text;
    t.ids.insert(text, int(t.texts.size() - 1));
    return int(t.texts.size() - 1);
}

const QString& textOf(int id) { return texts().texts.at(id); }

void Tally::line(DocKind kind, QByteArrayView number, qlonglong article, double count, bool hasCount, double price,
                 bool hasPrice) {
    const int s = slot(kind);
    if (s >= 6) return;
    const auto it = docs_[s].find(numberKey(number));
    // Lines of a number with no dated header are ignored.
    if (it == docs_[s].end()) return;
    addLine(s, it->second, article, count, hasCount, price, hasPrice);
}

void Tally::line(DocKind kind, int doc, qlonglong article, double count, bool hasCount, double price, bool hasPrice) {
    const int s = slot(kind);
    if (s >= 6 || doc < 0) return;
    if (Doc* d = numberedDoc(s, doc, false)) addLine(s, *d, article, count, hasCount, price, hasPrice);
}

void Tally::addLine(int s, Doc& d, qlonglong article, double count, bool hasCount, double price, bool hasPrice) {
    // The document counts as one document even when none of its lines has a count.
    d.counted = true;
    if (!hasCount) return;
    const qlonglong c = units4(count);
    d.count += c;
    // Per-article kinds sum counts per slot, day and article, with a null or non-positive article
    // folded to -1. Other kinds add count × price in hundred-millionths, e.g. 2.5 at 3.2 gives
    // 25000 × 32000 = 800000000, which is 8.00.
    if (perArticle(kinds()[size_t(s)])) articleDays_[{s, d.date, article > 0 ? article : -1}] += c;
    else if (hasPrice) d.amount += Amount(c) * units4(price);
}

// Rounds to the nearest ten-thousandth, halves away from zero: 2.5 gives 25000.
qlonglong units4(double v) { return std::llround(v * 10000.0); }

namespace {
// An amount as its two stored columns: to four decimals, and the rest times 10000.
std::pair<double, double> amountColumns(Amount a) {
    // Amounts are in hundred-millionths. high is the amount rounded to four decimals, and rest is
    // what rounding left, in the same units. For example, 123456789 (1.23456789) gives high 12346
    // and rest -3211, stored as 1.2346 and -0.3211; readTable rebuilds 12346 × 10000 - 3211. The
    // sign is taken off and put back so negative amounts round the same way.
    const bool negative = a < 0;
    const Amount m = negative ? -a : a;
    Amount high = (m + 5000) / 10000;
    Amount rest = m - high * 10000;
    if (negative) {
        high = -high;
        rest = -rest;
    }
    return {double(qlonglong(high)) / 10000.0, double(qlonglong(rest)) / 10000.0};
}

// A row's values in the order of UBBSum's columns from theSpan on.
void appendValues(QVariantList& v, const Key& k, const Figures& f) {
    const auto [high, rest] = amountColumns(f.amount);
    // The order must match the columns list in apply and the INSERT in rebuild; the key is {span,
    // period, kind, storage, article}.
    v << k.span << textOf(k.period) << codeOf(kinds()[size_t(k.kind)]) << textOf(k.storage) << k.article << f.docs
      << double(f.count) / 10000.0 << high << rest;
}
double amountValue(Amount a) { return double(a) / 1e8; }
} // namespace

Totals Tally::totals() const {
    const std::vector<std::pair<Key, Figures>> r = rows();
    return Totals(r.begin(), r.end());
}

// The result is sorted by Key, which the lower_bound in differences relies on.
std::vector<std::pair<Key, Figures>> Tally::rows() const {
    // First by day, then each day's figures into its month and year.
    struct DayKey {
        int slot, date, storage;
        bool operator==(const DayKey& o) const { return slot == o.slot && date == o.date && storage == o.storage; }
    };
    struct DayKeyHash {
        size_t operator()(const DayKey& k) const { return std::hash<qlonglong>()((qlonglong(k.date) << 24) ^ (k.storage << 3) ^ k.slot); }
    };
    std::unordered_map<DayKey, Figures, DayKeyHash> days;
    auto count = [&](int s, const Doc& d) {
        if (!d.counted) return;
        Figures& f = days[{s, d.date, d.storage}];
        ++f.docs;
        f.count += d.count;
        f.amount += d.amount;
    };
    for (int s = 0; s < 6; ++s)
        for (const auto& [number, d] : docs_[s]) count(s, d);
    for (size_t i = 0; i < numbered_.size(); ++i)
        if (numberedSlot_[i] >= 0) count(numberedSlot_[i], numbered_[i]);
    // A slot is below 8, so key % 8 gives back the slot that numberedDoc encoded.
    for (const auto& [key, d] : numberedElsewhere_) count(int(key % 8), d);
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return std::hash<qlonglong>()((qlonglong(k.period) << 32 ^ qlonglong(k.storage) << 8 ^ k.span << 4 ^ k.kind) * 1000003
                                          + k.article);
        }
    };
    std::unordered_map<Key, Figures, KeyHash> out;
    // The month and year of each date, once.
    std::unordered_map<int, std::array<int, 3>> periods;
    // p holds the day's id (the date's own id), then its month's and its year's. Indexing it as
    // p[span - 1] needs Day, Month and Year to be consecutive with Day at 1.
    auto periodsOf = [&](int date) -> const std::array<int, 3>& {
        auto it = periods.find(date);
        if (it == periods.end()) {
            const QString& d = textOf(date);
            it = periods.emplace(date, std::array<int, 3>{date, textId(periodOf(Month, d)), textId(periodOf(Year, d))}).first;
        }
        return it->second;
    };
    auto add = [&](int s, int date, int storage, qlonglong article, const Figures& f) {
        const std::array<int, 3>& p = periodsOf(date);
        for (int span = Day; span <= Year; ++span) {
            // Article rows add ArticleSpan to their span, so they never share a key with the
            // document rows of the same period; document rows have article 0.
            Figures& into = out[{article != 0 ? span + ArticleSpan : span, p[size_t(span - 1)], s, storage, article}];
            into.docs += f.docs;
            into.count += f.count;
            into.amount += f.amount;
        }
    };
    // The empty text's id: article rows carry no storage.
    const int none = textId(QString());
    for (const auto& [k, f] : days) add(k.slot, k.date, k.storage, 0, f);
    // Article rows carry only a count; their documents and amount stay zero.
    for (const auto& [k, count] : articleDays_) add(k.slot, k.date, none, k.article, Figures{0, count, 0});
    std::vector<std::pair<Key, Figures>> sorted(out.begin(), out.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return sorted;
}

void tallyDocuments(Db& db, DocKind kind, const QStringList& numbers, Tally& tally) {
    if (codeOf(kind).isEmpty() || numbers.isEmpty()) return;
    const DocKindInfo& k = docKind(kind);
    // The literal '' and NULL keep the column count fixed for kinds without a storage or price; a
    // NULL price reaches line with hasPrice false.
    const QString storage = perArticle(kind) ? QStringLiteral("''") : k.storageNameColumn;
    const QString price = priceOf(kind).isEmpty() ? QStringLiteral("NULL") : priceOf(kind);
    // Numbers are sent 100 at a time, e.g. 250 as 100, 100 and 50, with one "?" each. Within a
    // chunk the headers are read before the lines, because line finds only the documents header
    // made. Documents marked deleted (theDel not 0) are left out, so a deleted document drops out
    // of the after tally.
    for (qsizetype first = 0; first < numbers.size(); first += 100) {
        const QStringList part = numbers.mid(first, 100);
        QVariantList params;
        for (const QString& n : part) params << n;
        const QString in = QStringLiteral("?") + QStringLiteral(", ?").repeated(part.size() - 1);
        db.bulkRows(QStringLiteral("SELECT theNum, myDate, %1 FROM %2 WHERE theNum IN (%3) AND theDel = 0").arg(storage, k.headerTable, in),
                    params, [&](const QVariantList& r) {
                        if (r[1].isNull()) return;
                        tally.header(kind, r[0].toString().toUtf8(), r[1].toString().toUtf8(), r[2].toString().toUtf8());
                    });
        db.bulkRows(QStringLiteral("SELECT theNum, AID, theCount, %1 FROM %2 WHERE theNum IN (%3) AND theDel = 0 ORDER BY ID")
                        .arg(price, k.linesTable, in),
                    params, [&](const QVariantList& r) {
                        tally.line(kind, r[0].toString().toUtf8(), r[1].isNull() ? -1 : r[1].toLongLong(), r[2].toDouble(),
                                   !r[2].isNull(), r[3].toDouble(), !r[3].isNull());
                    });
    }
}

// ---- upkeep ------------------------------------------------------------------

Upkeep::Upkeep(Db& db, DocKind kind, const QStringList& numbers) : db_(db), kind_(kind), numbers_(numbers) {
    // Tallies the documents as they stand before the change. done must be called after the change,
    // and it reads the same numbers again.
    if (codeOf(kind).isEmpty()) return;
    Tally t;
    tallyDocuments(db_, kind_, numbers_, t);
    before_ = t.totals();
}

void Upkeep::done() {
    if (codeOf(kind_).isEmpty()) return;
    Tally t;
    tallyDocuments(db_, kind_, numbers_, t);
    apply(db_, before_, t.totals());
}

// The change is after minus before per key, so a key only in before comes out negative. For
// example, a document moved from one day to another gives -1 document on the old day and +1 on the
// new one. Keys whose change is all zero are not written.
void apply(Db& db, const Totals& before, const Totals& after) {
    Totals change = after;
    for (const auto& [key, f] : before) {
        Figures& c = change[key];
        c.docs -= f.docs;
        c.count -= f.count;
        c.amount -= f.amount;
    }
    std::vector<std::pair<Key, Figures>> rows;
    for (const auto& [key, f] : change)
        if (f.docs != 0 || f.count != 0 || f.amount != 0) rows.push_back({key, f});
    if (rows.empty()) return;
    const SqlDialect& d = dialectOf(db);
    const QStringList columns = {QStringLiteral("theSpan"), QStringLiteral("myDate"), QStringLiteral("theKind"),
                                 QStringLiteral("SName"),   QStringLiteral("AID"),    QStringLiteral("theDocs"),
                                 QStringLiteral("theCount"), QStringLiteral("theAmount"), QStringLiteral("theAmountRest")};
    auto added = [&d](const char* column) {
        const QString c = QString::fromLatin1(column);
        // Each summed column is rounded to four decimals after the addition; theDocs, an integer,
        // is added as it is.
        return QStringLiteral("%1 = %2").arg(c, d.round4(c + QStringLiteral(" + ") + d.excluded(c)));
    };
    const QString assignments = QStringLiteral("theDocs = theDocs + %1, %2, %3, %4")
                                    .arg(d.excluded(QStringLiteral("theDocs")), added("theCount"), added("theAmount"),
                                         added("theAmountRest"));
    const QStringList conflict = {QStringLiteral("theSpan"), QStringLiteral("myDate"), QStringLiteral("theKind"),
                                  QStringLiteral("SName"), QStringLiteral("AID")};
    for (size_t first = 0; first < rows.size(); first += RowsPerStatement) {
        const size_t n = std::min<size_t>(RowsPerStatement, rows.size() - first);
        QVariantList v;
        for (size_t i = first; i < first + n; ++i) appendValues(v, rows[i].first, rows[i].second);
        db.exec(d.upsert(tableName(), columns, Db::placeholders(int(columns.size()), int(n)), conflict, assignments), v);
    }
    // Only a row that held something before can have fallen to zero.
    std::vector<Key> emptied;
    // Only keys that had a before value can have reached zero. Those rows are deleted when all
    // four figures are zero, so the table keeps no empty rows.
    for (const auto& [key, f] : rows)
        if (before.count(key)) emptied.push_back(key);
    for (size_t first = 0; first < emptied.size(); first += RowsPerStatement) {
        const size_t n = std::min<size_t>(RowsPerStatement, emptied.size() - first);
        QStringList keys;
        QVariantList v;
        for (size_t i = first; i < first + n; ++i) {
            const Key& k = emptied[i];
            keys << QStringLiteral("(theSpan = ? AND myDate = ? AND theKind = ? AND SName = ? AND AID = ?)");
            v << k.span << textOf(k.period) << codeOf(kinds()[size_t(k.kind)]) << textOf(k.storage) << k.article;
        }
        db.exec(QStringLiteral("DELETE FROM UBBSum WHERE theDocs = 0 AND theCount = 0 AND theAmount = 0 AND theAmountRest = 0 AND (%1)")
                    .arg(keys.join(QStringLiteral(" OR "))),
                v);
    }
}

void removeZeroRows(Db& db) {
    db.exec(QStringLiteral("DELETE FROM UBBSum WHERE theDocs = 0 AND theCount = 0 AND theAmount = 0 AND theAmountRest = 0"));
}

// Every kind's headers are scanned before its lines, for the same reason as in tallyDocuments.
// Deleted documents are skipped.
void rebuild(Db& db) {
    db.exec(QStringLiteral("DELETE FROM UBBSum"));
    Tally t;
    for (DocKind kind : kinds()) {
        const DocKindInfo& k = docKind(kind);
        const QString storage = perArticle(kind) ? QStringLiteral("''") : k.storageNameColumn;
        const QString price = priceOf(kind).isEmpty() ? QStringLiteral("NULL") : priceOf(kind);
        db.scan(QStringLiteral("SELECT theNum, myDate, %1 FROM %2 WHERE theDel = 0").arg(storage, k.headerTable), {},
                [&](const Db::Row& r) {
                    if (!r.isNull(1)) t.header(kind, r.text(0), r.text(1), r.text(2));
                });
        db.scan(QStringLiteral("SELECT theNum, AID, theCount, %1 FROM %2 WHERE theDel = 0 ORDER BY ID").arg(price, k.linesTable), {},
                [&](const Db::Row& r) {
                    t.line(kind, r.text(0), r.isNull(1) ? -1 : r.integer(1), r.isNull(2) ? 0 : r.number(2), !r.isNull(2),
                           r.isNull(3) ? 0 : r.number(3), !r.isNull(3));
                });
    }
    // Plain inserts: the table is empty, and its unique index may not be made yet.
    const Totals totals = t.totals();
    std::vector<std::pair<Key, Figures>> rows(totals.begin(), totals.end());
    const QString head =
        QStringLiteral("INSERT INTO UBBSum(theSpan, myDate, theKind, SName, AID, theDocs, theCount, theAmount, theAmountRest) VALUES");
    for (size_t first = 0; first < rows.size(); first += RowsPerStatement) {
        const size_t n = std::min<size_t>(RowsPerStatement, rows.size() - first);
        QVariantList v;
        for (size_t i = first; i < first + n; ++i) appendValues(v, rows[i].first, rows[i].second);
        db.exec(head + Db::placeholders(9, int(n)), v);
    }
}

void forget(Db& db, DocKind kind) {
    // Removes all of the kind's rows, whatever their span or period.
    if (codeOf(kind).isEmpty()) return;
    db.exec(QStringLiteral("DELETE FROM UBBSum WHERE theKind = ?"), {codeOf(kind)});
}

namespace {

// The table's rows one at a time, under the keys a tally gives them.
void readTable(Db& db, const std::function<void(const Key&, const Figures&)>& row) {
    // A kind's place in kinds(); a code no kind has, after them by its text.
    QHash<QString, int> kindIds;
    // Codes are uppercased before the lookup, so "cg" finds CG. An unknown code gets the size of
    // kinds() plus its interned id, which sorts it after the known kinds and lets
    // Findings::caption show its text.
    for (size_t i = 0; i < kinds().size(); ++i) kindIds.insert(codeOf(kinds()[i]), int(i));
    auto kindOf = [&](const QString& code) {
        const auto it = kindIds.constFind(code);
        return it != kindIds.constEnd() ? *it : int(kinds().size()) + textId(code);
    };
    // Few distinct periods, kinds and storages among many rows: each text once.
    std::unordered_map<std::string, int> texts, kindTexts;
    auto idOf = [](std::unordered_map<std::string, int>& ids, QByteArrayView utf8, const auto& make) {
        std::string raw(utf8.data(), size_t(utf8.size()));
        const auto it = ids.find(raw);
        if (it != ids.end()) return it->second;
        const int id = make(utf8);
        ids.emplace(std::move(raw), id);
        return id;
    };
    auto text = [](QByteArrayView t) { return textId(folded(t)); };
    auto kind = [&](QByteArrayView t) { return kindOf(QString::fromUtf8(t).toUpper()); };
    db.scan(QStringLiteral("SELECT theSpan, myDate, theKind, SName, AID, theDocs, theCount, theAmount, theAmountRest FROM UBBSum"), {},
            [&](const Db::Row& r) {
                const Figures f{r.isNull(5) ? 0 : r.integer(5), r.isNull(6) ? 0 : units4(r.number(6)),
                                Amount(r.isNull(7) ? 0 : units4(r.number(7))) * 10000 + (r.isNull(8) ? 0 : units4(r.number(8)))};
                // Rows with all-zero figures are skipped, so leftover empty rows never show as
                // differences.
                if (f.docs == 0 && f.count == 0 && f.amount == 0) return;
                row({int(r.integer(0)), idOf(texts, r.text(1), text), idOf(kindTexts, r.text(2), kind), idOf(texts, r.text(3), text),
                     r.isNull(4) ? -1 : r.integer(4)},
                    f);
            });
}

bool same(const Figures& a, const Figures& b) { return a.docs == b.docs && a.count == b.count && a.amount == b.amount; }

// The rows that differ, told as the check tells them, in the order of
// their texts: span, period, kind, storage, article.
class Findings {
public:
    // Article spans are taken back to their day, month or year for the report word; the storage
    // and article are added to the text only when present.
    void tell(const Key& k, const Figures& kept, const Figures& counted) {
        const int span = k.span > ArticleSpan ? k.span - ArticleSpan : k.span;
        const char* report = span == Day ? "日报" : span == Month ? "月报" : "年报";
        QString what = u("%1 %2").arg(textOf(k.period), caption(k.kind));
        if (!textOf(k.storage).isEmpty()) what += u("（仓库 %1）").arg(textOf(k.storage));
        if (k.article != 0) what += u(" 物品ID=%1").arg(k.article);
        // Findings are kept under their texts, not their ids, so they are sorted by what the user
        // reads.
        found_.push_back({{k.span, textOf(k.period), k.kind, textOf(k.storage), k.article},
                          u("%1汇总与单据不一致：%2 汇总为%3，按单据明细应为%4")
                              .arg(u(report), what, figures(kept, k.article != 0), figures(counted, k.article != 0))});
    }
    // Gives at most limit lines and one more with the number of the rest, e.g. 120 findings with a
    // limit of 100 give 100 lines and "另有 20 …".
    QStringList result(int limit) {
        std::sort(found_.begin(), found_.end());
        QStringList out;
        for (const auto& f : found_) {
            if (out.size() >= limit) break;
            out << f.second;
        }
        if (found_.size() > size_t(limit)) out << u("另有 %1 处报表汇总与单据不一致").arg(found_.size() - size_t(limit));
        return out;
    }

private:
    static QString caption(int kind) {
        return kind < int(kinds().size()) ? docKind(kinds()[size_t(kind)]).caption : textOf(kind - int(kinds().size()));
    }
    // Article rows show only their count, since they carry no documents or amount.
    static QString figures(const Figures& f, bool article) {
        const QString count = Money::text(double(f.count) / 10000.0);
        if (article) return u("数量 %1").arg(count);
        return u("单数 %1、数量 %2、金额 %3").arg(f.docs).arg(count, Money::text(amountValue(f.amount)));
    }
    std::vector<std::pair<std::tuple<int, QString, int, QString, qlonglong>, QString>> found_;
};

} // namespace

// Rows whose keys meet after folding or uppercasing are summed into one key.
Totals stored(Db& db) {
    Totals out;
    readTable(db, [&](const Key& k, const Figures& f) {
        Figures& into = out[k];
        into.docs += f.docs;
        into.count += f.count;
        into.amount += f.amount;
    });
    return out;
}

// Walks both Totals together in ascending Key order, as a merge. A key on one side only is
// compared with zero figures, so it is reported only when it holds something.
QStringList differences(const Totals& table, const Totals& documents, int limit) {
    Findings found;
    auto a = table.begin();
    auto b = documents.begin();
    const Figures none;
    while (a != table.end() || b != documents.end()) {
        if (b == documents.end() || (a != table.end() && a->first < b->first)) {
            if (!same(a->second, none)) found.tell(a->first, a->second, none);
            ++a;
        } else if (a == table.end() || b->first < a->first) {
            if (!same(b->second, none)) found.tell(b->first, none, b->second);
            ++b;
        } else {
            if (!same(a->second, b->second)) found.tell(a->first, a->second, b->second);
            ++a;
            ++b;
        }
    }
    return found.result(limit);
}

// Avoids building a second Totals for the table. Each table row is found by binary search in the
// sorted document rows; rows with no match are gathered in tableOnly and reported against zero.
QStringList differences(Db& db, const Tally& documents, int limit) {
    // The documents' rows in key order, each with what the table holds for it.
    const std::vector<std::pair<Key, Figures>> counted = documents.rows();
    std::vector<Figures> kept(counted.size());
    Totals tableOnly;
    readTable(db, [&](const Key& k, const Figures& f) {
        const auto it = std::lower_bound(counted.begin(), counted.end(), k,
                                         [](const std::pair<Key, Figures>& e, const Key& key) { return e.first < key; });
        Figures& into = it != counted.end() && it->first == k ? kept[size_t(it - counted.begin())] : tableOnly[k];
        into.docs += f.docs;
        into.count += f.count;
        into.amount += f.amount;
    });
    Findings found;
    for (size_t i = 0; i < counted.size(); ++i)
        if (!same(kept[i], counted[i].second)) found.tell(counted[i].first, kept[i], counted[i].second);
    const Figures none;
    for (const auto& [k, f] : tableOnly)
        if (!same(f, none)) found.tell(k, f, none);
    return found.result(limit);
}

} // namespace PeriodTotals
