/*
 * Shows the server's audit entries in a grid that fills page by page as it is scrolled, with a
 * filter bar above it. setFilter resets the model and reads the first kPage rows through
 * ServerAudit::page. A full page sets more_, so the view calls fetchMore, which passes the last
 * row held as the point to go on from and appends the next page. The window builds the bar and the
 * grid only on a server database; on a file database it shows a note and leaves model_ null, which
 * query() checks.
 */
#include "maintenance/windows/AuditWindow.h"

#include "app/TfrmDM.h"
#include "app/windows/WindowRegistry.h"
#include "platform/Clock.h"
#include "platform/Db.h"
#include "platform/Ui.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// data() switches on these positions, and kColumns is derived from the list's length (10).
const char* const kTitles[] = {"时间", "用户", "服务器账户", "客户端地址", "应用", "表", "行ID", "操作", "原值", "新值"};
constexpr int kColumns = int(sizeof(kTitles) / sizeof(kTitles[0]));
} // namespace

AuditModel::AuditModel(QObject* parent) : QAbstractTableModel(parent) {}

void AuditModel::setFilter(const ServerAudit::Filter& filter) {
    beginResetModel();
    filter_ = filter;
    rows_ = ServerAudit::page(DM().db(), filter_, nullptr, kPage);
    // A full page means more may follow: 200 rows keep fetching on, 150 end it. Exactly 200
    // matching entries cost one further read that comes back empty.
    more_ = rows_.size() == kPage;
    endResetModel();
}

int AuditModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int AuditModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant AuditModel::data(const QModelIndex& index, int role) const {
    // The tooltip carries the same text, so a long old or new value can be read whole by hovering.
    if (!index.isValid() || index.row() >= rows_.size() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
    const ServerAudit::Entry& e = rows_.at(index.row());
    switch (index.column()) {
    case 0: return e.at;
    case 1: return e.user;
    case 2: return e.role;
    case 3: return e.client;
    case 4: return e.application;
    case 5: return e.table;
    // A key of 0 is shown as an empty cell rather than "0".
    case 6: return e.key ? QVariant(e.key) : QVariant(QString());
    case 7: return ServerAudit::actionText(e.action);
    case 8: return e.oldValues;
    case 9: return e.newValues;
    }
    return {};
}

QVariant AuditModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns) return {};
    return QString::fromUtf8(kTitles[section]);
}

bool AuditModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && more_; }

void AuditModel::fetchMore(const QModelIndex& parent) {
    // The last row held is where the next page begins, so an empty list has nothing to continue
    // from.
    if (parent.isValid() || !more_ || rows_.isEmpty()) return;
    QList<ServerAudit::Entry> next;
    try {
        next = ServerAudit::page(DM().db(), filter_, &rows_.last(), kPage);
    } catch (const DbError& e) {
        // Cleared so the view stops asking for more after a failed read, instead of repeating it
        // on every scroll.
        more_ = false;
        showError(e.text());
        return;
    }
    more_ = next.size() == kPage;
    // No insert is signalled for an empty page, since the last row would then come before the
    // first.
    if (next.isEmpty()) return;
    beginInsertRows({}, int(rows_.size()), int(rows_.size() + next.size()) - 1);
    rows_ << next;
    endInsertRows();
}

TfrmAuditLog::TfrmAuditLog(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TfrmAuditLog"));
    setWindowTitle(QStringLiteral("操作日志"));
    auto* layout = new QVBoxLayout(this);
    // The file database gets only the note; from_, to_ and model_ stay null and query() returns at
    // once.
    if (!DM().db().isServer()) {
        auto* note = new QLabel(QStringLiteral("操作日志只在网络版（数据在数据库服务器上）中记录：服务器记下每一次改动的时间、用户、"
                                               "所在电脑和改动前后的内容。单机版的数据文件没有操作日志。"),
                                this);
        note->setObjectName(QStringLiteral("NoteLabel"));
        note->setWordWrap(true);
        layout->addWidget(note);
        layout->addStretch();
        return;
    }
    auto* bar = new QHBoxLayout;
    const QDate today = Clock::today();
    // The default range is the last seven days up to today.
    from_ = new QDateEdit(today.addDays(-7), this);
    from_->setObjectName(QStringLiteral("FromDate"));
    to_ = new QDateEdit(today, this);
    to_->setObjectName(QStringLiteral("ToDate"));
    for (QDateEdit* d : {from_, to_}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    user_ = new QComboBox(this);
    user_->setObjectName(QStringLiteral("UserBox"));
    // Editable, so a name that is not in the list can be typed; the blank first entry is the
    // starting value.
    user_->setEditable(true);
    user_->addItem(QString());
    table_ = new QComboBox(this);
    table_->setObjectName(QStringLiteral("TableBox"));
    // The "all" entry carries empty data, and query() reads currentData, so it sends an empty
    // table name.
    table_->addItem(QStringLiteral("（全部）"), QString());
    for (const QString& t : ServerAudit::tables()) table_->addItem(t, t);
    auto* go = new QPushButton(QStringLiteral("查询"), this);
    go->setObjectName(QStringLiteral("QueryButton"));
    bar->addWidget(new QLabel(QStringLiteral("从"), this));
    bar->addWidget(from_);
    bar->addWidget(new QLabel(QStringLiteral("到"), this));
    bar->addWidget(to_);
    bar->addWidget(new QLabel(QStringLiteral("用户"), this));
    bar->addWidget(user_, 1);
    bar->addWidget(new QLabel(QStringLiteral("表"), this));
    bar->addWidget(table_, 1);
    bar->addWidget(go);
    layout->addLayout(bar);
    model_ = new AuditModel(this);
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("AuditGrid"));
    grid_->setModel(model_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grid_, 1);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("StatusLabel"));
    layout->addWidget(status_);
    try {
        // If listing the users fails, the box keeps only its blank entry and the window still
        // opens.
        for (const QString& u : ServerAudit::users(DM().db())) user_->addItem(u);
    } catch (const DbError& e) {
        showError(e.text());
    }
    connect(go, &QPushButton::clicked, this, &TfrmAuditLog::query);
    query();
}

void TfrmAuditLog::query() {
    if (!model_) return;
    // A reversed range is refused before anything is read.
    if (from_->date() > to_->date()) {
        showMessage(QStringLiteral("起始日期晚于结束日期，请重新选择。"));
        return;
    }
    ServerAudit::Filter f;
    f.from = from_->date();
    f.to = to_->date();
    f.user = user_->currentText().trimmed();
    f.table = table_->currentData().toString();
    try {
        model_->setFilter(f);
    } catch (const DbError& e) {
        showError(e.text());
        return;
    }
    grid_->resizeColumnsToContents();
    // The old and new value columns get a fixed width after resizing to contents, so one long
    // value cannot stretch the grid.
    for (int c : {8, 9}) grid_->setColumnWidth(c, 360);
    status_->setText(model_->rowCount() == 0 ? QStringLiteral("没有符合条件的记录。")
                                             : QStringLiteral("最新的记录在最前；向下滚动读出更早的记录。"));
}

void registerAuditWindow() {
    // The window is registered under its objectName as a child window; the QVariant argument is
    // ignored.
    WindowRegistry::add(QStringLiteral("TfrmAuditLog"), WindowKind::Child,
                        [](QWidget* parent, const QVariant&) -> QWidget* { return new TfrmAuditLog(parent); });
}
