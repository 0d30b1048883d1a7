#include "app/windows/DataGrid.h"

#include <QMenu>

#include "app/TfrmDM.h"
#include "platform/Db.h"
#include "platform/Money.h"
#include "platform/SqlDialect.h"

#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPalette>
#include <QSortFilterProxyModel>

#include "platform/Gbk.h"
#include "platform/Guard.h"

#include <functional>
#include <vector>
#include <QSqlQuery>
#include <QAbstractTableModel>
#include <QCursor>
#include <QGuiApplication>
#include <QSqlError>
#include <QSqlRecord>
#include <QTimer>
#include <QToolTip>

#include <unordered_map>

namespace {
bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

QString cellText(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QString();
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) return Money::text(v.toDouble());
    if (isNumber(v)) return QString::number(v.toLongLong());
    return v.toString();
}

// Number of rows a width guess looks at, so that a long result shows at once.
constexpr int kContentRowsForWidth = 200;
constexpr int kMaxGuessedWidth = 300;
// Rows a large result shows before the rest is read.
constexpr int kFirstRows = 500;


// Reads one row of a statement's first `columns` fields; false past the last.
bool readRow(QSqlQuery& q, int columns, QVector<QVariant>* row) {
    if (!q.next()) return false;
    row->resize(columns);
    for (int c = 0; c < columns; ++c) (*row)[c] = q.value(c);
    return true;
}

[[noreturn]] void throwReadError(const QSqlError& e) {
    const QString t = e.databaseText().trimmed();
    throw DbError(t.isEmpty() ? e.text() : t);
}

// The statement without its closing ORDER BY (for counting its rows), or as
// it stands when it has none or a limit on its rows follows it.
QString withoutClosingOrder(const QString& sql) {
    const qsizetype order = SqlDialect::closingOrderBy(sql);
    return order < 0 ? sql : sql.left(order);
}

// Rows a block holds; the blocks start at the first row, so that the first
// screen of a large result is its first block.
constexpr int kBlockRows = kFirstRows;
// Rows a read by position goes on to beyond its block, at least.
constexpr int kReadAheadRows = 4 * kBlockRows;
// Blocks kept at most: the rows near the screen and those read last.
constexpr int kMaxBlocks = 40;
// A read left open for reading on is ended after this long without use.
constexpr int kIdleCursorMs = 2000;
} // namespace

// The rows of the result. A small result (and the first screen of a large
// one) is held whole, every value read once from a forward-only statement,
// nothing kept by the driver. A large result read in part says so through
// canFetchMore; fetchMore then turns to reading by position (through
// `complete`): the grid counts the rows, and the model reads the rows of a
// block of kBlockRows when one of them is asked for, keeping at most
// kMaxBlocks blocks (the least recently used go first). A block is read
// through the statement limited to it and the rows after it (as many as lie
// before it, at least kReadAheadRows); the next block within those rows is
// read on from the same statement, which stays open until something else
// runs on the connection (Db::holdReader) or it has been idle a while, so
// scrolling down and the export read the result about once. A block read
// afresh beside one already held reads the row before it again; when that
// row or the block's length are not what the grid has, the result changed
// under the grid, and `changed` is called from the event loop (the grid
// reloads).
class GridRows : public QAbstractTableModel {
public:
    explicit GridRows(QObject* parent) : QAbstractTableModel(parent) {
        idle_.setSingleShot(true);
        idle_.setInterval(kIdleCursorMs);
        QObject::connect(&idle_, &QTimer::timeout, this, [this] { closeCursor(); });
    }
    ~GridRows() override { closeCursor(); }

    QStringList fields;
    std::vector<QVector<QVariant>> rows;  // every row, when not read by position
    bool partial = false;
    std::function<void()> complete;
    std::function<void()> changed;
    // A read failed while the grid was drawn: the text of the error.
    std::function<void(const QString&)> failed;

    // Whether rows are read by position.
    bool byPosition() const { return db_ != nullptr; }
    const QString& statement() const { return sql_; }
    const QVariantList& parameters() const { return params_; }

