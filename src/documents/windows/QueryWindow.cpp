/*
 * Builds the query window shared by all document kinds; each window shapes its filters, grids,
 * totals panel and menus from one Query member, and registerQueryWindows registers one such window
 * per member under the member's class name. 查询 turns the ticked filters into Query::Conditions,
 * fills the header grid DBGrid1 and, for members with totals, the record, quantity and amount
 * labels. A click on a header row sets CurrentNum and loads that document's lines into DBGrid2;
 * every line menu action then works on CurrentNum. Line editors, the borrow-days dialog and
 * request conversions all run through runDialog, whose runner setDialogRunner can replace. After
 * each of these the lines are read again.
 */
#include "documents/windows/QueryWindow.h"

#include "app/windows/DataGrid.h"
#include "app/PrintHook.h"
#include "app/Session.h"
#include "app/TfrmDM.h"
#include "app/windows/LookupBoxes.h"
#include "app/windows/TfrmMain.h"
#include "app/windows/WindowRegistry.h"
#include "documents/windows/AddJYTS.h"
#include "documents/windows/LineEditorDialogs.h"
#include "documents/QueryCancel.h"
#include "exchange/ExcelExport.h"
#include "master/windows/GbkLineEdit.h"
#include "platform/Clock.h"
#include "platform/Guard.h"
#include "platform/Money.h"
#include "platform/Ui.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQuery>
#include <QVBoxLayout>

void registerQueryWindows() {
    for (const Query::Member& m : Query::members()) {
        // The lambda captures a pointer into the list returned by members(), not the loop
        // variable. Each window is built from the member it points at, so that list must stay
        // alive as long as windows can be created.
        const Query::Member* member = &m;
        WindowRegistry::add(m.className, WindowKind::Child,
                            [member](QWidget* parent, const QVariant&) { return new TfrmDocQuery(*member, parent); });
    }
}

