/*
 * Runs a modal entry dialog whose fields, kinds and rules come from an EntryMembers description
 * looked up by class name. The constructor and buildHeader lay out the header fields, the
 * EntryGrid of lines and the bottom panel, registering each field in controls_ by name so that
 * edit, combo, label and focusControl can find it. The grid's Enter, key-release and lookup
 * signals reach onEnter, recomputeLine and myFindWP. Changing the storage or the main person can
 * empty the lines. myStringLoad resets the grid and applies session defaults, and storageIndex_
 * holds the last accepted storage so that a declined change can be rolled back. A request number
 * given in the options is loaded on the first show.
 */
#include "documents/windows/EntryWindow.h"

#include "app/Session.h"
#include "app/TfrmDM.h"
#include "app/windows/LookupBoxes.h"
#include "app/DocKinds.h"
#include "documents/EntryDraft.h"
#include "documents/windows/EntryGrid.h"
#include "master/windows/GbkLineEdit.h"
#include "platform/Clock.h"
#include "platform/Guard.h"
#include "platform/Money.h"
#include "platform/Ui.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// A field's defaultValue names a session setting; an unknown name yields an empty string, which
// clears the field in applyDefaults.
QString sessionDefault(const QString& name) {
    const Session& s = session();
    if (name == QLatin1String("DefBuyer")) return s.DefBuyer;
    if (name == QLatin1String("DefHandler")) return s.DefHandler;
    if (name == QLatin1String("DefApprover")) return s.DefApprover;
    if (name == QLatin1String("DefStorageID")) return s.DefStorageID;
    return QString();
}

// The label without its padding blanks and colon: "采  购  人：" is "采购人".
QString fieldName(const QString& label) {
    QString t = label;
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0xFF1A));  // "："
    return t;
}

bool isEnterKey(const QEvent* e) {
    if (e->type() != QEvent::KeyPress) return false;
    const int k = static_cast<const QKeyEvent*>(e)->key();
    // Both the main Return key and the keypad Enter count.
    return k == Qt::Key_Return || k == Qt::Key_Enter;
}

} // namespace

EntryWindow::EntryWindow(const QString& className, QWidget* parent, const QVariantMap& options)
    : QDialog(parent), member_(EntryMembers::byClass(className)) {
    setObjectName(member_.objectName);
    setWindowTitle(member_.caption);
    setModal(true);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(14);
    setFont(f);
    resize(1024, 640);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel1"));
    StringGrid1 = new EntryGrid(member_, this);
    auto* bottom = new QGroupBox(QStringLiteral("其他信息"), this);
    bottom->setObjectName(QStringLiteral("GroupBox3"));
    layout->addWidget(top);
    layout->addWidget(StringGrid1, 1);
    // Windows that take goods out of a storage say, under the grid, how much
    // of the current line's article that storage holds now.
    if (!docKind(member_.kind).shortageEnding.isEmpty()) {
        LabStock = new QLabel(this);
        LabStock->setObjectName(QStringLiteral("LabStock"));
        LabStock->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QPalette p = LabStock->palette();
        p.setColor(QPalette::WindowText, QColor(0, 0, 160));
        LabStock->setPalette(p);
        layout->addWidget(LabStock);
        connect(StringGrid1, &QTableWidget::currentCellChanged, this, [this] { guarded([this] { showLineStock(); }); });
    }
    layout->addWidget(bottom);
    buildHeader(top, bottom);

    // The grid's popup: the picture of the current line's article.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // "&P" lets the P key choose the item while the menu is open.
    P1 = PopupMenu1->addAction(QStringLiteral("查看图片 &P"));
    P1->setObjectName(QStringLiteral("P1"));
    connectGuarded(P1, &QAction::triggered, this, [this] { P1Click(); });
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The click position is relative to the grid's viewport, so it is mapped from there to the
    // screen.
    connect(StringGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(StringGrid1->viewport()->mapToGlobal(pos)); });

    connect(StringGrid1, &EntryGrid::enterPressed, this,
            [this](int row, int column) { guarded([&] { onEnter(row, column); }); });
    connect(StringGrid1, &EntryGrid::keyReleased, this, [this] { guarded([&] { onKeyReleased(); }); });
    connect(StringGrid1, &EntryGrid::lookupRequested, this, [this] { guarded([&] { myFindWP(); }); });

    // FormCreate: the lists, today's date, the grid reset with the defaults.
    DateTimePicker1->setDate(Clock::today());
    myStringLoad();

    RequestNum = options.value(QStringLiteral("RequestNum")).toString();
    // Kinds without request prefill drop the number, so showEvent loads nothing for them.
    if (!member_.requestPrefill) RequestNum.clear();
    // This runs after myStringLoad, so the defaults cannot overwrite the returner and the line
    // that come from the list.
    if (member_.kind == DocKind::GH) loadReturnLine(options);
}

