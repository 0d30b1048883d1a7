/*
 * Loads, checks and writes article rows of UArticle. Each write first validates its input without
 * the database, then turns the id text into a number and throws DbError if it is not one. The
 * write then runs through WriteRetry::run inside its own Transaction, which rechecks that the row
 * exists or that the code is unused, and commits only at the end. Input problems come back as an
 * Outcome naming the Field at fault and a message. An early return inside the transaction skips
 * the commit.
 */
#include "master/ArticleEdit.h"

#include "app/Session.h"
#include "app/TfrmDM.h"
#include "pinyin/IMCode.h"
#include "platform/Money.h"
#include "platform/WriteRetry.h"

#include <QSqlQuery>

namespace ArticleEdit {

namespace {

// A string of whitespace only counts as blank.
bool blank(const QString& s) { return s.trimmed().isEmpty(); }

qlonglong requireId(const QString& id) {
    bool ok = false;
    const qlonglong v = id.trimmed().toLongLong(&ok);
    // Unlike load, which returns no article, a malformed id here is thrown to the caller.
    if (!ok) throw DbError(QStringLiteral("物品 ID 无效：%1").arg(id));
    return v;
}

// Signs, spaces and decimal points fail; the empty string passes, so callers replace blanks
// beforehand.
bool digitsOnly(const QString& s) {
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

Outcome missing() { return {Field::Missing, QStringLiteral("该物品已不存在，可能已被删除！")}; }

bool exists(Db& db, qlonglong id) { return db.count(QStringLiteral("select ID from UArticle where ID=?"), {id}) > 0; }

} // namespace

std::optional<Article> load(const QString& id) {
    bool ok = false;
    const qlonglong key = id.trimmed().toLongLong(&ok);
    // A non-numeric id yields no article rather than an error.
    if (!ok) return std::nullopt;
    QSqlQuery q = DM().db().query(
        QStringLiteral("select theNum as 物品编码,AType as 物品分类,AName as 物品名称,AStandard as 规格型号,"
                       "AUnit as 单位,APrice as 单价,Remark as 备注,PName as 货位名称,thePY,theDate,ID,"
                       "YJMin,YJMax,theYJ from UArticle where id =?"),
        {key});
    std::optional<Article> found;
    int rows = 0;
    while (q.next()) {
        // A second row with the same id also yields no article, and zero rows leave found empty.
        if (++rows > 1) return std::nullopt;
        Article a;
        a.fields.code = q.value(0).toString();
        a.fields.type = q.value(1).toString();
        a.fields.name = q.value(2).toString();
        a.fields.standard = q.value(3).toString();
        a.fields.unit = q.value(4).toString();
        // A NULL price becomes empty text; any other value is formatted by Money::text.
        a.fields.price = q.value(5).isNull() ? QString() : Money::text(q.value(5).toDouble());
        a.fields.remark = q.value(6).toString();
        a.fields.place = q.value(7).toString();
        a.pinyin = q.value(8).toString();
        a.date = q.value(9).toString();
        a.id = q.value(10).toLongLong();
        a.yjMin = q.value(11).toString();
        a.yjMax = q.value(12).toString();
        a.yj = q.value(13).toString();
        found = a;
    }
    return found;
}

Outcome check(const Fields& f, double* price) {
    // The checks run in field order and stop at the first problem, so the reported Field is the
    // first one that is wrong.
    if (blank(f.code)) return {Field::Code, QStringLiteral("物品编码 不能为空！")};
    if (blank(f.name)) return {Field::Name, QStringLiteral("物品名称 不能为空！")};
    if (blank(f.unit)) return {Field::Unit, QStringLiteral("单位 不能为空！")};
    if (blank(f.price)) return {Field::Price, QStringLiteral("单价 不能为空！")};
    double v = 0;
    if (!Money::parse(f.price, &v)) return {Field::Price, QStringLiteral("单价 不是有效的数字！请重新录入！")};
    if (!Money::priceInRange(v)) return {Field::Price, Money::priceLimitText() + QStringLiteral("！请重新录入！")};
    // price is written only when every check passes, and it may be null.
    if (price) *price = v;
    return {};
}

Outcome update(const QString& id, const Fields& f) {
    double price = 0;
    Outcome o = check(f, &price);
    if (!o.ok()) return o;
    // Fields are checked before the id is parsed, so a field problem is reported even when the id
    // is bad.
    const qlonglong key = requireId(id);
    Db& db = DM().db();
    return WriteRetry::run(db, [&]() -> Outcome {
        Transaction tx(db);
        if (!exists(db, key)) return missing();
        // Two articles with one code could no longer be told apart by the finders.
        if (db.count(QStringLiteral("select ID from UArticle Where theNum=? AND ID<>?"), {f.code, key}) > 0)
            return {Field::Code, QStringLiteral("物品编码 重复！该编码已被其他物品使用！")};
        // thePY is recomputed from the name on every update, so a code set through updatePinyin is
        // replaced the next time the article is saved here.
        db.exec(QStringLiteral("UPDATE UArticle SET theNum = ?, AType = ?, AName = ?, AStandard = ?, AUnit = ?, "
                               "APrice = ?, Remark = ?, thePY = ?, PName = ? WHERE (ID = ?)"),
                {f.code, f.type, f.name, f.standard, f.unit, price, f.remark, PinyinCodeOf(f.name), f.place, key});
        tx.commit();
        return {};
    });
}

Outcome updatePinyin(const QString& id, const QString& code) {
    if (blank(code)) return {Field::Pinyin, QStringLiteral("拼音码 不能为空！")};
    const qlonglong key = requireId(id);
    Db& db = DM().db();
    return WriteRetry::run(db, [&]() -> Outcome {
        Transaction tx(db);
        if (!exists(db, key)) return missing();
        db.exec(QStringLiteral("UPDATE UArticle SET thePY = ? WHERE (ID = ?)"), {code, key});
        tx.commit();
        return {};
    });
}

QString proposeCode() {
    // The login date's next number, passing over numbers already in use (an
    // article of the same day deleted leaves the count behind the codes).
    NumberSeries numbers(DM(), QStringLiteral("UArticle"));
    QString code = numbers.next();
    // Example: when next() gives a code that is already stored, skip() advances the series and the
    // following code is tried, until one is unused.
    while (DM().db().scalar(QStringLiteral("SELECT 1 FROM UArticle WHERE theNum = ?"), {code}).isValid()) {
        numbers.skip();
        code = numbers.next();
    }
    return code;
}

Outcome create(const Fields& f, qlonglong* newId) {
    double price = 0;
    Outcome o = check(f, &price);
    if (!o.ok()) return o;
    Db& db = DM().db();
    return WriteRetry::run(db, [&]() -> Outcome {
        Transaction tx(db);
        // The duplicate check and the insert share one transaction.
        if (DM().myRetCount(QStringLiteral("select ID from UArticle Where theNum=?"), {f.code}) > 0)
            return {Field::Code, QStringLiteral("物品编码 添加重复！")};
        // A new article starts with YJMin 9, YJMax 99, theYJ '否' (the value saveWarnings writes
        // when warnings are off) and FJCount 0; theDate is the login date.
        db.exec(QStringLiteral("INSERT INTO UArticle (theNum, theDate, AType, AName, AStandard, AUnit, APrice, thePY, Remark, "
                               "YJMin, YJMax, theYJ, PName, FJCount) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 9, 99, '否', ?, 0)"),
                {f.code, session().LoginDate, f.type, f.name, f.standard, f.unit, price, PinyinCodeOf(f.name), f.remark,
                 f.place});
        // The id is read before the commit but handed out only after the commit returns.
        const qlonglong id = db.lastInsertId();
        tx.commit();
        if (newId) *newId = id;
        return {};
    });
}

Outcome saveWarnings(const QString& id, const QString& minimum, const QString& maximum, bool enabled) {
    // Blank limits become "0"; for example, " 12 " becomes "12" and is saved as 12.
    const QString lo = minimum.trimmed().isEmpty() ? QStringLiteral("0") : minimum.trimmed();
    const QString hi = maximum.trimmed().isEmpty() ? QStringLiteral("0") : maximum.trimmed();
    // "-1" and "1.5" fail digitsOnly, and more than LimitDigits digits also fails; these checks
    // happen before the id is parsed.
    if (!digitsOnly(lo) || lo.size() > LimitDigits)
        return {Field::Minimum, QStringLiteral("最低库存 必须是不超过四位的整数！")};
    if (!digitsOnly(hi) || hi.size() > LimitDigits)
        return {Field::Maximum, QStringLiteral("最高库存 必须是不超过四位的整数！")};
    const qlonglong key = requireId(id);
    Db& db = DM().db();
    return WriteRetry::run(db, [&]() -> Outcome {
        Transaction tx(db);
        if (!exists(db, key)) return missing();
        db.exec(QStringLiteral("UPDATE UArticle SET YJMin=?,YJMax=?,theYJ=? WHERE (ID = ?)"),
                {lo.toInt(), hi.toInt(), enabled ? QStringLiteral("是") : QStringLiteral("否"), key});
        tx.commit();
        return {};
    });
}

} // namespace ArticleEdit
