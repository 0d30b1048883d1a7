/*
 * The dialog that starts a stocktake, takes its counts and shows its differences. Opened with an
 * empty number it waits for the header to be filled in and Start to be pressed. Opened with a
 * number it loads that stocktake, editable only while its status is counting. load() resets and
 * sets all of the window's state: number_, open_, blind_, rows_ (article id to grid row) and
 * lastCode_. Enter in the code edit, the quantity edit or the finder list goes through EnterFilter
 * to enter(), which calls Stocktake::count and shows the result with showCount(). The differences
 * tab is rebuilt by refreshDifferences(), and posting ends by reloading the posted stocktake.
 */
#include "stocktake/StocktakeWindow.h"

#include "app/DocumentPrinter.h"
#include "app/Session.h"
#include "app/TfrmDM.h"
#include "exchange/ExcelExport.h"
#include "platform/Guard.h"
#include "platform/Money.h"
#include "platform/SheetReader.h"
#include "platform/Ui.h"
#include "stocktake/DifferenceModel.h"
#include "stocktake/Stocktake.h"
#include "stocktake/StocktakeSheet.h"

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
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Turns a UTF-8 literal into a QString; every Chinese text in the window passes through it.
QString u(const char* s) { return QString::fromUtf8(s); }

// Enter and Return in an edit run fn (through the error guard).
class EnterFilter : public QObject {
public:
    EnterFilter(QObject* parent, std::function<void()> fn) : QObject(parent), fn_(std::move(fn)) {}
    // Returning true swallows Enter, so neither the edit nor the dialog's own Enter handling sees
    // it. Any other event goes on as usual.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                guarded(fn_);
                return true;
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> fn_;
};

// The filter is a child of the widget, so it is deleted with the widget.
void onEnter(QWidget* w, std::function<void()> fn) { w->installEventFilter(new EnterFilter(w, std::move(fn))); }

// The grid's column order, matching the header labels set in build(); GColumns is the column
// count, 7.
enum GridCol { GCode, GName, GStandard, GUnit, GPlace, GExpected, GCounted, GColumns };

} // namespace

// build() must come first because load() fills and enables the widgets it creates.
TfrmPD::TfrmPD(QWidget* parent, const QString& number) : QDialog(parent) {
    setObjectName(QStringLiteral("frmPD"));
    setWindowTitle(u("库存盘点单"));
    build();
    load(number);
    resize(1000, 680);
}

TfrmPD::~TfrmPD() = default;

QAbstractTableModel* TfrmPD::differenceModel() const { return diffModel_; }
QString TfrmPD::totalsText() const { return LabTotals->text(); }

