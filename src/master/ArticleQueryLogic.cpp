/*
 * Builds the article query's parameterised WHERE clause and full SELECT, deletes articles together
 * with their stock rows, composes the QR label text, and keeps the label-printing callbacks in one
 * process-wide slot. The output of condition() is appended to statement(), whose "(ID>0)" lets
 * every filter clause begin with " AND". installLabelPrinting replaces the callbacks the query
 * window reads, and hasLabelPrinting() stays false until all three are set.
 */
#include "master/ArticleQueryLogic.h"

#include "app/TfrmDM.h"
#include "platform/Db.h"
#include "platform/Money.h"
#include "platform/Report.h"
#include "platform/SqlDialect.h"
#include "platform/WriteRetry.h"

namespace ArticleQuery {

namespace {

// Typed text is matched anywhere, '%' and '_' as plain characters.
QString anywhere(const QString& text) { return Db::likePattern(text); }

// A function-local static created on first use, so installing and reading always share the same
// object.
LabelPrinting& labels() {
    static LabelPrinting p;
    return p;
}

} // namespace

Condition condition(const Filters& f) {
    Condition c;
    // Each non-empty filter appends its clause and its value 'times' times in one step, which
    // keeps params in placeholder order. For example, name "bolt" with place "A1" gives three
    // params: the pattern twice (AName, thePY), then "A1".
    auto add = [&c](const QString& value, const QString& clause, int times, bool like) {
        if (value.isEmpty()) return;
        c.text += clause;
        for (int i = 0; i < times; ++i) c.params << (like ? anywhere(value) : value);
    };
    const QString And = QStringLiteral(" AND ");
    add(f.type, QStringLiteral(" AND (AType=?)"), 1, false);
    add(f.name, And + sqlDialect().likeAny({QStringLiteral("AName"), QStringLiteral("thePY")}), 2, true);
    add(f.standard, And + sqlDialect().likeAny({QStringLiteral("AStandard")}), 1, true);
    add(f.remark, And + sqlDialect().likeAny({QStringLiteral("Remark")}), 1, true);
    add(f.code, And + sqlDialect().likeAny({QStringLiteral("theNum")}), 1, true);
    add(f.place, QStringLiteral(" AND (PName=?)"), 1, false);
    return c;
}

QString statement(const QString& condition) {
    return QStringLiteral("select theNum as 物品编码, AType as 物品分类, AName as 物品名称, AStandard as 规格型号, "
                          "AUnit as 单位, APrice as 单价, FJCount as 附件数量,Remark as 备注,PName as 货位名称,  ID "
                          " from UArticle Where (ID>0)") +
           condition + QStringLiteral(" order by ") +
           sqlDialect().gbkOrderStored({QStringLiteral("UArticle.AType"), QStringLiteral("UArticle.AName")});
}

void removeArticles(const QList<qlonglong>& ids) {
    Db& db = DM().db();
    WriteRetry::run(db, [&] {
        Transaction tx(db);
        for (qlonglong id : ids) {
            // Stock rows go first, so within the transaction no UWare row refers to an article
            // that is already gone. An empty list commits an empty transaction.
            db.exec(QStringLiteral("Delete from UWare Where AID=?"), {id});
            db.exec(QStringLiteral("Delete From UArticle Where ID = ?"), {id});
        }
        tx.commit();
    });
}

QString qrText(const FieldValues& row) {
    auto field = [&row](const char* name) { return row.value(QString::fromUtf8(name)).toString(); };
    const QVariant price = row.value(QStringLiteral("单价"));
    const QString crlf = QStringLiteral("\r\n");
    // Lines are joined by CRLF with no break after the price. A null 单价 leaves the last line as
    // just its label.
    return QStringLiteral("编码：") + field("物品编码") + crlf + QStringLiteral("分类：") + field("物品分类") + crlf +
           QStringLiteral("名称：") + field("物品名称") + crlf + QStringLiteral("规格：") + field("规格型号") + crlf +
           QStringLiteral("单位：") + field("单位") + crlf + QStringLiteral("单价：") +
           // The price as the barcode labels print it: two decimals, thousands separated.
           (price.isNull() ? QString() : Reports::amountText(price.toDouble()));
}

void installLabelPrinting(const LabelPrinting& printing) { labels() = printing; }

const LabelPrinting& labelPrinting() { return labels(); }

bool hasLabelPrinting() {
    const LabelPrinting& p = labels();
    // True only when none of the three callbacks is empty.
    return p.barcodes && p.barcodesA4 && p.qrLabel;
}

} // namespace ArticleQuery
