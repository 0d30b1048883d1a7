/*
 * Loads and replaces the article lines of a named pack stored in UAPList. load() reads them joined
 * with UArticle and turns them into display strings in saved order. save() checks every typed line
 * before touching the database, then deletes the pack's rows and inserts the checked ones in one
 * transaction. It numbers myID from 1, so the next load returns the lines in the same order.
 */
#include "master/PackContents.h"

#include "app/TfrmDM.h"
#include "platform/Db.h"
#include "platform/Money.h"
#include "platform/WriteRetry.h"

#include <QSqlQuery>

namespace PackContents {

QList<PackLine> load(TfrmDM& dm, const QString& pack) {
    QList<PackLine> out;
    QSqlQuery q = dm.db().query(QStringLiteral("SELECT theNum as 物品编码, AType as 物品分类, "
                                               "AName as 物品名称, AStandard as 规格型号, "
                                               "AUnit as 单位, UAPList.APrice as 单价, "
                                               "UAPList.theCount as 数量, "
                                               "UAPList.APrice * UAPList.theCount as 金额, "
                                               "UAPList.Remark as 备注, AID "
                                               "FROM UAPList INNER JOIN "
                                               "UArticle ON UAPList.AID = UArticle.ID "
                                               "WHERE (UAPList.theName = ?) "
                                               "ORDER BY UAPList.myID, UAPList.ID"),
                                {pack});
    while (q.next()) {
        PackLine l;
        l.code = q.value(0).toString();
        l.name = q.value(2).toString();
        l.standard = q.value(3).toString();
        l.unit = q.value(4).toString();
        // Column 1 (物品分类) is selected but never read. Price and count are formatted with
        // Money::text, and the amount is rounded to four places first.
        l.price = Money::text(q.value(5).toDouble());
        l.count = Money::text(q.value(6).toDouble());
        l.amount = Money::text(Money::round4(q.value(7).toDouble()));
        l.remark = q.value(8).toString();
        l.aid = q.value(9).toString();
        out << l;
    }
    return out;
}

SaveResult save(TfrmDM& dm, const QString& pack, const QList<PackLine>& lines) {
    struct Row {
        qlonglong aid;
        double price;
        double count;
        QString remark;
    };
    QList<Row> rows;
    for (const PackLine& l : lines) {
        // Lines without a code are skipped. The first failing line ends the check with a message
        // that starts with its code.
        if (l.code.isEmpty()) continue;
        bool idOk = false;
        const qlonglong aid = l.aid.trimmed().toLongLong(&idOk);
        // A code typed but never looked up names no article.
        if (!idOk) return {false, l.code + QStringLiteral(" 物品信息不存在，请按回车重新选择！")};
        double price = 0, count = 0;
        if (l.price.trimmed().isEmpty()) return {false, l.code + QStringLiteral(" 单价 不能为空！")};
        if (!Money::parse(l.price, &price)) return {false, l.code + QStringLiteral(" 单价 不是有效的数字！")};
        if (l.count.trimmed().isEmpty()) return {false, l.code + QStringLiteral(" 数量 不能为空！")};
        if (!Money::parse(l.count, &count)) return {false, l.code + QStringLiteral(" 数量 不是有效的数字！")};
        // The checks run in this order, so an empty count is reported before a zero one, and a
        // zero count before an out-of-range price.
        if (count <= 0) return {false, l.code + QStringLiteral(" ") + l.name + QStringLiteral(" 数量不能小于或等于0！")};
        if (!Money::priceInRange(price)) return {false, l.code + QStringLiteral(" ") + Money::priceLimitText() + QStringLiteral("！")};
        if (!Money::quantityInRange(count)) return {false, l.code + QStringLiteral(" ") + Money::quantityLimitText() + QStringLiteral("！")};
        rows << Row{aid, price, count, l.remark};
    }
    // A pack is never saved empty: if every line was blank, nothing is deleted.
    if (rows.isEmpty()) return {false, QStringLiteral("物品明细 不能为空！")};

    Db& db = dm.db();
    return WriteRetry::run(db, [&]() -> SaveResult {
        Transaction tx(db);
        db.exec(QStringLiteral("DELETE FROM UAPList WHERE (theName = ?) "), {pack});
        // n lives inside the lambda, so each run of it deletes again and numbers from 1.
        int n = 0;
        for (const Row& r : rows)
            db.exec(QStringLiteral("insert into UAPList(theName, AID, APrice, theCount, Remark, myID) Values(?,?,?,?,?,?)"),
                    {pack, r.aid, Money::round4(r.price), Money::round4(r.count), r.remark, ++n});
        tx.commit();
        return {true, QStringLiteral("物品包 物品明细 保存成功！")};
    });
}

} // namespace PackContents