void TfrmPD::build() {
    auto* top = new QVBoxLayout(this);
    // Sets the object name and hands back the widget as QWidget*, hence the static_cast back to
    // each member's type.
    auto name = [](QWidget* w, const char* n) {
        w->setObjectName(QString::fromLatin1(n));
        return w;
    };

    // ---- header
    auto* box = new QGroupBox(u("盘点信息"), this);
    auto* g = new QGridLayout(box);
    DBLookupComboBox1 = static_cast<QComboBox*>(name(new QComboBox(box), "DBLookupComboBox1"));
    DM().DBComStorage(DBLookupComboBox1);
    if (!session().DefStorageID.isEmpty()) setLookupKey(DBLookupComboBox1, session().DefStorageID);
    CheckType = static_cast<QCheckBox*>(name(new QCheckBox(u("物品分类"), box), "CheckType"));
    ComboType = static_cast<QComboBox*>(name(new QComboBox(box), "ComboType"));
    DM().DBComAType(ComboType);
    CheckPlace = static_cast<QCheckBox*>(name(new QCheckBox(u("货位"), box), "CheckPlace"));
    ComboPlace = static_cast<QComboBox*>(name(new QComboBox(box), "ComboPlace"));
    DM().DBComSPlace(ComboPlace);
    // Choosing a type or a place ticks its checkbox. Only a ticked box passes its value to
    // start(), so a choice alone would otherwise be ignored.
    connect(ComboType, &QComboBox::activated, CheckType, [this] { CheckType->setChecked(true); });
    connect(ComboPlace, &QComboBox::activated, CheckPlace, [this] { CheckPlace->setChecked(true); });
    CheckZero = static_cast<QCheckBox*>(name(new QCheckBox(u("包括无库存物品"), box), "CheckZero"));
    CheckBlind = static_cast<QCheckBox*>(name(new QCheckBox(u("盲盘"), box), "CheckBlind"));
    CheckBlind->setToolTip(u("盲盘：过账前不显示账面数量"));
    EditHandler = static_cast<QLineEdit*>(name(new QLineEdit(session().DefHandler, box), "EditHandler"));
    EditApprover = static_cast<QLineEdit*>(name(new QLineEdit(session().DefApprover, box), "EditApprover"));
    EditRemark = static_cast<QLineEdit*>(name(new QLineEdit(box), "EditRemark"));
    // Input is cut at 20, 20 and 100 characters in the edits themselves, before start() checks
    // them.
    EditHandler->setMaxLength(20);
    EditApprover->setMaxLength(20);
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
    g->addWidget(EditHandler, 1, 1);
    g->addWidget(new QLabel(u("审批人"), box), 1, 2);
    g->addWidget(EditApprover, 1, 3);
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
    BtnPrint = static_cast<QPushButton*>(name(new QPushButton(u("打印盘点表（&P）"), countPage), "BtnPrint"));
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
    // Hidden until a typed text matches several articles; it takes focus so the arrow keys and
    // Enter pick one.
    ListFind = static_cast<QListWidget*>(name(new QListWidget(countPage), "ListFind"));
    ListFind->setMaximumHeight(140);
    ListFind->hide();
    cv->addWidget(ListFind);
    LabLast = static_cast<QLabel*>(name(new QLabel(countPage), "LabLast"));
    cv->addWidget(LabLast);
    GridCount = static_cast<QTableWidget*>(name(new QTableWidget(0, GColumns, countPage), "GridCount"));
    GridCount->setHorizontalHeaderLabels({u("物品编码"), u("物品名称"), u("规格型号"), u("单位"), u("货位"), u("账面数量"), u("实盘数量")});
    // Counts are never edited in the grid; they only change through the code and quantity edits.
    GridCount->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridCount->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridCount->horizontalHeader()->setSectionResizeMode(GName, QHeaderView::Stretch);
    cv->addWidget(GridCount, 1);
    Tabs->addTab(countPage, u("录入实盘"));
    onEnter(EditCode, [this] { EditCodeEnter(); });
    onEnter(EditQty, [this] { EditQtyEnter(); });
    // The list's Enter runs the same choice as a double click.
    onEnter(ListFind, [this] { ListFindChosen(ListFind->currentRow()); });

    connectGuarded(ListFind, &QListWidget::itemDoubleClicked, this, [this] { ListFindChosen(ListFind->currentRow()); });
    connectGuarded(BtnImport, &QPushButton::clicked, this, [this] { BtnImportClick(); });
    connectGuarded(BtnPrint, &QPushButton::clicked, this, [this] { BtnPrintClick(); });

    // ---- differences
    auto* diffPage = new QWidget(Tabs);
    auto* dv = new QVBoxLayout(diffPage);
    auto* drow = new QHBoxLayout;
    CheckOnly = static_cast<QCheckBox*>(name(new QCheckBox(u("只看差异"), diffPage), "CheckOnly"));
    CheckZeroUn = static_cast<QCheckBox*>(name(new QCheckBox(u("未盘物品按零处理"), diffPage), "CheckZeroUn"));
    BtnRefresh = static_cast<QPushButton*>(name(new QPushButton(u("刷新（&R）"), diffPage), "BtnRefresh"));
    BtnPost = static_cast<QPushButton*>(name(new QPushButton(u("过账（&G）"), diffPage), "BtnPost"));
    BtnExcel = static_cast<QPushButton*>(name(new QPushButton(QStringLiteral("Excel"), diffPage), "BtnExcel"));
    drow->addWidget(CheckOnly);
    drow->addWidget(CheckZeroUn);
    drow->addStretch(1);
    drow->addWidget(BtnRefresh);
    drow->addWidget(BtnExcel);
    drow->addWidget(BtnPost);
    dv->addLayout(drow);
    GridDiff = static_cast<QTableView*>(name(new QTableView(diffPage), "GridDiff"));
    diffModel_ = new DifferenceModel(this);
    GridDiff->setModel(diffModel_);
    GridDiff->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridDiff->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    GridDiff->verticalHeader()->setDefaultSectionSize(22);
    dv->addWidget(GridDiff, 1);
    LabTotals = static_cast<QLabel*>(name(new QLabel(diffPage), "LabTotals"));
    dv->addWidget(LabTotals);
    Tabs->addTab(diffPage, u("盘点差异"));
    connectGuarded(CheckOnly, &QCheckBox::toggled, this, [this] { refreshDifferences(); });
    connectGuarded(CheckZeroUn, &QCheckBox::toggled, this, [this] { refreshDifferences(); });
    connectGuarded(BtnRefresh, &QPushButton::clicked, this, [this] { refreshDifferences(); });
    connectGuarded(BtnPost, &QPushButton::clicked, this, [this] { BtnPostClick(); });
    connectGuarded(BtnExcel, &QPushButton::clicked, this, [this] { BtnExcelClick(); });
    // Tab 1 is the differences page; it is rebuilt each time it is shown, so counts entered since
    // then appear.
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
    // BtnStart is in the list, so a loaded stocktake locks the header and cannot be started again
    // from here.
    for (QWidget* w : std::initializer_list<QWidget*>{DBLookupComboBox1, CheckType, ComboType, CheckPlace, ComboPlace, CheckZero,
                                                      CheckBlind, EditHandler, EditApprover, EditRemark, BtnStart})
        w->setEnabled(!locked);
}

