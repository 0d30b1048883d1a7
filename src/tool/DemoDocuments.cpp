// Two years of documents for the demo database, booked through the same saves
// as the entry windows: purchases (some made from requests), requisitions,
// loans with full, partial and missing returns, returns of requisitioned
// goods, transfers, write-offs, surpluses, returns to suppliers and requests.
//
// The demo keeps its own picture of the stock so that it only asks for what a
// storage holds; the saves check it again and refuse what does not fit.

#include "tool/Demo.h"

#include "app/Session.h"
#include "app/TfrmDM.h"
#include "documents/DocumentSave.h"
#include "platform/Clock.h"
#include "platform/Db.h"
#include "platform/Money.h"

#include <QSqlQuery>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

namespace Demo {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

struct Person {
    QString name;
    QString department;
};

struct Article {
    qlonglong id;
    QString code;
    QString name;
    double price;
};

// A line given out that may come back.
struct Source {
    QString table;
    qlonglong lineId;
    qlonglong aid;
    qlonglong sid;
    double qty;
};

// Something booked on a later day: a return of given-out lines, or a
// document made from a request.
struct Event {
    enum Type { Return, FromRequest } type;
    QString person;
    std::vector<Source> lines;
    QString requestNum;
    DocKind kind = DocKind::CG;
};

const char* const kRemarks[] = {"", "", "", "", "急用", "项目用", "月度", "补充", "更换"};

class Booker {
public:
    explicit Booker(Context& c) : c_(c), dm_(c.dm), db_(c.dm.db()), rng_(c.rng) {}

    // Books one day at a time, saving at most `scale` documents' worth per day, and returns how
    // many documents were saved. Per day, the events due that day are played first, then new
    // documents are booked. Example at scale 100: perDay is 84, a weekday's base is 109.2, so a
    // weekday books between about 66 and 153 documents, and a weekend day about 13 to 29.
    int run() {
        load();
        // A decade of an organisation of this size: scale 100 books about a
        // million ledger rows.
        const double perDay = 0.84 * c_.scale;
        // A week per transaction; each save nests its own inside.
        std::unique_ptr<Transaction> week;
        for (QDate d = c_.first; d <= c_.last; d = d.addDays(1)) {
            day_ = d;
            session().LoginDate = Clock::dateText(d);
            // A new transaction opens on the first day and again after each Sunday's commit. The
            // dates from first up to the first Sunday share one transaction, as do the days after
            // the last Sunday up to the last day.
            if (!week) week = std::make_unique<Transaction>(db_);
            auto [from, to] = events_.equal_range(d);
            for (auto it = from; it != to; ++it) play(it->second);
            // Every delay given to later is at least one day, so playing an event never adds to
            // the range being walked and erased here.
            events_.erase(from, to);
            // Fewer documents at weekends.
            const double base = d.dayOfWeek() >= 6 ? perDay * 0.25 : perDay * 1.3;
            // n is base times a factor drawn uniformly from 0.6 to 1.4, rounded to the nearest
            // whole document.
            const int n = int(std::lround(base * (0.6 + 0.8 * rng_.generateDouble())));
            for (int i = 0; i < n; ++i) bookOne();
            if (d.dayOfWeek() == 7 || d == c_.last) {
                week->commit();
                week.reset();
            }
        }
        if (refused_ > 0) {
            QTextStream err(stderr);
            err << "有 " << refused_ << " 张示例单据未通过检查而未保存，例如：" << firstRefusal_ << "\n";
        }
        return saved_;
    }

private:
    // ---- Master data -------------------------------------------------------
    void load() {
        // Rows are read in ID order so that the pickers' fixed positions (handlers are the first
        // four persons, approvers the next four) always name the same people for the same
        // database.
        QSqlQuery p = db_.query(QStringLiteral("SELECT PName, DName FROM SPerson ORDER BY ID"));
        while (p.next()) persons_.push_back({p.value(0).toString(), p.value(1).toString()});
        QSqlQuery a = db_.query(QStringLiteral("SELECT ID, theNum, AName, APrice FROM UArticle ORDER BY ID"));
        while (a.next()) articles_.push_back({a.value(0).toLongLong(), a.value(1).toString(), a.value(2).toString(), a.value(3).toDouble()});
        for (std::size_t i = 0; i < articles_.size(); ++i) index_[articles_[i].id] = i;
        QSqlQuery s = db_.query(QStringLiteral("SELECT ID FROM SStorage ORDER BY ID"));
        while (s.next()) storages_.push_back(s.value(0).toLongLong());
        QSqlQuery m = db_.query(QStringLiteral("SELECT ID, MName FROM UMerchant ORDER BY ID"));
        while (m.next()) suppliers_.push_back({m.value(0).toLongLong(), m.value(1).toString()});
        // One list per storage, in the same order as storages_, so a storage's index picks its
        // list.
        stocked_.resize(storages_.size());
        QSqlQuery w = db_.query(QStringLiteral("SELECT AID, SID, WCount FROM UWare"));
        while (w.next()) setStock(w.value(0).toLongLong(), w.value(1).toLongLong(), w.value(2).toDouble());
        // handler and approver index the first eight persons directly; fewer than that, or no
        // articles, storages or suppliers, would make the pickers index out of range.
        if (persons_.size() < 10 || articles_.empty() || storages_.empty() || suppliers_.empty())
            throw DbError(u("示例基础资料不足，无法生成单据"));
    }

