/*
 * Implements the stocktake dialog: a header that starts a count, a counting tab that books scanned
 * or typed quantities, and a differences tab that refreshes, posts, prints and exports book
 * against counted figures. load resets every per-stocktake member (number_, open_, blind_, rows_,
 * pending_, lastCode_) and rebuilds the view from the database. Many actions end in load or
 * reloadIfClosed, so the window follows status changes made elsewhere. Entries flow from
 * EditCodeEnter or EditQtyEnter through enter into Stocktake::count, and what cannot be booked
 * waits in the in-memory pending_ list until the user adds it or removes it.
 */
#include "stocktake/windows/StocktakeWindow.h"

#include "app/DocKinds.h"
#include "app/PrintHook.h"
#include "app/Session.h"
#include "app/TfrmDM.h"
#include "exchange/ExcelExport.h"
#include "platform/Guard.h"
#include "platform/Money.h"
#include "platform/SheetReader.h"
#include "platform/SqlDialect.h"
#include "platform/Ui.h"
#include "stocktake/DifferenceModel.h"
#include "stocktake/Stocktake.h"
#include "stocktake/StocktakeSheet.h"
#include "app/windows/LookupBoxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Shorthand that turns each Chinese literal in this file into a QString.
QString u(const char* s) { return QString::fromUtf8(s); }

// Enter and Return in an edit run fn (through the error guard).
class EnterFilter : public QObject {
public:
    EnterFilter(QObject* parent, std::function<void()> fn) : QObject(parent), fn_(std::move(fn)) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // The key is consumed, so neither the edit nor the dialog's default-button
                // handling sees it.
                guarded(fn_);
                return true;
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> fn_;
};

// The filter is a child of w, so it is deleted together with the widget.
void onEnter(QWidget* w, std::function<void()> fn) { w->installEventFilter(new EnterFilter(w, std::move(fn))); }

// GColumns is the column count, used to create GridCount and to fill each row; the order must
// match the header labels set in build.
enum GridCol { GCode, GName, GStandard, GUnit, GPlace, GExpected, GCounted, GColumns };

// The differences grid's columns (DifferenceModel) that show the book stock.
constexpr int kBookColumns[] = {5, 7, 9, 11};

// Printable keys typed into the finder's list belong to the code edit: a
// scan arriving while the list is open is counted, not lost in the list.
class ScanForward : public QObject {
public:
    ScanForward(QObject* parent, QLineEdit* edit, QWidget* list) : QObject(parent), edit_(edit), list_(list) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            const QString t = k->text();
            // Only printable text without Control or Alt is taken, so arrows, Enter and shortcuts
            // still reach the list.
            if (!t.isEmpty() && t.at(0).isPrint() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                if (list_->isVisible()) {
                    // A key typed while the list is open starts a new code instead of extending
                    // the search text: with "ab" searched and candidates shown, typing "1" leaves
                    // "1" in the edit, not "ab1".
                    list_->hide();
                    edit_->clear();
                }
                edit_->setFocus();
                edit_->insert(t);
                return true;
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    QLineEdit* edit_;
    QWidget* list_;
};

} // namespace

TfrmPD::TfrmPD(QWidget* parent, const QString& number) : QDialog(parent) {
    setObjectName(QStringLiteral("frmPD"));
    setWindowTitle(u("库存盘点单"));
    // build creates every widget that load touches, so it must run first.
    build();
    load(number);
    resize(1000, 680);
}

TfrmPD::~TfrmPD() = default;

QAbstractTableModel* TfrmPD::differenceModel() const { return diffModel_; }
QString TfrmPD::totalsText() const { return LabTotals->text(); }