// Clears every piece of state first, so an unknown or empty number leaves the window ready to
// start a new count with the tabs disabled. The count grid is not refilled from the database: it
// lists only entries made in this window since loading.
void TfrmPD::load(const QString& number) {
    number_.clear();
    open_ = false;
    blind_ = false;
    GridCount->setRowCount(0);
    rows_.clear();
    lastCode_.clear();
    ListFind->hide();
    LabLast->clear();
    diffModel_->setDifferences({}, false);
    LabTotals->clear();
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
    // Expected quantities are hidden only while counting; a posted or voided blind count shows
    // them.
    blind_ = h.blind && open_;
    setLookupKey(DBLookupComboBox1, h.storageId);
    CheckType->setChecked(!h.type.isEmpty());
    ComboType->setCurrentText(h.type);
    CheckPlace->setChecked(!h.place.isEmpty());
    ComboPlace->setCurrentText(h.place);
    CheckZero->setChecked(h.includeZero);
    CheckBlind->setChecked(h.blind);
    EditHandler->setText(h.handler);
    EditApprover->setText(h.approver);
    EditRemark->setText(h.remark);
    lockHeader(true);
    QString text = u("编号：%1    盘点日期：%2    盘点仓库：%3    状态：%4").arg(h.number, h.date, h.storageName, h.status);
    if (h.status == Stocktake::statusPosted())
        text += u("    报损单：%1    报溢单：%2").arg(h.writeOff.isEmpty() ? u("无") : h.writeOff, h.surplus.isEmpty() ? u("无") : h.surplus);
    LabNum->setText(text);
    Tabs->setEnabled(true);
    // Entry, import, posting and the zero option work only while counting.
    for (QWidget* w : std::initializer_list<QWidget*>{EditCode, EditQty, BtnImport, BtnPost, CheckZeroUn}) w->setEnabled(open_);
    // A closed stocktake shows the option it was posted with; an open one keeps the user's current
    // tick.
    if (!open_) CheckZeroUn->setChecked(h.zeroUncounted);
    GridCount->setColumnHidden(GExpected, blind_);
    refreshDifferences();
    if (open_) {
        Tabs->setCurrentIndex(0);
        EditCode->setFocus();
    } else {
        Tabs->setCurrentIndex(1);
    }
}

// The date is left empty, so start() uses the login date. A refusal leaves the window as it was,
// and nothing is written.
void TfrmPD::BtnStartClick() {
    Stocktake::StartOptions o;
    o.storageId = lookupKey(DBLookupComboBox1);
    if (CheckType->isChecked()) o.type = ComboType->currentText();
    if (CheckPlace->isChecked()) o.place = ComboPlace->currentText();
    o.includeZero = CheckZero->isChecked();
    o.blind = CheckBlind->isChecked();
    o.handler = EditHandler->text();
    o.approver = EditApprover->text();
    o.remark = EditRemark->text();
    const Stocktake::Outcome r = Stocktake::start(DM(), o);
    if (!r.ok) {
        showMessage(r.message);
        // The field the refusal names takes the focus.
        if (r.message.startsWith(u("经办人"))) EditHandler->setFocus();
        else if (r.message.startsWith(u("审批人"))) EditApprover->setFocus();
        else if (r.message.startsWith(u("备注"))) EditRemark->setFocus();
        else DBLookupComboBox1->setFocus();
        return;
    }
    // load() shows the new stocktake before the success message appears.
    load(r.number);
    showMessage(r.message);
    EditCode->setFocus();
}