namespace {

// A function-local static holds one runner shared by all query windows. It is empty until
// setDialogRunner sets it, and while it is empty runDialog falls back to exec.
std::function<void(QDialog&)>& dialogRunner() {
    static std::function<void(QDialog&)> runner;
    return runner;
}

QAction* item(QMenu* menu, const char* name, const QString& text) {
    QAction* a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

} // namespace

// Replaces the runner for every query window at once, including those already open, since all of
// them read the same static.
void TfrmDocQuery::setDialogRunner(std::function<void(QDialog&)> runner) { dialogRunner() = std::move(runner); }

TfrmDocQuery::TfrmDocQuery(const Query::Member& member, QWidget* parent) : QWidget(parent), m_(member) {
    // The object name is the class name without its first character; for example, "TfrmA" gives
    // "frmA".
    setObjectName(m_.className.mid(1));
    setWindowTitle(m_.caption);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    // buildFilters appends the filter box to the layout set on this widget just above. It must
    // therefore run after that QVBoxLayout exists, and the box ends up above the grids.
    buildFilters();

    DBGrid1 = new DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setFocusPolicy(Qt::ClickFocus);
    DBGrid1->setFieldWidth(QStringLiteral("编号"), 86);
    DBGrid1->setFieldWidth(QStringLiteral("供应商"), 200);
    DBGrid1->setFieldWidth(QStringLiteral("备注"), 150);
    DBGrid2 = new DataGrid(this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setFocusPolicy(Qt::ClickFocus);
    const QList<QPair<const char*, int>> widths = {{"编号", 86},  {"物品编码", 100}, {"物品分类", 100},
                                                   {"物品名称", 200}, {"规格型号", 100}, {"单价", 60},
                                                   {"数量", 60},  {"金额", 80},    {"备注", 100}};
    for (const auto& w : widths) DBGrid2->setFieldWidth(QString::fromUtf8(w.first), w.second);
    for (const QString& f : m_.hiddenLineFields) DBGrid2->setFieldHidden(f);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("Splitter1"));
    split->addWidget(DBGrid1);
    split->addWidget(DBGrid2);
    // The header grid gets three parts of the height and the lines two; for example, 300 and 200
    // pixels of 500.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    top->addWidget(split, 1);

    // The totals panel and Label1..3 exist only when the member has totals. Otherwise the labels
    // stay null, which myRef and myRefhj check before using them.
    if (m_.totals) {
        auto* panel = new QWidget(this);
        panel->setObjectName(QStringLiteral("Panel2"));
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(4, 2, 4, 2);
        Label1 = new QLabel(QStringLiteral("记录：0"), panel);
        Label1->setObjectName(QStringLiteral("Label1"));
        Label2 = new QLabel(QStringLiteral("数量：0"), panel);
        Label2->setObjectName(QStringLiteral("Label2"));
        Label3 = new QLabel(QStringLiteral("金额：0"), panel);
        Label3->setObjectName(QStringLiteral("Label3"));
        for (QLabel* l : {Label1, Label2, Label3}) {
            l->setMinimumWidth(160);
            row->addWidget(l);
        }
        row->addStretch(1);
        top->addWidget(panel);
    }
    buildMenus();
    // Tab runs through the filters in reading order, then the buttons; the
    // date pair is two stops, not six.
    datesTakeOneTab(this);

    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    // 退出 is connected without the guard and only closes the window or its MDI frame.
    connect(BitBtn3, &QPushButton::clicked, this, [this] { closeWindow(); });
    // Only a mouse click on a header row loads its lines, since only clicked is connected.
    connectGuarded(DBGrid1, &QTableView::clicked, this, [this](const QModelIndex& i) { DBGrid1CellClick(i.row()); });
}

TfrmDocQuery::~TfrmDocQuery() = default;

void TfrmDocQuery::buildFilters() {
    auto* box = new QGroupBox(QStringLiteral("查询条件"), this);
    box->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(box);
    grid->setHorizontalSpacing(6);
    int slot = 0;
    // Each filter takes two cells (box, control); four filters to a row.
    auto place = [&](QCheckBox* check, QWidget* control) {
        // Worked example: slot 5 gives row 5/4 = 1 and column (5%4)*2 = 2, the second filter pair
        // of the second row.
        const int row = slot / 4, col = (slot % 4) * 2;
        grid->addWidget(check, row, col);
        grid->addWidget(control, row, col + 1);
        ++slot;
    };
    // Typing into an edit or choosing a box entry ticks its filter, so the condition takes effect
    // without a manual tick. textEdited and activated fire only on user action, so setting a value
    // in code does not tick.
    auto tickOnEdit = [](QLineEdit* e, QCheckBox* c) {
        QObject::connect(e, &QLineEdit::textEdited, c, [c] { c->setChecked(true); });
    };
    auto tickOnChoice = [](QComboBox* b, QCheckBox* c) {
        QObject::connect(b, &QComboBox::activated, c, [c] { c->setChecked(true); });
    };

    CheckBox1 = new QCheckBox(QStringLiteral("编       号"), box);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    Edit1 = new QLineEdit(box);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    limitLength(Edit1, 12, QStringLiteral("编号"));
    Edit1->setFixedWidth(140);
    tickOnEdit(Edit1, CheckBox1);
    place(CheckBox1, Edit1);

    CheckBox2 = new QCheckBox(m_.dateCaption, box);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    // The date filter starts ticked, covering the month before today up to today.
    CheckBox2->setChecked(true);
    auto* dates = new QWidget(box);
    auto* dl = new QHBoxLayout(dates);
    dl->setContentsMargins(0, 0, 0, 0);
    DateTimePicker1 = new QDateEdit(Clock::today().addMonths(-1), dates);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker2 = new QDateEdit(Clock::today(), dates);
    DateTimePicker2->setObjectName(QStringLiteral("DateTimePicker2"));
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker2}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        // Any later date change ticks the date filter. The initial dates are set before this
        // connection, so they do not tick it.
        connect(d, &QDateEdit::dateChanged, CheckBox2, [this] { CheckBox2->setChecked(true); });
    }
    dl->addWidget(DateTimePicker1);
    dl->addWidget(new QLabel(QStringLiteral("至："), dates));
    dl->addWidget(DateTimePicker2);
    dl->addStretch(1);
    // The date pair is placed by hand: its box at row 0, column 2, and its editors over columns 3
    // to 5, which is the space of two filters. slot then jumps to 3, so the first member filter
    // lands at row 0, columns 6 and 7.
    grid->addWidget(CheckBox2, 0, 2);
    grid->addWidget(dates, 0, 3, 1, 3);
    slot = 3;

    // These counters continue the object names: edits from Edit2, combos from DBLookupComboBox1,
    // check boxes from CheckBox3.
    int edits = 1, combos = 0, checks = 2;
    QComboBox* personBox = nullptr;
    QComboBox* departmentBox = nullptr;
    for (const Query::Filter& f : m_.filters) {
        auto* check = new QCheckBox(f.caption, box);
        check->setObjectName(QStringLiteral("CheckBox%1").arg(++checks));
        QWidget* control = nullptr;
        if (f.kind == Query::FilterKind::Contains || f.kind == Query::FilterKind::Supplier) {
            auto* e = new QLineEdit(box);
            e->setObjectName(QStringLiteral("Edit%1").arg(++edits));
            // Supplier edits take 50 characters and contains edits 100. The name shown in the
            // length message is the caption with all spaces removed.
            limitLength(e, f.kind == Query::FilterKind::Supplier ? 50 : 100, f.caption.simplified().remove(QLatin1Char(' ')));
            e->setFixedWidth(140);
            tickOnEdit(e, check);
            control = e;
        } else {
            auto* b = new QComboBox(box);
            b->setObjectName(QStringLiteral("DBLookupComboBox%1").arg(++combos));
            b->setFixedWidth(140);
            switch (f.kind) {
            case Query::FilterKind::Department: DBComDepartment(b); departmentBox = b; break;
            case Query::FilterKind::Storage: DBComStorage(b); break;
            case Query::FilterKind::User: DBComSUser(b); break;
            case Query::FilterKind::Person: DBComPersonAll(b); personBox = b; break;
            // Any other kind lists all persons, like Person, but is not linked to the department
            // box.
            default: DBComPersonAll(b); break;
            }
            // Boxes start with nothing chosen. A storage box left that way gives an empty value in
            // conditions().
            b->setCurrentIndex(-1);
            tickOnChoice(b, check);
            control = b;
        }
        // filterBoxes and filterControls stay index-aligned with m_.filters, and conditions()
        // relies on that order.
        filterBoxes.push_back(check);
        filterControls.push_back(control);
        place(check, control);
    }
    // The link exists only when the member has both a department and a person filter. With several
    // of either kind, only the last of each is linked.
    if (departmentBox && personBox) {
        // The persons of the chosen department only.
        connectGuarded(departmentBox, &QComboBox::activated, this, [departmentBox, personBox] {
            // Choosing a department refills the person box with that department's persons and
            // clears it, so a person of another department cannot stay chosen.
            DBComPerson(personBox, lookupKey(departmentBox));
            personBox->setCurrentIndex(-1);
        });
    }

    BitBtn1 = new QPushButton(QStringLiteral("查询"), box);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("Excel"), box);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Excel stays disabled until the first 查询 has run.
    BitBtn2->setEnabled(false);
    BitBtn3 = new QPushButton(QStringLiteral("退出"), box);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    buttons->addStretch(1);
    // The filters keep their own widths; the space left goes before the buttons.
    grid->setColumnStretch(8, 1);
    // The buttons column spans every filter row. (slot + 3) / 4 rounds up, so slot 7 gives 2 rows,
    // and qMax keeps at least one.
    grid->addLayout(buttons, 0, 9, qMax(1, (slot + 3) / 4), 1);
    static_cast<QVBoxLayout*>(layout())->addWidget(box);
}