// Creates the header, the counting tab, the differences tab and the exit row, and wires their
// signals; nothing here reads a stocktake.
void TfrmPD::build() {
    auto* top = new QVBoxLayout(this);
    auto name = [](QWidget* w, const char* n) {
        w->setObjectName(QString::fromLatin1(n));
        return w;
    };

    // ---- header
    auto* box = new QGroupBox(u("盘点信息"), this);
    auto* g = new QGridLayout(box);
    DBLookupComboBox1 = static_cast<QComboBox*>(name(new QComboBox(box), "DBLookupComboBox1"));
    DBComStorage(DBLookupComboBox1);
    // Preselects the session's default storage when one is set.
    if (!session().DefStorageID.isEmpty()) setLookupKey(DBLookupComboBox1, session().DefStorageID);
    CheckType = static_cast<QCheckBox*>(name(new QCheckBox(u("物品分类"), box), "CheckType"));
    ComboType = static_cast<QComboBox*>(name(new QComboBox(box), "ComboType"));
    DBComAType(ComboType);
    CheckPlace = static_cast<QCheckBox*>(name(new QCheckBox(u("货位"), box), "CheckPlace"));
    ComboPlace = static_cast<QComboBox*>(name(new QComboBox(box), "ComboPlace"));
    DBComSPlace(ComboPlace);
    connect(ComboType, &QComboBox::activated, CheckType, [this] { CheckType->setChecked(true); });
    connect(ComboPlace, &QComboBox::activated, CheckPlace, [this] { CheckPlace->setChecked(true); });
    CheckZero = static_cast<QCheckBox*>(name(new QCheckBox(u("包括无库存物品"), box), "CheckZero"));
    CheckBlind = static_cast<QCheckBox*>(name(new QCheckBox(u("盲盘"), box), "CheckBlind"));
    CheckBlind->setToolTip(u("盲盘：过账前不显示账面数量"));
    // Handler and approver are chosen from the people (or typed).
    auto person = [&](const char* objectName, const QString& preset) {
        auto* c = static_cast<QComboBox*>(name(new QComboBox(box), objectName));
        c->setEditable(true);
        DBComPersonAll(c);
        c->setCurrentIndex(-1);
        c->setEditText(preset);
        c->lineEdit()->setMaxLength(20);
        c->lineEdit()->setPlaceholderText(u("请选择"));
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setMinimumContentsLength(8);
        return c;
    };
    ComboHandler = person("ComboHandler", session().DefHandler);
    ComboApprover = person("ComboApprover", session().DefApprover);
    EditRemark = static_cast<QLineEdit*>(name(new QLineEdit(box), "EditRemark"));
    EditRemark->setMaxLength(100);
    BtnStart = static_cast<QPushButton*>(name(new QPushButton(u("开始盘点（&B）"), box), "BtnStart"));
    LabNum = static_cast<QLabel*>(name(new QLabel(box), "LabNum"));
    g->addWidget(new QLabel(u("盘点仓库"), box), 0, 0);
    g->addWidget(DBLookupComboBox1, 0, 1);
    g->addWidget(CheckType, 0, 2);
    g->addWidget(ComboType, 0, 3);
    g->addWidget(CheckPlace, 0, 4);
    g->addWidget(ComboPlace, 0, 5);
    g->addWidget(CheckZero, 0, 6);
    g->addWidget(CheckBlind, 0, 7);
    g->addWidget(new QLabel(u("经办人"), box), 1, 0);
    g->addWidget(ComboHandler, 1, 1);
    g->addWidget(new QLabel(u("审批人"), box), 1, 2);
    g->addWidget(ComboApprover, 1, 3);
    g->addWidget(new QLabel(u("备注"), box), 1, 4);
    g->addWidget(EditRemark, 1, 5, 1, 2);
    g->addWidget(BtnStart, 1, 7);
    g->addWidget(LabNum, 2, 0, 1, 8);
    top->addWidget(box);
    connectGuarded(BtnStart, &QPushButton::clicked, this, [this] { BtnStartClick(); });

    // ---- counting
    Tabs = static_cast<QTabWidget*>(name(new QTabWidget(this), "Tabs"));
    auto* countPage = new QWidget(Tabs);
    auto* cv = new QVBoxLayout(countPage);
    auto* row = new QHBoxLayout;
    EditCode = static_cast<QLineEdit*>(name(new QLineEdit(countPage), "EditCode"));
    EditCode->setPlaceholderText(u("扫描或输入物品编码、拼音码"));
    EditQty = static_cast<QLineEdit*>(name(new QLineEdit(countPage), "EditQty"));
    EditQty->setPlaceholderText(u("实盘数量"));
    EditQty->setMaximumWidth(120);
    BtnImport = static_cast<QPushButton*>(name(new QPushButton(u("导入实盘（&I）"), countPage), "BtnImport"));
    BtnPrint = static_cast<QPushButton*>(name(new QPushButton(u("打印（&P）"), countPage), "BtnPrint"));
    auto* printMenu = new QMenu(BtnPrint);
    // Menu actions are wired with plain addAction, so each one goes through guarded itself.
    printMenu->addAction(u("盘点表（空白）"), this, [this] { guarded([this] { BtnPrintClick(); }); });
    printMenu->addAction(u("盘点差异表"), this, [this] { guarded([this] { BtnPrintDiffClick(); }); });
    BtnPrint->setMenu(printMenu);
    auto* codeLabel = new QLabel(u("物品编码(&C)"), countPage);
    codeLabel->setBuddy(EditCode);
    auto* qtyLabel = new QLabel(u("实盘数量(&N)"), countPage);
    qtyLabel->setBuddy(EditQty);
    row->addWidget(codeLabel);
    row->addWidget(EditCode, 2);
    row->addWidget(qtyLabel);
    row->addWidget(EditQty);
    row->addStretch(1);
    row->addWidget(BtnImport);
    row->addWidget(BtnPrint);
    cv->addLayout(row);
    auto* hint = new QLabel(u("扫描条码或输入编码后回车：实盘数量加 1；输入实盘数量后回车：以该数量为准；输入拼音码回车：选择物品"), countPage);
    hint->setStyleSheet(QStringLiteral("color: #555;"));
    cv->addWidget(hint);
    ListFind = static_cast<QListWidget*>(name(new QListWidget(countPage), "ListFind"));
    ListFind->setMaximumHeight(140);
    ListFind->hide();
    cv->addWidget(ListFind);
    LabLast = static_cast<QLabel*>(name(new QLabel(countPage), "LabLast"));
    cv->addWidget(LabLast);
    // "待处理": what a scan could not count by itself, kept in sight.
    auto* prow = new QHBoxLayout;
    LabPending = static_cast<QLabel*>(name(new QLabel(u("待处理"), countPage), "LabPending"));
    LabPending->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    BtnPendingRemove = static_cast<QPushButton*>(name(new QPushButton(u("移除（&M）"), countPage), "BtnPendingRemove"));
    prow->addWidget(LabPending);
    prow->addStretch(1);
    prow->addWidget(BtnPendingRemove);
    cv->addLayout(prow);
    ListPending = static_cast<QListWidget*>(name(new QListWidget(countPage), "ListPending"));
    ListPending->setMaximumHeight(90);
    ListPending->setToolTip(u("回车或双击：把盘外物品加入盘点；移除：不再处理"));
    cv->addWidget(ListPending);
    GridCount = static_cast<QTableWidget*>(name(new QTableWidget(0, GColumns, countPage), "GridCount"));
    GridCount->setHorizontalHeaderLabels({u("物品编码"), u("物品名称"), u("规格型号"), u("单位"), u("货位"), u("账面数量"), u("实盘数量")});
    GridCount->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridCount->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridCount->horizontalHeader()->setSectionResizeMode(GName, QHeaderView::Stretch);
    cv->addWidget(GridCount, 1);
    Tabs->addTab(countPage, u("录入实盘"));
    onEnter(EditCode, [this] { EditCodeEnter(); });
    onEnter(EditQty, [this] { EditQtyEnter(); });
    // Enter in the finder's list takes the current candidate. ScanForward is installed later, so
    // Qt runs it first, and printable keys leave before EnterFilter sees them.
    onEnter(ListFind, [this] { ListFindChosen(ListFind->currentRow()); });
    onEnter(ListPending, [this] { ListPendingChosen(ListPending->currentRow()); });
    ListFind->installEventFilter(new ScanForward(ListFind, EditCode, ListFind));
    connectGuarded(ListPending, &QListWidget::itemDoubleClicked, this, [this] { ListPendingChosen(ListPending->currentRow()); });
    connectGuarded(BtnPendingRemove, &QPushButton::clicked, this, [this] { BtnPendingRemoveClick(); });

    connectGuarded(ListFind, &QListWidget::itemDoubleClicked, this, [this] { ListFindChosen(ListFind->currentRow()); });
    connectGuarded(BtnImport, &QPushButton::clicked, this, [this] { BtnImportClick(); });

    // ---- differences
    auto* diffPage = new QWidget(Tabs);
    auto* dv = new QVBoxLayout(diffPage);
    auto* drow = new QHBoxLayout;
    CheckOnly = static_cast<QCheckBox*>(name(new QCheckBox(u("只看差异"), diffPage), "CheckOnly"));
    CheckZeroUn = static_cast<QCheckBox*>(name(new QCheckBox(u("未盘物品按零处理"), diffPage), "CheckZeroUn"));
    BtnRefresh = static_cast<QPushButton*>(name(new QPushButton(u("刷新（&R）"), diffPage), "BtnRefresh"));
    BtnPost = static_cast<QPushButton*>(name(new QPushButton(u("过账（&G）"), diffPage), "BtnPost"));
    BtnExcel = static_cast<QPushButton*>(name(new QPushButton(QStringLiteral("Excel"), diffPage), "BtnExcel"));
    BtnPrintDiff = static_cast<QPushButton*>(name(new QPushButton(u("打印差异表（&D）"), diffPage), "BtnPrintDiff"));
    BtnPrintDiff->setToolTip(u("盘点差异表：过账前复核（含合计），过账后签字"));
    drow->addWidget(CheckOnly);
    drow->addWidget(CheckZeroUn);
    drow->addStretch(1);
    drow->addWidget(BtnRefresh);
    drow->addWidget(BtnExcel);
    drow->addWidget(BtnPrintDiff);
    drow->addWidget(BtnPost);
    dv->addLayout(drow);
    GridDiff = static_cast<QTableView*>(name(new QTableView(diffPage), "GridDiff"));
    // The model is a child of the dialog and lives as long as it does.
    diffModel_ = new DifferenceModel(this);
    GridDiff->setModel(diffModel_);
    GridDiff->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Readable widths: each column as wide as its heading and figures need,
    // the name takes the rest.
    GridDiff->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    GridDiff->horizontalHeader()->setMinimumSectionSize(48);
    {
        const int widths[] = {90, 150, 90, 44, 64, 68, 68, 68, 68, 68, 68, 84};
        for (int c = 0; c < int(std::size(widths)); ++c) GridDiff->setColumnWidth(c, widths[c]);
    }
    GridDiff->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    GridDiff->verticalHeader()->setDefaultSectionSize(22);
    dv->addWidget(GridDiff, 1);
    LabTotals = static_cast<QLabel*>(name(new QLabel(diffPage), "LabTotals"));
    LabTotals->setWordWrap(true);
    dv->addWidget(LabTotals);
    Tabs->addTab(diffPage, u("盘点差异"));
    connectGuarded(CheckOnly, &QCheckBox::toggled, this, [this] { refreshDifferences(); });
    connectGuarded(CheckZeroUn, &QCheckBox::toggled, this, [this] { refreshDifferences(); });
    connectGuarded(BtnRefresh, &QPushButton::clicked, this, [this] { refreshDifferences(); });
    connectGuarded(BtnPost, &QPushButton::clicked, this, [this] { BtnPostClick(); });
    connectGuarded(BtnExcel, &QPushButton::clicked, this, [this] { BtnExcelClick(); });
    connectGuarded(BtnPrintDiff, &QPushButton::clicked, this, [this] { BtnPrintDiffClick(); });
    // Switching to the differences tab (index 1) re-reads them, so counts entered on the first tab
    // show up there.
    connectGuarded(Tabs, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 1) refreshDifferences();
    });
    top->addWidget(Tabs, 1);

    auto* bottom = new QHBoxLayout;
    BtnExit = static_cast<QPushButton*>(name(new QPushButton(u("退出（&X）"), this), "BtnExit"));
    bottom->addStretch(1);
    bottom->addWidget(BtnExit);
    top->addLayout(bottom);
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);
    // Enter ends in the edits' own handlers, never in a default button.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
}