    // ---- The demo's picture of the stock ----------------------------------
    static qlonglong key(qlonglong aid, qlonglong sid) { return aid * 1024 + sid; }
    int storageIndex(qlonglong sid) const {
        // Returns storages_.size() when sid is unknown; setStock uses that to ignore the row.
        return int(std::find(storages_.begin(), storages_.end(), sid) - storages_.begin());
    }
    double stock(qlonglong aid, qlonglong sid) const {
        auto it = stock_.find(key(aid, sid));
        return it == stock_.end() ? 0 : it->second;
    }
    bool hasRow(qlonglong aid, qlonglong sid) const { return stock_.count(key(aid, sid)) > 0; }
    void setStock(qlonglong aid, qlonglong sid, double v) {
        const int si = storageIndex(sid);
        if (si >= int(storages_.size())) return;
        // An article joins the storage's list the first time it gets a row and stays there even
        // when its stock later falls to zero, so the list can hold articles with nothing left.
        if (!hasRow(aid, sid)) stocked_[si].push_back(aid);
        stock_[key(aid, sid)] = Money::round4(v);
    }
    void addStock(qlonglong aid, qlonglong sid, double q) { setStock(aid, sid, stock(aid, sid) + q); }

    // Up to n distinct articles with stock above 0 in the storage.
    std::vector<qlonglong> inStock(qlonglong sid, int n) {
        std::vector<qlonglong> out;
        const std::vector<qlonglong>& pool = stocked_[storageIndex(sid)];
        if (pool.empty()) return out;
        // Draws at random from the storage's articles, keeping only those with at least one whole
        // unit and not yet chosen. It stops after n*4 tries, so it can return fewer than n, or
        // none, when few articles have stock.
        for (int tries = 0; tries < n * 4 && int(out.size()) < n; ++tries) {
            const qlonglong aid = pool[rng_.bounded(int(pool.size()))];
            if (stock(aid, sid) >= 1 && std::find(out.begin(), out.end(), aid) == out.end()) out.push_back(aid);
        }
        return out;
    }
    std::vector<qlonglong> anyArticles(int n) {
        std::vector<qlonglong> out;
        // Stops at the number of articles, so asking for more distinct articles than exist cannot
        // loop for ever.
        while (int(out.size()) < n && out.size() < articles_.size()) {
            const qlonglong aid = articles_[rng_.bounded(int(articles_.size()))].id;
            if (std::find(out.begin(), out.end(), aid) == out.end()) out.push_back(aid);
        }
        return out;
    }

    // ---- Small pickers -----------------------------------------------------
    const Person& anyone() { return persons_[rng_.bounded(int(persons_.size()))]; }
    QString handler() { return persons_[rng_.bounded(4)].name; }
    QString approver() { return persons_[4 + rng_.bounded(4)].name; }
    qlonglong anyStorage() { return storages_[rng_.bounded(int(storages_.size()))]; }
    QString remark() { return u(kRemarks[rng_.bounded(int(sizeof kRemarks / sizeof kRemarks[0]))]); }
    // Both ends are included: between(2, 8) returns 2 to 8.
    int between(int lo, int hi) { return lo + rng_.bounded(hi - lo + 1); }
    Article& article(qlonglong aid) { return articles_[index_.at(aid)]; }

    DraftLine line(qlonglong aid, double qty, double price) {
        const Article& a = article(aid);
        DraftLine l;
        l.code = a.code;
        l.name = a.name;
        l.price = Money::text(price);
        l.quantity = Money::text(qty);
        l.amount = Money::text(Money::round4(price * qty));
        l.articleId = QString::number(aid);
        return l;
    }
    DocumentDraft draft(DocKind kind) {
        DocumentDraft d;
        d.kind = kind;
        d.date = Clock::dateText(day_);
        d.handler = handler();
        d.remark = remark();
        return d;
    }
    // Quantity to take out of a stock: small, whole, never more than there is.
    double takeOf(double available, int most) {
        // The small epsilon keeps a stock such as 2.9999999 from flooring to 2. Example: available
        // 3.5, most 5, draw 4 gives min(3, 4) = 3; available 0.4 gives whole 0, then the max lifts
        // it to 1.
        const int whole = int(std::floor(available + 1e-9));
        return std::max(1, std::min(whole, between(1, most)));
    }