void TfrmDocQuery::buildMenus() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    connectGuarded(item(PopupMenu1, "P1", QStringLiteral("打印%1 &P").arg(m_.kindTitle)), &QAction::triggered, this,
                   [this] { P1Click(); });
    connectGuarded(item(PopupMenu1, "D1", QStringLiteral("删除%1 &D").arg(m_.kindTitle)), &QAction::triggered, this,
                   [this] { D1Click(); });
    if (m_.conversions) {
        PopupMenu1->addSeparator();
        connectGuarded(item(PopupMenu1, "C1", QStringLiteral("申请单转采购单 &C")), &QAction::triggered, this, [this] { C1Click(); });
        connectGuarded(item(PopupMenu1, "L1", QStringLiteral("申请单转领用单 &L")), &QAction::triggered, this, [this] { L1Click(); });
        connectGuarded(item(PopupMenu1, "J1", QStringLiteral("申请单转借用单 &J")), &QAction::triggered, this, [this] { J1Click(); });
    }
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    if (m_.addDays)
        connectGuarded(item(PopupMenu2, "A1", QStringLiteral("增加借用天数 &A")), &QAction::triggered, this, [this] { A1Click(); });
    if (m_.editPrice)
        connectGuarded(item(PopupMenu2, "P2", QStringLiteral("修改单价 &P")), &QAction::triggered, this, [this] { P2Click(); });
    if (m_.editCount)
        connectGuarded(item(PopupMenu2, "N3", QStringLiteral("修改数量 &M")), &QAction::triggered, this, [this] { N3Click(); });
    if (m_.editRemark)
        connectGuarded(item(PopupMenu2, "R1", QStringLiteral("修改备注 &R")), &QAction::triggered, this, [this] { R1Click(); });
    // A separator appears only when at least one edit action comes before 删除明细.
    if (!PopupMenu2->actions().isEmpty()) PopupMenu2->addSeparator();
    connectGuarded(item(PopupMenu2, "D2", QStringLiteral("删除明细 &D")), &QAction::triggered, this, [this] { D2Click(); });
}