void TfrmPD::keyPressEvent(QKeyEvent* e) {
    // Escape closes the finder's list first, the window only after.
    if (e->key() == Qt::Key_Escape && ListFind->isVisible()) {
        ListFind->hide();
        EditCode->setFocus();
        EditCode->selectAll();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmPD::lockHeader(bool locked) {
    // Once a stocktake is loaded, the options that defined it cannot be changed; load unlocks them
    // only when no stocktake is found.
    for (QWidget* w : std::initializer_list<QWidget*>{DBLookupComboBox1, CheckType, ComboType, CheckPlace, ComboPlace, CheckZero,
                                                      CheckBlind, ComboHandler, ComboApprover, EditRemark, BtnStart})
        w->setEnabled(!locked);
}

void TfrmPD::load(const QString& numberIn) {
    const QString number = numberIn;   // may be number_ itself, cleared below
    number_.clear();
    // Every per-stocktake member is reset before the lookup, so a missing stocktake leaves an
    // empty, consistent window.
    open_ = false;
    blind_ = false;
    GridCount->setRowCount(0);
    rows_.clear();
    lastCode_.clear();
    ListFind->hide();
    LabLast->clear();
    pending_.clear();
    showPending();
    diffModel_->setDifferences({}, false);
    LabTotals->clear();
    // An empty number skips the database.
    const Stocktake::Header h = number.isEmpty() ? Stocktake::Header{} : Stocktake::header(DM().db(), number);
    if (!h.found) {
        lockHeader(false);
        LabNum->setText(u("选择盘点仓库和范围后，按“开始盘点”。"));
        Tabs->setEnabled(false);
        DBLookupComboBox1->setFocus();
        return;
    }
    number_ = h.number;
    open_ = h.counting();
    // blind_ holds only while counting, so a posted blind count shows its book quantities.
    blind_ = h.blind && open_;
    setLookupKey(DBLookupComboBox1, h.storageId);
    CheckType->setChecked(!h.type.isEmpty());
    ComboType->setCurrentText(h.type);
    CheckPlace->setChecked(!h.place.isEmpty());
    ComboPlace->setCurrentText(h.place);
    CheckZero->setChecked(h.includeZero);
    CheckBlind->setChecked(h.blind);
    ComboHandler->setEditText(h.handler);
    ComboApprover->setEditText(h.approver);
    EditRemark->setText(h.remark);
    lockHeader(true);
    QString text = u("编号：%1    盘点日期：%2    盘点仓库：%3    状态：%4").arg(h.number, h.date, h.storageName, h.status);
    if (h.status == Stocktake::statusPosted())
        text += u("    报损单：%1    报溢单：%2").arg(h.writeOff.isEmpty() ? u("无") : h.writeOff, h.surplus.isEmpty() ? u("无") : h.surplus);
    // A posted count whose documents were changed since says so.
    const QStringList mismatch = Stocktake::postedMismatch(DM().db(), h.number);
    // With mismatches the label switches to rich text: the plain part is HTML-escaped and its
    // four-space gaps become non-breaking spaces, which HTML would otherwise collapse into one.
    if (!mismatch.isEmpty())
        text = text.toHtmlEscaped().replace(QStringLiteral("    "), QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;")) + QStringLiteral("<br><span style=\"color:#c00000;\">%1</span>")
                                          .arg((mismatch.join(u("；")) + u("。")).toHtmlEscaped());
    LabNum->setTextFormat(mismatch.isEmpty() ? Qt::PlainText : Qt::RichText);
    LabNum->setText(text);
    Tabs->setEnabled(true);
    // Counting controls are enabled only while open; refresh, print and export stay usable on
    // posted or voided counts.
    for (QWidget* w : std::initializer_list<QWidget*>{EditCode, EditQty, BtnImport, BtnPost, CheckZeroUn, ListPending, BtnPendingRemove})
        w->setEnabled(open_);
    // A closed count shows the setting it was posted with; an open one keeps whatever the check
    // box already shows.
    if (!open_) CheckZeroUn->setChecked(h.zeroUncounted);
    // On a blind count the book quantity column of the count grid is hidden.
    GridCount->setColumnHidden(GExpected, blind_);
    refreshDifferences();
    // The counts entered before (by hand, scanner or import), by place and code.
    for (const Stocktake::Line& l : Stocktake::differences(DM().db(), h.number, {}).lines) {
        if (!l.wasCounted) continue;
        Stocktake::CountOutcome o;
        o.articleId = l.articleId;
        o.code = l.code;
        o.name = l.name;
        o.standard = l.standard;
        o.unit = l.unit;
        o.place = l.place;
        o.counted = l.counted;
        o.expected = l.expected;
        showCount(o);
    }
    // showCount selects each row and fills LabLast, so both are cleared and reopening does not
    // look like a fresh entry.
    GridCount->clearSelection();
    LabLast->clear();
    if (GridCount->rowCount() > 0) GridCount->scrollToBottom();
    if (open_) {
        Tabs->setCurrentIndex(0);
        EditCode->setFocus();
    } else {
        Tabs->setCurrentIndex(1);
    }
}

void TfrmPD::BtnStartClick() {
    Stocktake::StartOptions o;
    o.storageId = lookupKey(DBLookupComboBox1);
    if (CheckType->isChecked()) o.type = ComboType->currentText();
    if (CheckPlace->isChecked()) o.place = ComboPlace->currentText();
    o.includeZero = CheckZero->isChecked();
    o.blind = CheckBlind->isChecked();
    o.handler = ComboHandler->currentText();
    o.approver = ComboApprover->currentText();
    o.remark = EditRemark->text();
    const Stocktake::Outcome r = Stocktake::start(DM(), o);
    // The focus target is chosen by the field name that starts the refusal message, so it follows
    // the wording Stocktake::start uses.
    if (!r.ok) {
        showMessage(r.message);
        // The field the refusal names takes the focus.
        if (r.message.startsWith(u("经办人"))) ComboHandler->setFocus();
        else if (r.message.startsWith(u("审批人"))) ComboApprover->setFocus();
        else if (r.message.startsWith(u("备注"))) EditRemark->setFocus();
        else DBLookupComboBox1->setFocus();
        return;
    }
    // load comes before the message, so the new number already shows in the header.
    load(r.number);
    showMessage(r.message);
    EditCode->setFocus();
}

void TfrmPD::showCount(const Stocktake::CountOutcome& o) {
    // rows_ maps each article ID to its grid row: a second count of the same article updates that
    // row in place, and new articles are appended.
    int row = rows_.value(o.articleId, -1);
    if (row < 0) {
        row = GridCount->rowCount();
        rows_.insert(o.articleId, row);
        GridCount->insertRow(row);
        // The counted cell starts empty and is filled below, for new and existing rows alike.
        const QStringList texts = {o.code, o.name, o.standard, o.unit, o.place, Money::text(o.expected), QString()};
        for (int c = 0; c < GColumns; ++c) {
            auto* it = new QTableWidgetItem(texts[c]);
            if (c >= GExpected) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            GridCount->setItem(row, c, it);
        }
        GridCount->item(row, GCode)->setData(Qt::UserRole, o.articleId);
    }
    GridCount->item(row, GCounted)->setText(Money::text(o.counted));
    GridCount->selectRow(row);
    GridCount->scrollToItem(GridCount->item(row, GCode));
    // o.added marks an article brought in from outside the stocktake's range.
    LabLast->setText(u("%1 %2：实盘 %3%4").arg(o.code, o.name, Money::text(o.counted), o.added ? u("（盘外物品，已加入）") : QString()));
}

// The single booking path for typed, scanned and list-chosen entries; it does nothing unless the
// stocktake is open. set picks Mode::Set, where the quantity replaces the count, over Mode::Add.
void TfrmPD::enter(const QString& code, const QString& quantity, bool set) {
    if (!open_) return;
    const Stocktake::Mode mode = set ? Stocktake::Mode::Set : Stocktake::Mode::Add;
    const Stocktake::CountOutcome o = Stocktake::count(DM(), number_, code, quantity, mode);
    // Outside and UnknownCode never show a message box; only these two results go to pending.
    if (o.result == Stocktake::CountResult::Outside || o.result == Stocktake::CountResult::UnknownCode) {
        // No box takes the keyboard: the entry waits in "待处理", the next scan counts.
        addPending(o, code, quantity, set);
        EditQty->clear();
        EditCode->clear();
        ListFind->hide();
        EditCode->setFocus();
        return;
    }
    // Any other refusal shows its message; the count may have been closed elsewhere, and if load
    // closed it here, focus is not restored.
    if (o.result != Stocktake::CountResult::Counted) {
        showMessage(o.message);
        reloadIfClosed();
        if (!open_) return;
        EditCode->setFocus();
        EditCode->selectAll();
        return;
    }
    showCount(o);
    // Remembered so a later quantity entered without a code applies to this article.
    lastCode_ = o.code;
    EditQty->clear();
    EditCode->clear();
    ListFind->hide();
    EditCode->setFocus();
}

void TfrmPD::EditCodeEnter() {
    const QString text = EditCode->text().trimmed();
    if (text.isEmpty() || !open_) return;
    // A whole code counts at once (a scanner ends the code with Enter).
    const auto exact = DM().db().scalar(dialectOf(DM().db()).firstRow(QStringLiteral("SELECT ID FROM UArticle WHERE theNum = ?")), {text});
    if (exact.isValid()) {
        // With an empty quantity the entry adds (the hint describes this as plus one); a typed
        // quantity sets the count.
        if (EditQty->text().trimmed().isEmpty()) enter(text, QString(), false);
        else enter(text, EditQty->text(), true);
        return;
    }
    // Otherwise the articles whose code or pinyin initials begin so; none:
    // an unknown code, kept in "待处理".
    const std::vector<Stocktake::Candidate> found = Stocktake::find(DM().db(), number_, text);
    if (found.empty()) {
        // With no candidate the text is still passed on, so count reports UnknownCode and the
        // entry lands in pending.
        enter(text, EditQty->text().trimmed(), !EditQty->text().trimmed().isEmpty());
        return;
    }
    ListFind->clear();
    for (const Stocktake::Candidate& c : found) {
        auto* it = new QListWidgetItem(QStringLiteral("%1  %2  %3  %4%5").arg(c.code, c.name, c.standard, c.unit,
                                                                              c.inStocktake ? QString() : u("  （盘外）")),
                                       ListFind);
        it->setData(Qt::UserRole, c.code);
    }
    // A single match is taken at once: its code fills EditCode and focus moves to the quantity, so
    // the count still waits for Enter there.
    if (found.size() == 1) {
        ListFindChosen(0);
        return;
    }
    ListFind->show();
    ListFind->setCurrentRow(0);
    ListFind->setFocus();
}

void TfrmPD::ListFindChosen(int row) {
    if (row < 0 || row >= ListFind->count()) return;
    EditCode->setText(ListFind->item(row)->data(Qt::UserRole).toString());
    ListFind->hide();
    // After choosing, focus goes to the quantity; Enter there with it empty adds one for the
    // chosen code.
    EditQty->setFocus();
    EditQty->selectAll();
}

void TfrmPD::EditQtyEnter() {
    if (!open_) return;
    // Without a code the quantity is the count of the article entered last.
    const QString code = EditCode->text().trimmed().isEmpty() ? lastCode_ : EditCode->text().trimmed();
    if (code.isEmpty()) {
        showMessage(u("请先输入或扫描物品编码！"));
        EditCode->setFocus();
        return;
    }
    const QString qty = EditQty->text().trimmed();
    // An empty quantity adds and a typed one sets: with "12" typed and no code, the article
    // entered last gets a count of 12.
    enter(code, qty, !qty.isEmpty());
}

// Merges repeated entries of one code, compared case-insensitively, into one pending line. A set
// replaces the quantity and resets scans to zero, and each add increments scans: scan, scan, type
// 10, scan gives quantity 10 with 1 scan.
void TfrmPD::addPending(const Stocktake::CountOutcome& o, const QString& code, const QString& quantity, bool set) {
    QApplication::beep();
    // The key is the resolved code when count returned one, else the trimmed typed text.
    const QString key = o.code.isEmpty() ? code.trimmed() : o.code;
    auto it = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.code.compare(key, Qt::CaseInsensitive) == 0; });
    if (it == pending_.end()) {
        Pending p;
        p.code = key;
        p.name = o.name;
        p.unknown = o.result == Stocktake::CountResult::UnknownCode;
        pending_.push_back(p);
        // After push_back the iterator is taken anew, pointing at the line just appended.
        it = std::prev(pending_.end());
    }
    if (set) {
        it->quantity = quantity.trimmed();
        it->scans = 0;
    } else {
        ++it->scans;
    }
    showPending();
    // Selects the line just changed, whose index equals its row because showPending rebuilds the
    // list in order.
    ListPending->setCurrentRow(int(std::distance(pending_.begin(), it)));
    LabLast->setText(it->unknown ? u("%1：物品编码不存在，已放入待处理").arg(key)
                                 : u("%1 %2：不在本盘点单的范围内，已放入待处理").arg(key, o.name));
}

