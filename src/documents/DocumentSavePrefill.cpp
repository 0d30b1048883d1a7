// Lines an entry window loads in one go: the lines of a request it is made
// from, and the lines of an article pack.

#include "documents/DocumentSave.h"

#include "app/Session.h"
#include "app/TfrmDM.h"
#include "platform/Db.h"
#include "platform/Money.h"

#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

// Turns a UTF-8 literal into a QString, so the non-ASCII text of the two messages at the end
// survives.
QString u(const char* s) { return QString::fromUtf8(s); }

// The places of a prefill query's columns: the article's code, name, model
// and unit, the line's price, quantity, remark and article, and the
// article's own ID (null when it is no longer in the register).
struct LineColumns {
    // Each column's position is resolved by name once, right after the query runs, so the row
    // loops read values by index. Both prefill queries alias the joined article ID as registered,
    // so one struct serves them.
    explicit LineColumns(const QSqlQuery& q)
        : code(Db::column(q, "theNum"_L1)), name(Db::column(q, "AName"_L1)), model(Db::column(q, "AStandard"_L1)),
          unit(Db::column(q, "AUnit"_L1)), price(Db::column(q, "APrice"_L1)), quantity(Db::column(q, "theCount"_L1)),
          remark(Db::column(q, "Remark"_L1)), article(Db::column(q, "AID"_L1)), registered(Db::column(q, "registered"_L1)) {}
    int code, name, model, unit, price, quantity, remark, article, registered;
};

// The line of the row q stands on; the amount is price × quantity.
PrefillLine lineFrom(const QSqlQuery& q, const LineColumns& c) {
    // Text fields are copied as they are. Price and quantity are read as doubles, and the amount
    // is their product rounded by Money::round4, so price 2.5 and quantity 3 give 7.5 before
    // formatting. Stock, loan days and the request line are left for the caller.
    PrefillLine l;
    l.code = q.value(c.code).toString();
    l.name = q.value(c.name).toString();
    l.model = q.value(c.model).toString();
    l.unit = q.value(c.unit).toString();
    const double price = q.value(c.price).toDouble(), qty = q.value(c.quantity).toDouble();
    l.price = Money::text(price);
    l.quantity = Money::text(qty);
    l.amount = Money::text(Money::round4(price * qty));
    l.remark = q.value(c.remark).toString();
    l.articleId = q.value(c.article).toString();
    return l;
}

// Stock is looked up only for kinds other than the purchase, and only when a storage is given; a
// storage of blanks counts as none and leaves stock empty. Loan days come from the session
// default, and only for kinds whose record sets loanDays.
void fillStockAndDays(TfrmDM& dm, DocKind kind, const QString& storageId, PrefillLine& l) {
    if (kind != DocKind::CG && !storageId.trimmed().isEmpty()) l.stock = dm.myRetKCCount(storageId, l.articleId);
    if (docKind(kind).loanDays) l.loanDays = session().DefReturnDays;
}

} // namespace

RequestPrefill requestPrefill(TfrmDM& dm, DocKind kind, const QString& requestNum, const QString& storageId) {
    RequestPrefill r;
    Db& db = dm.db();
    QSqlQuery h = db.query(QStringLiteral("SELECT theSQPro, theBGPro, DName, Remark FROM USQ WHERE theNum = ?"), {requestNum});
    // Counts header rows and stops at the second. found holds only for exactly one header, so a
    // missing or duplicated request number gives an empty header, and the reset below clears what
    // the first row wrote.
    int headers = 0;
    while (h.next()) {
        if (++headers > 1) break;
        r.person = h.value(u"theSQPro"_s).toString();
        r.handler = h.value(u"theBGPro"_s).toString();
        r.department = h.value(u"DName"_s).toString();
        r.remark = h.value(u"Remark"_s).toString();
    }
    r.found = headers == 1;
    if (!r.found) r = RequestPrefill{};
    // Lines are read even when no header was found. Only undeleted lines (theDel = 0) are taken,
    // in myID then ID order. The left join keeps lines whose article left the register, so they
    // can be counted instead of loaded.
    QSqlQuery q = db.query(QStringLiteral("SELECT a.theNum, a.AName, a.AStandard, a.AUnit, b.APrice, b.theCount, b.Remark, b.AID, b.ID AS requestLine, "
                                          "a.ID AS registered FROM USQ_Bill b LEFT JOIN UArticle a ON a.ID = b.AID "
                                          "WHERE b.theNum = ? AND b.theDel = 0 ORDER BY b.myID, b.ID"),
                           {requestNum});
    const LineColumns c(q);
    const int requestLine = Db::column(q, "requestLine"_L1);
    while (q.next()) {
        if (q.value(c.registered).isNull()) {
            ++r.deleted;
            continue;
        }
        PrefillLine l = lineFrom(q, c);
        l.requestLineId = q.value(requestLine).toString();
        fillStockAndDays(dm, kind, storageId, l);
        r.lines.push_back(l);
    }
    return r;
}

std::vector<PrefillLine> packPrefill(TfrmDM& dm, DocKind kind, const QString& packName, const QString& storageId, int* deleted) {
    std::vector<PrefillLine> lines;
    // deleted is optional: when given, it is zeroed first and counts the pack lines skipped for a
    // missing article.
    if (deleted) *deleted = 0;
    const Session& s = session();
    // The price is blanked only for requisitions and loans, and only when the session's matching
    // zero-price switch is on.
    const bool zero = (kind == DocKind::LY && s.ZeroPriceLY) || (kind == DocKind::JY && s.ZeroPriceJY);
    QSqlQuery q = dm.db().query(QStringLiteral("SELECT a.theNum, a.AName, a.AStandard, a.AUnit, p.APrice, p.theCount, p.Remark, p.AID, a.ID AS registered "
                                               "FROM UAPList p LEFT JOIN UArticle a ON a.ID = p.AID "
                                               "WHERE p.theName = ? ORDER BY p.myID, p.ID"),
                                {packName});
    const LineColumns c(q);
    while (q.next()) {
        if (q.value(c.registered).isNull()) {
            if (deleted) ++*deleted;
            continue;
        }
        PrefillLine l = lineFrom(q, c);
        // Price and amount both become 0 while the quantity stays as stored.
        if (zero) l.price = l.amount = QStringLiteral("0");
        fillStockAndDays(dm, kind, storageId, l);
        lines.push_back(l);
    }
    return lines;
}

// n is the count of lines beyond the DocumentRows limit that were not loaded.
QString leftOutText(int n) {
    return u("单据最多 %1 行，另有 %2 条物品未载入！").arg(DocumentRows).arg(n);
}

QString deletedLeftOutText(int n) {
    return u("有 %1 条明细的物品已被删除，未载入！").arg(n);
}