// The number and the dates are always passed, each with its on flag. Other filters are passed only
// when ticked, by their index in m_.filters. A storage box passes its shown name (empty when
// nothing is chosen); every other box passes the lookupKey of its choice.
Query::Conditions TfrmDocQuery::conditions() const {
    Query::Conditions c;
    c.numberOn = CheckBox1->isChecked();
    c.number = Edit1->text().trimmed();
    c.dateOn = CheckBox2->isChecked();
    c.from = Clock::dateText(DateTimePicker1->date());
    c.to = Clock::dateText(DateTimePicker2->date());
    for (size_t i = 0; i < m_.filters.size(); ++i) {
        if (!filterBoxes[i]->isChecked()) continue;
        QString value;
        if (auto* e = qobject_cast<QLineEdit*>(filterControls[i])) value = e->text().trimmed();
        else if (auto* b = qobject_cast<QComboBox*>(filterControls[i]))
            value = m_.filters[i].kind == Query::FilterKind::Storage ? (b->currentIndex() < 0 ? QString() : b->currentText())
                                                                      : lookupKey(b);
        c.filters.append({int(i), value});
    }
    return c;
}

// Totals are read after the header list. Excel is enabled from the first query on.
void TfrmDocQuery::BitBtn1Click() {
    myRef();
    if (m_.totals) myRefhj();
    BitBtn2->setEnabled(true);
}

void TfrmDocQuery::myRef() {
    const Query::Statement s = Query::headerList(m_, conditions());
    DBGrid1->setQuery(s.sql, s.params);
    if (Label1) Label1->setText(QStringLiteral("记录：") + Money::text(DBGrid1->rowCount()));
    // The context menu is attached on the first query only, so repeated queries do not connect it
    // again and open it twice.
    if (!menu1Attached_) {
        menu1Attached_ = true;
        DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(DBGrid1, &QWidget::customContextMenuRequested, this,
                [this](const QPoint& p) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(p)); });
    }
}

