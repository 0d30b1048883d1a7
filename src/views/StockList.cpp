#include "views/StockList.h"

#include "app/TfrmDM.h"
#include "platform/Db.h"
#include "platform/Money.h"
#include "platform/SqlDialect.h"
#include "platform/WriteRetry.h"

#include <QLocale>
#include <QSqlQuery>

namespace StockList {

namespace {

struct StateRow {
    State state;
    const char* caption;
    const char* clause;
};

// A row is below its minimum (above its maximum) in one storage when
// warnings are on for the article and that storage's stock is strictly below
// (above) the limit; other storages of the same article do not count.
const StateRow kStates[] = {
    {State::Positive, "正库存", " AND (WCount > 0)"},
    {State::Zero, "零库存", " AND (WCount = 0)"},
    {State::Negative, "负库存", " AND (WCount < 0)"},
    {State::All, "全部", ""},
    {State::BelowMinimum, "低于最低库存", " AND (WCount < YJMin) AND (theYJ = '是')"},
    {State::AboveMaximum, "高于最高库存", " AND (WCount > YJMax) AND (theYJ = '是')"},
};

const StateRow& rowOf(State s) {
    for (const StateRow& r : kStates)
        if (r.state == s) return r;
    return kStates[3];
}

// Storages and articles are joined for their names and data only: a stock
// row stays listed (with empty cells) when its storage or article is gone.
const char* kFrom =
    " from (UWare LEFT JOIN SStorage ON UWare.SID = SStorage.ID) LEFT JOIN UArticle ON UWare.AID = UArticle.ID"
    " WHERE (UWare.ID > 0)";

QString anywhere(const QString& text) { return Db::likePattern(text); }

} // namespace

QString stateCaption(State s) { return QString::fromUtf8(rowOf(s).caption); }

std::optional<State> stateOf(const QString& caption) {
    for (const StateRow& r : kStates)
        if (caption == QString::fromUtf8(r.caption)) return r.state;
    return std::nullopt;
}

Condition condition(const Filters& f, State s) {
    Condition c;
    c.text = TfrmDM::storageClause(QStringLiteral("SStorage.SName"), c.params);
    auto add = [&c](const std::optional<QString>& value, const QString& clause, int times, bool like) {
        if (!value) return;
        c.text += clause;
        for (int i = 0; i < times; ++i) c.params << (like ? anywhere(*value) : *value);
    };
    const QString And = QStringLiteral(" AND ");
    add(f.storage, QStringLiteral(" AND (SStorage.SName = ?)"), 1, false);
    add(f.code, And + sqlDialect().likeAny({QStringLiteral("UArticle.theNum")}), 1, true);
    add(f.type, QStringLiteral(" AND (AType = ?)"), 1, false);
    add(f.name, And + sqlDialect().likeAny({QStringLiteral("AName"), QStringLiteral("UArticle.thePY")}), 2, true);
    add(f.standard, And + sqlDialect().likeAny({QStringLiteral("AStandard")}), 1, true);
    add(f.remark, And + sqlDialect().likeAny({QStringLiteral("UArticle.Remark")}), 1, true);
    c.text += QString::fromUtf8(rowOf(s).clause);
    return c;
}

QString listStatement(const QString& condition) {
    return QStringLiteral("select UWare.ID as ID, SName as 仓库名称, UArticle.theNum as 物品编码, AType as 物品分类, "
                          "AName as 物品名称, AStandard as 规格型号, AUnit as 单位, APrice as 单价, WCount as 库存数量, "
                          "%1 as 库存金额, UArticle.Remark as 备注, PName as 货位名称, AID, SID")
               .arg(sqlDialect().round4(QStringLiteral("WCount*APrice"))) +
           QString::fromLatin1(kFrom) + condition +
           // The stock rows in the order they came to be; without it a server
           // gives them in whatever order its plan of the moment reads them.
           QStringLiteral(" order by UWare.ID");
}

QString totalsStatement(const QString& condition) {
    return QStringLiteral("select sum(WCount) as 库存数量, sum(WCount*APrice) as 库存金额") + QString::fromLatin1(kFrom) +
           condition;
}

Totals totals(Db& db, const Condition& c) {
    Totals t;
    QSqlQuery q = db.query(totalsStatement(c.text), c.params);
    if (q.next()) {
        t.count = Money::round4(q.value(0).toDouble());
        t.amount = Money::round4(q.value(1).toDouble());
    }
    return t;
}

QString countText(double count) { return QStringLiteral("库存数量：") + Money::text(count); }

QString amountText(double amount) {
    // Two decimals with "," between thousands, whatever the user's locale.
    return QStringLiteral("库存金额：") + QLocale(QLocale::English, QLocale::UnitedStates).toString(Money::round4(amount), 'f', 2);
}

void removeRows(Db& db, const QList<qlonglong>& ids) {
    WriteRetry::run(db, [&] {
        Transaction tx(db);
        for (qlonglong id : ids) db.exec(QStringLiteral("Delete From UWare Where ID = ?"), {id});
        tx.commit();
    });
}

} // namespace StockList
