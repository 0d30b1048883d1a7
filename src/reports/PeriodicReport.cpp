#include "reports/PeriodicReport.h"

#include "app/DocKinds.h"
#include "app/PeriodTotals.h"
#include "app/Schema.h"
#include "app/ServerSchema.h"
#include "platform/Clock.h"
#include "platform/Db.h"
#include "platform/Money.h"
#include "platform/SqlDialect.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace PeriodicReport {

namespace {

// One kind of the report. Its lines are joined with the header; the article
// only where a figure reads its price, and then with LEFT JOIN, so that a
// deleted article, supplier or storage never takes quantities out of the
// report while its documents still count.
struct Kind {
    const char* code;
    DocKind kind;        // the header and lines tables
    bool articlePrice;   // lines are valued at the article's price, not at their own price column
    bool storage;        // the storage condition applies
};

const Kind kKinds[KindCount] = {
    {"SQ", DocKind::SQ, true, false},
    {"CG", DocKind::CG, false, true},
    {"LY", DocKind::LY, false, true},
    {"JY", DocKind::JY, false, true},
    {"GH", DocKind::GH, true, false},
    {"BS", DocKind::BS, false, true},
};

// The tables after FROM for a kind's quantity and amount.
QString linesFrom(const Kind& k) {
    const DocKindInfo& d = docKind(k.kind);
    QString from = QStringLiteral("%1 INNER JOIN %2 ON %1.theNum = %2.theNum").arg(d.linesTable, d.headerTable);
    if (k.articlePrice) from += QStringLiteral(" LEFT JOIN UArticle ON %1.AID = UArticle.ID").arg(d.linesTable);
    return from;
}

// A document counts while it has a live line: one whose lines were all
// cancelled moves nothing and is no document of the period.
QString liveLinesCondition(const Kind& k) {
    const DocKindInfo& d = docKind(k.kind);
    return QStringLiteral(" AND EXISTS (SELECT 1 FROM %1 L WHERE L.theNum = %2.theNum AND L.theDel = 0)")
        .arg(d.linesTable, d.headerTable);
}

// The amount of one line.
QString lineAmount(const Kind& k) {
    const DocKindInfo& d = docKind(k.kind);
    return k.articlePrice ? QStringLiteral("%1.theCount*UArticle.APrice").arg(d.linesTable)
                          : QStringLiteral("%1.theCount*%1.%2").arg(d.linesTable, d.priceColumn);
}

QString keyText(Span s, const QDate& d) {
    switch (s) {
    case Span::Day: return Clock::dateText(d);
    case Span::Month: return Clock::dateText(d).left(7);
    case Span::Year: return Clock::dateText(d).left(4);
    }
    return {};
}

QDate step(Span s, const QDate& d) {
    switch (s) {
    case Span::Day: return d.addDays(1);
    case Span::Month: return d.addMonths(1);
    case Span::Year: return d.addYears(1);
    }
    return d;
}

// The first key after the key of d's period.
QString keyAfter(Span s, const QDate& d) {
    switch (s) {
    case Span::Day: return keyText(s, d.addDays(1));
    case Span::Month: return keyText(s, QDate(d.year(), d.month(), 1).addMonths(1));
    case Span::Year: return keyText(s, QDate(d.year() + 1, 1, 1));
    }
    return {};
}

// The span's number in the period totals (PeriodTotals::Span).
int spanNumber(Span s) { return s == Span::Day ? 1 : s == Span::Month ? 2 : 3; }

double number(const QVariant& v) { return v.isNull() ? 0.0 : Money::round4(v.toDouble()); }

} // namespace

const QStringList& kindCodes() {
    static const QStringList codes = [] {
        QStringList l;
        for (const Kind& k : kKinds) l << QString::fromLatin1(k.code);
        return l;
    }();
    return codes;
}

QString className(Span s) {
    switch (s) {
    case Span::Day: return QStringLiteral("TfrmBB_D");
    case Span::Month: return QStringLiteral("TfrmBB_M");
    case Span::Year: return QStringLiteral("TfrmBB_Y");
    }
    return {};
}

QString caption(Span s) {
    switch (s) {
    case Span::Day: return QStringLiteral("日报表");
    case Span::Month: return QStringLiteral("月报表");
    case Span::Year: return QStringLiteral("年报表");
    }
    return {};
}

