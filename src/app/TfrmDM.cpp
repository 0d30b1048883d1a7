#include "app/TfrmDM.h"

#include "app/Schema.h"

#include "app/Session.h"
#include "platform/Money.h"
#include "platform/TempFiles.h"

#include <QComboBox>
#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>

namespace {
TfrmDM* current = nullptr;

enum Lists { LDepartment, LPerson, LStorage, LPersonAll, LAType, LSUser, LSPlace, LUAPack };

// Quantities arrive as text; the engine would refuse a malformed one, and so do we.
double quantity(const QString& text) {
    double v = 0;
    if (!Money::parse(text, &v)) throw DbError(QStringLiteral("数量格式不正确：%1").arg(text));
    return v;
}

qlonglong id(const QString& text) {
    bool ok = false;
    qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok) throw DbError(QStringLiteral("编号格式不正确：%1").arg(text));
    return v;
}
} // namespace

TfrmDM::TfrmDM(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("frmDM"));
    for (auto& l : lists_) l = std::make_unique<QSqlQueryModel>();
    current = this;
}

TfrmDM::~TfrmDM() {
    for (auto& l : lists_) l->clear();
    if (current == this) current = nullptr;
}

void TfrmDM::open(const QString& file) {
    // The file is read first and refused unless it is ours and not newer than
    // this program; only then are the journal, the pragmas and the migrations written.
    // Temporaries that killed runs (init, backup, restore) left beside it go first.
    TempFiles::removeStale(TempFiles::linkTarget(file));
    db_.openExisting(file, Schema::checkOpenable, [](Db& db) { Schema::upgrade(db); });
}

void TfrmDM::myESQL(const QString& sql, const QVariantList& params) { db_.exec(sql, params); }

int TfrmDM::myRetCount(const QString& sql, const QVariantList& params) { return db_.count(sql, params); }

QString TfrmDM::myRetKCCount(const QString& storageId, const QString& articleId) {
    // UWare holds at most one row per pair (unique index).
    const QVariant v = db_.bulkScalar(QStringLiteral("select WCount from UWare Where sid=? and aid=?"), {id(storageId), id(articleId)});
    return v.isValid() ? Money::text(v.toDouble()) : QStringLiteral("0");
}

namespace {
// A stock change: a row per article and storage, added up.
QString wareUpsert(int rows) {
    return QStringLiteral("INSERT INTO UWare(AID, WCount, SID) VALUES%1 "
                          "ON CONFLICT(AID, SID) DO UPDATE SET WCount = round(WCount + excluded.WCount, 4)")
        .arg(Db::placeholders(3, rows));
}
// The ledger row of a change, with the stock after it.
QString listInsert(int rows) {
    return QStringLiteral("INSERT INTO UWList(theType, theNum, SID, AID, theIn, theOut, theDate, UName, KCCount) VALUES%1")
        .arg(Db::placeholders(9, rows));
}
// "-" + "-2" from a caller negating a negative quantity reads as +2.
double signedQuantity(const QString& text) {
    return quantity(text.startsWith(QStringLiteral("--")) ? text.mid(2) : text);
}
} // namespace

void TfrmDM::SaveWare(const QString& articleId, const QString& signedQuantity, const QString& storageId) {
    if (articleId.isEmpty() || signedQuantity.isEmpty() || storageId.isEmpty()) return;
    const double q = ::signedQuantity(signedQuantity);
    const qlonglong aid = id(articleId), sid = id(storageId);
    static const QString sql = wareUpsert(1);
    db_.bulkExec(sql, {aid, q, sid});
}

void TfrmDM::mySaveUWList(const QString& eventType, const QString& docNum, const QString& storageId,
                          const QString& articleId, const QString& quantityIn, const QString& quantityOut) {
    const QString stock = myRetKCCount(storageId, articleId);
    static const QString sql = listInsert(1);
    db_.bulkExec(sql, {eventType, docNum, id(storageId), id(articleId), quantity(quantityIn), quantity(quantityOut),
                       session().LoginDate, session().UserName, quantity(stock)});
}