    int rowCount(const QModelIndex& parent = {}) const override {
        if (parent.isValid()) return 0;
        return byPosition() ? total_ : static_cast<int>(rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : static_cast<int>(fields.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
        if (!byPosition()) {
            const auto& row = rows[static_cast<size_t>(index.row())];
            return index.column() < row.size() ? row[index.column()] : QVariant();
        }
        // Drawn by the view: a failed read shows empty cells and its error once.
        try {
            return const_cast<GridRows*>(this)->value(index.row(), index.column());
        } catch (const DbError& e) {
            const_cast<GridRows*>(this)->failedBlock(index.row() / kBlockRows, e.text());
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::EditRole) && section >= 0 &&
            section < fields.size())
            return fields[section];
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    bool canFetchMore(const QModelIndex& parent) const override { return !parent.isValid() && partial; }
    void fetchMore(const QModelIndex& parent) override {
        if (!parent.isValid() && partial && complete) complete();
    }

    // A cell; QVariant() when the row is gone. Reading a block may throw DbError.
    QVariant value(int row, int column) {
        if (!byPosition()) {
            if (row < 0 || row >= static_cast<int>(rows.size())) return {};
            const auto& r = rows[static_cast<size_t>(row)];
            return column >= 0 && column < r.size() ? r[column] : QVariant();
        }
        if (row < 0 || row >= total_) return {};
        const int b = row / kBlockRows;
        auto it = blocks_.find(b);
        if (it == blocks_.end()) it = load(b);
        it->second.used = ++clock_;
        const size_t i = static_cast<size_t>(row - b * kBlockRows);
        if (i >= it->second.rows.size()) return {};
        const QVector<QVariant>& r = it->second.rows[i];
        return column >= 0 && column < r.size() ? r[column] : QVariant();
    }

    void replace(QStringList names, std::vector<QVector<QVariant>> all, bool more) {
        beginResetModel();
        leavePositions();
        fields = std::move(names);
        rows = std::move(all);
        partial = more;
        endResetModel();
    }

    // The whole result has total rows: the rows held become the first
    // block, the others are read by position with sql from now on.
    void readByPosition(Db* db, const QString& sql, const QVariantList& params, int total) {
        partial = false;
        const int have = static_cast<int>(rows.size());
        if (total <= have) {
            // Nothing beyond the rows held (fewer by now): held whole.
            if (total < have) {
                beginRemoveRows(QModelIndex(), total, have - 1);
                rows.resize(static_cast<size_t>(total));
                endRemoveRows();
            }
            return;
        }
        beginInsertRows(QModelIndex(), have, total - 1);
        db_ = db;
        sql_ = sql;
        params_ = params;
        total_ = total;
        if (have > 0) blocks_[0] = Block{std::move(rows), ++clock_};
        rows.clear();
        endInsertRows();
    }

    // The same rows in another order (sql): every block is read anew.
    void reorder(const QString& sql) {
        if (!byPosition() || sql == sql_) return;
        beginResetModel();
        closeCursor();
        blocks_.clear();
        sql_ = sql;
        endResetModel();
    }

    void clear() {
        beginResetModel();
        leavePositions();
        fields.clear();
        rows.clear();
        partial = false;
        endResetModel();
    }

    // Reads the statement's field names and rows: after skip rows, at most
    // limit of them (all when limit < 0).
    static void read(QSqlQuery& q, QStringList* names, std::vector<QVector<QVariant>>* out, int skip, int limit) {
        const QSqlRecord rec = q.record();
        const int cols = rec.count();
        if (names) *names = Db::fieldNames(q);
        QVector<QVariant> row;
        while ((limit < 0 || static_cast<int>(out->size()) < limit) && readRow(q, cols, &row)) {
            if (skip > 0) {
                --skip;
                continue;
            }
            out->push_back(std::move(row));
        }
        if (q.lastError().isValid()) throwReadError(q.lastError());
        q.finish();
    }

private:
    struct Block {
        std::vector<QVector<QVariant>> rows;
        quint64 used = 0;
    };
    using Blocks = std::unordered_map<int, Block>;

    Blocks::iterator load(int b) {
        const qint64 start = static_cast<qint64>(b) * kBlockRows;
        const int want = static_cast<int>(qMin<qint64>(kBlockRows, total_ - start));
        const int cols = static_cast<int>(fields.size());
        bool moved = false;
        if (!cursorOpen_ || cursorAt_ > start || start + want > cursorEnd_) {
            closeCursor();
            // The row before the block, when it is held, is read again.
            QVector<QVariant> before;
            const auto prev = start > 0 ? blocks_.find(b - 1) : blocks_.end();
            const bool check = prev != blocks_.end() && prev->second.rows.size() == static_cast<size_t>(kBlockRows);
            if (check) before = prev->second.rows.back();
            const qint64 from = check ? start - 1 : start;
            // As far as the block and as many rows again as lie before it
            // (at least a few blocks): an ordered statement costs a top-N
            // sort, and reading down a long result starts afresh a few times.
            const qint64 limit = qMin<qint64>(total_ - from, start - from + want + qMax<qint64>(kReadAheadRows, from));
            cursor_ = db_->query(dialectOf(*db_).limited(sql_, qMax<qint64>(limit, start - from + want), from), params_);
            cursorOpen_ = true;
            cursorAt_ = from;
            cursorEnd_ = from + limit;
            if (check) {
                QVector<QVariant> again;
                if (readRow(cursor_, cols, &again)) {
                    ++cursorAt_;
                    moved = again != before;
                }
            }
        }
        QVector<QVariant> row;
        while (cursorAt_ < start && cursor_.next()) ++cursorAt_;
        std::vector<QVector<QVariant>> got;
        got.reserve(static_cast<size_t>(want));
        while (cursorAt_ >= start && static_cast<int>(got.size()) < want && readRow(cursor_, cols, &row)) {
            got.push_back(std::move(row));
            ++cursorAt_;
        }
        if (cursor_.lastError().isValid()) {
            const QSqlError failed = cursor_.lastError();
            closeCursor();
            throwReadError(failed);
        }
        if (static_cast<int>(got.size()) < want) {
            // The result ends sooner than it did when counted.
            closeCursor();
            moved = true;
        } else {
            db_->holdReader(this, [this] { dropCursor(); });
            idle_.start();
        }
        if (moved) changedLater();
        while (blocks_.size() >= static_cast<size_t>(kMaxBlocks)) {
            auto oldest = blocks_.begin();
            for (auto it = blocks_.begin(); it != blocks_.end(); ++it)
                if (it->second.used < oldest->second.used) oldest = it;
            blocks_.erase(oldest);
        }
        return blocks_.emplace(b, Block{std::move(got), ++clock_}).first;
    }

    // A block whose read failed holds no rows until the next reload; the
    // error is shown once, from the event loop.
    void failedBlock(int b, const QString& text) {
        blocks_[b] = Block{{}, ++clock_};
        QMetaObject::invokeMethod(this, [this, text] { if (failed) failed(text); }, Qt::QueuedConnection);
    }

    void changedLater() {
        if (changePending_) return;
        changePending_ = true;
        QMetaObject::invokeMethod(this, [this] {
            changePending_ = false;
            if (changed) changed();
        }, Qt::QueuedConnection);
    }

    void closeCursor() {
        if (!cursorOpen_) return;
        db_->releaseReader(this);
        dropCursor();
    }
    // Ends the open read (also when the connection asks for it).
    void dropCursor() {
        cursor_.finish();
        cursor_ = QSqlQuery();
        cursorOpen_ = false;
        idle_.stop();
    }

    void leavePositions() {
        closeCursor();
        blocks_.clear();
        db_ = nullptr;
        sql_.clear();
        params_.clear();
        total_ = 0;
    }

    Db* db_ = nullptr;
    QString sql_;
    QVariantList params_;
    int total_ = 0;
    Blocks blocks_;
    quint64 clock_ = 0;
    QSqlQuery cursor_;
    bool cursorOpen_ = false;
    qint64 cursorAt_ = 0;   // the place of the row the open read yields next
    qint64 cursorEnd_ = 0;  // the place after the last row it yields
    QTimer idle_;
    bool changePending_ = false;
};

// The shown rows: sorted, coloured and formatted on top of the query model.
class DataGridModel : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    int sortedColumn = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
    bool rowColors = true;

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        switch (role) {
        case Qt::DisplayRole:
            return cellText(QSortFilterProxyModel::data(index, Qt::EditRole));
        case Qt::TextAlignmentRole:
            if (isNumber(QSortFilterProxyModel::data(index, Qt::EditRole)))
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::BackgroundRole:
            if (!rowColors) return {};
            return QBrush(index.row() % 2 == 0 ? DataGrid::oddRowColor() : DataGrid::evenRowColor());
        case Qt::ForegroundRole:
            if (!rowColors) return {};
            // Dark text on the light row colours, whatever the window theme.
            return QBrush(index.row() % 2 == 0 ? QColor(Qt::black) : QToolTip::palette().color(QPalette::ToolTipText));
        default:
            return QSortFilterProxyModel::data(index, role);
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && section == sortedColumn && sortedColumn >= 0) {
            if (role == Qt::FontRole) {
                QFont f = QApplication::font("QHeaderView");
                f.setBold(true);
                return f;
            }
            if (role == Qt::ForegroundRole)
                return QBrush(order == Qt::AscendingOrder ? DataGrid::ascendingTitleColor() : DataGrid::descendingTitleColor());
        }
        return QSortFilterProxyModel::headerData(section, orientation, role);
    }