    // ---- Saving ------------------------------------------------------------
    QString save(DocumentDraft& d) {
        int row = 0;
        // Rows are numbered 1, 2, ... in line order before the empty check, so any draft handed to
        // saveDocument has its rows set.
        for (DraftLine& l : d.lines) l.row = ++row;
        // A draft left without lines (for example when inStock found nothing) is neither saved nor
        // counted as refused.
        if (d.lines.empty()) return QString();
        const SaveOutcome o = saveDocument(dm_, d);
        if (!o.saved) {
            // Only the first refusal's message is kept for the summary that run prints.
            if (refused_++ == 0) firstRefusal_ = o.message;
            return QString();
        }
        ++saved_;
        const DocKindInfo& k = docKind(d.kind);
        for (const DraftLine& l : d.lines) {
            const qlonglong aid = l.articleId.toLongLong();
            const double q = l.quantity.toDouble();
            switch (k.move) {
            case StockMove::In:
                // A return puts goods back into the storage each line came from, not into the
                // draft's own storage.
                addStock(aid, d.kind == DocKind::GH ? l.sourceStorageId.toLongLong() : d.storageId.toLongLong(), q);
                break;
            case StockMove::Out: addStock(aid, d.storageId.toLongLong(), -q); break;
            case StockMove::Transfer:
                addStock(aid, d.storageId.toLongLong(), -q);
                addStock(aid, d.storage2Id.toLongLong(), q);
                break;
            case StockMove::None: break;
            }
            // The last purchase price becomes the article's price, so later lines of every kind
            // and the next purchase's ±10% spread start from it.
            if (d.kind == DocKind::CG) article(aid).price = l.price.toDouble();
        }
        return o.number;
    }

    std::vector<Source> sourcesOf(const QString& table, const QString& number) {
        std::vector<Source> out;
        // The lines of a saved document, read back by its number in line order, give the line IDs
        // that a return has to name.
        QSqlQuery q = db_.query(QStringLiteral("SELECT ID, AID, SID, theCount FROM %1 WHERE theNum = ? ORDER BY myID").arg(table), {number});
        while (q.next()) out.push_back({table, q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong(), q.value(3).toDouble()});
        return out;
    }
    void later(int days, Event e) {
        const QDate when = day_.addDays(days);
        // Events that would fall after the last day are dropped, which is how some loans stay
        // unreturned at the end.
        if (when <= c_.last) events_.emplace(when, std::move(e));
    }

    // ---- The kinds ---------------------------------------------------------
    void bookOne() {
        // Shares out of 100: purchase 16, requisition 36 (30 plus 6), loan 12, request 12,
        // transfer 8, write-off 6, surplus 5, return to supplier 5.
        const int r = rng_.bounded(100);
        if (r < 16) purchase();
        else if (r < 46) requisition(QString());
        else if (r < 58) loan();
        else if (r < 70) request();
        else if (r < 78) transfer();
        else if (r < 84) writeOff();
        else if (r < 89) surplus();
        else if (r < 94) returnToSupplier();
        else requisition(QString());
    }

    void supplier(DocumentDraft& d) {
        const auto& s = suppliers_[rng_.bounded(int(suppliers_.size()))];
        d.supplierId = QString::number(s.first);
        d.supplierName = s.second;
    }

    void purchase() {
        DocumentDraft d = draft(DocKind::CG);
        supplier(d);
        d.person = handler();
        d.storageId = QString::number(anyStorage());
        for (qlonglong aid : anyArticles(between(2, 8))) {
            // The price varies within ±10% of the article's current price and is rounded to cents;
            // the max keeps it at 0.5 or more. Example: 10.00 × 1.07 gives 10.70.
            const double price = Money::round4(std::round(article(aid).price * (0.9 + 0.2 * rng_.generateDouble()) * 100) / 100);
            // Purchased quantities are multiples of five, from 5 to 60.
            d.lines.push_back(line(aid, between(1, 12) * 5, std::max(0.5, price)));
        }
        save(d);
    }