void TfrmPD::showPending() {
    ListPending->clear();
    for (const Pending& p : pending_) {
        // Quantity empty with 3 scans reads "扫描 3 次"; quantity 10 with 1 scan reads "实盘 10，又扫描 1
        // 次".
        QString what = p.quantity.isEmpty() ? u("扫描 %1 次").arg(p.scans)
                                             : (p.scans > 0 ? u("实盘 %1，又扫描 %2 次").arg(p.quantity).arg(p.scans)
                                                            : u("实盘 %1").arg(p.quantity));
        const QString text = p.unknown ? u("%1    物品编码不存在    %2").arg(p.code, what)
                                       : u("%1 %2    不在盘点范围内（回车或双击加入盘点）    %3").arg(p.code, p.name, what);
        new QListWidgetItem(text, ListPending);
    }
    LabPending->setText(u("待处理（%1）").arg(pending_.size()));
    // The whole pending area is hidden while the list is empty.
    LabPending->setVisible(!pending_.isEmpty());
    ListPending->setVisible(!pending_.isEmpty());
    BtnPendingRemove->setVisible(!pending_.isEmpty());
}

void TfrmPD::ListPendingChosen(int row) {
    // Row indices match pending_ because showPending rebuilds ListPending in the same order.
    if (!open_ || row < 0 || row >= pending_.size()) return;
    const Pending p = pending_.at(row);
    // An unknown code cannot be added from here; the line stays until removed.
    if (p.unknown) {
        showMessage(u("物品编码 %1 不存在！请先在物品资料中建立该物品，再扫描或录入；不再处理请按“移除”。").arg(p.code));
        return;
    }
    if (!Ui::get().question(u("物品 %1 %2 不在本盘点单的范围内，是否加入盘点（账面数量按该物品在本仓库的库存计）？").arg(p.code, p.name), u("盘外物品")))
        return;
    Stocktake::CountOutcome o;
    // A typed quantity sets the count, the scans after it add to it.
    if (!p.quantity.isEmpty()) o = Stocktake::count(DM(), number_, p.code, p.quantity, Stocktake::Mode::Set, true);
    // Scans are added only when no quantity was typed or setting it succeeded: quantity 10 with 2
    // scans books 10 and then adds 2, giving 12. The final true is passed only here, after the
    // user agreed to add the article.
    if (p.scans > 0 && (p.quantity.isEmpty() || o.result == Stocktake::CountResult::Counted))
        o = Stocktake::count(DM(), number_, p.code, QString::number(p.scans), Stocktake::Mode::Add, true);
    if (o.result != Stocktake::CountResult::Counted) {
        showMessage(o.message);
        reloadIfClosed();
        return;
    }
    // The line is removed only after counting succeeded; on failure it stays pending.
    pending_.removeAt(row);
    showPending();
    showCount(o);
    EditCode->setFocus();
}

