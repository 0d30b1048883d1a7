#include "app/windows/DataGrid.h"

#include <QMenu>

#include "app/TfrmDM.h"
#include "platform/Db.h"
#include "platform/Money.h"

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
#include <QToolTip>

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
} // namespace

// The rows of the result as read from a forward-only statement: every value
// once, nothing kept by the driver. A large result read in part says so
// through canFetchMore; fetchMore then reads the rest (through `complete`).
class GridRows : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    QStringList fields;
    std::vector<QVector<QVariant>> rows;
    bool partial = false;
    std::function<void()> complete;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : static_cast<int>(rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : static_cast<int>(fields.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
        const auto& row = rows[static_cast<size_t>(index.row())];
        return index.column() < row.size() ? row[index.column()] : QVariant();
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

    void replace(QStringList names, std::vector<QVector<QVariant>> all, bool more) {
        beginResetModel();
        fields = std::move(names);
        rows = std::move(all);
        partial = more;
        endResetModel();
    }
    void append(std::vector<QVector<QVariant>> more) {
        partial = false;
        if (more.empty()) return;
        const int have = static_cast<int>(rows.size());
        beginInsertRows(QModelIndex(), have, have + static_cast<int>(more.size()) - 1);
        rows.insert(rows.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        endInsertRows();
    }

    void clear() {
        beginResetModel();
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
        while ((limit < 0 || static_cast<int>(out->size()) < limit) && q.next()) {
            if (skip > 0) {
                --skip;
                continue;
            }
            QVector<QVariant> row(cols);
            for (int c = 0; c < cols; ++c) row[c] = q.value(c);
            out->push_back(std::move(row));
        }
        if (q.lastError().isValid()) {
            const QString t = q.lastError().databaseText().trimmed();
            throw DbError(t.isEmpty() ? q.lastError().text() : t);
        }
        q.finish();
    }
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
    setLargeQuery(sql, params, sql + QStringLiteral(" LIMIT %1").arg(kFirstRows + 1), params);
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
    // The same statement without the limit; its first rows are the ones shown.
    const int have = static_cast<int>(source_->rows.size());
    std::vector<QVector<QVariant>> rest;
    QSqlQuery q = db_->query(sql_, params_);
    GridRows::read(q, nullptr, &rest, have, -1);
    source_->append(std::move(rest));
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
        // needed; a reload keeping a row further down reads everything.
        const int first = large_ && !(keepState && keptRow >= kFirstRows) ? kFirstRows : -1;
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
    return i.isValid() ? source_->data(i, Qt::EditRole) : QVariant();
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