    // The titles' fonts and colours follow the sort.
    void refreshTitles() { emit headerDataChanged(Qt::Horizontal, 0, qMax(0, columnCount() - 1)); }

    // Sorting reads each cell of the column once into a key, then compares
    // keys only: numbers by value, texts in the GBK order of the lists'
    // ORDER BY ... COLLATE GBK (pinyin for the common characters), empty
    // cells first. A title click on 100,000 rows stays well under a second.
    void sortByKeys(int column, Qt::SortOrder o) {
        keys_.clear();
        QAbstractItemModel* src = sourceModel();
        const int rows = src ? src->rowCount() : 0;
        keys_.resize(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            const QVariant v = src->index(r, column).data(Qt::EditRole);
            Key& k = keys_[static_cast<size_t>(r)];
            if (!v.isValid() || v.isNull()) k.kind = 0;
            else if (isNumber(v)) { k.kind = 1; k.number = v.toDouble(); }
            else { k.kind = 2; k.text = Gbk::sortKey(v.toString()); if (k.text.isEmpty()) k.kind = 0; }
        }
        sort(column, o);
        keys_.clear();
        keys_.shrink_to_fit();
    }

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
        const size_t l = static_cast<size_t>(left.row()), r = static_cast<size_t>(right.row());
        if (l >= keys_.size() || r >= keys_.size()) return QSortFilterProxyModel::lessThan(left, right);
        const Key& a = keys_[l];
        const Key& b = keys_[r];
        if (a.kind != b.kind) return a.kind < b.kind;
        if (a.kind == 1) return a.number < b.number;
        if (a.kind == 2) return a.text < b.text;
        return false;
    }