void TfrmPD::BtnPendingRemoveClick() {
    const int row = ListPending->currentRow();
    if (row < 0 || row >= pending_.size()) return;
    pending_.removeAt(row);
    showPending();
    EditCode->setFocus();
}

void TfrmPD::reloadIfClosed() {
    // Posted or voided by someone else: the window shows it as it now is.
    if (!number_.isEmpty() && !Stocktake::header(DM().db(), number_).counting()) load(number_);
}

void TfrmPD::BtnImportClick() {
    if (!open_) return;
    const QString file = Ui::get().openFileName(u("导入实盘数量"), u("Excel 文件 (*.xlsx *.xls)"));
    // An empty file name means the dialog was cancelled.
    if (file.isEmpty()) return;
    int n = 0;
    try {
        // A SheetError from reading or importing shows its text, and the window reloads if the
        // count was closed meanwhile.
        n = Stocktake::importCounts(DM(), number_, Stocktake::readCounts(file));
    } catch (const SheetError& e) {
        showMessage(e.text());
        reloadIfClosed();
        return;
    }
    // Reloading rebuilds the count grid and rows_ from the database, so imported counts show like
    // hand-entered ones.
    load(number_);
    showMessage(u("成功导入实盘数量 %1 条！").arg(n));
}

void TfrmPD::BtnPrintClick() {
    if (number_.isEmpty()) return;
    Stocktake::countSheet(DM().db(), number_).preview();
}

