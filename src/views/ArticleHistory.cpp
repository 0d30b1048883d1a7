/*
 * Builds the SQL behind an article's movement ledger and its flow record, and reads the article's
 * header values. Ledger::statement is a fixed query on UWList bound by article and storage, and
 * removeRow deletes one row within a transaction run through WriteRetry. FlowRecord::groups turns
 * a table of per-document-kind rows into six statements with build, once on first call, and keeps
 * them for later calls. article reads one UArticle row and leaves found false when none matches.
 */
#include "views/ArticleHistory.h"

#include "app/DocKinds.h"
#include "platform/Db.h"
#include "platform/Money.h"
#include "platform/SqlDialect.h"
#include "platform/WriteRetry.h"

#include <QRegularExpression>

#include <QSqlQuery>

namespace Ledger {

QString statement() {
    return QStringLiteral("Select theDate as 日期, UName as 用户, theType as 操作事件, theNum as 编号, theIn as 入库数量, "
                          "theOut as 出库数量, KCCount as 库存数量, ID from UWList Where (AID = ?) AND (SID = ?) Order by ID");
}

void removeRow(Db& db, qlonglong id) {
    // The transaction is opened and committed inside the lambda handed to WriteRetry::run, so each
    // run of the lambda has its own.
    WriteRetry::run(db, [&] {
        Transaction tx(db);
        db.exec(QStringLiteral("DELETE FROM UWList WHERE (ID = ?)"), {id});
        tx.commit();
    });
}

} // namespace Ledger

namespace FlowRecord {

namespace {

// The fixed description of one flow-record list; build turns it into the list's statement.
struct GroupRow {
    const char* title;
    DocKind kind;         // the document's header and lines tables
    const char* columns;  // select list; H stands for the header table, B for its lines
    const char* from;     // joins beyond header and lines (H as in columns)
    QList<int> widths;
};

// The round4 placeholders are expanded before the H./B. prefixes are rewritten, so a placeholder's
// argument gets the real table names too. For example, "{round4:B.theCount*B.APrice}" becomes the
// dialect's rounding of "B.theCount*B.APrice", whose "B." then becomes the lines table's name.
QString build(const GroupRow& g) {
    const QString h = docKind(g.kind).headerTable;
    const QString b = docKind(g.kind).linesTable;
    QString cols = QString::fromUtf8(g.columns);
    // "{round4:x}": x rounded as money is.
    static const QRegularExpression rounded(QStringLiteral("\\{round4:([^}]*)\\}"));
    // Each replacement changes the string's offsets, so the search restarts from the beginning
    // each time and stops when no placeholder is left.
    for (QRegularExpressionMatch m = rounded.match(cols); m.hasMatch(); m = rounded.match(cols))
        cols.replace(m.capturedStart(), m.capturedLength(), sqlDialect().round4(m.captured(1)));
    cols.replace(QStringLiteral("H."), h + QLatin1Char('.')).replace(QStringLiteral("B."), b + QLatin1Char('.'));
    QString from = QStringLiteral("%1 INNER JOIN %2 ON %1.theNum = %2.theNum").arg(h, b);
    // With extra joins, the header and those joins are bracketed before the lines are joined,
    // giving "(Header LEFT JOIN UMerchant ON Header.MID = UMerchant.ID) INNER JOIN Lines ON
    // Header.theNum = Lines.theNum".
    if (g.from) from = QStringLiteral("(%1 %2)").arg(h, QString::fromLatin1(g.from).replace(QStringLiteral("H."), h + QLatin1Char('.'))) +
                       QStringLiteral(" INNER JOIN %2 ON %1.theNum = %2.theNum").arg(h, b);
    // The only '?' binds the lines' AID; both the header and the line must be uncancelled.
    return QStringLiteral("select %1 from %2 where (%3.theDel = 0) AND (%4.theDel = 0) AND (%4.AID = ?) "
                          "order by %3.myDate DESC, %4.ID DESC")
        .arg(cols, from, h, b);
}

} // namespace

const std::vector<Group>& groups() {
    // The lambda runs once, on the first call; later calls return the same vector.
    static const std::vector<Group> all = [] {
        // Suppliers are joined for their name only: a purchase stays listed when its supplier is gone.
        const GroupRow rows[] = {
            {"购买信息", DocKind::CG,
             "H.myDate as 采购日期, MName as 供应商, theCGPro as 采购人, B.theCount as 数量, B.APrice as 单价, "
             "{round4:B.theCount*B.APrice} as 金额, B.Remark as 备注",
             "LEFT JOIN UMerchant ON H.MID = UMerchant.ID", {100, 120, 80, 60, 60, 80, 180}},
            {"领用记录", DocKind::LY, "H.myDate as 领用日期, theLYPro as 领用人, B.theCount as 数量, B.Remark as 备注", nullptr,
             {100, 60, 100}},
            {"借用记录", DocKind::JY,
             "H.myDate as 借用日期, theLYPro as 借用人, thePZPro as 批准人, B.theCount as 数量, B.Remark as 备注", nullptr,
             {100, 100, 60, 100}},
            {"归还记录", DocKind::GH, "H.myDate as 归还日期, theGHPro as 归还人, B.theCount as 数量, B.Remark as 备注", nullptr,
             {100, 60, 100}},
            {"报损记录", DocKind::BS, "H.myDate as 报损日期, thePZPro as 批准人, B.theCount as 数量, B.Remark as 备注", nullptr,
             {100, 60, 100}},
            {"报溢记录", DocKind::BY, "H.myDate as 报溢日期, thePZPro as 批准人, B.theCount as 数量, B.Remark as 备注", nullptr,
             {100, 60, 100}},
        };
        std::vector<Group> out;
        int n = 0;
        for (const GroupRow& r : rows)
            out.push_back({QStringLiteral("DBGrid%1").arg(++n), QString::fromUtf8(r.title), build(r), r.widths});
        return out;
    }();
    return all;
}

Article article(Db& db, qlonglong id) {
    Article a;
    QSqlQuery q = db.query(QStringLiteral("select theNum, AName, AStandard, AUnit, APrice from UArticle where ID = ?"), {id});
    // No such article: the returned value has found false and every text empty.
    if (!q.next()) return a;
    a.found = true;
    a.code = q.value(0).toString();
    a.name = q.value(1).toString();
    a.standard = q.value(2).toString();
    a.unit = q.value(3).toString();
    // A null price stays an empty cell rather than showing 0.
    a.price = q.value(4).isNull() ? QString() : Money::text(q.value(4).toDouble());
    return a;
}

} // namespace FlowRecord
