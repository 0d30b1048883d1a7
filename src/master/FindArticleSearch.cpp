/*
 * Builds the parameterised SELECT statements that the article finders and the return finder run,
 * appending each bound value to the caller's params in the same order as its '?' placeholders.
 * articleSearchStatement chooses between the article register and one storage's stock rows.
 * outstandingLinesStatement reads the unreturned lines from a document kind's header and lines
 * tables. Both bind the same pattern from Db::likePattern, then end with excludedIdsClause and a
 * GBK order from the SQL dialect, so every earlier value must already be in params when the
 * exclusion is added.
 */
#include "master/FindArticleSearch.h"

#include "app/DocKinds.h"
#include "platform/Db.h"
#include "platform/SqlDialect.h"

namespace {
QString pattern(const QString& text) { return Db::likePattern(text); }

// Articles by type, name, model and unit, each in GBK order.
QString articleOrder() {
    return sqlDialect().gbkOrderStored({QStringLiteral("UArticle.AType"), QStringLiteral("UArticle.AName"),
                                        QStringLiteral("UArticle.AStandard"), QStringLiteral("UArticle.AUnit")});
}

// The text anywhere in the name, pinyin initials, code or model, ignoring ASCII case.
QString articleMatch() {
    const SqlDialect& d = sqlDialect();
    // The four placeholders appear in the order name, pinyin, code, model, which is why both
    // branches append the pattern four times right after it.
    return QStringLiteral(" Where ((%1) OR (%2) OR (%3) OR (%4))")
        .arg(d.likeNoCase(QStringLiteral("AName")), d.likeNoCase(QStringLiteral("thePY")), d.likeNoCase(QStringLiteral("theNum")),
             d.likeNoCase(QStringLiteral("AStandard")));
}
} // namespace

// Blank entries are skipped and each other ID becomes one '?'. For example, {" 5", "", "12"} gives
// " AND (ID NOT IN (?,?)) " and appends 5 and 12. The first non-number throws after any earlier
// IDs have already been appended to params.
QString excludedIdsClause(const QString& column, const QStringList& ids, QVariantList* params) {
    QStringList marks;
    for (const QString& raw : ids) {
        const QString t = raw.trimmed();
        if (t.isEmpty()) continue;
        bool ok = false;
        const qlonglong id = t.toLongLong(&ok);
        if (!ok) throw DbError(QStringLiteral("编号格式不正确：%1").arg(raw));
        marks << QStringLiteral("?");
        *params << id;
    }
    if (marks.isEmpty()) return QString();
    return QStringLiteral(" AND (%1 NOT IN (%2)) ").arg(column, marks.join(QLatin1Char(',')));
}

QString articleSearchStatement(const ArticleSearch& s, QVariantList* params) {
    const QString p = pattern(s.text);
    const QString match = articleMatch();
    if (s.storageId.isEmpty()) {
        QString sql = QStringLiteral(
            "select theNum as 物品编码, AType as 物品分类, "
            "AName as 物品名称, AStandard as 规格型号, "
            "AUnit as 单位, APrice as 单价, "
            "Remark as 备注, ID "
            "from UArticle");
        sql += match;
        *params << p << p << p << p;
        sql += excludedIdsClause(QStringLiteral("ID"), s.excludedIds, params);
        sql += QStringLiteral(" order by ") + articleOrder();
        return sql;
    }
    bool ok = false;
    // A storage ID that is not a whole number throws before this branch appends anything to
    // params.
    const qlonglong sid = s.storageId.trimmed().toLongLong(&ok);
    if (!ok) throw DbError(QStringLiteral("编号格式不正确：%1").arg(s.storageId));
    QString sql = QStringLiteral(
        "select theNum as 物品编码, AType as 物品分类, "
        "AName as 物品名称, AStandard as 规格型号, "
        "AUnit as 单位, APrice as 单价, WCount as 库存数量, "
        "Remark as 备注, AID "
        "from UWare INNER JOIN UArticle ON UWare.AID = UArticle.ID");
    sql += match;
    *params << p << p << p << p;
    sql += QStringLiteral(" AND (SID = ?)");
    *params << sid;
    // A literal condition, so it adds no value to params.
    if (s.positiveStockOnly) sql += QStringLiteral(" AND (WCount > 0)");
    sql += excludedIdsClause(QStringLiteral("AID"), s.excludedIds, params);
    sql += QStringLiteral(" order by ") + articleOrder();
    return sql;
}

QString outstandingLinesStatement(const DocKindInfo& source, const QString& text, const QString& person,
                                  const QStringList& excludedIds, QVariantList* params) {
    const QString& h = source.headerTable;
    const QString& l = source.linesTable;
    // %1 and %2 are the kind's header and lines tables, and %3 is its line word, which names the
    // date and quantity columns, e.g. 借用日期. SYCount is the unreturned quantity and SYMoney its
    // value at the article's price.
    QString sql = QStringLiteral(
                      "select %1.theNum as 单号, %1.myDate as %3日期, "
                      "UArticle.theNum as 物品编码, AType as 物品分类, "
                      "AName as 物品名称, AStandard as 规格型号, "
                      "AUnit as 单位, APrice as 单价, "
                      "theCount as %3数量,GHCount as 已归还数,"
                      "SStorage.SName as 仓库名称, AID,"
                      "(theCount-GHCount)*APrice as SYMoney,"
                      "SID,theCount-GHCount as SYCount,%2.ID as ID "
                      "from %1 INNER JOIN (UArticle INNER JOIN "
                      "(SStorage INNER JOIN %2 ON SStorage.ID = %2.SID) "
                      "ON UArticle.ID = %2.AID) ON %1.theNum = %2.theNum ")
                      .arg(h, l, source.lineWord);
    const QString p = pattern(text);
    const SqlDialect& d = sqlDialect();
    // Each alternative repeats the person and the outstanding test, so params alternate pattern
    // and person three times.
    sql += QStringLiteral(
               " Where ((%1 AND theLYPro=? AND theCount>GHCount) "
               "OR (%2 AND theLYPro=? AND theCount>GHCount) "
               "OR (%3 AND theLYPro=? AND theCount>GHCount)) ")
               .arg(d.likeNoCase(QStringLiteral("AName")), d.likeNoCase(QStringLiteral("UArticle.thePY")),
                    d.likeNoCase(QStringLiteral("UArticle.theNum")));
    *params << p << person << p << person << p << person;
    sql += QStringLiteral(" AND (%1.theDel=0) AND (%2.theDel=0) ").arg(h, l);
    sql += excludedIdsClause(QStringLiteral("AID"), excludedIds, params);
    // The loan list has always left the article type out of its order.
    QStringList order = {QStringLiteral("SStorage.SName"), QStringLiteral("UArticle.AType"), QStringLiteral("UArticle.AName"),
                         QStringLiteral("UArticle.AStandard"), QStringLiteral("UArticle.AUnit")};
    // Index 1 is UArticle.AType. A kind with loanDays set orders by storage, name, model and unit
    // only.
    if (source.loanDays) order.removeAt(1);
    sql += QStringLiteral(" order by ") + sqlDialect().gbkOrderStored(order);
    return sql;
}
