#pragma once
// The article query's logic: the condition of its filters, its statement,
// deleting articles, the QR label text, and the seam through which the label
// printing reaches the query window (master/windows/ArticleQuery.h).
//
// The condition of a query is SQL with a '?' for each value and the values
// beside it; nothing typed is ever part of the statement. '%' and '_' typed
// into a text filter act as LIKE wildcards; a quote is an ordinary character.

#include "platform/FieldValues.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

namespace ArticleQuery {

// The filters as typed or chosen; an empty one does not filter.
struct Filters {
    QString code;      // 物品编码, part of the code
    QString type;      // 物品分类, the type's name
    QString name;      // 物品名称, part of the name or of its pinyin initials
    QString standard;  // 规格型号, part of it
    QString remark;    // 备注, part of it
    QString place;     // 货位名称, the place's name
};

// A condition: " AND (...)" clauses for "where (ID>0)", with their values.
struct Condition {
    QString text;
    QVariantList params;
};

// The condition of the filters: type, name or pinyin, specification,
// remark, code, place, in that order.
Condition condition(const Filters& f);
// The query's statement for a condition (its aliases are the grid titles).
QString statement(const QString& condition);

// Deletes the articles and their stock rows, all in one transaction, without
// looking at the stock.
void removeArticles(const QList<qlonglong>& ids);

// The text of an article's QR label: 编码, 分类, 名称, 规格, 单位, 单价 (two decimals,
// thousands separated, as on the barcode labels), one a line.
QString qrText(const FieldValues& row);

// Label printing for the query's articles. Until it is installed the three
// label buttons stay disabled; the label printing enables them with one line
// in its window registration,
//   ArticleQuery::installLabelPrinting({&printBarcodes, &printBarcodesA4, &printQrLabel});
// and from then on a query enables them as it enables "Excel".
struct LabelPrinting {
    // "条码" and "A4 条码": one label per article the condition selects.
    std::function<void(const QString& condition, const QVariantList& params)> barcodes;
    std::function<void(const QString& condition, const QVariantList& params)> barcodesA4;
    // "二维码": the current article's label, with its code and qrText.
    std::function<void(const QString& code, const QString& text)> qrLabel;
};
void installLabelPrinting(const LabelPrinting& printing);
const LabelPrinting& labelPrinting();
bool hasLabelPrinting();

} // namespace ArticleQuery