// ---- Layout ----------------------------------------------------------------

QWidget* EntryWindow::makeField(const EntryField& f, QWidget* parent) {
    switch (f.role) {
    case FieldRole::Date: {
        auto* d = new QDateEdit(parent);
        d->setObjectName(f.name);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        // The window keeps the last date field created as DateTimePicker1.
        DateTimePicker1 = d;
        return d;
    }
    case FieldRole::Storage:
    case FieldRole::Pack: {
        auto* box = new QComboBox(parent);
        box->setObjectName(f.name);
        box->setMinimumWidth(140);
        if (f.role == FieldRole::Storage) {
            DBComStorage(box);
            // activated fires only on a user's choice, not on a programmatic index change. Only
            // the main storage field triggers storageChosen, so a destination box's change keeps
            // the lines.
            connectGuarded(box, &QComboBox::activated, this, [this, name = f.name] {
                if (name == member_.storageField) storageChosen();
            });
        } else {
            DBComUAPack(box);
            connectGuarded(box, &QComboBox::activated, this, [this] { DBLookupComboBox2Click(); });
        }
        // The boxes start with nothing chosen; applyDefaults then picks the session's storage
        // where one is set.
        box->setCurrentIndex(-1);
        return box;
    }
    default: {
        auto* e = new QLineEdit(parent);
        e->setObjectName(f.name);
        // A text longer than the field's column is refused with a message, never cut.
        if (f.maxLength > 0) limitLength(e, f.maxLength, fieldName(f.label));
        e->setMinimumWidth(f.role == FieldRole::Remark ? 240 : 120);
        if (f.role == FieldRole::Person) e->setToolTip(QStringLiteral("录入姓名拼音首字母，按回车"));
        return e;
    }
    }
}