StockBookings::StockBookings(TfrmDM& dm, QString eventType, QString docNum, const QString& storageId)
    : dm_(dm), eventType_(std::move(eventType)), docNum_(std::move(docNum)), storage_(id(storageId)) {}

void StockBookings::add(const QString& articleId, const QString& signedQuantity, const QString& quantityIn,
                        const QString& quantityOut) {
    const Change c{id(articleId), ::signedQuantity(signedQuantity), quantity(quantityIn), quantity(quantityOut)};
    // The ledger row needs the stock after this very change: an article
    // already waiting in the batch is written first.
    for (const Change& p : pending_)
        if (p.article == c.article) {
            flush();
            break;
        }
    pending_.push_back(c);
    if (pending_.size() >= 64) flush();
}

void StockBookings::flush() {
    if (pending_.empty()) return;
    const int n = static_cast<int>(pending_.size());
    Db& db = dm_.db();
    QVariantList ware;
    ware.reserve(3 * n);
    for (const Change& c : pending_) ware << c.article << c.quantity << storage_;
    // The stock of each article after its change, as the ledger shows it.
    QHash<qlonglong, double> after;
    db.bulkRows(wareUpsert(n) + QStringLiteral(" RETURNING AID, WCount"), ware,
                [&](const QVariantList& row) { after.insert(row[0].toLongLong(), row[1].toDouble()); });
    QVariantList list;
    list.reserve(9 * n);
    for (const Change& c : pending_)
        list << eventType_ << docNum_ << storage_ << c.article << c.in << c.out << session().LoginDate << session().UserName
             << quantity(Money::text(after.value(c.article)));
    db.bulkExec(listInsert(n), list);
    pending_.clear();
}

qint64 TfrmDM::rowsOfLoginDate(const QString& table) {
    // A table name cannot be bound; only plain identifiers of existing tables pass.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!ident.match(table).hasMatch() || !db_.hasTable(table))
        throw DbError(QStringLiteral("no such table: %1").arg(table));
    return db_.scalar(QStringLiteral("select count(*) from %1 Where theDate=?").arg(table), {session().LoginDate}).toLongLong();
}

QString TfrmDM::numberOf(qint64 n) {
    QString seq = QString::number(n);
    if (seq.size() < 4) seq = seq.rightJustified(4, QLatin1Char('0'));
    const QDate d = QDate::fromString(session().LoginDate, QStringLiteral("yyyy-MM-dd"));
    return d.toString(QStringLiteral("yyMMdd")) + seq;
}

QString TfrmDM::NewNum(const QString& table) { return numberOf(rowsOfLoginDate(table) + 1); }

// The count is read at once, before the batch inserts its first row.
NumberSeries::NumberSeries(TfrmDM& dm, const QString& table) : dm_(dm), table_(table) { draw(); }

void NumberSeries::draw() {
    if (count_ < 0) count_ = dm_.rowsOfLoginDate(table_);
}

QString NumberSeries::next() {
    draw();
    return TfrmDM::numberOf(count_ + skipped_ + 1);
}

void NumberSeries::rowAdded() {
    draw();
    ++count_;
}

void NumberSeries::skip() {
    draw();
    ++skipped_;
}

QString TfrmDM::myRetAF(const QString& articleId) {
    QSqlQuery q = db_.query(QStringLiteral("SELECT AID, FType, FSize FROM UAFiles WHERE (AID = ?)"), {id(articleId)});
    int n = 0;
    QString name;
    while (q.next()) {
        if (++n == 1) name = q.value(0).toString() + QLatin1Char('.') + q.value(1).toString();
    }
    return n == 1 ? name : QString();
}