void TfrmDocQuery::myRefhj() {
    if (!m_.totals) return;
    // Totals take only the two dates, not the ticked filters or the date box's tick, so they can
    // cover other rows than the list shows.
    const Query::Statement s = Query::totals(m_, Clock::dateText(DateTimePicker1->date()), Clock::dateText(DateTimePicker2->date()));
    QSqlQuery q = DM().db().query(s.sql, s.params);
    double quantity = 0, amount = 0;
    if (q.next()) {
        quantity = q.value(0).toDouble();
        amount = q.value(1).toDouble();
    }
    Label2->setText(QStringLiteral("数量：") + Money::text(quantity));
    Label3->setText(QStringLiteral("金额：") + Money::text(amount));
}

void TfrmDocQuery::DBGrid1CellClick(int row) {
    // Rows outside the grid are ignored, and CurrentNum keeps the last clicked header.
    if (row < 0 || row >= DBGrid1->rowCount()) return;
    CurrentNum = DBGrid1->text(row, QStringLiteral("编号"));
    myMXRef(CurrentNum);
}

// The line menu is attached on the first load only, as for the header grid.
void TfrmDocQuery::myMXRef(const QString& number) {
    const Query::Statement s = Query::lines(m_, number);
    DBGrid2->setQuery(s.sql, s.params);
    if (!menu2Attached_) {
        menu2Attached_ = true;
        DBGrid2->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(DBGrid2, &QWidget::customContextMenuRequested, this,
                [this](const QPoint& p) { PopupMenu2->popup(DBGrid2->viewport()->mapToGlobal(p)); });
    }
}

void TfrmDocQuery::P1Click() {
    const int row = DBGrid1->currentRow();
    // Printing uses the current header row, not CurrentNum, so it works even if that row's lines
    // were never loaded.
    if (row < 0) return;
    PrintHook::print(m_.header(), DBGrid1->text(row, QStringLiteral("编号")));
}

void TfrmDocQuery::D1Click() {
    // Nothing happens without a clicked header or the delete right, or when askCancelDocument
    // returns false.
    if (CurrentNum.isEmpty() || !session().mayDelete()) return;
    if (!Query::askCancelDocument(m_, CurrentNum)) return;
    // After a cancel, the lines are emptied and the header list is queried again, but the totals
    // are not recomputed.
    CurrentNum.clear();
    DBGrid2->clearResult();
    myRef();
}

void TfrmDocQuery::D2Click() {
    const int row = DBGrid2->currentRow();
    if (row < 0 || !session().mayDelete()) return;
    const QString id = DBGrid2->text(row, QStringLiteral("ID"));
    const QString name = DBGrid2->text(row, QStringLiteral("物品名称"));
    Query::askCancelLine(m_, id, name);
    // Whatever the answer, the lines (and where shown the totals and the header list) are read again.
    myMXRef(CurrentNum);
    if (m_.totals) myRefhj();
    if (m_.reloadHeaderAfterLineCancel) DBGrid1->reload();
}

// Price and count changes reload the lines and the totals. Remark and borrow-day changes reload
// the lines only, through myMXRef.
void TfrmDocQuery::afterLineChange() {
    myMXRef(CurrentNum);
    if (m_.totals) myRefhj();
}

void TfrmDocQuery::runDialog(QDialog& dialog) {
    if (dialogRunner()) dialogRunner()(dialog);
    else dialog.exec();
}

void TfrmDocQuery::P2Click() {
    const int row = DBGrid2->currentRow();
    if (!m_.editPrice || row < 0 || !session().mayModify()) return;
    // The target carries the member's price caption, the line table, the line ID, the current
    // price and CurrentNum.
    TfrmMPrice dlg({m_.priceCaption, m_.lines(), DBGrid2->text(row, QStringLiteral("ID")),
                    DBGrid2->text(row, QStringLiteral("单价")), CurrentNum},
                   [this] { afterLineChange(); }, this);
    runDialog(dlg);
}

