/*
 * Computes the ten flow figures of stock rows, each keyed by article and storage. kFigures fixes
 * the figures' order, their document kind and which line storage column they count by; names,
 * figures and myRetCount all index it. figures runs one grouped SUM per figure over live lines of
 * live documents (fromLive) and maps the sums back to rows through a hash keyed by article and
 * storage. perRow gets the same figures with one myRetCount statement each. reportRows reads AID
 * and SID from a stock model, calls figures once, and builds a new model of the stock columns
 * followed by the ten figures.
 */
#include "views/FlowFigures.h"

#include "app/DocKinds.h"
#include "platform/Db.h"
#include "platform/FieldValues.h"
#include "platform/Money.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QStandardItemModel>

#include <stdexcept>

namespace FlowFigures {

namespace {

// Which of a line's storages a figure counts by.
enum class Side { Every, Source, Destination };

struct Figure {
    const char* name;
    DocKind kind;  // the document's header and lines tables
    Side side;     // the line's storage column (the kind's source or destination); Every: every storage
};

// Position here is the figure's index and its column position in the report; both transfer figures
// read the DB kind's lines, out by the source column and in by the destination column.
const Figure kFigures[Count] = {
    {"申请数量", DocKind::SQ, Side::Every},
    {"采购数量", DocKind::CG, Side::Source},
    {"退货数量", DocKind::TH, Side::Source},
    {"领用数量", DocKind::LY, Side::Source},
    {"借用数量", DocKind::JY, Side::Source},
    {"归还数量", DocKind::GH, Side::Source},
    {"调出数量", DocKind::DB, Side::Source},
    {"调入数量", DocKind::DB, Side::Destination},
    {"报损数量", DocKind::BS, Side::Source},
    {"报溢数量", DocKind::BY, Side::Source},
};

// Grouped statements name the articles they need while there are at most
// this many; beyond it they read the whole line table once, which is then
// cheaper than looking each article up.
constexpr int kArticlesNamed = 400;

// "FROM H_Bill WHERE (live line of a live document)" with the period's
// clause. The live documents are one list the engine builds once; each line
// is then checked against it, which reads every line table once in the order
// of its documents instead of looking each line's document up in turn.
QString fromLive(const Figure& f, const Period& p, QVariantList& params) {
    const DocKindInfo& k = docKind(f.kind);
    // %1 is the header table and %2 the lines table: lines are selected from the lines table, and
    // only those whose theNum is among the uncancelled documents in the header table.
    QString s = QStringLiteral(" FROM %2 WHERE (theDel = 0) AND (theNum IN (SELECT theNum FROM %1 WHERE (theDel = 0)")
                    .arg(k.headerTable, k.linesTable);
    if (p.on) {
        s += QStringLiteral(" AND (myDate >= ?) AND (myDate <= ?)");
        // The dates are appended to params in the order their '?' appear, ahead of any parameters
        // the caller adds after this clause.
        params << p.from << p.to;
    }
    // Closes both the subquery and the IN's bracket.
    return s + QStringLiteral("))");
}

QString storageColumn(const Figure& f) {
    const DocKindInfo& k = docKind(f.kind);
    // Only Destination reads the second storage column; Source and Every both get the kind's first
    // storage column.
    return k.linesTable + QLatin1Char('.') + (f.side == Side::Destination ? k.lineStorage2Column : k.lineStorageColumn);
}

// The article goes into the upper 32 bits and the storage is XORed in below; aid 5 and sid 3 give
// (5 << 32) ^ 3. Figures counted in every storage use sid 0.
quint64 key(qlonglong aid, qlonglong sid) { return (quint64(aid) << 32) ^ quint64(sid); }

} // namespace

const QStringList& names() {
    static const QStringList n = [] {
        QStringList l;
        for (const Figure& f : kFigures) l << QString::fromUtf8(f.name);
        return l;
    }();
    return n;
}

std::vector<Figures> figures(Db& db, const std::vector<RowKey>& rows, const Period& period) {
    std::vector<Figures> out(rows.size());
    // Every figure starts at 0, so a row with no matching lines keeps 0; with no rows nothing is
    // queried.
    for (Figures& f : out) f.fill(0);
    if (rows.empty()) return out;

    // The set holds each article once, however many storages it has rows in.
    QSet<qlonglong> articles;
    for (const RowKey& r : rows) articles.insert(r.aid);
    QString named;
    QVariantList namedParams;
    // With more than 400 articles named stays empty, so the statements sum every article and the
    // sums not asked for are simply not read.
    if (articles.size() <= kArticlesNamed) {
        QStringList marks;
        for (qlonglong a : articles) {
            marks << QStringLiteral("?");
            namedParams << a;
        }
        named = QStringLiteral(" AND (AID IN (") + marks.join(QLatin1Char(',')) + QStringLiteral("))");
    }

    for (int i = 0; i < Count; ++i) {
        const Figure& f = kFigures[i];
        QVariantList params;
        const QString from = fromLive(f, period, params);
        // Period dates come before article IDs, matching the order of '?' in from followed by
        // named.
        params << namedParams;
        QHash<quint64, double> sums;
        if (f.side != Side::Every) {
            const QString col = storageColumn(f);
            QSqlQuery q = db.query(QStringLiteral("SELECT AID, %1, SUM(theCount)").arg(col) + from + named +
                                       QStringLiteral(" GROUP BY AID, %1").arg(col),
                                   params);
            while (q.next()) sums.insert(key(q.value(0).toLongLong(), q.value(1).toLongLong()), q.value(2).toDouble());
            // sums.value gives 0 for an article and storage with no lines.
            for (size_t r = 0; r < rows.size(); ++r)
                out[r][i] = Money::round4(sums.value(key(rows[r].aid, rows[r].sid)));
        } else {
            // Grouped by article alone: every row of an article gets the same figure, whatever its
            // storage.
            QSqlQuery q = db.query(QStringLiteral("SELECT AID, SUM(theCount)") + from + named + QStringLiteral(" GROUP BY AID"),
                                   params);
            while (q.next()) sums.insert(key(q.value(0).toLongLong(), 0), q.value(1).toDouble());
            for (size_t r = 0; r < rows.size(); ++r) out[r][i] = Money::round4(sums.value(key(rows[r].aid, 0)));
        }
    }
    return out;
}

QString myRetCount(Db& db, int figure, qlonglong aid, qlonglong sid, const Period& period) {
    // Any index outside 0..Count-1 throws rather than reading past kFigures.
    if (figure < 0 || figure >= Count) throw std::out_of_range("flow figure");
    const Figure& f = kFigures[figure];
    QVariantList params;
    const DocKindInfo& k = docKind(f.kind);
    QString sql = QStringLiteral("SELECT SUM(theCount) AS F1 FROM %1 INNER JOIN %2 ON %1.theNum = %2.theNum "
                                 "WHERE (%1.theDel = 0) AND (%2.theDel = 0) AND (AID = ?)")
                      .arg(k.headerTable, k.linesTable);
    params << aid;
    if (f.side != Side::Every) {
        sql += QStringLiteral(" AND (%1 = ?)").arg(storageColumn(f));
        params << sid;
    }
    if (period.on) {
        sql += QStringLiteral(" AND (myDate >= ?) AND (myDate <= ?)");
        params << period.from << period.to;
    }
    // Here the header is joined to the lines directly instead of through fromLive's IN list, with
    // the same live-line and period rules.
    const QVariant v = db.scalar(sql, params);
    // No matching line makes SUM null, which is shown as "0".
    if (!v.isValid() || v.isNull()) return QStringLiteral("0");
    return Money::text(v.toDouble());
}

Figures perRow(Db& db, const RowKey& row, const Period& period) {
    Figures f;
    for (int i = 0; i < Count; ++i) {
        double v = 0;
        // Each figure is read back from the text myRetCount returns, one statement per figure.
        Money::parse(myRetCount(db, i, row.aid, row.sid, period), &v);
        f[i] = v;
    }
    return f;
}

std::unique_ptr<QStandardItemModel> reportRows(Db& db, const QAbstractItemModel& stockRows, const Period& period) {
    static const char* const kStock[] = {"仓库名称", "物品编码", "物品分类", "物品名称", "规格型号",
                                         "单位",     "单价",     "库存数量", "库存金额", "备注"};
    FieldMap<int> fields;
    for (int c = 0; c < stockRows.columnCount(); ++c)
        fields.insert(stockRows.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toLower(), c);
    auto column = [&fields](const QString& name) {
        // A stock model lacking a needed column throws before any figure is computed, so no
        // partial report is built.
        if (!fields.contains(name)) throw std::runtime_error("stock rows without " + name.toStdString());
        return fields.value(name);
    };
    // EditRole reads the stored values rather than their display text.
    auto value = [&stockRows](int r, int c) { return stockRows.data(stockRows.index(r, c), Qt::EditRole); };

    const int n = stockRows.rowCount();
    const int aidCol = column(QStringLiteral("AID"));
    const int sidCol = column(QStringLiteral("SID"));
    std::vector<RowKey> keys(n);
    for (int r = 0; r < n; ++r) keys[r] = {value(r, aidCol).toLongLong(), value(r, sidCol).toLongLong()};
    // One call computes the figures of all n rows together.
    const std::vector<Figures> sums = figures(db, keys, period);

    QStringList headers;
    std::vector<int> source;
    for (const char* h : kStock) {
        headers << QString::fromUtf8(h);
        // source holds the stock model's column for each report column, in kStock's order.
        source.push_back(column(headers.last()));
    }
    headers << names();
    // Ten stock columns plus the ten figure names make 20 columns.
    auto model = std::make_unique<QStandardItemModel>(n, headers.size());
    model->setHorizontalHeaderLabels(headers);
    for (int r = 0; r < n; ++r) {
        int c = 0;
        for (int s : source) {
            auto* item = new QStandardItem;
            item->setData(value(r, s), Qt::EditRole);
            model->setItem(r, c++, item);
        }
        // Figures fill the columns after the stock columns, as c carries on from 10.
        for (double v : sums[r]) {
            auto* item = new QStandardItem;
            item->setData(v, Qt::EditRole);
            model->setItem(r, c++, item);
        }
    }
    // The caller owns the returned model.
    return model;
}

} // namespace FlowFigures
