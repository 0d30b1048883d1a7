/*
 * Builds the stocktake query child window and runs its buttons. Each filter check box gates one
 * condition that BitBtn1Click passes to Stocktake::listSql, and the SQL and parameters it returns
 * fill DBGrid1. Every other button acts on the row that currentNum names and reads that
 * stocktake's header fresh from the database before deciding what to do. Open and void end by
 * re-running the query, so the list follows status changes. The stocktake window is created by its
 * registered name through WindowRegistry and run through one replaceable dialog runner shared by
 * all instances.
 */
#include "stocktake/windows/StocktakeQueryWindow.h"

#include "app/windows/DataGrid.h"
#include "app/Session.h"
#include "app/windows/TfrmMain.h"
#include "app/TfrmDM.h"
#include "app/windows/WindowRegistry.h"
#include "exchange/ExcelExport.h"
#include "platform/Clock.h"
#include "platform/Guard.h"
#include "platform/Ui.h"
#include "stocktake/DifferenceModel.h"
#include "stocktake/Stocktake.h"
#include "stocktake/StocktakeSheet.h"
#include "stocktake/windows/StocktakeWindow.h"
#include "app/windows/LookupBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QAction>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shorthand that turns each Chinese literal in this file into a QString.
QString u(const char* s) { return QString::fromUtf8(s); }

// A function-local static, so every TfrmPD_Q shares one runner, set up on first use; the default
// shows the dialog modally with exec().
std::function<void(QDialog&)>& dialogRunner() {
    static std::function<void(QDialog&)> r = [](QDialog& d) { d.exec(); };
    return r;
}

} // namespace

void TfrmPD_Q::setDialogRunner(std::function<void(QDialog&)> runner) {
    // An empty function restores the exec() default instead of being stored, so BtnOpenClick never
    // calls an empty runner.
    dialogRunner() = runner ? std::move(runner) : [](QDialog& d) { d.exec(); };
}

void registerStocktakeWindows() {
    // The option becomes the stocktake number; a null option gives an empty string, and
    // TfrmPD::load then skips the database lookup.
    WindowRegistry::add(QStringLiteral("TfrmPD"), WindowKind::Modal, [](QWidget* parent, const QVariant& option) -> QWidget* {
        return new TfrmPD(parent, option.toString());
    });
    WindowRegistry::add(QStringLiteral("TfrmPD_Q"), WindowKind::Child,
                        [](QWidget* parent, const QVariant&) -> QWidget* { return new TfrmPD_Q(parent); });
}

TfrmPD_Q::TfrmPD_Q(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmPD_Q"));
    setWindowTitle(u("库存盘点查询"));
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    auto* box = new QGroupBox(u("查询条件"), this);
    auto* row = new QHBoxLayout(box);
    CheckBox1 = new QCheckBox(u("盘点日期"), box);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // The range defaults to one month back through today, but it filters only once CheckBox1 is
    // ticked.
    DateTimePicker1 = new QDateEdit(Clock::today().addMonths(-1), box);
    DateTimePicker2 = new QDateEdit(Clock::today(), box);
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker2}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        // Changing either date ticks CheckBox1, so editing a date turns the date filter on; the
        // check box is the context object, so the connection ends with it.
        connect(d, &QDateEdit::dateChanged, CheckBox1, [this] { CheckBox1->setChecked(true); });
    }
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker2->setObjectName(QStringLiteral("DateTimePicker2"));
    CheckBox2 = new QCheckBox(u("盘点仓库"), box);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    DBLookupComboBox1 = new QComboBox(box);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBComStorage(DBLookupComboBox1);
    // Connected after DBComStorage fills the box; activated is emitted only for a user's choice,
    // so only picking a storage ticks CheckBox2.
    connect(DBLookupComboBox1, &QComboBox::activated, CheckBox2, [this] { CheckBox2->setChecked(true); });
    CheckBox3 = new QCheckBox(u("状态"), box);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    ComboStatus = new QComboBox(box);
    ComboStatus->setObjectName(QStringLiteral("ComboStatus"));
    ComboStatus->addItems({Stocktake::statusCounting(), Stocktake::statusPosted(), Stocktake::statusVoid()});
    connect(ComboStatus, &QComboBox::activated, CheckBox3, [this] { CheckBox3->setChecked(true); });
    auto button = [box](const char* objectName, const QString& text) {
        auto* b = new QPushButton(text, box);
        b->setObjectName(QString::fromLatin1(objectName));
        return b;
    };
    BitBtn1 = button("BitBtn1", u("查询（&Q）"));
    BtnOpen = button("BtnOpen", u("打开（&O）"));
    BtnPrint = button("BtnPrint", u("打印（&P）"));
    BtnExcel = button("BtnExcel", QStringLiteral("Excel"));
    BtnVoid = button("BtnVoid", u("作废（&D）"));
    BtnExit = button("BtnExit", u("退出（&X）"));
    row->addWidget(CheckBox1);
    row->addWidget(DateTimePicker1);
    row->addWidget(DateTimePicker2);
    row->addWidget(CheckBox2);
    row->addWidget(DBLookupComboBox1);
    row->addWidget(CheckBox3);
    row->addWidget(ComboStatus);
    row->addStretch(1);
    for (QPushButton* b : {BitBtn1, BtnOpen, BtnPrint, BtnExcel, BtnVoid, BtnExit}) row->addWidget(b);
    top->addWidget(box);
    DBGrid1 = new DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    top->addWidget(DBGrid1, 1);

    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectGuarded(BtnOpen, &QPushButton::clicked, this, [this] { BtnOpenClick(); });
    // Choosing a grid row does the same as the Open button.
    connectGuarded(DBGrid1, &DataGrid::chosen, this, [this] { BtnOpenClick(); });
    connectGuarded(BtnPrint, &QPushButton::clicked, this, [this] { BtnPrintClick(); });
    connectGuarded(BtnExcel, &QPushButton::clicked, this, [this] { BtnExcelClick(); });
    connectGuarded(BtnVoid, &QPushButton::clicked, this, [this] { BtnVoidClick(); });
    // Inside an MDI subwindow the subwindow itself is closed; closing only this widget would leave
    // the subwindow frame open.
    connect(BtnExit, &QPushButton::clicked, this, [this] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
        else close();
    });
    // Runs the query once at construction with every check box unticked, so the window opens with
    // the unfiltered list.
    guarded([this] { BitBtn1Click(); });
}

