#include "exchange/SheetImport.h"

#include "app/Schema.h"
#include "app/Session.h"
#include "app/TfrmDM.h"
#include "pinyin/IMCode.h"
#include "platform/Db.h"
#include "platform/SqlDialect.h"
#include "platform/Gbk.h"
#include "platform/Money.h"
#include "platform/WriteRetry.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace SheetImport {
namespace {

QStringList words(const char* csv) {
    QStringList out;
    for (const QString& w : QString::fromUtf8(csv).split(QLatin1Char(','))) out << w.trimmed();
    return out;
}

const QString kNothing = QStringLiteral("\n没有导入任何数据。");

// A cell's text without control characters (a NUL, an escape, ...), which
// no field of the program holds: a tab or line break becomes a space, any
// other is dropped.
QString withoutControls(const QString& text) {
    bool plain = true;
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) plain = false;
    if (plain) return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\t' || u == '\n' || u == '\r') out += QLatin1Char(' ');
        else if (u >= 0x20 && u != 0x7f) out += c;
    }
    return out;
}

// The values of one sheet row, by header, without control characters, trimmed.
class Rows {
public:
    Rows(const SheetTable& t, const QStringList& headers) : t_(t) {
        requireHeaders(t, headers);
        for (const QString& h : headers) cols_.insert(h, t.column(h));
    }
    int count() const { return t_.rows.size(); }
    int sheetRow(int r) const { return r < t_.rowNumbers.size() ? t_.rowNumbers[r] : r + 2; }
    QString value(int r, const QString& header) const {
        // The values of a row are read together: the checks ask for each in turn.
        if (r != row_) {
            cells_ = t_.rows.at(r);
            for (QString& c : cells_) c = withoutControls(c).trimmed();
            row_ = r;
        }
        const int c = cols_.value(header, -1);
        return c >= 0 && c < cells_.size() ? cells_[c] : QString();
    }

private:
    const SheetTable& t_;
    QHash<QString, int> cols_;
    mutable int row_ = -1;
    mutable QStringList cells_;
};

QString cut(const QString& text, int bytes) { return Gbk::truncateToBytes(text, bytes); }



// Checks a value against the width of the column it goes to.
class Widths {
public:
    Widths(Db& db, const QString& table) : w_(Schema::columnWidths(db, table)) {}
    // The value under header in row r, cut to bytes of GBK and checked against column.
    QString field(const Rows& rows, int r, const QString& header, int bytes, const QString& column) const {
        const QString v = cut(rows.value(r, header), bytes);
        check(rows.sheetRow(r), header, column, v);
        return v;
    }
    void check(int sheetRow, const QString& header, const QString& column, const QString& value) const {
        // Column names come as written in the code: each is folded once.
        auto it = byName_.constFind(column);
        if (it == byName_.constEnd()) it = byName_.insert(column, w_.value(column.toLower(), 0));
        const int w = it.value();
        // Characters as the column's check counts them: a character outside
        // the basic plane (an emoji) is one, not two.
        if (w > 0 && Schema::characterCount(value) > w)
            throw SheetError(QStringLiteral("Excel文件第 %1 行的“%2”太长（最多 %3 个字符）：%4").arg(sheetRow).arg(header).arg(w).arg(value) + kNothing);
    }

private:
    QHash<QString, int> w_;
    mutable QHash<QString, int> byName_;
};

// A quantity or price: empty is 0; otherwise a plain number (a negative one
// too: an opening stock below zero is booked as it stands).
double number(int sheetRow, const QString& header, const QString& text, double max) {
    if (text.isEmpty()) return 0;
    double v = 0;
    if (!Money::parse(text, &v))
        throw SheetError(QStringLiteral("Excel文件第 %1 行的“%2”不是数字：%3").arg(sheetRow).arg(header, text) + kNothing);
    if (std::fabs(v) > max)
        throw SheetError(QStringLiteral("Excel文件第 %1 行的“%2”超过 %3：%4").arg(sheetRow).arg(header, Money::text(max), text) + kNothing);
    return v;
}

// Creates a named row of a small register once; later rows find it.
class Register {
public:
    Register(Db& db, QString select, QString insert) : db_(db), select_(std::move(select)), insert_(std::move(insert)) {}
    void ensure(const QString& name, const QVariantList& insertParams) {
        if (name.isEmpty() || known_.contains(name)) return;
        if (!db_.scalar(select_, {name}).isValid()) db_.exec(insert_, insertParams);
        known_.insert(name);
    }

private:
    Db& db_;
    QString select_, insert_;
    QSet<QString> known_;
};

