/*
 * Builds and runs the stock list window: a filter box of six ticked values and the stock-state
 * options, a result grid with a status bar of totals, and a popup of stock and article tools. Each
 * search passes filters() and state() to StockList::condition. run() then binds the grid to the
 * list statement, keeps the condition in condition_ and computes totals_ from it. searched_ marks
 * the first search: it turns on the popup and the Excel button, and myRef does nothing before it.
 * The popup handlers read the current row through current(), and the ones that change data call
 * myRef afterwards.
 */
#include "views/windows/TfrmWare_Q.h"

#include "app/windows/DataGrid.h"
#include "app/Session.h"
#include "app/TfrmDM.h"
#include "app/windows/LookupBoxes.h"
#include "documents/windows/LineEditorDialogs.h"
#include "exchange/ExcelExport.h"
#include "master/ArticleEdit.h"
#include "master/windows/ArticleTools.h"
#include "master/windows/GbkLineEdit.h"
#include "platform/Guard.h"
#include "platform/Report.h"
#include "platform/Ui.h"
#include "views/windows/TfrmLDJL.h"
#include "views/windows/TfrmWList.h"
#include "views/windows/TfrmWQ_D.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QSet>
#include <QVBoxLayout>

namespace {
// A column of amounts shown as StockList::amountText shows the total.
class AmountDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only a value that reads as a number is formatted by Reports::amountText; anything else,
    // including an empty cell, keeps the default text.
    QString displayText(const QVariant& value, const QLocale& locale) const override {
        bool ok = false;
        const double v = value.toString().toDouble(&ok);
        return ok ? Reports::amountText(v) : QStyledItemDelegate::displayText(value, locale);
    }
};
} // namespace

using StockList::State;

