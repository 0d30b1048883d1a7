/*
 * Builds the window shared by the item lists and the statistics: a group box with the filter
 * panel, the run/Excel/exit buttons and an optional radio group, then the result grid, a row of
 * status labels and a popup menu. A subclass supplies BitBtn1Click; it is expected to fill totals_
 * through runTotals, write the labels with showTotals and then call queried(). Until queried() has
 * run, the Excel button stays disabled and BitBtn2Click does nothing. The export takes the grid's
 * model together with totals_ as they stand after the last query.
 */
#include "reports/windows/ReportFrame.h"

#include "app/windows/DataGrid.h"
#include "app/TfrmDM.h"
#include "exchange/ExcelExport.h"
#include "master/windows/GbkLineEdit.h"
#include "platform/Guard.h"
#include "platform/Money.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVBoxLayout>

ReportFrame::ReportFrame(const QString& className, const QString& caption, const QString& groupCaption,
                         const std::vector<ReportFilters::Spec>& specs, const QString& run, const QStringList& radios,
                         int labelCount, QWidget* parent)
    : QWidget(parent), className_(className) {
    // Drops the first character of the class name, so "TfrmYLB_JC" gives the object name
    // "frmYLB_JC".
    setObjectName(className.mid(1));
    setWindowTitle(caption);
    resize(1100, 680);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(6, 6, 6, 6);

    GroupBox1 = new QGroupBox(groupCaption, this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* h = new QHBoxLayout(GroupBox1);
    // More than five filters get four per row, otherwise three; six specs therefore fill two rows
    // of four and two.
    panel_ = new FilterPanel(specs, specs.size() > 5 ? 4 : 3, GroupBox1);
    h->addWidget(panel_, 1);
    auto* right = new QGridLayout;
    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, GroupBox1);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumWidth(80);
        return b;
    };
    BitBtn1 = button("BitBtn1", run);
    BitBtn2 = button("BitBtn2", QStringLiteral("Excel"));
    BitBtn3 = button("BitBtn3", QStringLiteral("退出"));
    // queried() enables it after the first query.
    BitBtn2->setEnabled(false);
    right->addWidget(BitBtn1, 0, 0);
    right->addWidget(BitBtn2, 0, 1);
    right->addWidget(BitBtn3, 0, 2);
    if (!radios.isEmpty()) {
        // Each button's id is its index in radios, so chosenStatus() returns the position of the
        // chosen caption. Without captions, group_ stays null.
        group_ = new QButtonGroup(this);
        auto* row = new QHBoxLayout;
        for (int i = 0; i < radios.size(); ++i) {
            auto* r = new QRadioButton(radios[i], GroupBox1);
            r->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
            group_->addButton(r, i);
            radios_ << r;
            row->addWidget(r);
        }
        right->addLayout(row, 1, 0, 1, 3);
        // Choosing a state runs the query again.
        connectGuarded(group_, &QButtonGroup::idClicked, this, [this](int) { BitBtn1Click(); });
    }
    h->addLayout(right);
    top->addWidget(GroupBox1);

    DBGrid1 = new DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    top->addWidget(DBGrid1, 1);

    auto* bar = new QHBoxLayout;
    // The labels are named Label1, Label2 and so on; showTotals and the subclasses address them by
    // their index in labels_.
    for (int i = 0; i < labelCount; ++i) {
        auto* l = new QLabel(this);
        l->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        l->setMinimumWidth(150);
        labels_ << l;
        bar->addWidget(l);
    }
    bar->addStretch(1);
    top->addLayout(bar);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The menu is attached here, but the grid's context menu policy is switched to custom only by
    // the first call to queried().
    DBGrid1->setPopupMenu(PopupMenu1);

    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { closeWindow(); });
    datesTakeOneTab(this);
}

// Gives -1 when there is no radio group, and also when the group has no checked button.
int ReportFrame::chosenStatus() const { return group_ ? group_->checkedId() : -1; }

FieldValues ReportFrame::runTotals(const QString& sql, const QVariantList& params) {
    FieldValues out;
    QSqlQuery q = DM().db().query(sql, params);
    // The field names are read even when there is no row, so every alias is still inserted, with
    // 0.0 as its value.
    const bool row = q.next();
    const QStringList names = Db::fieldNames(q);
    for (int i = 0; i < names.size(); ++i) {
        const QVariant v = row ? q.value(i) : QVariant();
        out.insert(names[i], v.isNull() ? 0.0 : Money::round4(v.toDouble()));
    }
    return out;
}

void ReportFrame::showTotals(const QList<QPair<QString, QString>>& labels, int first) {
    // Stops at whichever runs out first, the pairs or the labels. With first = 1, three pairs and
    // three labels, only labels_[1] and labels_[2] are written. A key missing from totals_ shows
    // as 0.
    for (int i = 0; i < labels.size() && first + i < labels_.size(); ++i)
        labels_[first + i]->setText(labels[i].second + Money::text(totals_.value(labels[i].first).toDouble()));
}

void ReportFrame::queried() {
    BitBtn2->setEnabled(true);
    // Only the first call changes the grid's policy; later calls just keep Excel enabled.
    if (!queried_) {
        queried_ = true;
        DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    }
}

void ReportFrame::BitBtn2Click() {
    // Guards direct calls, since the button itself is disabled until the first query.
    if (!queried_) return;
    ExcelExport::Request r;
    r.rows = DBGrid1->model();
    r.totals = totals_;
    r.parent = this;
    ExcelExport::run(className_, r);
}

void ReportFrame::closeWindow() {
    // Inside an MDI area the sub-window is closed rather than only this widget.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
    else close();
}