private:
    struct Key {
        int kind = 0;  // 0 empty, 1 number, 2 text
        double number = 0;
        QByteArray text;
    };
    std::vector<Key> keys_;
};

DataGrid::DataGrid(QWidget* parent) : QTableView(parent) {
    source_ = new GridRows(this);
    // The view asks for more rows from its own event handling: a failure to
    // read them ends in the error box there, and the grid keeps what it has.
    source_->complete = [this] {
        if (!guarded([this] { completeResult(); })) source_->partial = false;
    };
    // A result read by position that changed under the grid is read anew.
    source_->changed = [this] { guarded([this] { reload(); }); };
    source_->failed = [](const QString& text) { guarded([&text] { throw DbError(text); }); };
    proxy_ = new DataGridModel(this);
    proxy_->setSourceModel(source_);
    proxy_->setSortRole(Qt::EditRole);
    proxy_->setSortCaseSensitivity(Qt::CaseInsensitive);
    proxy_->setSortLocaleAware(true);
    proxy_->setDynamicSortFilter(false);
    setModel(proxy_);

    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(qMax(20, fontMetrics().height() + 6));
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSortIndicatorShown(false);
    horizontalHeader()->setStretchLastSection(false);

    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DataGrid::titleClicked);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) emit chosen(index.row());
    });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { emit currentRowChanged(current.isValid() ? current.row() : -1); });
}

DataGrid::~DataGrid() = default;

void DataGrid::setQuery(const QString& sql, const QVariantList& params) { setQuery(DM().db(), sql, params); }

void DataGrid::setQuery(Db& db, const QString& sql, const QVariantList& params) {
    large_ = false;
    firstSql_.clear();
    firstParams_.clear();
    run(db, sql, params, false);
}

void DataGrid::setLargeQuery(const QString& sql, const QVariantList& params) {
    setLargeQuery(sql, params, dialectOf(DM().db()).limited(sql, kFirstRows + 1), params);
}

void DataGrid::setLargeQuery(const QString& sql, const QVariantList& params, const QString& firstRowsSql,
                             const QVariantList& firstRowsParams) {
    large_ = true;
    firstSql_ = firstRowsSql;
    firstParams_ = firstRowsParams;
    run(DM().db(), sql, params, false);
}