void EntryWindow::buildHeader(QWidget* top, QWidget* bottom) {
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    QList<QGridLayout*> grids;
    for (int g = 0; g < member_.groupTitles.size(); ++g) {
        auto* box = new QGroupBox(member_.groupTitles.at(g), top);
        box->setObjectName(QStringLiteral("GroupBox%1").arg(g + 1));
        auto* grid = new QGridLayout(box);
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(4);
        // With several groups the first box gets stretch 5 against 4 for the others; a single
        // group gets 4.
        topLayout->addWidget(box, g == 0 && member_.groupTitles.size() > 1 ? 5 : 4);
        grids << grid;
    }
    auto* bottomGrid = new QGridLayout(bottom);
    // Two fields per row fit beside another group box; a single group holds three.
    const int perRow = member_.groupTitles.size() > 1 ? 2 : 3;
    QList<int> placed(grids.size(), 0);
    QWidget* remarkField = nullptr;
    for (const EntryField& f : member_.fields) {
        QWidget* host = f.group == 2 ? bottom : grids.at(f.group)->parentWidget();
        QWidget* w = makeField(f, host);
        controls_.insert(f.name, w);
        auto* label = new QLabel(f.label, host);
        label->setBuddy(w);
        if (!f.toolTip.isEmpty()) {
            w->setToolTip(f.toolTip);
            label->setToolTip(f.toolTip);
        }
        // Fields of group 2 (the remark under the grid) go to row 0 of the bottom panel, spanning
        // columns 1 to 3.
        if (f.group == 2) {
            bottomGrid->addWidget(label, 0, 0);
            bottomGrid->addWidget(w, 0, 1, 1, 3);
            remarkField = w;
            continue;
        }
        QGridLayout* grid = grids.at(f.group);
        // The remark of the purchase and return-to-supplier headers takes a line of its own.
        const bool wide = f.role == FieldRole::Remark;
        int& n = placed[f.group];
        // A wide field starts a new row and takes all perRow slots. For example, with perRow 2 and
        // 3 slots used, it moves to slot 4, which is row 2 at column 0. It spans 3 grid columns,
        // and placed becomes 6.
        if (wide && n % perRow != 0) n += perRow - n % perRow;
        const int row = n / perRow;
        const int col = (n % perRow) * 2;
        grid->addWidget(label, row, col);
        grid->addWidget(w, row, col + 1, 1, wide ? perRow * 2 - 1 : 1);
        n += wide ? perRow : 1;
    }

    // Hidden labels: the main person's department, the chosen supplier.
    auto addHidden = [this, top](const QString& name) {
        auto* l = new QLabel(top);
        l->setObjectName(name);
        l->hide();
        controls_.insert(name, l);
    };
    if (!member_.departmentLabel.isEmpty()) addHidden(member_.departmentLabel);
    if (controls_.contains(QStringLiteral("Edit1")) && member_.fields.front().role == FieldRole::SupplierName) {
        addHidden(QStringLiteral("LabJSSID"));
        QGridLayout* grid = grids.at(0);
        // The hint goes on the first row after the placed fields; for example, 5 slots at 2 per
        // row gives row 3. It spans 4 columns, or 3 when the import button takes column 3.
        const int row = (placed[0] + perRow - 1) / perRow;
        auto* hint = new QLabel(QStringLiteral("录入商家名称或拼音首字母按回车..."), grid->parentWidget());
        hint->setObjectName(QStringLiteral("Label13"));
        grid->addWidget(hint, row, 0, 1, member_.importButton ? 3 : 4);
        if (member_.importButton) {
            Button1 = new QPushButton(QStringLiteral("导入采购物品信息"), grid->parentWidget());
            Button1->setObjectName(QStringLiteral("Button1"));
            Button1->setAutoDefault(false);
            grid->addWidget(Button1, row, 3);
            connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
        }
    }

    // Bottom panel: the hints and the two buttons.
    auto* hint1 = new QLabel(
        QStringLiteral("中间物品信息 请在 物品编码 处录入 物品编码 或 物品名称 或 拼音码 按回车或鼠标双击进行选择"), bottom);
    hint1->setObjectName(QStringLiteral("Label1"));
    auto* hint2 = new QLabel(member_.personHint, bottom);
    hint2->setObjectName(QStringLiteral("Label2"));
    for (QLabel* l : {hint1, hint2}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, QColor(0, 0, 160));
        l->setPalette(p);
    }
    bottomGrid->addWidget(hint1, 1, 0, 1, 4);
    bottomGrid->addWidget(hint2, 2, 0, 1, 4);
    BitBtn1 = new QPushButton(QStringLiteral("保存"), bottom);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("退出"), bottom);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    for (QPushButton* b : {BitBtn1, BitBtn2}) {
        b->setAutoDefault(false);
        b->setMinimumSize(96, 30);
    }
    // The buttons span rows 0 to 2 in columns 4 and 5, to the right of the remark and the hints.
    bottomGrid->addWidget(BitBtn1, 0, 4, 3, 1, Qt::AlignVCenter);
    bottomGrid->addWidget(BitBtn2, 0, 5, 3, 1, Qt::AlignVCenter);
    bottomGrid->setColumnStretch(3, 1);
    for (QGridLayout* grid : grids)
        for (int c = 1; c < perRow * 2; c += 2) grid->setColumnStretch(c, 1);
    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Ctrl+S saves from anywhere in the window.
    auto* saveKey = new QShortcut(QKeySequence::Save, this);
    // The shortcut clicks the button, so a save through Ctrl+S runs the same guarded handler.
    connect(saveKey, &QShortcut::activated, BitBtn1, &QPushButton::click);

    // Tab order: the header fields as laid out, the lines, the remark, the buttons.
    QWidget* previous = nullptr;
    auto chain = [&previous](QWidget* w) {
        if (previous) setTabOrder(previous, w);
        previous = w;
    };
    for (const EntryField& f : member_.fields)
        if (f.group != 2) chain(controls_.value(f.name));
    if (Button1) chain(Button1);
    chain(StringGrid1);
    if (remarkField) chain(remarkField);
    chain(BitBtn1);
    chain(BitBtn2);

    // Enter moves on in the header; person and supplier fields open their finders instead.
    enterMovesFocus(this);
    datesTakeOneTab(this);
    for (const EntryField& f : member_.fields) {
        auto* e = qobject_cast<QLineEdit*>(controls_.value(f.name));
        if (!e) continue;
        // Enter and double clicks on these edits are intercepted by eventFilter.
        if (f.role == FieldRole::Person || f.role == FieldRole::SupplierName) e->installEventFilter(this);
        if (f.role == FieldRole::SupplierName) {
            // Emptying the supplier name forgets the supplier; so does typing
            // another name over a chosen one (it is no longer that supplier).
            connect(e, &QLineEdit::textChanged, this, [this](const QString& t) {
                // textChanged also fires for programmatic changes, so resetHeader's clear forgets
                // the supplier's Edit2 to Edit5 and LabJSSID as well.
                if (!t.isEmpty()) return;
                for (const char* n : {"Edit2", "Edit3", "Edit4", "Edit5"}) setControlText(QString::fromLatin1(n), QString());
                setControlText(QStringLiteral("LabJSSID"), QString());
            });
            // textEdited fires only for typing, so a supplier written in by the finder keeps its
            // LabJSSID.
            connect(e, &QLineEdit::textEdited, this, [this] { setControlText(QStringLiteral("LabJSSID"), QString()); });
        }
        if (f.name == member_.mainPerson && !member_.departmentLabel.isEmpty()) {
            // A name typed over the chosen person has no department until chosen again.
            connect(e, &QLineEdit::textEdited, this, [this] { setControlText(member_.departmentLabel, QString()); });
        }
        if (f.name == member_.mainPerson && member_.clearsOnPersonChange) {
            // textChanged also fires when the returner is set in code, such as by the defaults,
            // resetHeader or loadReturnLine. For that reason, loadReturnLine writes its line only
            // after setting the person.
            connect(e, &QLineEdit::textChanged, this, [this] { clearAllLines(); });
        }
    }
}

