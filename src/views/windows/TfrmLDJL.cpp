/*
 * A dialog showing one article's flow record: seven read-only fields at the top and, below, one
 * grid for each FlowRecord group. The constructor sets the storage and stock fields from its
 * arguments and keeps the article ID in the hidden LabID. The first show calls FormShow, which
 * fills the other five fields from FlowRecord::article and binds each grid to its group's
 * statement with that ID. The Excel button hands the head values and every grid's model to
 * ExcelExport.
 */
#include "views/windows/TfrmLDJL.h"

#include "app/windows/DataGrid.h"
#include "app/TfrmDM.h"
#include "exchange/ExcelExport.h"
#include "platform/Guard.h"
#include "views/ArticleHistory.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmLDJL::TfrmLDJL(QWidget* parent, const QString& articleId, const QString& storageName, const QString& stock)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmLDJL"));
    setWindowTitle(QStringLiteral("物品流动记录"));
    resize(1100, 760);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(6, 6, 6, 6);

    LabID = new QLabel(articleId, this);
    LabID->setObjectName(QStringLiteral("LabID"));
    LabID->hide();

    auto* info = new QGroupBox(QStringLiteral("物品信息"), this);
    info->setObjectName(QStringLiteral("GroupBox1"));
    auto* g = new QGridLayout(info);
    const char* labels[] = {"物品编码：", "物品名称：", "规格：", "单位：", "单价：", "所在仓库：", "库存数量："};
    for (int i = 0; i < 7; ++i) {
        auto* e = new QLineEdit(info);
        e->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        e->setReadOnly(true);
        auto* l = new QLabel(QString::fromUtf8(labels[i]), info);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Four fields a row, each taking a label column and an edit column: i = 5 gives row 1,
        // label at column 2 and edit at column 3.
        const int row = i / 4, col = (i % 4) * 2;
        g->addWidget(l, row, col);
        g->addWidget(e, row, col + 1);
        edits_ << e;
    }
    // Index 5 is 所在仓库 and index 6 is 库存数量; FormShow leaves these two as given here.
    edits_[5]->setText(storageName);
    edits_[6]->setText(stock);
    BitBtn2 = new QPushButton(QStringLiteral("Excel"), info);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn1 = new QPushButton(QStringLiteral("退出"), info);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);
    // The buttons take the last two columns of the second row, where an eighth field would be.
    g->addLayout(buttons, 1, 6, 1, 2);
    top->addWidget(info);

    // The six lists, two a row.
    auto* lists = new QGridLayout;
    int n = 0;
    // grids_ is filled in the order of groups(), which FormShow relies on when it pairs them by
    // index.
    for (const FlowRecord::Group& grp : FlowRecord::groups()) {
        auto* box = new QGroupBox(grp.title, this);
        box->setObjectName(QStringLiteral("GroupBox%1").arg(n + 2));
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(2, 2, 2, 2);
        auto* grid = new DataGrid(box);
        grid->setObjectName(grp.name);
        v->addWidget(grid);
        lists->addWidget(box, n / 2, n % 2);
        grids_ << grid;
        ++n;
    }
    top->addLayout(lists, 1);

    connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmLDJL::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // shown_ makes the data load on the first show only, not again when the dialog is shown anew.
    if (!shown_) {
        shown_ = true;
        guarded([this] { FormShow(); });
    }
}

QStringList TfrmLDJL::values() const {
    QStringList out;
    for (QLineEdit* e : edits_) out << e->text();
    return out;
}

void TfrmLDJL::FormShow() {
    const QString id = LabID->text();
    // Without an ID the five article fields and every grid stay empty.
    if (id.isEmpty()) return;
    Db& db = DM().db();
    const FlowRecord::Article a = FlowRecord::article(db, id.toLongLong());
    const QString shown[] = {a.code, a.name, a.standard, a.unit, a.price};
    // Indices 0 to 4 are 物品编码 through 单价, in the order of shown.
    for (int i = 0; i < 5; ++i) edits_[i]->setText(shown[i]);
    const auto& groups = FlowRecord::groups();
    for (size_t i = 0; i < groups.size(); ++i) {
        DataGrid* grid = grids_[static_cast<int>(i)];
        grid->setQuery(groups[i].statement, {id.toLongLong()});
        // Widths are set only for the leading columns the group lists; later columns keep the
        // grid's default.
        for (int c = 0; c < groups[i].widths.size(); ++c) grid->setColumnWidth(c, groups[i].widths[c]);
    }
}

void TfrmLDJL::BitBtn2Click() {
    // Available without the export right.
    ExcelExport::Request r;
    const QStringList v = values();
    // Head values run from 物品名称 to 库存数量; the code in v[0] is left out.
    r.headValues = {v[1], v[2], v[3], v[4], v[5], v[6]};
    for (DataGrid* g : grids_) r.sections << g->model();
    r.parent = this;
    ExcelExport::run(QStringLiteral("TfrmLDJL"), r);
}