int DataGrid::firstScreenRows() { return kFirstRows; }

void DataGrid::reload() {
    if (!db_ || sql_.isEmpty()) return;
    run(*db_, sql_, params_, true);
}

void DataGrid::clearResult() {
    clearSort();
    source_->clear();
    sql_.clear();
    params_.clear();
    db_ = nullptr;
}

bool DataGrid::isComplete() const { return !source_->partial; }

int DataGrid::shownRowCount() const { return proxy_->rowCount(); }

void DataGrid::completeResult() {
    if (!source_->partial || !db_) return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    struct Restore {
        ~Restore() { QGuiApplication::restoreOverrideCursor(); }
    } restore;
    // Counted once; the rows beyond the first screen are read by position,
    // a block at a time, as they are needed.
    const QVariant n = db_->scalar(QStringLiteral("SELECT count(*) FROM (%1) AS grid_count").arg(withoutClosingOrder(sql_)), params_);
    source_->readByPosition(db_, sql_, params_, n.toInt());
}

void DataGrid::run(Db& db, const QString& sql, const QVariantList& params, bool keepState) {
    const int keptRow = currentRow();
    const int keptColumn = currentIndex().isValid() ? currentIndex().column() : -1;
    const int keptSortColumn = proxy_->sortedColumn;
    const Qt::SortOrder keptOrder = proxy_->order;
    QString keptSortField = keptSortColumn >= 0 ? fieldName(keptSortColumn) : QString();
    QHash<QString, int> keptWidths;
    if (keepState) {
        for (int c = 0; c < columnCount(); ++c)
            if (!isColumnHidden(c)) keptWidths.insert(fieldName(c).toLower(), columnWidth(c));
    }

    // Unsort first, so the new result is not sorted by a stale column.
    proxy_->sortedColumn = -1;
    proxy_->sort(-1);
    QStringList fields;
    std::vector<QVector<QVariant>> rows;
    bool partial = false;
    try {
        // A large result shows its first screen and reads the rest when
        // needed (a reload keeping a row further down, below).
        const int first = large_ ? kFirstRows : -1;
        QSqlQuery q = first < 0 ? db.query(sql, params) : db.query(firstSql_, firstParams_);
        GridRows::read(q, &fields, &rows, 0, first < 0 ? -1 : first + 1);
        if (first >= 0 && static_cast<int>(rows.size()) > first) {
            rows.pop_back();
            partial = true;
        }
    } catch (...) {
        source_->clear();
        sql_.clear();
        params_.clear();
        db_ = nullptr;
        proxy_->refreshTitles();
        throw;
    }
    db_ = &db;
    sql_ = sql;
    params_ = params;
    source_->replace(std::move(fields), std::move(rows), partial);
    applyLayout(keptWidths);

    if (keepState && !keptSortField.isEmpty() && fieldIndex(keptSortField) >= 0) {
        sortBy(keptSortField, keptOrder);
    } else {
        proxy_->refreshTitles();
        if (keptSortColumn >= 0) emit sortChanged(QString());
    }

    if (keepState && keptRow >= shownRowCount() && !isComplete()) completeResult();
    if (shownRowCount() == 0) return;
    int row = keepState && keptRow >= 0 ? qMin(keptRow, shownRowCount() - 1) : 0;
    int column = keepState && keptColumn >= 0 && keptColumn < columnCount() && !isColumnHidden(keptColumn) ? keptColumn : -1;
    if (column < 0) {
        for (int c = 0; c < columnCount(); ++c)
            if (!isColumnHidden(c)) { column = c; break; }
    }
    if (column < 0) column = 0;
    setCurrentIndex(proxy_->index(row, column));
}

void DataGrid::applyLayout(const QHash<QString, int>& keptWidths) {
    const int n = columnCount();
    for (int c = 0; c < n; ++c) {
        const QString key = fieldName(c).toLower();
        setColumnHidden(c, hidden_.contains(key));
        if (hidden_.contains(key)) continue;
        if (widths_.contains(key)) {
            setColumnWidth(c, widths_.value(key));
        } else if (keptWidths.contains(key)) {
            setColumnWidth(c, keptWidths.value(key));
        } else {
            // A guess from the title and the first rows.
            QFont bold = horizontalHeader()->font();
            bold.setBold(true);  // a sorted title is bold
            int w = QFontMetrics(bold).horizontalAdvance(fieldName(c)) + 16;
            const int rows = qMin(shownRowCount(), kContentRowsForWidth);
            const QFontMetrics fm(font());
            for (int r = 0; r < rows; ++r) w = qMax(w, fm.horizontalAdvance(text(r, c)) + 12);
            setColumnWidth(c, qMin(w, kMaxGuessedWidth));
        }
    }
}

