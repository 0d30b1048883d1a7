#pragma once
// The stock list "库存物品一览表": which stock rows it lists, their totals and
// the two deletions. One stock row is one article in one storage; the user
// sees only the rows of the storages granted to them.
//
// A filter is used only when its box is ticked (std::optional holds a value);
// a ticked box with an empty value still filters ("LIKE '%%'" lists every
// row with a value, an empty storage name lists none). Every value is bound:
// '%', '_' and a quote typed into a text filter are ordinary characters
// (Db::likePattern).

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

class Db;

namespace StockList {

struct Filters {
    std::optional<QString> storage;   // 仓库名称: the storage's name
    std::optional<QString> code;      // 物品编码: part of the code
    std::optional<QString> type;      // 物品分类: the type's name
    std::optional<QString> name;      // 物品名称: part of the name or of its pinyin initials
    std::optional<QString> standard;  // 规格型号: part of it
    std::optional<QString> remark;    // 备注: part of the article's remark
};

// The stock-state options, in the order of their radio buttons.
enum class State { Positive, Zero, Negative, All, BelowMinimum, AboveMaximum };

// The option's caption ("正库存" ... "高于最高库存").
QString stateCaption(State s);
// The option of a caption; std::nullopt for any other text.
std::optional<State> stateOf(const QString& caption);
constexpr int StateCount = 6;

// " AND (...)" clauses with a '?' for each of params.
struct Condition {
    QString text;
    QVariantList params;
};

// The user's storages first, then the ticked filters in the order of
// Filters, then the option's clause.
Condition condition(const Filters& f, State s);

// The list: ID, 仓库名称, 物品编码, 物品分类, 物品名称, 规格型号, 单位, 单价,
// 库存数量, 库存金额, 备注, 货位名称, AID, SID; in the order the stock rows
// were made.
QString listStatement(const QString& condition);
// One row: 库存数量 and 库存金额 over the same rows (null when there are none).
QString totalsStatement(const QString& condition);

// The totals of a condition, each rounded to four places; 0 when no row is listed.
struct Totals {
    double count = 0;
    double amount = 0;
};
Totals totals(Db& db, const Condition& c);

// The status line's texts: "库存数量：" + 12.5, "库存金额：" + 1,234.50.
QString countText(double count);
QString amountText(double amount);

// Deletes stock rows by their IDs, all in one transaction. Nothing else is
// touched: no ledger row is written, no document changes.
void removeRows(Db& db, const QList<qlonglong>& ids);

} // namespace StockList
