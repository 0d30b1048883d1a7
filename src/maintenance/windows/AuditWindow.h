#pragma once
// "操作日志": the administrator's read-only view of the server's record of
// changes, filtered by days, user and table, newest first. Rows are read a
// page at a time as the list is scrolled, so a record of millions of rows
// opens at once. On a file database the window says that only the network
// edition keeps the record.

#include "app/ServerAudit.h"

#include <QAbstractTableModel>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QTableView;

// The entries of one filter, read page by page (fetchMore).
class AuditModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit AuditModel(QObject* parent = nullptr);
    // Starts over with the filter: the first page is read at once.
    void setFilter(const ServerAudit::Filter& filter);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    static constexpr int kPage = 200;

private:
    ServerAudit::Filter filter_;
    QList<ServerAudit::Entry> rows_;
    bool more_ = false;
};

class TfrmAuditLog : public QWidget {
    Q_OBJECT
public:
    explicit TfrmAuditLog(QWidget* parent = nullptr);
    // Reads the list again with the filter as set.
    void query();
    AuditModel* model() const { return model_; }

private:
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QComboBox* user_ = nullptr;
    QComboBox* table_ = nullptr;
    QTableView* grid_ = nullptr;
    QLabel* status_ = nullptr;
    AuditModel* model_ = nullptr;
};

void registerAuditWindow();