// These accessors give null for an unknown name or a widget of another type.
QLineEdit* EntryWindow::edit(const QString& name) const { return qobject_cast<QLineEdit*>(controls_.value(name)); }
QComboBox* EntryWindow::combo(const QString& name) const { return qobject_cast<QComboBox*>(controls_.value(name)); }
QLabel* EntryWindow::label(const QString& name) const { return qobject_cast<QLabel*>(controls_.value(name)); }

QString EntryWindow::storageId(const QString& field) const {
    const QComboBox* b = combo(field);
    // A missing box gives an empty id, which the callers treat as no storage chosen.
    return b ? lookupKey(b) : QString();
}

QString EntryWindow::storageName(const QString& field) const {
    const QComboBox* b = combo(field);
    // An empty name means no storage is chosen (index -1).
    return b && b->currentIndex() >= 0 ? b->currentText() : QString();
}

// ---- Reset -----------------------------------------------------------------

void EntryWindow::resetHeader() {
    for (const EntryField& f : member_.fields) {
        if (auto* e = edit(f.name)) e->clear();
        else if (f.role == FieldRole::Storage || f.role == FieldRole::Pack) combo(f.name)->setCurrentIndex(-1);
    }
    if (!member_.departmentLabel.isEmpty()) setControlText(member_.departmentLabel, QString());
    setControlText(QStringLiteral("LabJSSID"), QString());
    // Recording the cleared index makes the next storage choice count as a change.
    rememberStorage();
}

void EntryWindow::rememberStorage() {
    const QComboBox* box = combo(member_.storageField);
    storageIndex_ = box ? box->currentIndex() : -1;
}