int DataGrid::rowCount() const {
    const_cast<DataGrid*>(this)->completeResult();
    return proxy_->rowCount();
}
int DataGrid::columnCount() const { return source_->columnCount(); }

QString DataGrid::fieldName(int column) const {
    if (column < 0 || column >= columnCount()) return QString();
    return source_->fields.at(column);
}

int DataGrid::fieldIndex(const QString& field) const {
    const int n = columnCount();
    for (int c = 0; c < n; ++c)
        if (fieldName(c).compare(field, Qt::CaseInsensitive) == 0) return c;
    return -1;
}

QModelIndex DataGrid::sourceIndex(int row, int column) const {
    if (row >= shownRowCount()) const_cast<DataGrid*>(this)->completeResult();
    if (row < 0 || row >= shownRowCount() || column < 0 || column >= columnCount()) return {};
    return proxy_->mapToSource(proxy_->index(row, column));
}

QVariant DataGrid::value(int row, int column) const {
    const QModelIndex i = sourceIndex(row, column);
    return i.isValid() ? source_->value(i.row(), i.column()) : QVariant();
}

QVariant DataGrid::value(int row, const QString& field) const { return value(row, fieldIndex(field)); }
QString DataGrid::text(int row, int column) const { return cellText(value(row, column)); }
QString DataGrid::text(int row, const QString& field) const { return cellText(value(row, field)); }

int DataGrid::currentRow() const {
    const QModelIndex i = currentIndex();
    return i.isValid() && i.row() < shownRowCount() ? i.row() : -1;
}

void DataGrid::setPopupMenu(QMenu* menu) {
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, menu, [this, menu](const QPoint& pos) {
        const QModelIndex i = indexAt(pos);
        if (i.isValid()) setCurrentRow(i.row());
        if (!menu->isEmpty()) menu->popup(viewport()->mapToGlobal(pos));
    });
}

void DataGrid::setCurrentRow(int row) {
    if (row >= shownRowCount()) completeResult();
    if (row < 0 || row >= shownRowCount()) return;
    int column = currentIndex().isValid() ? currentIndex().column() : -1;
    if (column < 0 || isColumnHidden(column)) {
        column = 0;
        for (int c = 0; c < columnCount(); ++c)
            if (!isColumnHidden(c)) { column = c; break; }
    }
    const QModelIndex i = proxy_->index(row, column);
    setCurrentIndex(i);
    scrollTo(i);
}

bool DataGrid::locate(const QString& field, const QVariant& v) {
    const int c = fieldIndex(field);
    if (c < 0) return false;
    const int n = rowCount();
    if (source_->byPosition()) {
        // The first row in the shown order whose field equals the value, as
        // below: a number by value (also one given as text), else its text
        // ignoring case.
        const SqlDialect& d = dialectOf(*db_);
        const QString name = d.quoteName(fieldName(c));
        const QString condition = QStringLiteral("%1 = ? OR lower(coalesce(CAST(%1 AS TEXT), '')) = lower(?)").arg(name);
        QVariantList params = source_->parameters();
        bool numeric = isNumber(v);
        const double number = numeric ? v.toDouble() : v.toString().toDouble(&numeric);
        params << (numeric ? QVariant(number) : QVariant(v.toString())) << v.toString();
        const QVariant at = db_->scalar(d.firstRow(QStringLiteral("SELECT grid_position FROM (%1) AS grid_found WHERE %2 ORDER BY grid_position")
                                                       .arg(d.numberedRows(source_->statement(), QStringLiteral("grid_position")), condition)),
                                        params);
        if (!at.isValid() || at.isNull()) return false;
        setCurrentRow(at.toInt() - 1);
        return true;
    }
    for (int r = 0; r < n; ++r) {
        const QVariant cell = value(r, c);
        const bool same = isNumber(cell) && isNumber(v) ? cell.toDouble() == v.toDouble()
                                                        : cell.toString().compare(v.toString(), Qt::CaseInsensitive) == 0;
        if (same) {
            setCurrentRow(r);
            return true;
        }
    }
    return false;
}