void TfrmPD::showCount(const Stocktake::CountOutcome& o) {
    // The first count of an article appends a row and records it in rows_; later counts of the
    // same article only rewrite its counted cell. For example, three scans of one code give one
    // row reading 1, 2, then 3.
    int row = rows_.value(o.articleId, -1);
    if (row < 0) {
        row = GridCount->rowCount();
        rows_.insert(o.articleId, row);
        GridCount->insertRow(row);
        // The expected text is filled even on a blind count; load() hides that column instead.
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
    LabLast->setText(u("%1 %2：实盘 %3%4").arg(o.code, o.name, Money::text(o.counted), o.added ? u("（盘外物品，已加入）") : QString()));
}

void TfrmPD::enter(const QString& code, const QString& quantity, bool set) {
    // For an article outside the snapshot, count() first returns Outside without writing. After
    // the user agrees, the same entry is repeated with allowOutside true; saying no drops it.
    if (!open_) return;
    const Stocktake::Mode mode = set ? Stocktake::Mode::Set : Stocktake::Mode::Add;
    Stocktake::CountOutcome o = Stocktake::count(DM(), number_, code, quantity, mode);
    if (o.result == Stocktake::CountResult::Outside) {
        if (!Ui::get().question(u("物品 %1 %2 不在本盘点单的范围内，是否加入盘点（账面数量按 0 计）？").arg(o.code, o.name),
                                u("盘外物品")))
            return;
        o = Stocktake::count(DM(), number_, code, quantity, mode, true);
    }
    // On a refusal the code stays selected so it can be scanned or typed again.
    if (o.result != Stocktake::CountResult::Counted) {
        showMessage(o.message);
        EditCode->setFocus();
        EditCode->selectAll();
        return;
    }
    showCount(o);
    // Remembered so that a quantity typed afterwards with no code applies to this article.
    lastCode_ = o.code;
    EditQty->clear();
    EditCode->clear();
    ListFind->hide();
    EditCode->setFocus();
}

// When the text is a whole article code, the entry is counted at once: with a quantity in EditQty
// it sets the count, otherwise it adds 1. Any other text searches by code or pinyin prefix.
// Finding one article fills in its code and moves to the quantity, without counting. Finding
// several shows the list.
void TfrmPD::EditCodeEnter() {
    const QString text = EditCode->text().trimmed();
    if (text.isEmpty() || !open_) return;
    // A whole code counts at once (a scanner ends the code with Enter).
    const auto exact = DM().db().scalar(QStringLiteral("SELECT ID FROM UArticle WHERE theNum = ? LIMIT 1"), {text});
    if (exact.isValid()) {
        if (EditQty->text().trimmed().isEmpty()) enter(text, QString(), false);
        else enter(text, EditQty->text(), true);
        return;
    }
    // Otherwise the articles whose code or pinyin initials begin so.
    const std::vector<Stocktake::Candidate> found = Stocktake::find(DM().db(), number_, text);
    if (found.empty()) {
        showMessage(u("没有找到物品：%1！").arg(text));
        EditCode->selectAll();
        return;
    }
    ListFind->clear();
    for (const Stocktake::Candidate& c : found) {
        auto* it = new QListWidgetItem(QStringLiteral("%1  %2  %3  %4%5").arg(c.code, c.name, c.standard, c.unit,
                                                                              c.inStocktake ? QString() : u("  （盘外）")),
                                       ListFind);
        // The list shows code, name, specification and unit, but the choice reads back only the
        // code stored here.
        it->setData(Qt::UserRole, c.code);
    }
    if (found.size() == 1) {
        ListFindChosen(0);
        return;
    }
    ListFind->show();
    ListFind->setCurrentRow(0);
    ListFind->setFocus();
}

// Puts the chosen code in EditCode and moves to the quantity. The count is taken when Enter is
// pressed there, through EditQtyEnter().
void TfrmPD::ListFindChosen(int row) {
    if (row < 0 || row >= ListFind->count()) return;
    EditCode->setText(ListFind->item(row)->data(Qt::UserRole).toString());
    ListFind->hide();
    EditQty->setFocus();
    EditQty->selectAll();
}

// With the code edit empty it uses lastCode_. Example: after scanning an article, typing 12 and
// Enter sets that article to 12. An empty quantity adds 1, like a scan.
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
    enter(code, qty, !qty.isEmpty());
}