// The article of each code, read once: a code finds the article with the
// lowest ID that carries it, comparing ASCII letters without regard to case as
// the column does. Articles inserted by the import are added, so a code twice
// in one sheet finds the article its first row made.
class ArticleCodes {
public:
    explicit ArticleCodes(Db& db) {
        QSqlQuery q = db.query(QStringLiteral("select theNum, ID from UArticle Where theNum is not null order by ID"));
        while (q.next()) add(q.value(0).toString(), q.value(1).toLongLong());
    }
    static constexpr qint64 kNone = std::numeric_limits<qint64>::min();
    // What carries the code (an article ID, or what the caller added), kNone when nothing does.
    qint64 find(const QString& code) const { return ids_.value(key(code), kNone); }
    void add(const QString& code, qint64 id) {
        const QString k = key(code);
        if (!ids_.contains(k)) ids_.insert(k, id);
    }

    // Codes as the column compares them.
    static QString key(const QString& code) {
        QString k = code;
        for (QChar& c : k)
            if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
        return k;
    }

private:
    QHash<QString, qint64> ids_;
};

struct Article {
    QString code, type, name, spec, unit, remark, place, py;
    double price = 0, quantity = 0;
};

// Inserts the articles of the rows newRows (ascending), a batch per
// statement, and sets articleOf of each to the ID it got.
void insertArticles(Db& db, const std::vector<Article>& list, const std::vector<int>& newRows, std::vector<qint64>& articleOf) {
    constexpr int kBatch = 64;
    const QString head = QStringLiteral("Insert InTo UArticle(AType,AName,AStandard,AUnit,APrice,thePY,Remark,theNum,theDate,"
                                        "FJCount,YJMin,YJMax,theYJ,PName) Values");
    const QString one = QStringLiteral("(?,?,?,?,?,?,?,?,?,0,9,99,'否',?)");
    QVariantList params;
    QHash<QString, int> rowOfCode;  // the codes of one batch differ (even ignoring case)
    for (size_t from = 0; from < newRows.size(); from += kBatch) {
        const size_t to = std::min(newRows.size(), from + kBatch);
        params.clear();
        rowOfCode.clear();
        QString sql = head;
        for (size_t i = from; i < to; ++i) {
            const Article& a = list[static_cast<size_t>(newRows[i])];
            if (i > from) sql += QLatin1Char(',');
            sql += one;
            params << a.type << a.name << a.spec << a.unit << Money::round4(a.price) << a.py << a.remark << a.code
                   << session().LoginDate << a.place;
            rowOfCode.insert(ArticleCodes::key(a.code), newRows[i]);
        }
        // The engine hands the new rows back in an order of its own: each is known by its code.
        db.bulkRows(dialectOf(db).returning(sql, {QStringLiteral("ID"), QStringLiteral("theNum")}), params, [&](const QVariantList& row) {
            const int r = rowOfCode.value(ArticleCodes::key(row[1].toString()), -1);
            if (r < 0) throw DbError(QStringLiteral("新物品的编码不符：%1").arg(row[1].toString()));
            articleOf[static_cast<size_t>(r)] = row[0].toLongLong();
        });
    }
}

} // namespace

const QStringList& articleHeaders() {
    static const QStringList h = words("物品编码,物品分类,物品名称,规格型号,单位,单价,库存数量,备注,货位名称");
    return h;
}
const QStringList& personHeaders() {
    static const QStringList h = words("工号,部门名称,人员姓名,职务,联系方式,身份证号,住址,备注");
    return h;
}
const QStringList& supplierHeaders() {
    static const QStringList h = words("商家名称,电话号码,联系人,地址,备注");
    return h;
}

namespace {
SheetColumns columns(const QStringList& headers, std::initializer_list<int> widths) {
    SheetColumns c;
    int i = 0;
    for (int w : widths) c.insert(headers.at(i++), w);
    return c;
}
// A number is read from at most 40 characters (Money::parse); a name as far
// as its pinyin code goes.
constexpr int kNumber = 40;
constexpr int kName = 255;
} // namespace

const SheetColumns& articleColumns() {
    static const SheetColumns c = columns(articleHeaders(), {16, 20, kName, 20, 10, kNumber, kNumber, 50, 20});
    return c;
}
const SheetColumns& personColumns() {
    static const SheetColumns c = columns(personHeaders(), {16, 20, kName, 20, 50, 18, 50, 50});
    return c;
}
const SheetColumns& supplierColumns() {
    static const SheetColumns c = columns(supplierHeaders(), {kName, 20, 20, 30, 50});
    return c;
}

void requireHeaders(const SheetTable& table, const QStringList& headers) {
    QStringList missing;
    for (const QString& h : headers)
        if (table.column(h) < 0) missing << h;
    if (!missing.isEmpty())
        throw SheetError(QStringLiteral("Sheet1 的第一行缺少表格头部：%1\n第一行应为：%2")
                             .arg(missing.join(QStringLiteral("、")), headers.join(QStringLiteral("、"))));
}