void DataGrid::setFieldWidth(const QString& field, int width) {
    widths_.insert(field.toLower(), width);
    const int c = fieldIndex(field);
    if (c >= 0) setColumnWidth(c, width);
}

void DataGrid::setFieldWidths(const QList<int>& widths) {
    for (int c = 0; c < widths.size() && c < columnCount(); ++c) setFieldWidth(fieldName(c), widths[c]);
}

void DataGrid::setFieldHidden(const QString& field, bool hidden) {
    if (hidden) hidden_.insert(field.toLower());
    else hidden_.remove(field.toLower());
    const int c = fieldIndex(field);
    if (c >= 0) setColumnHidden(c, hidden);
}

bool DataGrid::isFieldHidden(const QString& field) const { return hidden_.contains(field.toLower()); }

void DataGrid::titleClicked(int column) {
    if (!sortable_ || column < 0 || column >= columnCount()) return;
    toggleSort(fieldName(column));
}

void DataGrid::toggleSort(const QString& field) {
    const int c = fieldIndex(field);
    if (c < 0) return;
    const bool ascendingNow = proxy_->sortedColumn == c && proxy_->order == Qt::AscendingOrder;
    sortBy(field, ascendingNow ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void DataGrid::sortBy(const QString& field, Qt::SortOrder order) {
    const int c = fieldIndex(field);
    if (c < 0) return;
    completeResult();
    if (source_->byPosition()) {
        // Rows read by position are sorted by the engine: the statement
        // again, in the order of the field (texts in GBK order, numbers by
        // value, empty cells first ascending), rows alike in that field in
        // the result's order. The first row becomes current.
        bool numbers = false;
        for (int r = 0; r < qMin(shownRowCount(), kFirstRows) && !numbers; ++r) numbers = isNumber(value(r, c));
        proxy_->sortedColumn = c;
        proxy_->order = order;
        source_->reorder(dialectOf(*db_).orderedFirstBy(sql_, fieldName(c), !numbers, order == Qt::AscendingOrder));
        proxy_->refreshTitles();
        if (shownRowCount() > 0) setCurrentRow(0);
        emit sortChanged(sortText());
        return;
    }
    proxy_->sortedColumn = c;
    proxy_->order = order;
    proxy_->sortByKeys(c, order);
    proxy_->refreshTitles();
    if (currentRow() >= 0) scrollTo(currentIndex());
    emit sortChanged(sortText());
}

void DataGrid::clearSort() {
    const bool was = proxy_->sortedColumn >= 0;
    proxy_->sortedColumn = -1;
    proxy_->sort(-1);
    if (was && source_->byPosition()) {
        source_->reorder(sql_);
        if (shownRowCount() > 0) setCurrentRow(0);
    }
    proxy_->refreshTitles();
    if (was) emit sortChanged(QString());
}

QString DataGrid::sortText() const {
    if (proxy_->sortedColumn < 0) return QString();
    return fieldName(proxy_->sortedColumn) +
           (proxy_->order == Qt::AscendingOrder ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
}

void DataGrid::setRowColors(bool on) {
    proxy_->rowColors = on;
    viewport()->update();
}

bool DataGrid::rowColors() const { return proxy_->rowColors; }

QColor DataGrid::oddRowColor() { return QColor(191, 255, 223); }
QColor DataGrid::evenRowColor() { return QToolTip::palette().color(QPalette::ToolTipBase); }

void DataGrid::keyboardSearch(const QString&) {}

void DataGrid::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        event->accept();
        const int row = currentRow();
        if (row >= 0) emit chosen(row);
        return;
    }
    // The Menu key and Shift+F10 open the grid's popup on the current row,
    // where a right click on that row would open it.
    const bool menuKey = event->key() == Qt::Key_Menu ||
                         (event->key() == Qt::Key_F10 && (event->modifiers() & Qt::ShiftModifier));
    if (menuKey && contextMenuPolicy() == Qt::CustomContextMenu) {
        event->accept();
        const QModelIndex current = currentIndex();
        QPoint pos(4, 4);
        if (current.isValid()) {
            scrollTo(current);
            pos = visualRect(current).center();
        }
        emit customContextMenuRequested(pos);
        return;
    }
    QTableView::keyPressEvent(event);
}