void EntryWindow::applyDefaults() {
    for (const EntryField& f : member_.fields) {
        if (f.defaultValue.isEmpty()) continue;
        const QString v = sessionDefault(f.defaultValue);
        if (auto* e = edit(f.name)) e->setText(v);
        else if (auto* b = combo(f.name)) {
            // A default key missing from the box leaves it with no selection rather than keeping
            // an earlier one.
            if (!setLookupKey(b, v)) b->setCurrentIndex(-1);
        }
    }
    // The default storage becomes the one that storageChosen compares against and rolls back to.
    rememberStorage();
}

void EntryWindow::myStringLoad() {
    // The record of dismissed quick entries is emptied together with the grid, so a fresh document
    // offers them again.
    quickEntryDismissed_.clear();
    StringGrid1->reset();
    applyDefaults();
}

void EntryWindow::clearAllLines() {
    for (int r = 1; r <= EntryGrid::Lines; ++r) StringGrid1->clearLine(r);
}

void EntryWindow::storageChosen() {
    QComboBox* box = combo(member_.storageField);
    const int chosen = box->currentIndex();
    // A choice equal to the stored index changes nothing. The lines are also kept for kinds that
    // do not clear on a storage change.
    if (member_.clearsOnStorageChange && chosen != storageIndex_) {
        // The lines were taken from the storage chosen before: another storage
        // starts them anew, but typed lines are only thrown away when the user
        // says so; No keeps the storage and the lines as they were.
        if (hasLineData()) {
            const bool drop = Ui::get().question(QStringLiteral("明细尚未保存，确定放弃吗？"), windowTitle());
            if (!drop) {
                // The blocker keeps the restored index from reaching the box's signal handlers.
                const QSignalBlocker block(box);
                box->setCurrentIndex(storageIndex_);
                return;
            }
        }
        clearAllLines();
    }
    // The stored index is taken over only once the change is accepted; it then drives the stock
    // shown under the grid.
    storageIndex_ = chosen;
    showLineStock();
}

// ---- FinderHost ------------------------------------------------------------

QString EntryWindow::lineCell(int row, int column) { return StringGrid1->cellText(row, column); }

void EntryWindow::setLineCell(int row, int column, const QString& text) {
    if (row < 1 || row > EntryGrid::Lines) return;
    // Writing a code into column 1 first clears the line, so a new article does not inherit the
    // previous article's cells.
    if (column == 1) StringGrid1->clearLine(row);
    StringGrid1->setCellText(row, column, text);
}

void EntryWindow::focusLines() { StringGrid1->setFocus(Qt::OtherFocusReason); }

void EntryWindow::focusControl(const QString& name) {
    // The name "DateTimePicker1" reaches the date field even when it is not registered under that
    // name in controls_.
    if (QWidget* w = controls_.value(name)) w->setFocus(Qt::OtherFocusReason);
    else if (name == QLatin1String("DateTimePicker1") && DateTimePicker1) DateTimePicker1->setFocus(Qt::OtherFocusReason);
}

void EntryWindow::focusCell(int row, int column) {
    // A row out of range leaves the current cell alone, but the grid still takes the focus; a
    // column below 1 becomes 1.
    if (row >= 1 && row <= EntryGrid::Lines) StringGrid1->setCurrentCell(row, column >= 1 ? column : 1);
    focusLines();
}

// ---- Grid events -----------------------------------------------------------

void EntryWindow::onEnter(int row, int column) {
    if (row < 1) return;
    // myFindWP may already have moved the cursor, for example to the next line after a single hit.
    // The row check below then stops a second move.
    myFindWP();
    showLineStock();
    // Move on by the column that was current when Enter was pressed.
    const bool onLine = member_.navigateByCode ? !lineCell(row, 1).isEmpty()
                                               : !lineCell(row, member_.articleIdColumn).isEmpty();
    if (!onLine || StringGrid1->currentRow() != row) return;
    // With navigateByCode, Enter walks through columns 1, 5, 6 and then the next line's code;
    // otherwise it goes 1, 6 and the next line. From column 6 of the last line it stays put.
    if (column == 1) StringGrid1->setCurrentCell(row, member_.navigateByCode ? 5 : 6);
    else if (column == 5 && member_.navigateByCode) StringGrid1->setCurrentCell(row, 6);
    else if (column == 6 && row < EntryGrid::Lines) StringGrid1->setCurrentCell(row + 1, 1);
}

