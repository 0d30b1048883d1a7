#include "app/TfrmDM.h"

#include "app/Schema.h"
#include "app/ServerAccounts.h"
#include "app/ServerSchema.h"
#include "platform/SqlDialect.h"
#include "platform/ServerConfig.h"

#include "app/Session.h"
#include "app/StockBooking.h"
#include "platform/Money.h"
#include "platform/TempFiles.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>

namespace {
TfrmDM* current = nullptr;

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
    setProgramDialect(db_.dialect());
}

void TfrmDM::openServer(const ServerConfig& config) {
    // Read first on a read-only snapshot and refused unless it is ours, not
    // newer than this program (its schema version, or the build that last
    // upgraded it) and not older than any server database. One an earlier
    // program left is not changed here: the administrator's login brings it
    // up (ServerUpgrade).
    // As with a file, a view, a trigger or a table this program never creates
    // is refused: a trigger would run inside its saves. (An index of
    // another name may be one an earlier program made, which the upgrade
    // replaces; check names it.)
    db_.openServer(
        config,
        [config](Db& probe) {
            ServerSchema::checkOpenable(probe.raw(), config);
            QStringList foreign;
            for (const QString& f : Schema::foreignObjects(probe))
                if (!f.startsWith(QStringLiteral("索引 "))) foreign << f;
            if (!foreign.isEmpty())
                throw DbError(QStringLiteral("%1 中有本程序不会建立的对象：%2。程序不打开这个数据库，数据库未做任何改动。")
                                  .arg(config.where(), foreign.join(QStringLiteral("、"))));
        });
    setProgramDialect(db_.dialect());
}

bool TfrmDM::folderUsesServer(const QString& programFolder) {
    return QFileInfo::exists(ServerConfig::fileOf(programFolder));
}

void TfrmDM::openFolder(const QString& programFolder) {
    if (folderUsesServer(programFolder))
        openServer(ServerAccounts::beforeLogin(ServerConfig::readFile(ServerConfig::fileOf(programFolder))));
    else open(QDir(programFolder).absoluteFilePath(QStringLiteral("Data/db.edb")));
}

void TfrmDM::myESQL(const QString& sql, const QVariantList& params) { db_.exec(sql, params); }

int TfrmDM::myRetCount(const QString& sql, const QVariantList& params) { return db_.count(sql, params); }

QString TfrmDM::myRetKCCount(const QString& storageId, const QString& articleId) {
    return Money::text(StockBooking::stockOf(db_, id(articleId), id(storageId)));
}

// The text-typed forms of the booking core (app/StockBooking.h): the
// arguments are checked (a quantity must be a number, an ID an integer) and
// handed on as numbers.
void TfrmDM::SaveWare(const QString& articleId, const QString& signedQuantity, const QString& storageId) {
    if (articleId.isEmpty() || signedQuantity.isEmpty() || storageId.isEmpty()) return;
    const double q = quantity(signedQuantity);
    StockBooking::changeStock(db_, id(articleId), id(storageId), q);
}

void TfrmDM::mySaveUWList(const QString& eventType, const QString& docNum, const QString& storageId,
                          const QString& articleId, const QString& quantityIn, const QString& quantityOut) {
    const qlonglong sid = id(storageId), aid = id(articleId);
    StockBooking::appendLedger(db_, eventType, docNum, sid, aid, quantity(quantityIn), quantity(quantityOut));
}

StockBatch::StockBatch(TfrmDM& dm, QString eventType, QString docNum, const QString& storageId)
    : dm_(dm), eventType_(std::move(eventType)), docNum_(std::move(docNum)), storage_(id(storageId)) {}

void StockBatch::add(const QString& articleId, const QString& signedQuantity, const QString& quantityIn,
                        const QString& quantityOut) {
    pending_.push_back({id(articleId), quantity(signedQuantity), quantity(quantityIn), quantity(quantityOut)});
    if (pending_.size() >= 64) flush();
}

// The changes waiting go to the booking core as one batch.
void StockBatch::flush() {
    if (pending_.empty()) return;
    std::vector<StockMovement> batch;
    batch.reserve(pending_.size());
    for (const Change& c : pending_) batch.push_back({eventType_, docNum_, c.article, storage_, c.quantity, c.in, c.out});
    // An import's opening stock is booked as the sheet gives it.
    StockBooking::book(dm_.db(), batch, StockBooking::Stock::AsGiven);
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

QSqlQueryModel* TfrmDM::lookupList(LookupList list) const { return lists_[static_cast<int>(list)].get(); }

void TfrmDM::refillList(LookupList list, const QString& department) {
    QString sql;
    QVariantList params;
    switch (list) {
    case LookupList::Department: sql = QStringLiteral("select DName from SDepartment"); break;
    case LookupList::Person:
        sql = QStringLiteral("select PName from SPerson where DName=?");
        params << department;
        break;
    case LookupList::PersonAll: sql = QStringLiteral("select PName from SPerson"); break;
    case LookupList::AType: sql = QStringLiteral("select theName from UAType"); break;
    case LookupList::Storage: {
        sql = QStringLiteral("select ID, SName from SStorage");
        const QStringList& names = session().UserStorageNames;
        if (!names.isEmpty()) {
            QStringList marks;
            for (const QString& n : names) { marks << QStringLiteral("?"); params << n; }
            sql += QStringLiteral(" where SName IN (%1) ").arg(marks.join(QLatin1Char(',')));
        }
        break;
    }
    case LookupList::SUser: sql = QStringLiteral("select UName from SUser"); break;
    case LookupList::SPlace: sql = QStringLiteral("select PName from SPlace"); break;
    case LookupList::UAPack: sql = QStringLiteral("select theName from UAPack"); break;
    }
    QSqlQueryModel* model = lookupList(list);
    model->setQuery(db_.modelQuery(sql, params));
    while (model->canFetchMore()) model->fetchMore();
}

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