QString periodTitle(Span s) {
    switch (s) {
    case Span::Day: return QStringLiteral("操作日期");
    case Span::Month: return QStringLiteral("操作月份");
    case Span::Year: return QStringLiteral("操作年份");
    }
    return {};
}

bool spanOf(const QString& word, Span* out) {
    if (word == QLatin1String("daily")) *out = Span::Day;
    else if (word == QLatin1String("monthly")) *out = Span::Month;
    else if (word == QLatin1String("yearly")) *out = Span::Year;
    else return false;
    return true;
}

void defaultPeriod(Span s, const QDate& d, QDate* from, QDate* to) {
    switch (s) {
    case Span::Day:
        *from = d.addMonths(-1).addDays(1);
        *to = d;
        break;
    case Span::Month:
        *from = QDate(d.year(), d.month(), 1).addMonths(-11);
        *to = from->addMonths(12).addDays(-1);
        break;
    case Span::Year:
        *from = QDate(d.year() - 1, 1, 1);
        *to = QDate(d.year(), 12, 31);
        break;
    }
}

QStringList periodKeys(Span s, const QDate& from, const QDate& to) {
    const qint64 days = from.daysTo(to);
    if (!from.isValid() || !to.isValid() || days < 0) return {};
    qint64 n = days;
    if (s == Span::Month) n = static_cast<qint64>(std::floor(days / 30.4375));
    if (s == Span::Year) n = static_cast<qint64>(std::floor(days / 365.25));
    QStringList keys;
    QDate d = from;
    for (qint64 i = 0; i <= n; ++i) {
        keys << keyText(s, d);
        d = step(s, d);
    }
    return keys;
}

QString rangeMessage() { return QStringLiteral("日期选择错误，请重新选择日期！"); }

qint64 periodCount(Span s, const QDate& from, const QDate& to) {
    const qint64 days = from.daysTo(to);
    if (!from.isValid() || !to.isValid() || days < 0) return 0;
    if (s == Span::Month) return static_cast<qint64>(std::floor(days / 30.4375)) + 1;
    if (s == Span::Year) return static_cast<qint64>(std::floor(days / 365.25)) + 1;
    return days + 1;
}

QString lengthMessage(Span s) {
    const QString unit = s == Span::Day ? QStringLiteral("天") : s == Span::Month ? QStringLiteral("个月") : QStringLiteral("年");
    return QStringLiteral("日期范围太长：%1最多统计 %2 %3，请缩短日期范围！").arg(caption(s)).arg(MaxPeriods).arg(unit);
}