void EntryWindow::recomputeLine(int row) {
    if (row < 1 || row > EntryGrid::Lines) return;
    // An empty code removes the whole line if any other cell, hidden ones included, still has
    // text.
    if (lineCell(row, 1).isEmpty()) {
        // Erasing the code removes the line, hidden cells included.
        bool any = false;
        for (int c = 2; c <= StringGrid1->lastColumn() && !any; ++c) any = !lineCell(row, c).isEmpty();
        if (any) StringGrid1->clearLine(row);
        return;
    }
    // Empty price, quantity and loan-day cells become "0" so that the amount can always be
    // computed. For example, a price of 2.5 and a quantity of 4 give an amount of 10.
    if (member_.keys[5] == KeyRule::Decimal && lineCell(row, 5).isEmpty()) StringGrid1->setCellText(row, 5, QStringLiteral("0"));
    if (lineCell(row, 6).isEmpty()) StringGrid1->setCellText(row, 6, QStringLiteral("0"));
    if (member_.defaultLoanDays && lineCell(row, 9).isEmpty()) StringGrid1->setCellText(row, 9, QStringLiteral("0"));
    double price = 0, quantity = 0;
    if (!Money::parse(lineCell(row, 5), &price)) price = 0;
    if (!Money::parse(lineCell(row, 6), &quantity)) quantity = 0;
    StringGrid1->setCellText(row, 7, Money::text(price * quantity));
}

bool EntryWindow::hasLineData() const {
    // Cells holding only blanks do not count as data.
    for (int r = 1; r <= EntryGrid::Lines; ++r)
        for (int c = 1; c <= StringGrid1->lastColumn(); ++c)
            if (!StringGrid1->cellText(r, c).trimmed().isEmpty()) return true;
    return false;
}

void EntryWindow::reject() {
    // This covers the 退出 button, Escape and closing the window: unsaved lines need the user's
    // consent.
    if (hasLineData() && !Ui::get().question(QStringLiteral("明细尚未保存，确定放弃吗？"), windowTitle())) return;
    QDialog::reject();
}

void EntryWindow::onKeyReleased() {
    // Every key released in the grid recomputes the current line's amount.
    recomputeLine(StringGrid1->currentRow());
    showLineStock();
}

void EntryWindow::showLineStock() {
    if (!LabStock) return;
    // The current line; on a new empty line, the one just filled above it.
    int line = StringGrid1->currentRow();
    if (line > 1 && lineCell(line, member_.articleIdColumn).isEmpty()) --line;
    const QString article = line >= 1 ? lineCell(line, member_.articleIdColumn) : QString();
    const QString storage = storageId(member_.storageField);
    if (article.isEmpty() || storage.isEmpty()) {
        LabStock->clear();
        return;
    }
    // A missing stock row gives an invalid value, shown as 0. The ids are sent as integers.
    const QVariant now = DM().db().scalar(QStringLiteral("SELECT WCount FROM UWare WHERE AID = ? AND SID = ?"),
                                          {article.toLongLong(), storage.toLongLong()});
    LabStock->setText(QStringLiteral("%1 %2 在 %3 的库存：%4")
                          .arg(lineCell(line, 1), lineCell(line, 2), storageName(member_.storageField),
                               Money::text(now.isValid() ? now.toDouble() : 0)));
}

bool EntryWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* e = qobject_cast<QLineEdit*>(watched);
    // Enter or a double click in a watched edit opens a finder, and the event is consumed so it
    // goes no further.
    if (e && (isEnterKey(event) || event->type() == QEvent::MouseButtonDblClick)) {
        guarded([&] {
            // Edit1 is a supplier name only in windows that hold LabJSSID; any other watched edit
            // is a person field.
            if (e->objectName() == QLatin1String("Edit1") && controls_.contains(QStringLiteral("LabJSSID")))
                supplierLookup();
            else personLookup(e);
        });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void EntryWindow::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // shown_ limits the request's lines to the first show, so showing the window again does not
    // load them twice.
    if (shown_) return;
    shown_ = true;
    // FormShow: the lines of a request.
    if (!RequestNum.isEmpty()) guarded([this] { loadRequest(); });
}