TfrmWare_Q::TfrmWare_Q(QWidget* parent, const QVariant& option) : QWidget(parent) {
    setObjectName(QStringLiteral("frmWare_Q"));
    setWindowTitle(QStringLiteral("库存物品一览表"));
    resize(1100, 680);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(6, 6, 6, 6);

    // ---- the filters: a check box beside each value
    GroupBox1 = new QGroupBox(QStringLiteral("查询条件"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* g = new QGridLayout(GroupBox1);
    g->setHorizontalSpacing(6);
    // The caption order fixes each box's index (0 storage, 1 code, 2 type, 3 name, 4 standard, 5
    // remark), which filters(), editBox and the combo connections below rely on.
    const char* captions[] = {"仓库名称", "物品编码", "物品分类", "物品名称", "规格型号", "备       注"};
    for (int i = 0; i < 6; ++i) {
        CheckBox[i] = new QCheckBox(QString::fromUtf8(captions[i]), GroupBox1);
        CheckBox[i]->setObjectName(QStringLiteral("CheckBox%1").arg(i + 1));
    }
    auto box = [this](const char* name) {
        auto* b = new QComboBox(GroupBox1);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumWidth(140);
        return b;
    };
    auto edit = [this](const char* name, int bytes) {
        auto* e = new GbkLineEdit(bytes, QString(), GroupBox1);
        e->setObjectName(QString::fromLatin1(name));
        e->setMinimumWidth(140);
        return e;
    };
    DBLookupComboBox1 = box("DBLookupComboBox1");
    Edit1 = edit("Edit1", ArticleEdit::CodeBytes);
    DBLookupComboBox2 = box("DBLookupComboBox2");
    Edit2 = edit("Edit2", ArticleEdit::NameBytes);
    Edit2->setToolTip(QStringLiteral("物品名称 或 拼音首字母"));
    Edit3 = edit("Edit3", ArticleEdit::StandardBytes);
    Edit4 = edit("Edit4", ArticleEdit::RemarkBytes);
    guarded([this] {
        DBComStorage(DBLookupComboBox1);
        DBComAType(DBLookupComboBox2);
    });
    // No storage and no type is chosen at start. A ticked storage box then sends an empty name
    // (see filters()).
    DBLookupComboBox1->setCurrentIndex(-1);
    DBLookupComboBox2->setCurrentIndex(-1);
    QWidget* values[] = {DBLookupComboBox1, Edit1, DBLookupComboBox2, Edit2, Edit3, Edit4};
    for (int i = 0; i < 6; ++i) {
        // Three pairs per grid row. For example, i = 4 (规格型号) goes to row 1, with its box in
        // column 2 and its value in column 3.
        g->addWidget(CheckBox[i], i / 3, (i % 3) * 2);
        g->addWidget(values[i], i / 3, (i % 3) * 2 + 1);
    }
    for (int c : {1, 3, 5}) g->setColumnStretch(c, 1);

    // Typing a value or picking one ticks its box; Enter in a value edit searches.
    QLineEdit* edits[] = {Edit1, Edit2, Edit3, Edit4};
    // Maps each edit to its check box index: Edit1 to 1, Edit2 to 3, Edit3 to 4, Edit4 to 5.
    const int editBox[] = {1, 3, 4, 5};
    for (int i = 0; i < 4; ++i) {
        QCheckBox* c = CheckBox[editBox[i]];
        // textEdited fires only on the user's typing, not on setText, so text set from code does
        // not tick the box.
        connect(edits[i], &QLineEdit::textEdited, c, [c] { c->setChecked(true); });
        connectGuarded(edits[i], &QLineEdit::returnPressed, this, [this] { BitBtn1Click(); });
    }
    // activated fires only on a user's choice, so the setCurrentIndex(-1) calls above leave both
    // boxes unticked.
    connect(DBLookupComboBox1, &QComboBox::activated, CheckBox[0], [this] { CheckBox[0]->setChecked(true); });
    connect(DBLookupComboBox2, &QComboBox::activated, CheckBox[2], [this] { CheckBox[2]->setChecked(true); });

    // ---- the stock-state options: choosing one searches at once
    auto* states = new QHBoxLayout;
    for (int i = 0; i < StockList::StateCount; ++i) {
        RadioButton[i] = new QRadioButton(StockList::stateCaption(State(i)), GroupBox1);
        RadioButton[i]->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        states->addWidget(RadioButton[i]);
        // clicked also fires on the option already chosen, so that click searches again.
        // setChecked does not emit clicked.
        connectGuarded(RadioButton[i], &QRadioButton::clicked, this, [this] { BitBtn1Click(); });
    }
    // All is chosen by default, and state() falls back to it.
    RadioButton[int(State::All)]->setChecked(true);
    states->addStretch(1);
    g->addLayout(states, 2, 0, 1, 6);

    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), GroupBox1);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumWidth(84);
        return b;
    };
    BitBtn1 = button("BitBtn1", "查询");
    BitBtn2 = button("BitBtn2", "Excel");
    BitBtn3 = button("BitBtn3", "退出");
    // Excel stays off until the first search enables it in run().
    BitBtn2->setEnabled(false);
    // Column 6 is an empty spacer between the filter values and the buttons in column 7.
    g->setColumnMinimumWidth(6, 16);
    g->addWidget(BitBtn1, 0, 7);
    g->addWidget(BitBtn2, 1, 7);
    g->addWidget(BitBtn3, 2, 7);
    top->addWidget(GroupBox1);

    // ---- the result
    DBGrid1 = new DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The delegate is owned by the grid and attached to the amount column by each run(), since
    // that column's index is known only after the query is bound.
    amountDelegate_ = new AmountDelegate(DBGrid1);
    DBGrid1->setToolTip(QStringLiteral("亲，鼠标右键 有惊喜哟！"));
    // These stay hidden, but current(), L1Click and Q1Click read them by field name.
    for (const char* f : {"ID", "AID", "SID"}) DBGrid1->setFieldHidden(QString::fromLatin1(f));
    const struct { const char* field; int width; } widths[] = {
        {"仓库名称", 100}, {"物品分类", 100}, {"物品名称", 200}, {"规格型号", 100},
        {"单价", 60},      {"库存数量", 60},  {"库存金额", 80},  {"备注", 90},
    };
    for (const auto& w : widths) DBGrid1->setFieldWidth(QString::fromUtf8(w.field), w.width);
    top->addWidget(DBGrid1, 1);

    auto* status = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("记录数："), this);
    Label2 = new QLabel(QStringLiteral("库存数量："), this);
    Label3 = new QLabel(QStringLiteral("库存金额："), this);
    int n = 0;
    for (QLabel* l : {Label1, Label2, Label3}) {
        l->setObjectName(QStringLiteral("Label%1").arg(++n));
        l->setMinimumWidth(200);
        status->addWidget(l);
    }
    status->addStretch(1);
    top->addLayout(status);

    // ---- the popup, attached to the grid by the first search
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    addItem("V1", "查看物品流动记录 &V", &TfrmWare_Q::V1Click);
    addItem("B1", "查看物品流动报表 &B", &TfrmWare_Q::B1Click);
    PopupMenu1->addSeparator();
    addItem("K1", "修改库存数量 &K", &TfrmWare_Q::K1Click);
    addItem("J1", "库存流动记录 &J", &TfrmWare_Q::J1Click);
    PopupMenu1->addSeparator();
    addItem("A1", "附件管理 &A", &TfrmWare_Q::A1Click);
    addItem("Y1", "预警设置 &Y", &TfrmWare_Q::Y1Click);
    addItem("M1", "修改物品信息 &M", &TfrmWare_Q::M1Click);
    addItem("P1", "修改物品拼音码 &P", &TfrmWare_Q::P1Click);
    PopupMenu1->addSeparator();
    addItem("I1", "查看图片 &I", &TfrmWare_Q::I1Click);
    addItem("L1", "图片列表 &L", &TfrmWare_Q::L1Click);
    addItem("F1", "文件下载 &F", &TfrmWare_Q::F1Click);
    PopupMenu1->addSeparator();
    addItem("D1", "删除 &D", &TfrmWare_Q::D1Click);
    addItem("Q1", "全部删除 &Q", &TfrmWare_Q::Q1Click);
    DBGrid1->setPopupMenu(PopupMenu1);

    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { closeWindow(); });
    // Focusing the window puts the cursor in the code edit.
    setFocusProxy(Edit1);

    // Opened on a stock state (the start-up reminders): list at once.
    if (const auto s = StockList::stateOf(option.toString())) chooseState(*s);
}