QString TfrmPD_Q::currentNum() const {
    const int r = DBGrid1->currentRow();
    // Reads the "编号" column of the current row; with no current row the result is empty, and each
    // button handler treats empty as nothing to do.
    return r < 0 ? QString() : DBGrid1->text(r, QStringLiteral("编号"));
}

void TfrmPD_Q::BitBtn1Click() {
    // The number is taken before the requery so the same stocktake can be made current again; if
    // it is no longer in the list, the loop below sets no row.
    const QString keep = currentNum();
    Stocktake::ListFilter f;
    if (CheckBox1->isChecked()) {
        f.from = Clock::dateText(DateTimePicker1->date());
        f.to = Clock::dateText(DateTimePicker2->date());
    }
    if (CheckBox2->isChecked()) f.storageName = DBLookupComboBox1->currentText();
    if (CheckBox3->isChecked()) f.status = ComboStatus->currentText();
    QVariantList params;
    const QString sql = Stocktake::listSql(f, params);
    DBGrid1->setQuery(sql, params);
    // Scans every row; if the number occurs twice, the last match becomes current, because
    // setCurrentRow runs for each match.
    for (int r = 0; r < DBGrid1->rowCount(); ++r)
        if (DBGrid1->text(r, QStringLiteral("编号")) == keep) DBGrid1->setCurrentRow(r);
}

void TfrmPD_Q::BtnOpenClick() {
    const QString num = currentNum();
    if (num.isEmpty()) return;
    // Counting on needs the entry "库存盘点单" (shown in the menu); a posted or
    // voided stocktake only shows.
    if (Stocktake::header(DM().db(), num).counting()) {
        TfrmMain* main = mainWindow();
        QAction* entry = main ? main->entryAction(QStringLiteral("115")) : nullptr;
        // The permission check needs a main window: without one the check is skipped, and with one
        // a missing or hidden entry action refuses.
        if (main && (!entry || !entry->isVisible())) {
            showMessage(u("没有“库存盘点单”的权限，不能继续盘点！"));
            return;
        }
    }
    auto* w = qobject_cast<QDialog*>(WindowRegistry::create(QStringLiteral("TfrmPD"), this, num));
    // A failed create, or a widget that is not a dialog, ends silently.
    if (!w) return;
    // The dialog frees itself once closed; the runner decides how it is shown.
    w->setAttribute(Qt::WA_DeleteOnClose);
    dialogRunner()(*w);
    // Requery after the stocktake window returns, since counting, posting or voiding there may
    // have changed the status.
    BitBtn1Click();
}

void TfrmPD_Q::BtnPrintClick() {
    const QString num = currentNum();
    if (num.isEmpty()) return;
    // A posted count: the difference report to sign; otherwise the count sheet.
    const Stocktake::Header h = Stocktake::header(DM().db(), num);
    // The difference report uses the zero-uncounted setting stored in the header, the one the
    // count was posted with.
    if (h.status == Stocktake::statusPosted()) Stocktake::differenceReport(DM().db(), num, h.zeroUncounted).preview();
    else Stocktake::countSheet(DM().db(), num).preview();
}

void TfrmPD_Q::BtnExcelClick() {
    const QString num = currentNum();
    if (num.isEmpty()) return;
    const Stocktake::Header h = Stocktake::header(DM().db(), num);
    DifferenceModel model;
    // Book quantities are hidden only on a blind count that is still counting; the empty braces
    // pass default DiffOptions.
    model.setDifferences(Stocktake::differences(DM().db(), num, {}), h.blind && h.counting());
    ExcelExport::Request r;
    // The model is a local object, so the request points at valid rows only for the length of this
    // call.
    r.rows = &model;
    r.totals = model.totals();
    r.titleSuffix = QLatin1Char(' ') + num;
    r.parent = this;
    ExcelExport::run(QStringLiteral("TfrmPD"), r);
}

void TfrmPD_Q::BtnVoidClick() {
    const QString num = currentNum();
    // Without delete rights the button does nothing and shows no message.
    if (num.isEmpty() || !session().mayDelete()) return;
    // A count posted or voided (maybe by someone else since the list was read) is refused at once.
    const Stocktake::Header h = Stocktake::header(DM().db(), num);
    if (!h.counting()) {
        // A found stocktake names its current status; one not found gets its own message. In both
        // cases the list is re-read.
        showMessage(h.found ? u("盘点单 %1 %2，不能作废！").arg(num, h.status) : u("没有找到该盘点单！"));
        BitBtn1Click();
        return;
    }
    if (!Ui::get().question(u("确认要作废盘点单 %1 吗？作废后不能再盘点或过账！").arg(num), u("作废"))) return;
    const Stocktake::Outcome o = Stocktake::voidStocktake(DM(), num);
    // The list is re-read before the outcome message, and the message shows whether or not voiding
    // succeeded.
    BitBtn1Click();
    showMessage(o.message);
}
