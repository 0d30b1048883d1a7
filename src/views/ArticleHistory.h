#pragma once
// Where an article's stock came from and went: the movement ledger of one
// article in one storage, and the flow record of one article over every
// storage (its purchases, requisitions, loans, returns, write-offs and
// surpluses). Statements only; the windows show them.

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class Db;

namespace Ledger {

// The ledger rows of one article (first '?') in one storage (second '?'),
// oldest first: 日期, 用户, 操作事件, 编号, 入库数量, 出库数量, 库存数量, ID.
QString statement();

// Deletes one ledger row. The stock and the stock after later rows stay as
// they are, so the ledger no longer explains the stock: a deliberate act.
void removeRow(Db& db, qlonglong id);

} // namespace Ledger

namespace FlowRecord {

// One list of the flow record: live lines (line and document not cancelled)
// of the article (the one '?') in every storage, newest document first.
struct Group {
    QString name;        // the grid's object name (DBGrid1 ... DBGrid6)
    QString title;       // the group box's caption
    QString statement;
    QList<int> widths;   // of the first columns, by field position
};
// purchases, requisitions, loans, returns, write-offs, surpluses.
const std::vector<Group>& groups();

// The article's values shown at the top: 物品编码, 物品名称, 规格, 单位, 单价.
struct Article {
    bool found = false;
    QString code, name, standard, unit, price;
};
Article article(Db& db, qlonglong id);

} // namespace FlowRecord