// A SheetError, from reading the file or from the checks in importCounts, is shown and nothing is
// written. Other errors go on to the guard.
void TfrmPD::BtnImportClick() {
    if (!open_) return;
    const QString file = Ui::get().openFileName(u("导入实盘数量"), u("Excel 文件 (*.xlsx *.xls)"));
    if (file.isEmpty()) return;
    int n = 0;
    try {
        n = Stocktake::importCounts(DM(), number_, SheetReader::readTable(file));
    } catch (const SheetError& e) {
        showMessage(e.text());
        return;
    }
    // The count grid is not updated by an import; only the differences are rebuilt.
    refreshDifferences();
    showMessage(u("成功导入实盘数量 %1 条！").arg(n));
}

void TfrmPD::BtnPrintClick() {
    if (number_.isEmpty()) return;
    Stocktake::countSheet(DM().db(), number_).preview();
}

// Nothing happens before a stocktake is loaded. On a blind count the model's columns 5, 7 and 9
// are hidden, and the totals keep only the counted figures.
void TfrmPD::refreshDifferences() {
    if (number_.isEmpty()) return;
    Stocktake::DiffOptions o;
    o.onlyDifferences = CheckOnly->isChecked();
    o.zeroUncounted = CheckZeroUn->isChecked();
    diffModel_->setDifferences(Stocktake::differences(DM().db(), number_, o), blind_);
    const Stocktake::Differences& d = diffModel_->differences();
    for (int c : {5, 7, 9}) GridDiff->setColumnHidden(c, blind_);
    QString t = u("已盘 %1 种").arg(d.countedLines);
    t += u("    实盘合计 %1").arg(Money::text(d.counted));
    if (!blind_) {
        t += u("    账面合计 %1    有差异 %2 种    差异数量 %3    盘亏金额 %4    盘盈金额 %5    差异金额 %6")
                 .arg(Money::text(d.expected))
                 .arg(d.differentLines)
                 .arg(Money::text(d.difference), Money::text(d.shortAmount), Money::text(d.overAmount), Money::text(d.amount));
    } else {
        t += u("    （盲盘：过账前不显示账面数量）");
    }
    // The number of lines with ledger rows during the count is shown whenever there are any, blind
    // or not.
    if (d.movedLines > 0) t += u("    盘点期间有出入库 %1 种（底色标出）").arg(d.movedLines);
    LabTotals->setText(t);
}

// A refused post shows its message and leaves the window open for counting.
void TfrmPD::BtnPostClick() {
    if (!open_) return;
    const QString zero = CheckZeroUn->isChecked() ? u("未盘物品按零处理（盘亏）。") : u("未盘物品不作调整。");
    if (!Ui::get().question(u("确认要过账盘点单 %1 吗？%2过账后不能再修改！").arg(number_, zero), u("过账")))
        return;
    // load() takes its argument by reference and clears number_ first, so passing number_ itself
    // would load an empty number.
    const QString num = number_;
    const Stocktake::PostOutcome p = Stocktake::post(DM(), num, CheckZeroUn->isChecked());
    if (!p.posted) {
        showMessage(p.message);
        return;
    }
    // Committed: the window shows the posted stocktake before anything else can fail.
    load(num);
    showMessage(p.message);
    // Each document is printed only when printing is installed and the posting booked it, i.e. its
    // number is not empty.
    if (DocumentPrinter::installed()) {
        if (!p.writeOff.isEmpty()) DocumentPrinter::print(QStringLiteral("UOut_BS"), p.writeOff);
        if (!p.surplus.isEmpty()) DocumentPrinter::print(QStringLiteral("UIn_BY"), p.surplus);
    }
}

// Exports what the differences grid shows, with its totals; the title gets the stocktake's number
// appended.
void TfrmPD::BtnExcelClick() {
    if (number_.isEmpty()) return;
    ExcelExport::Request r;
    r.rows = diffModel_;
    r.totals = diffModel_->totals();
    r.titleSuffix = QLatin1Char(' ') + number_;
    r.parent = this;
    ExcelExport::run(QStringLiteral("TfrmPD"), r);
}