    void requisition(const QString&) {
        DocumentDraft d = draft(DocKind::LY);
        const Person& p = anyone();
        d.person = p.name;
        d.department = p.department;
        const qlonglong sid = anyStorage();
        d.storageId = QString::number(sid);
        for (qlonglong aid : inStock(sid, between(1, 5))) d.lines.push_back(line(aid, takeOf(stock(aid, sid), 5), article(aid).price));
        const QString num = save(d);
        // Now and then requisitioned goods come back.
        if (!num.isEmpty() && rng_.bounded(100) < 5) {
            std::vector<Source> src = sourcesOf(docKind(DocKind::LY).linesTable, num);
            // save returned a number only because the draft had lines, so the query finds at least
            // one line and resize(1) only shortens.
            src.resize(1);
            src[0].qty = std::min(1.0, src[0].qty);
            later(between(2, 30), {Event::Return, p.name, src, QString(), DocKind::GH});
        }
    }

    void loan() {
        DocumentDraft d = draft(DocKind::JY);
        const Person& p = anyone();
        d.person = p.name;
        d.department = p.department;
        d.approver = approver();
        const qlonglong sid = anyStorage();
        d.storageId = QString::number(sid);
        // 30 appears twice, so a 30-day loan is drawn two times in five.
        static const int days[] = {7, 15, 30, 30, 60};
        const int allowed = days[rng_.bounded(5)];
        for (qlonglong aid : inStock(sid, between(1, 3))) {
            DraftLine l = line(aid, takeOf(stock(aid, sid), 3), article(aid).price);
            // Every line of one loan gets the same loan period; fromRequest relies on that when it
            // reads the first line's period.
            l.loanDays = QString::number(allowed);
            d.lines.push_back(l);
        }
        const QString num = save(d);
        if (num.isEmpty()) return;
        scheduleReturns(p.name, sourcesOf(docKind(DocKind::JY).linesTable, num), allowed);
    }

    // Most loans come back whole, some in two parts, some only in part, a
    // few not at all (they become overdue).
    void scheduleReturns(const QString& person, std::vector<Source> src, int allowed) {
        // Shares out of 100: 60 return everything within the loan period plus ten days (so some
        // come back late); 20 return in two parts; 10 return only the first part; 10 return
        // nothing.
        const int r = rng_.bounded(100);
        if (r < 60) {
            later(between(1, allowed + 10), {Event::Return, person, src, QString(), DocKind::GH});
        } else if (r < 90) {
            std::vector<Source> first = src, rest = src;
            for (std::size_t i = 0; i < src.size(); ++i) {
                // The first part is the lower half. Example: quantity 5 gives 2 now and 3 later;
                // quantity 1 gives 0, so that line is dropped from the first part and all of it
                // comes back with the rest.
                first[i].qty = std::floor(src[i].qty / 2);
                rest[i].qty = src[i].qty - first[i].qty;
            }
            first.erase(std::remove_if(first.begin(), first.end(), [](const Source& s) { return s.qty <= 0; }), first.end());
            const int part = between(1, allowed);
            if (!first.empty()) later(part, {Event::Return, person, first, QString(), DocKind::GH});
            // Only r from 60 to 79 books the rest; for 80 to 89 it is never returned and stays
            // outstanding.
            if (r < 80) later(part + between(1, 30), {Event::Return, person, rest, QString(), DocKind::GH});
        }
    }

    void request() {
        DocumentDraft d = draft(DocKind::SQ);
        const Person& p = anyone();
        d.person = p.name;
        d.department = p.department;
        for (qlonglong aid : anyArticles(between(1, 4))) d.lines.push_back(line(aid, between(1, 10), article(aid).price));
        const QString num = save(d);
        // Six in ten saved requests are later turned into a document 1 to 7 days on: purchase 40%,
        // requisition 40%, loan 20%.
        if (num.isEmpty() || rng_.bounded(100) >= 60) return;
        const int r = rng_.bounded(100);
        const DocKind into = r < 40 ? DocKind::CG : r < 80 ? DocKind::LY : DocKind::JY;
        later(between(1, 7), {Event::FromRequest, p.name, {}, num, into});
    }

