// Lines an entry window loads in one go: the lines of a request it is made
// from, and the lines of an article pack.

#include "documents/DocumentSave.h"

#include "app/Session.h"
#include "app/TfrmDM.h"
#include "platform/Money.h"

#include <QSqlQuery>

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Code, name, model, unit, price, quantity, remark and article ID from a
// query whose first eight columns are those; the amount is price × quantity.
PrefillLine lineFrom(const QSqlQuery& q) {
    PrefillLine l;
    l.code = q.value(0).toString();
    l.name = q.value(1).toString();
    l.model = q.value(2).toString();
    l.unit = q.value(3).toString();
    const double price = q.value(4).toDouble(), qty = q.value(5).toDouble();
    l.price = Money::text(price);
    l.quantity = Money::text(qty);
    l.amount = Money::text(Money::round4(price * qty));
    l.remark = q.value(6).toString();
    l.articleId = q.value(7).toString();
    return l;
}

void fillStockAndDays(TfrmDM& dm, DocKind kind, const QString& storageId, PrefillLine& l) {
    if (kind != DocKind::CG && !storageId.trimmed().isEmpty()) l.stock = dm.myRetKCCount(storageId, l.articleId);
    if (docKind(kind).loanDays) l.loanDays = session().DefReturnDays;
}

} // namespace

RequestPrefill requestPrefill(TfrmDM& dm, DocKind kind, const QString& requestNum, const QString& storageId) {
    RequestPrefill r;
    Db& db = dm.db();
    QSqlQuery h = db.query(QStringLiteral("SELECT theSQPro, theBGPro, DName, Remark FROM USQ WHERE theNum = ?"), {requestNum});
    int headers = 0;
    while (h.next()) {
        if (++headers > 1) break;
        r.person = h.value(0).toString();
        r.handler = h.value(1).toString();
        r.department = h.value(2).toString();
        r.remark = h.value(3).toString();
    }
    r.found = headers == 1;
    if (!r.found) r = RequestPrefill{};
    QSqlQuery q = db.query(QStringLiteral("SELECT a.theNum, a.AName, a.AStandard, a.AUnit, b.APrice, b.theCount, b.Remark, b.AID, b.ID, a.ID "
                                          "FROM USQ_Bill b LEFT JOIN UArticle a ON a.ID = b.AID "
                                          "WHERE b.theNum = ? AND b.theDel = 0 ORDER BY b.myID, b.ID"),
                           {requestNum});
    while (q.next()) {
        if (q.value(9).isNull()) {
            ++r.deleted;
            continue;
        }
        PrefillLine l = lineFrom(q);
        l.requestLineId = q.value(8).toString();
        fillStockAndDays(dm, kind, storageId, l);
        r.lines.push_back(l);
    }
    return r;
}

std::vector<PrefillLine> packPrefill(TfrmDM& dm, DocKind kind, const QString& packName, const QString& storageId, int* deleted) {
    std::vector<PrefillLine> lines;
    if (deleted) *deleted = 0;
    const Session& s = session();
    const bool zero = (kind == DocKind::LY && s.ZeroPriceLY) || (kind == DocKind::JY && s.ZeroPriceJY);
    QSqlQuery q = dm.db().query(QStringLiteral("SELECT a.theNum, a.AName, a.AStandard, a.AUnit, p.APrice, p.theCount, p.Remark, p.AID, a.ID "
                                               "FROM UAPList p LEFT JOIN UArticle a ON a.ID = p.AID "
                                               "WHERE p.theName = ? ORDER BY p.myID, p.ID"),
                                {packName});
    while (q.next()) {
        if (q.value(8).isNull()) {
            if (deleted) ++*deleted;
            continue;
        }
        PrefillLine l = lineFrom(q);
        if (zero) l.price = l.amount = QStringLiteral("0");
        fillStockAndDays(dm, kind, storageId, l);
        lines.push_back(l);
    }
    return lines;
}

QString leftOutText(int n) {
    return u("单据最多 %1 行，另有 %2 条物品未载入！").arg(DocumentRows).arg(n);
}

QString deletedLeftOutText(int n) {
    return u("有 %1 条明细的物品已被删除，未载入！").arg(n);
}