void TfrmDM::fillLookup(int kind, QComboBox* box, const QString& sql, const QVariantList& params, int shownColumn) {
    QSqlQueryModel* model = lists_[kind].get();
    // A new list makes a box choose its first row; every box already bound to
    // the list gets its own choice back instead.
    QList<QPointer<QComboBox>>& bound = boxes_[kind];
    bound.removeIf([model](const QPointer<QComboBox>& b) { return !b || b->model() != model; });
    QList<QPair<QPointer<QComboBox>, QString>> chosen;
    for (const QPointer<QComboBox>& b : bound) chosen.append({b, lookupKey(b)});
    model->setQuery(db_.modelQuery(sql, params));
    while (model->canFetchMore()) model->fetchMore();
    for (const auto& c : chosen) {
        if (!c.first) continue;
        if (c.second.isEmpty()) c.first->setCurrentIndex(-1);
        else setLookupKey(c.first, c.second);
    }
    if (box) {
        box->setModel(model);
        box->setModelColumn(shownColumn);
        box->setProperty("lookupKeyColumn", 0);
        if (!bound.contains(box)) bound.append(box);
    }
}

void TfrmDM::DBComDepartment(QComboBox* box) {
    fillLookup(LDepartment, box, QStringLiteral("select DName from SDepartment"), {}, 0);
}
void TfrmDM::DBComPerson(QComboBox* box, const QString& department) {
    fillLookup(LPerson, box, QStringLiteral("select PName from SPerson where DName=?"), {department}, 0);
}
void TfrmDM::DBComPersonAll(QComboBox* box) {
    fillLookup(LPersonAll, box, QStringLiteral("select PName from SPerson"), {}, 0);
}
void TfrmDM::DBComAType(QComboBox* box) { fillLookup(LAType, box, QStringLiteral("select theName from UAType"), {}, 0); }
void TfrmDM::DBComStorage(QComboBox* box) {
    QVariantList params;
    QString sql = QStringLiteral("select ID, SName from SStorage");
    const QStringList& names = session().UserStorageNames;
    if (!names.isEmpty()) {
        QStringList marks;
        for (const QString& n : names) { marks << QStringLiteral("?"); params << n; }
        sql += QStringLiteral(" where SName IN (%1) ").arg(marks.join(QLatin1Char(',')));
    }
    fillLookup(LStorage, box, sql, params, 1);
}
void TfrmDM::DBComSUser(QComboBox* box) { fillLookup(LSUser, box, QStringLiteral("select UName from SUser"), {}, 0); }
void TfrmDM::DBComSPlace(QComboBox* box) { fillLookup(LSPlace, box, QStringLiteral("select PName from SPlace"), {}, 0); }
void TfrmDM::DBComUAPack(QComboBox* box) { fillLookup(LUAPack, box, QStringLiteral("select theName from UAPack"), {}, 0); }

QString TfrmDM::storageClause(const QString& column, QVariantList& params) {
    const QStringList& names = session().UserStorageNames;
    if (names.isEmpty()) return QString();
    QStringList marks;
    for (const QString& n : names) { marks << QStringLiteral("?"); params << n; }
    return QStringLiteral(" AND (%1 IN (%2)) ").arg(column, marks.join(QLatin1Char(',')));
}

TfrmDM& DM() {
    Q_ASSERT(current);
    return *current;
}
bool hasDM() { return current != nullptr; }

QString lookupKey(const QComboBox* box) {
    if (!box || box->currentIndex() < 0 || !box->model()) return QString();
    int keyCol = box->property("lookupKeyColumn").isValid() ? box->property("lookupKeyColumn").toInt() : box->modelColumn();
    return box->model()->index(box->currentIndex(), keyCol).data().toString();
}

bool setLookupKey(QComboBox* box, const QString& value) {
    if (!box || !box->model()) return false;
    int keyCol = box->property("lookupKeyColumn").isValid() ? box->property("lookupKeyColumn").toInt() : box->modelColumn();
    for (int r = 0; r < box->model()->rowCount(); ++r) {
        if (box->model()->index(r, keyCol).data().toString() == value) {
            box->setCurrentIndex(r);
            return true;
        }
    }
    box->setCurrentIndex(-1);
    return false;
}