QString articlesDoneText(int added, int stockRows, bool savedStock) {
    if (!savedStock) return QStringLiteral("成功导入物品数据 %1 条！").arg(added);
    return QStringLiteral("成功导入物品数据 %1 条，记入库存 %2 条！").arg(added).arg(stockRows);
}

int importArticles(TfrmDM& dm, const SheetTable& table, const ArticleOptions& options, int* stockRows) {
    if (stockRows) *stockRows = 0;
    Db& db = dm.db();
    const Rows rows(table, articleHeaders());
    if (options.saveStock && options.storageId.isEmpty()) throw SheetError(QStringLiteral("请选择 仓库名称！"));

    std::vector<Article> list;
    list.reserve(rows.count());
    const Widths article(db, QStringLiteral("UArticle"));
    for (int r = 0; r < rows.count(); ++r) {
        const int at = rows.sheetRow(r);
        Article a;
        const QString nameAsRead = rows.value(r, QStringLiteral("物品名称"));
        a.py = PinyinCodeOf(nameAsRead);
        a.name = cut(nameAsRead, 50);
        a.name.remove(QLatin1Char(')')).remove(QLatin1Char('?'));
        if (a.name.isEmpty()) continue;  // a row without a name is no article
        article.check(at, QStringLiteral("物品名称"), QStringLiteral("AName"), a.name);
        a.code = article.field(rows, r, QStringLiteral("物品编码"), 16, QStringLiteral("theNum"));
        a.spec = article.field(rows, r, QStringLiteral("规格型号"), 20, QStringLiteral("AStandard"));
        a.unit = article.field(rows, r, QStringLiteral("单位"), 10, QStringLiteral("AUnit"));
        a.remark = article.field(rows, r, QStringLiteral("备注"), 50, QStringLiteral("Remark"));
        a.type = article.field(rows, r, QStringLiteral("物品分类"), 20, QStringLiteral("AType"));
        a.place = article.field(rows, r, QStringLiteral("货位名称"), 20, QStringLiteral("PName"));
        a.price = number(at, QStringLiteral("单价"), rows.value(r, QStringLiteral("单价")), Money::MaxPrice);
        if (options.saveStock)
            a.quantity = number(at, QStringLiteral("库存数量"), rows.value(r, QStringLiteral("库存数量")), Money::MaxQuantity);
        list.push_back(std::move(a));
    }

    // A run that waited for another's lock runs again from the rows as read.
    const std::vector<Article> read = std::move(list);
    return WriteRetry::run(db, [&]() -> int {
        std::vector<Article> list = read;
        Transaction tx(db);
        Register types(db, QStringLiteral("Select ID from UAType Where theName=?"),
                       QStringLiteral("Insert InTo UAType(theName,Remark) Values(?,'')"));
        Register places(db, QStringLiteral("Select ID from SPlace Where PName=?"),
                        QStringLiteral("Insert InTo SPlace(PName,Remark) Values(?,'')"));
        // First which article each row is: one carrying its code, one an earlier
        // row makes, or a new one. New articles are inserted in the rows' order.
        NumberSeries numbers(dm, QStringLiteral("UArticle"));
        ArticleCodes codes(db);
        std::vector<qint64> articleOf(list.size());  // an article ID, or -1 - the row making it
        std::vector<int> newRows;
        for (size_t r = 0; r < list.size(); ++r) {
            Article& a = list[r];
            if (a.code.isEmpty()) {
                // A row without a code gets the next article number of the login
                // date; a number some article already carries is passed over, so
                // the row is always a new article and never books onto another.
                a.code = numbers.next();
                while (codes.find(a.code) != ArticleCodes::kNone) {
                    numbers.skip();
                    a.code = numbers.next();
                }
            } else if (const qint64 found = codes.find(a.code); found != ArticleCodes::kNone) {
                articleOf[r] = found;
                continue;
            }
            types.ensure(a.type, {a.type});
            places.ensure(a.place, {a.place});
            articleOf[r] = -1 - static_cast<qint64>(r);
            codes.add(a.code, articleOf[r]);
            newRows.push_back(static_cast<int>(r));
            numbers.rowAdded();
        }
        insertArticles(db, list, newRows, articleOf);

        // The opening stock is booked for new and existing articles alike.
        if (options.saveStock) {
            StockBatch stock(dm, QStringLiteral("物品导入"), QString(), options.storageId);
            for (size_t r = 0; r < list.size(); ++r) {
                const qint64 id = articleOf[r] >= 0 ? articleOf[r] : articleOf[static_cast<size_t>(-1 - articleOf[r])];
                const QString q = Money::text(list[r].quantity);
                stock.add(QString::number(id), q, q, QStringLiteral("0"));
            }
            stock.flush();
        }
        tx.commit();
        if (stockRows && options.saveStock) *stockRows = static_cast<int>(list.size());
        return static_cast<int>(newRows.size());
    });
}