std::vector<Row> compute(Db& db, Span s, const QDate& from, const QDate& to, const QString& storage,
                         const Progress& progress) {
    if (periodCount(s, from, to) > MaxPeriods) throw DbError(lengthMessage(s));
    const QStringList keys = periodKeys(s, from, to);
    std::vector<Row> rows(keys.size());
    QHash<QString, int> index;
    for (int i = 0; i < keys.size(); ++i) {
        rows[i].key = keys[i];
        index.insert(keys[i], i);
    }
    QHash<QString, int> kindIndex;
    for (int k = 0; k < KindCount; ++k) kindIndex.insert(QString::fromLatin1(kKinds[k].code), k);
    // The periods are consecutive: one range of the totals' keys covers them.
    QDate last = from;
    for (int i = 1; i < keys.size(); ++i) last = step(s, last);
    const QString low = keys.value(0), high = keys.isEmpty() ? QString() : keyAfter(s, last);
    const int total = 2 + static_cast<int>(keys.size());
    int done = 0;
    auto tick = [&] {
        ++done;
        if (progress) progress(done, total);
    };

    if (!keys.isEmpty()) {
        // The documents, quantities and (lines at their own price) amounts of
        // each period and kind: the period totals kept with every booking.
        QVariantList params{spanNumber(s), low, high};
        QString sql = QStringLiteral("SELECT myDate, theKind, sum(theDocs) AS docs, sum(theCount) AS quantity, sum(theAmount) AS amount, "
                                     "sum(theAmountRest) AS amountRest FROM UBBSum "
                                     "WHERE theSpan = ? AND myDate >= ? AND myDate < ?");
        if (!storage.isEmpty()) {
            // Requests and returns count every storage.
            QStringList everyStorage;
            for (const Kind& k : kKinds)
                if (!k.storage) {
                    everyStorage << QStringLiteral("?");
                    params << QString::fromLatin1(k.code);
                }
            sql += QStringLiteral(" AND (theKind IN (%1) OR SName = ?)").arg(everyStorage.join(QStringLiteral(", ")));
            params << storage;
        }
        QSqlQuery q = db.query(sql + QStringLiteral(" GROUP BY myDate, theKind"), params);
        {
            const int date = Db::column(q, "myDate"_L1), kindCode = Db::column(q, "theKind"_L1), docs = Db::column(q, "docs"_L1),
                      quantity = Db::column(q, "quantity"_L1), amount = Db::column(q, "amount"_L1),
                      rest = Db::column(q, "amountRest"_L1);
            while (q.next()) {
                const auto it = index.constFind(q.value(date).toString());
                const auto kind = kindIndex.constFind(q.value(kindCode).toString().toUpper());
                if (it == index.constEnd() || kind == kindIndex.constEnd()) continue;
                Row& r = rows[*it];
                r.figures[*kind * 3] = q.value(docs).toDouble();
                r.figures[*kind * 3 + 1] = number(q.value(quantity));
                // The amount to four decimals, and its digits beyond them (times 10000).
                if (!kKinds[*kind].articlePrice)
                    r.figures[*kind * 3 + 2] = Money::round4(number(q.value(amount)) + number(q.value(rest)) / 10000.0);
            }
        }
        tick();
        // Requests and returns: their quantities per article at the article's price.
        q = db.query(QStringLiteral("SELECT UBBSum.myDate, UBBSum.theKind, sum(UBBSum.theCount*UArticle.APrice) AS amount FROM UBBSum "
                                    "INNER JOIN UArticle ON UBBSum.AID = UArticle.ID "
                                    "WHERE UBBSum.theSpan = ? AND UBBSum.myDate >= ? AND UBBSum.myDate < ? "
                                    "GROUP BY UBBSum.myDate, UBBSum.theKind"),
                    {spanNumber(s) + PeriodTotals::ArticleSpan, low, high});
        const int date = Db::column(q, "myDate"_L1), kindCode = Db::column(q, "theKind"_L1), amount = Db::column(q, "amount"_L1);
        while (q.next()) {
            const auto it = index.constFind(q.value(date).toString());
            const auto kind = kindIndex.constFind(q.value(kindCode).toString().toUpper());
            if (it == index.constEnd() || kind == kindIndex.constEnd() || !kKinds[*kind].articlePrice) continue;
            rows[*it].figures[*kind * 3 + 2] = number(q.value(amount));
        }
        tick();
    }

    // The rows go into the work table UBB that the report window shows, many
    // rows per statement (a statement is a round trip to a server).
    constexpr int RowsPerInsert = 100;
    QString insertHead = QStringLiteral("INSERT INTO UBB(myDate");
    for (const QString& c : kindCodes())
        insertHead += QStringLiteral(", %1").arg(QStringList{c + QLatin1Char('1'), c + QLatin1Char('2'), c + QLatin1Char('3')}.join(QStringLiteral(", ")));
    insertHead += QStringLiteral(") VALUES");
    const QString rowPlaces = QStringLiteral("(?") + QStringLiteral(", ?").repeated(KindCount * 3) + QStringLiteral(")");

    auto fill = [&] {
        db.exec(QStringLiteral("DELETE FROM UBB"));
        for (size_t first = 0; first < rows.size(); first += RowsPerInsert) {
            const size_t end = std::min(rows.size(), first + RowsPerInsert);
            QStringList places;
            QVariantList v;
            for (size_t n = first; n < end; ++n) {
                const Row& r = rows[n];
                places << rowPlaces;
                v << r.key;
                for (int i = 0; i < KindCount * 3; ++i) {
                    if (i % 3 == 0) v << static_cast<qlonglong>(r.figures[i]);
                    else v << r.figures[i];
                }
            }
            db.exec(insertHead + places.join(QStringLiteral(", ")), v);
            for (size_t n = first; n < end; ++n) tick();
        }
    };
    if (db.isServer()) {
        // Several workstations share the server's UBB: each report goes into
        // a work table of the connection's own, which the server finds
        // before the shared one by its unqualified name, so that one
        // storekeeper's report never shows another's rows.
        for (const ServerSchema::Table& t : ServerSchema::tables())
            if (t.name.compare(QLatin1String("UBB"), Qt::CaseInsensitive) == 0)
                db.exec(ServerSchema::createTable(t).replace(QStringLiteral("CREATE TABLE "),
                                                             QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS ")));
        Transaction tx(db);
        fill();
        tx.commit();
        return rows;
    }
    const SqlDialect& d = dialectOf(db);
    if (d.cannotWrite(db)) {
        // A work table of the connection's own, found before the file's by its unqualified name.
        for (const auto& t : Schema::tableDefinitions())
            if (t.first.compare(QLatin1String("UBB"), Qt::CaseInsensitive) == 0)
                db.exec(QString(t.second).replace(QStringLiteral("CREATE TABLE "), QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS ")));
        // A savepoint, not a write transaction, which would ask for the file's write lock.
        const QString name = QStringLiteral("report");
        db.exec(d.savepoint(name));
        try {
            fill();
            db.exec(d.releaseSavepoint(name));
        } catch (...) {
            try {
                db.exec(d.rollbackToSavepoint(name));
                db.exec(d.releaseSavepoint(name));
            } catch (const DbError&) {
            }
            throw;
        }
        return rows;
    }
    Transaction tx(db);
    fill();
    tx.commit();
    return rows;
}

std::vector<Row> computePerPeriod(Db& db, Span s, const QDate& from, const QDate& to, const QString& storage) {
    std::vector<Row> rows;
    for (const QString& key : periodKeys(s, from, to)) {
        Row r;
        r.key = key;
        // The documents of the dates from the key on to the next period's
        // key, by date; those whose date begins with the key are the period's.
        const QDate first = QDate::fromString(s == Span::Year ? key + QStringLiteral("-01-01")
                                              : s == Span::Month ? key + QStringLiteral("-01")
                                                                 : key,
                                              QStringLiteral("yyyy-MM-dd"));
        const QString next = keyAfter(s, first);
        auto inPeriod = [&](const QVariant& date) { return date.toString().startsWith(key); };
        for (int k = 0; k < KindCount; ++k) {
            const Kind& kind = kKinds[k];
            const QString h = docKind(kind.kind).headerTable;
            QVariantList params{key, next};
            QString cond = QStringLiteral(" AND (%1.myDate >= ?) AND (%1.myDate < ?)").arg(h);
            if (kind.storage && !storage.isEmpty()) {
                cond += QStringLiteral(" AND (%1.SName = ?)").arg(h);
                params << storage;
            }
            const QString byDate = QStringLiteral(" GROUP BY %1.myDate").arg(h);
            QSqlQuery q = db.query(QStringLiteral("SELECT %1.myDate, COUNT(%1.ID) AS docs FROM %1 WHERE (%1.theDel = 0)").arg(h) +
                                       liveLinesCondition(kind) + cond + byDate,
                                   params);
            {
                const int date = Db::column(q, "myDate"_L1), docs = Db::column(q, "docs"_L1);
                while (q.next())
                    if (inPeriod(q.value(date))) r.figures[k * 3] += q.value(docs).toDouble();
            }
            q = db.query(QStringLiteral("SELECT %1.myDate, sum(%4.theCount) AS quantity, sum(%2) AS amount FROM %3 "
                                        "WHERE (%1.theDel = 0) AND (%4.theDel = 0)")
                                 .arg(h, lineAmount(kind), linesFrom(kind), docKind(kind.kind).linesTable) +
                             cond + byDate,
                         params);
            double count = 0, amount = 0;
            const int date = Db::column(q, "myDate"_L1), quantity = Db::column(q, "quantity"_L1), value = Db::column(q, "amount"_L1);
            while (q.next()) {
                if (!inPeriod(q.value(date))) continue;
                count += q.value(quantity).toDouble();
                amount += q.value(value).toDouble();
            }
            r.figures[k * 3 + 1] = Money::round4(count);
            r.figures[k * 3 + 2] = Money::round4(amount);
        }
        rows.push_back(r);
    }
    return rows;
}

QStringList columnTitles(Span s) {
    QStringList t{periodTitle(s)};
    for (const char* kind : {"申请", "采购", "领用", "借用", "归还", "报损"})
        for (const char* what : {"单数", "数量", "金额"}) t << QString::fromUtf8(kind) + QString::fromUtf8(what);
    return t;
}

QString viewStatement(Span s) {
    const QStringList titles = columnTitles(s);
    QStringList cols{QStringLiteral("myDate AS ") + titles[0]};
    int i = 1;
    for (const QString& c : kindCodes())
        for (int f = 1; f <= 3; ++f) cols << QStringLiteral("%1%2 AS %3").arg(c).arg(f).arg(titles[i++]);
    return QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM UBB ORDER BY ID");
}

} // namespace PeriodicReport