QAction* TfrmWare_Q::addItem(const char* name, const char* caption, void (TfrmWare_Q::*handler)()) {
    QAction* a = PopupMenu1->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
    // The member pointer is captured by value, so every action calls its own handler on this
    // window.
    connectGuarded(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    return a;
}

State TfrmWare_Q::state() const {
    for (int i = 0; i < StockList::StateCount; ++i)
        if (RadioButton[i]->isChecked()) return State(i);
    // Reached only when no option is checked; All is then assumed.
    return State::All;
}

void TfrmWare_Q::chooseState(State s) {
    // setChecked emits no clicked signal, so the search is started here, guarded like the button's
    // own click.
    RadioButton[int(s)]->setChecked(true);
    guarded([this] { BitBtn1Click(); });
}

StockList::Filters TfrmWare_Q::filters() const {
    StockList::Filters f;
    auto ticked = [this](int i, const QString& value) -> std::optional<QString> {
        // An unticked box leaves its filter unset whatever it holds. A ticked box with an empty
        // value passes an empty string on.
        if (!CheckBox[i]->isChecked()) return std::nullopt;
        return value;
    };
    // The storage by the name shown; the type by its name.
    f.storage = ticked(0, DBLookupComboBox1->currentIndex() >= 0 ? DBLookupComboBox1->currentText() : QString());
    f.code = ticked(1, Edit1->text().trimmed());
    f.type = ticked(2, lookupKey(DBLookupComboBox2));
    f.name = ticked(3, Edit2->text().trimmed());
    f.standard = ticked(4, Edit3->text().trimmed());
    f.remark = ticked(5, Edit4->text().trimmed());
    return f;
}

void TfrmWare_Q::BitBtn1Click() { run(StockList::condition(filters(), state())); }

void TfrmWare_Q::run(const StockList::Condition& c) {
    DBGrid1->setQuery(StockList::listStatement(c.text), c.params);
    // The amounts in the grid as in the status bar: two decimals, "," between thousands.
    const int amount = DBGrid1->fieldIndex(QStringLiteral("库存金额"));
    // fieldIndex is negative when the statement has no 库存金额 column; then no delegate is set.
    if (amount >= 0) DBGrid1->setItemDelegateForColumn(amount, amountDelegate_);
    // Kept so that showTotals uses the condition the grid was bound with, not the filters as
    // edited since.
    condition_ = c;
    // Only the first search opens the context menu and the Excel button; later searches skip this.
    if (!searched_) {
        searched_ = true;
        DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
        BitBtn2->setEnabled(true);
    }
    showTotals();
}

void TfrmWare_Q::myRef() {
    // Before the first search there is no bound query and no condition_ to rerun.
    if (!searched_) return;
    DBGrid1->reload();
    showTotals();
}

void TfrmWare_Q::showTotals() {
    // The totals come from their own query on condition_, while the record count is the grid's row
    // count.
    totals_ = StockList::totals(DM().db(), condition_);
    Label1->setText(QStringLiteral("记录数：") + QString::number(DBGrid1->rowCount()));
    Label2->setText(StockList::countText(totals_.count));
    Label3->setText(StockList::amountText(totals_.amount));
}

QStringList TfrmWare_Q::statusTexts() const { return {Label1->text(), Label2->text(), Label3->text()}; }

void TfrmWare_Q::BitBtn2Click() {
    // The export checks the right to export itself.
    if (!searched_) return;
    ExcelExport::Request r;
    r.rows = DBGrid1->model();
    // The totals are the figures of the last showTotals, the same ones the status bar shows.
    r.totals = {{QStringLiteral("库存数量"), totals_.count}, {QStringLiteral("库存金额"), totals_.amount}};
    r.parent = this;
    ExcelExport::run(QStringLiteral("TfrmWare_Q"), r);
}

// ---- the popup --------------------------------------------------------------

TfrmWare_Q::Current TfrmWare_Q::current() const {
    Current c;
    c.row = DBGrid1->currentRow();
    // With no current row, row stays -1 and every text stays empty. Handlers that do not check row
    // pass these empty texts on.
    if (c.row < 0) return c;
    // Fields are read by name, so the column order and the grid's sort do not matter.
    auto text = [this, &c](const char* field) { return DBGrid1->text(c.row, QString::fromUtf8(field)); };
    c.id = text("ID");
    c.aid = text("AID");
    c.sid = text("SID");
    c.code = text("物品编码");
    c.name = text("物品名称");
    c.storage = text("仓库名称");
    c.stock = text("库存数量");
    return c;
}

void TfrmWare_Q::V1Click() {
    const Current c = current();
    if (c.row < 0) return;
    TfrmLDJL dialog(this, c.aid, c.storage, c.stock);
    ArticleTools::runModal(&dialog);
}

void TfrmWare_Q::B1Click() {
    // The report reads the grid's whole model, every listed row in the order shown.
    if (DBGrid1->rowCount() == 0) return;
    TfrmWQ_D dialog(this, DBGrid1->model());
    ArticleTools::runModal(&dialog);
}

void TfrmWare_Q::K1Click() {
    const Current c = current();
    // Needs the modify right. The dialog corrects the UWare row with the grid row's ID.
    if (c.row < 0 || !session().mayModify()) return;
    CountTarget t;
    t.articleName = c.name;
    t.articleId = c.aid;
    t.oldCount = c.stock;
    t.storageId = c.sid;
    t.table = QStringLiteral("UWare");
    t.rowId = c.id;
    // myRef is passed as the callback, so after a change the list and totals are reloaded.
    TfrmMCount dialog(t, [this] { myRef(); }, this);
    ArticleTools::runModal(&dialog);
}

void TfrmWare_Q::J1Click() {
    const Current c = current();
    if (c.row < 0) return;
    // For example, storage 备件仓库, code A1 and name 签字笔 give the caption "备件仓库 A1 签字笔 库存流动记录".
    TfrmWList dialog(this, c.aid.toLongLong(), c.sid.toLongLong(),
                     c.storage + QLatin1Char(' ') + c.code + QLatin1Char(' ') + c.name + QStringLiteral(" 库存流动记录"));
    ArticleTools::runModal(&dialog);
}

void TfrmWare_Q::A1Click() {
    const Current c = current();
    ArticleTools::openAccessories(this, c.aid, c.code, c.name, QStringLiteral("Ware_Q"));
}

void TfrmWare_Q::Y1Click() {
    // A change of the limits can change what a warning option lists.
    const Current c = current();
    // myRef is passed on so the list is rerun once the limits are changed.
    ArticleTools::openWarnings(this, c.aid, c.code, c.name, [this] { myRef(); });
}

void TfrmWare_Q::M1Click() {
    const Current c = current();
    // myRef is passed on because a changed article can change the listed values.
    ArticleTools::editArticle(this, c.aid, QString(), [this] { myRef(); });
}

void TfrmWare_Q::P1Click() {
    const Current c = current();
    ArticleTools::editPinyin(this, c.aid, QString(), [this] { myRef(); });
}

void TfrmWare_Q::I1Click() {
    const Current c = current();
    ArticleTools::openPictureViewer(this, c.aid, c.code, c.name);
}

void TfrmWare_Q::L1Click() {
    // The articles listed now, each once.
    const int n = DBGrid1->rowCount();
    if (n == 0) return;
    QStringList marks;
    QVariantList ids;
    // seen keeps each article once: an article stocked in three storages gives one placeholder and
    // one ID.
    QSet<qlonglong> seen;
    for (int r = 0; r < n; ++r) {
        const qlonglong aid = DBGrid1->value(r, QStringLiteral("AID")).toLongLong();
        if (seen.contains(aid)) continue;
        seen.insert(aid);
        marks << QStringLiteral("?");
        ids << aid;
    }
    // For example, two distinct articles give " AND (ID IN (?,?))" with their IDs bound in the
    // order first met.
    ArticleTools::openPictureList(this, QStringLiteral(" AND (ID IN (") + marks.join(QLatin1Char(',')) + QStringLiteral("))"),
                                  ids);
}

void TfrmWare_Q::F1Click() {
    const Current c = current();
    ArticleTools::downloadFile(this, c.aid, c.code, c.name);
}

void TfrmWare_Q::D1Click() {
    const Current c = current();
    if (c.row < 0 || !session().mayDelete()) return;
    if (!confirmDelete()) return;
    // Removes the single stock row whose ID is the current grid row's ID.
    StockList::removeRows(DM().db(), {c.id.toLongLong()});
    myRef();
}

void TfrmWare_Q::Q1Click() {
    // Exactly the rows listed now.
    const int n = DBGrid1->rowCount();
    if (n == 0 || !session().mayDelete()) return;
    // Declining the question deletes nothing.
    if (!Ui::get().question(QStringLiteral("确认要全部删除吗？该删除将不可恢复！"), QStringLiteral("全部删除"))) return;
    QList<qlonglong> ids;
    ids.reserve(n);
    // IDs come from the grid's rows, so filters edited since the last search are not used.
    for (int r = 0; r < n; ++r) ids << DBGrid1->value(r, QStringLiteral("ID")).toLongLong();
    StockList::removeRows(DM().db(), ids);
    myRef();
}

void TfrmWare_Q::closeWindow() {
    // Inside an MDI area the parent is the sub-window, which has to be closed to remove its frame;
    // otherwise the widget closes itself.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
    else close();
}