int importPersons(TfrmDM& dm, const SheetTable& table) {
    Db& db = dm.db();
    const Rows rows(table, personHeaders());
    struct Person {
        QString num, dept, name, job, phone, idCard, address, remark, py;
    };
    std::vector<Person> list;
    const Widths person(db, QStringLiteral("SPerson"));
    const Widths department(db, QStringLiteral("SDepartment"));
    for (int r = 0; r < rows.count(); ++r) {
        const int at = rows.sheetRow(r);
        Person p;
        const QString nameAsRead = rows.value(r, QStringLiteral("人员姓名"));
        p.py = cut(PinyinCodeOf(nameAsRead), 20);
        p.name = cut(nameAsRead, 20);
        if (p.name.isEmpty()) continue;
        p.num = person.field(rows, r, QStringLiteral("工号"), 16, QStringLiteral("theNum"));
        p.dept = person.field(rows, r, QStringLiteral("部门名称"), 20, QStringLiteral("DName"));
        department.check(at, QStringLiteral("部门名称"), QStringLiteral("DName"), p.dept);
        person.check(at, QStringLiteral("人员姓名"), QStringLiteral("PName"), p.name);
        p.job = person.field(rows, r, QStringLiteral("职务"), 20, QStringLiteral("theJob"));
        p.phone = person.field(rows, r, QStringLiteral("联系方式"), 50, QStringLiteral("thePhone"));
        p.idCard = person.field(rows, r, QStringLiteral("身份证号"), 18, QStringLiteral("theIDCard"));
        p.address = person.field(rows, r, QStringLiteral("住址"), 50, QStringLiteral("theAddress"));
        p.remark = person.field(rows, r, QStringLiteral("备注"), 50, QStringLiteral("Remark"));
        list.push_back(std::move(p));
    }

    return WriteRetry::run(db, [&]() -> int {
        Transaction tx(db);
        Register departments(db, QStringLiteral("Select ID from SDepartment Where DName=?"),
                             QStringLiteral("Insert InTo SDepartment(DName,thePY,Remark) Values(?,?,'')"));
        int inserted = 0;
        for (const Person& p : list) {
            // Staff numbers are unique; a row whose number exists (the empty one included) is skipped.
            if (db.scalar(QStringLiteral("select ID from SPerson Where theNum=?"), {p.num}).isValid()) continue;
            departments.ensure(p.dept, {p.dept, PinyinCodeOf(p.dept)});
            db.exec(QStringLiteral("Insert InTo SPerson(DName,PName,theJob,thePhone,theIDCard,theAddress,Remark,thePY,theNum) "
                                   "Values(?,?,?,?,?,?,?,?,?)"),
                    {p.dept, p.name, p.job, p.phone, p.idCard, p.address, p.remark, p.py, p.num});
            ++inserted;
        }
        tx.commit();
        return inserted;
    });
}

int importSuppliers(TfrmDM& dm, const SheetTable& table) {
    Db& db = dm.db();
    const Rows rows(table, supplierHeaders());
    struct Supplier {
        QString name, phone, contact, address, remark, py;
    };
    std::vector<Supplier> list;
    const Widths merchant(db, QStringLiteral("UMerchant"));
    for (int r = 0; r < rows.count(); ++r) {
        const int at = rows.sheetRow(r);
        Supplier s;
        const QString nameAsRead = rows.value(r, QStringLiteral("商家名称"));
        s.py = cut(PinyinCodeOf(nameAsRead), 40);
        s.name = cut(nameAsRead, 40);
        if (s.name.isEmpty()) continue;
        merchant.check(at, QStringLiteral("商家名称"), QStringLiteral("MName"), s.name);
        s.phone = merchant.field(rows, r, QStringLiteral("电话号码"), 20, QStringLiteral("MPhone"));
        s.contact = merchant.field(rows, r, QStringLiteral("联系人"), 20, QStringLiteral("MProson"));
        s.address = merchant.field(rows, r, QStringLiteral("地址"), 30, QStringLiteral("MAddress"));
        s.remark = merchant.field(rows, r, QStringLiteral("备注"), 50, QStringLiteral("Remark"));
        list.push_back(std::move(s));
    }

    return WriteRetry::run(db, [&]() -> int {
        Transaction tx(db);
        int inserted = 0;
        for (const Supplier& s : list) {
            if (db.scalar(QStringLiteral("select ID from UMerchant Where MName=?"), {s.name}).isValid()) continue;
            db.exec(QStringLiteral("Insert InTo UMerchant(MName,MPhone,MProson,MAddress,Remark,thePY) Values(?,?,?,?,?,?)"),
                    {s.name, s.phone, s.contact, s.address, s.remark, s.py});
            ++inserted;
        }
        tx.commit();
        return inserted;
    });
}

} // namespace SheetImport
