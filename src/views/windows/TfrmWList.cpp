/*
 * Shows the ledger rows of one article in one storage in a single grid, with a popup that exports
 * them or deletes one. The constructor only builds the grid and the popup. The first show calls
 * myRef, which binds the grid to Ledger::statement() with the article and storage IDs. Later calls
 * of myRef only reload that bound query. D1Click deletes through Ledger::removeRow and then calls
 * myRef, so the grid drops the deleted row.
 */
#include "views/windows/TfrmWList.h"

#include "app/windows/DataGrid.h"
#include "app/Session.h"
#include "app/TfrmDM.h"
#include "exchange/ExcelExport.h"
#include "platform/Guard.h"
#include "platform/Ui.h"
#include "views/ArticleHistory.h"

#include <QAction>
#include <QMenu>
#include <QVBoxLayout>

TfrmWList::TfrmWList(QWidget* parent, qlonglong articleId, qlonglong storageId, const QString& caption)
    : QDialog(parent), aid_(articleId), sid_(storageId) {
    setObjectName(QStringLiteral("frmWList"));
    setWindowTitle(caption);
    resize(760, 480);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    DBGrid1 = new DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // ID is hidden from view, but D1Click still reads it from the current row to find the ledger
    // row to delete.
    DBGrid1->setFieldHidden(QStringLiteral("ID"));
    for (const char* f : {"入库数量", "出库数量", "库存数量"}) DBGrid1->setFieldWidth(QString::fromUtf8(f), 80);
    DBGrid1->setFieldWidth(QStringLiteral("操作事件"), 100);
    DBGrid1->setFieldWidth(QStringLiteral("编号"), 110);
    top->addWidget(DBGrid1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* e = PopupMenu1->addAction(QStringLiteral("EXCEL导出 &E"));
    e->setObjectName(QStringLiteral("EXCELE1"));
    PopupMenu1->addSeparator();
    QAction* d = PopupMenu1->addAction(QStringLiteral("删除 &D"));
    d->setObjectName(QStringLiteral("D1"));
    connectGuarded(e, &QAction::triggered, this, [this] { EXCELE1Click(); });
    connectGuarded(d, &QAction::triggered, this, [this] { D1Click(); });
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    DBGrid1->setPopupMenu(PopupMenu1);
}

void TfrmWList::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // shown_ lets the query run on the first show only, so hiding and showing the dialog again
    // keeps the rows as loaded.
    if (!shown_) {
        shown_ = true;
        guarded([this] { myRef(); });
    }
}

void TfrmWList::myRef() {
    // An empty statement means the grid was never bound. The first call binds it with the IDs in
    // the order aid_, sid_, and later calls rerun that query.
    if (DBGrid1->statement().isEmpty()) DBGrid1->setQuery(Ledger::statement(), {aid_, sid_});
    else DBGrid1->reload();
}

void TfrmWList::EXCELE1Click() {
    // The export checks the right to export itself; the caption is the sheet's caption.
    ExcelExport::Request r;
    r.rows = DBGrid1->model();
    r.titleSuffix = windowTitle();
    r.parent = this;
    ExcelExport::run(QStringLiteral("TfrmWList"), r);
}

void TfrmWList::D1Click() {
    const int row = DBGrid1->currentRow();
    // With no current row, or without the delete right, nothing happens. The right is checked
    // before the confirmation is asked.
    if (row < 0 || !session().mayDelete()) return;
    const qlonglong id = DBGrid1->value(row, QStringLiteral("ID")).toLongLong();
    if (!confirmDelete()) return;
    Ledger::removeRow(DM().db(), id);
    myRef();
}