void TfrmPD::BtnPrintDiffClick() {
    if (number_.isEmpty()) return;
    // The report uses the zero-uncounted choice currently ticked, which on a closed count is the
    // stored one set by load.
    Stocktake::differenceReport(DM().db(), number_, CheckZeroUn->isChecked()).preview();
}

void TfrmPD::refreshDifferences() {
    if (number_.isEmpty()) return;
    Stocktake::DiffOptions o;
    o.onlyDifferences = CheckOnly->isChecked();
    o.zeroUncounted = CheckZeroUn->isChecked();
    // The model receives blind_, and the book columns are hidden to match, so a blind count shows
    // no book figures.
    diffModel_->setDifferences(Stocktake::differences(DM().db(), number_, o), blind_);
    const Stocktake::Differences& d = diffModel_->differences();
    for (int c : kBookColumns) GridDiff->setColumnHidden(c, blind_);
    // The counted totals always show; book, difference and amount totals are added only when not
    // blind.
    QString t = u("共 %1 种    已盘 %2 种    未盘 %3 种").arg(d.allLines).arg(d.countedLines).arg(d.uncountedLines);
    t += u("    实盘合计 %1").arg(Money::text(d.counted));
    if (!blind_) {
        t += u("    账面合计 %1    有差异 %2 种    差异数量 %3    盘亏金额 %4    盘盈金额 %5    差异金额 %6")
                 .arg(Money::text(d.expected))
                 .arg(d.differentLines)
                 .arg(Money::text(d.difference), Money::text(d.shortAmount), Money::text(d.overAmount), Money::text(d.amount));
    } else {
        t += u("    （盲盘：过账前不显示账面数量）");
    }
    if (d.movedLines > 0) t += u("    盘点期间有出入库 %1 种（盘点前的变动底色标出，计入账面数量）").arg(d.movedLines);
    LabTotals->setText(t);
}