void TfrmDocQuery::N3Click() {
    const int row = DBGrid2->currentRow();
    if (!m_.editCount || row < 0 || !session().mayModify()) return;
    // For request documents the storage ID is passed as "0" instead of the line's SID column.
    const bool request = m_.cancel() == Query::CancelKind::Request;
    const CountTarget t{DBGrid2->text(row, QStringLiteral("物品名称")), DBGrid2->text(row, QStringLiteral("AID")),
                        DBGrid2->text(row, QStringLiteral("数量")),
                        request ? QStringLiteral("0") : DBGrid2->text(row, QStringLiteral("SID")), m_.lines(),
                        DBGrid2->text(row, QStringLiteral("ID")), CurrentNum};
    TfrmMCount dlg(t, [this] { afterLineChange(); }, this);
    runDialog(dlg);
}

void TfrmDocQuery::R1Click() {
    const int row = DBGrid2->currentRow();
    if (!m_.editRemark || row < 0 || !session().mayModify()) return;
    TfrmMRemark dlg({m_.remarkCaption, m_.lines(), DBGrid2->text(row, QStringLiteral("ID")),
                     DBGrid2->text(row, QStringLiteral("备注")), CurrentNum},
                    [this] { myMXRef(CurrentNum); }, this);
    runDialog(dlg);
}

void TfrmDocQuery::A1Click() {
    const int row = DBGrid2->currentRow();
    if (!m_.addDays || row < 0 || !session().mayModify()) return;
    TfrmAddJYTS dlg(DBGrid2->text(row, QStringLiteral("ID")), CurrentNum, [this] { myMXRef(CurrentNum); }, this);
    runDialog(dlg);
}

// Each conversion names the entry window class, its main menu code, the counter checked for an
// earlier conversion, and the document word used in the warning.
void TfrmDocQuery::C1Click() { convert(QStringLiteral("TfrmIN_CG"), QStringLiteral("102"), QStringLiteral("theCG"), QStringLiteral("采购单")); }
void TfrmDocQuery::L1Click() { convert(QStringLiteral("TfrmOut_LY"), QStringLiteral("105"), QStringLiteral("theLY"), QStringLiteral("领用单")); }
void TfrmDocQuery::J1Click() { convert(QStringLiteral("TfrmOut_JC"), QStringLiteral("106"), QStringLiteral("theJY"), QStringLiteral("借用单")); }

void TfrmDocQuery::convert(const QString& target, const QString& code, const QString& counter, const QString& word) {
    if (!m_.conversions) return;
    const int row = DBGrid1->currentRow();
    if (row < 0) return;
    // Only a user who may open the target entry window (its menu entry is shown) converts.
    TfrmMain* main = mainWindow();
    QAction* entry = main ? main->entryAction(code) : nullptr;
    // Nothing happens without a registered target, a main window, and a visible menu entry for the
    // code.
    if (!WindowRegistry::has(target) || !entry || !entry->isVisible()) return;
    CurrentNum = DBGrid1->text(row, QStringLiteral("编号"));
    myMXRef(CurrentNum);
    // An earlier conversion only warns; the entry window still opens.
    if (Query::requestConverted(CurrentNum, counter))
        showWarning(QStringLiteral("申请单 ") + CurrentNum + QStringLiteral(" 已转") + word + QStringLiteral("！"));
    // According to EntryWindow's options, the entry window fills its lines from the request named
    // by RequestNum when it is shown.
    QWidget* w = WindowRegistry::create(target, this, QVariantMap{{QStringLiteral("RequestNum"), CurrentNum}});
    auto* dlg = qobject_cast<QDialog*>(w);
    if (!dlg) {
        delete w;
        return;
    }
    // The QPointer guards the delete: if the dialog was destroyed while running, guard is null and
    // the delete does nothing.
    QPointer<QDialog> guard(dlg);
    runDialog(*dlg);
    delete guard.data();
    // The counters the entry's save raised.
    myMXRef(CurrentNum);
}

void TfrmDocQuery::BitBtn2Click() {
    if (!BitBtn2->isEnabled()) return;
    ExcelExport::Request r;
    // Only the header grid's rows go to the export, not the lines.
    r.rows = DBGrid1->model();
    r.parent = this;
    ExcelExport::run(m_.className, r);
}

void TfrmDocQuery::closeWindow() {
    // Inside an MDI frame, the frame is closed, so the whole subwindow goes and not just this
    // widget.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
    else close();
}