    void fromRequest(const Event& e) {
        const qlonglong sid = anyStorage();
        // The storage is chosen first because the prefill is made for it; when the request cannot
        // be found, nothing is booked.
        const RequestPrefill pre = requestPrefill(dm_, e.kind, e.requestNum, QString::number(sid));
        if (!pre.found) return;
        DocumentDraft d = draft(e.kind);
        d.person = pre.person;
        d.department = pre.department;
        d.handler = pre.handler;
        d.remark = pre.remark;
        d.storageId = QString::number(sid);
        if (e.kind == DocKind::CG) supplier(d);
        if (e.kind == DocKind::JY) d.approver = approver();
        for (PrefillLine l : pre.lines) {
            // Purchases keep the requested quantities, since they add stock; the other kinds take
            // stock out.
            if (e.kind != DocKind::CG) {
                // Hand out what the storage holds, at most what was asked for.
                const double have = stock(l.articleId.toLongLong(), sid);
                // Lines are trimmed to whole units on hand. Example: 8 requested with 5.5 held
                // gives 5; under one unit held drops the line.
                if (have < 1) continue;
                const double q = std::min(l.quantity.toDouble(), std::floor(have));
                l.quantity = Money::text(q);
            }
            d.lines.push_back(l);
        }
        const QString num = save(d);
        if (!num.isEmpty() && e.kind == DocKind::JY)
            scheduleReturns(d.person, sourcesOf(docKind(DocKind::JY).linesTable, num), d.lines.front().loanDays.toInt());
    }

    void giveBack(const Event& e) {
        DocumentDraft d = draft(DocKind::GH);
        d.person = e.person;
        for (const Source& s : e.lines) {
            DraftLine l = line(s.aid, s.qty, article(s.aid).price);
            // The whole quantity is given as outstanding, and the line points to the given-out
            // line it settles through its table, line ID and storage.
            l.outstanding = l.quantity;
            l.sourceStorageId = QString::number(s.sid);
            l.sourceTable = s.table;
            l.sourceLineId = QString::number(s.lineId);
            d.lines.push_back(l);
        }
        save(d);
    }

    void play(const Event& e) {
        if (e.type == Event::Return) giveBack(e);
        else fromRequest(e);
    }

    void transfer() {
        if (storages_.size() < 2) return;
        DocumentDraft d = draft(DocKind::DB);
        const qlonglong from = anyStorage();
        qlonglong to = anyStorage();
        while (to == from) to = anyStorage();
        d.storageId = QString::number(from);
        d.storage2Id = QString::number(to);
        for (qlonglong aid : inStock(from, between(1, 4)))
            d.lines.push_back(line(aid, takeOf(stock(aid, from) / 2, 10), article(aid).price));
        save(d);
    }

    void writeOff() {
        DocumentDraft d = draft(DocKind::BS);
        d.approver = approver();
        const qlonglong sid = anyStorage();
        d.storageId = QString::number(sid);
        for (qlonglong aid : inStock(sid, between(1, 2))) d.lines.push_back(line(aid, 1, article(aid).price));
        save(d);
    }

    void surplus() {
        DocumentDraft d = draft(DocKind::BY);
        d.approver = approver();
        const qlonglong sid = anyStorage();
        d.storageId = QString::number(sid);
        // Surplus is found only for articles the storage keeps.
        const std::vector<qlonglong>& pool = stocked_[storageIndex(sid)];
        std::set<qlonglong> chosen;
        // The set drops a repeated draw, so a surplus may have one line even when two were drawn.
        // The pool can include articles currently at zero stock.
        for (int i = 0, n = between(1, 2); i < n && !pool.empty(); ++i) chosen.insert(pool[rng_.bounded(int(pool.size()))]);
        for (qlonglong aid : chosen) d.lines.push_back(line(aid, between(1, 3), article(aid).price));
        save(d);
    }

    void returnToSupplier() {
        DocumentDraft d = draft(DocKind::TH);
        supplier(d);
        d.person = handler();
        const qlonglong sid = anyStorage();
        d.storageId = QString::number(sid);
        for (qlonglong aid : inStock(sid, between(1, 2))) d.lines.push_back(line(aid, takeOf(stock(aid, sid), 3), article(aid).price));
        save(d);
    }

    Context& c_;
    TfrmDM& dm_;
    Db& db_;
    QRandomGenerator& rng_;
    QDate day_;
    std::vector<Person> persons_;
    std::vector<Article> articles_;
    // Maps an article ID to its position in articles_.
    std::unordered_map<qlonglong, std::size_t> index_;
    std::vector<qlonglong> storages_;
    std::vector<std::pair<qlonglong, QString>> suppliers_;
    // Keyed by key(aid, sid); the demo's own running stock, updated only after a save succeeds.
    std::unordered_map<qlonglong, double> stock_;
    std::vector<std::vector<qlonglong>> stocked_;  // per storage: the articles with a stock row
    // Later bookings by day; run plays and erases each day's events before booking that day's new
    // documents.
    std::multimap<QDate, Event> events_;
    int saved_ = 0;
    int refused_ = 0;
    QString firstRefusal_;
};

} // namespace

int bookDocuments(Context& ctx) {
    Booker b(ctx);
    return b.run();
}

} // namespace Demo