void TfrmPD::BtnPostClick() {
    if (!open_) return;
    // The question names the totals the posting books, also on a blind count
    // (the supervisor's side); the difference report prints them.
    Stocktake::DiffOptions o;
    o.zeroUncounted = CheckZeroUn->isChecked();
    // The differences are computed with the same zero-uncounted choice the posting receives, so
    // the question shows what will be booked.
    const Stocktake::Differences d = Stocktake::differences(DM().db(), number_, o);
    if (!Ui::get().question(Stocktake::postQuestion(number_, d, o.zeroUncounted), u("过账"))) return;
    const QString num = number_;
    const Stocktake::PostOutcome p = Stocktake::post(DM(), num, CheckZeroUn->isChecked());
    if (!p.posted) {
        showMessage(p.message);
        reloadIfClosed();
        return;
    }
    // Committed: the window shows the posted stocktake before anything else can fail.
    load(num);
    showMessage(p.message);
    // The generated write-off (BS) and surplus (BY) documents are printed only when a print hook
    // is installed, and each only if the posting created it.
    if (PrintHook::installed()) {
        if (!p.writeOff.isEmpty()) PrintHook::print(docKind(DocKind::BS).headerTable, p.writeOff);
        if (!p.surplus.isEmpty()) PrintHook::print(docKind(DocKind::BY).headerTable, p.surplus);
    }
}

void TfrmPD::BtnExcelClick() {
    if (number_.isEmpty()) return;
    ExcelExport::Request r;
    // Exports the model as currently shown, so the file follows the active "只看差异", zero-uncounted
    // and blind settings.
    r.rows = diffModel_;
    r.totals = diffModel_->totals();
    // A leading space separates the stocktake number from the export title.
    r.titleSuffix = QLatin1Char(' ') + number_;
    r.parent = this;
    ExcelExport::run(QStringLiteral("TfrmPD"), r);
}
