/*
 * Three modal dialogs built on UserGrants: TfrmLevel edits a user's menu grants and three rights,
 * TfrmLW edits storage grants, and TfrmChangePass changes the logged-in user's password. The two
 * grant dialogs fill their check lists in FormShow, which the constructor calls. On 保存 they pass
 * the ticked item texts back to UserGrants, show a message and close with accept; 退出 closes with
 * reject and writes nothing. TfrmLevel lays its list out in four columns and recomputes the grid
 * size each time the list's viewport is resized. TfrmChangePass keeps the dialog open on failure,
 * with focus on the field the result names.
 */
#include "master/windows/UserWindows.h"

#include "app/TfrmDM.h"
#include "app/windows/WindowRegistry.h"
#include "master/windows/GbkLineEdit.h"
#include "master/windows/TfrmRegister.h"
#include "master/windows/UserGrants.h"
#include "platform/Guard.h"
#include "platform/Ui.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

QListWidgetItem* checkItem(QListWidget* list, const UserGrants::CheckItem& c) {
    // Constructing the item with the list as its parent appends it to the list. The flags leave
    // out ItemIsEditable, so the text, which carries the code, cannot be changed.
    auto* item = new QListWidgetItem(c.text, list);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(c.checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// Returns the checked item texts in list order. These are the strings the save functions parse.
QStringList ticked(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) out << list->item(i)->text();
    return out;
}

QPushButton* button(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumWidth(90);
    return b;
}

void dialogFlags(QDialog* d) {
    // The dialog gets only a title bar and a close button, with no minimize or maximize.
    d->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    d->setModal(true);
}

// The rights windows: caption and group title, and a check list inside the group.
QVBoxLayout* checkListGroup(QDialog* d, const QString& title, QGroupBox** group, QListWidget** list) {
    // The group and list are returned through the out-parameters so the caller can store them in
    // its own members. The returned layout is used to add the button bar below the group.
    dialogFlags(d);
    d->setWindowTitle(title);
    auto* layout = new QVBoxLayout(d);
    *group = new QGroupBox(title, d);
    (*group)->setObjectName(QStringLiteral("GroupBox1"));
    auto* gl = new QVBoxLayout(*group);
    *list = new QListWidget(*group);
    (*list)->setObjectName(QStringLiteral("CheckListBox1"));
    gl->addWidget(*list);
    layout->addWidget(*group, 1);
    return layout;
}

} // namespace

// ---- menu rights --------------------------------------------------------

TfrmLevel::TfrmLevel(QWidget* parent, qlonglong uid, const QString& userName) : QDialog(parent), uid_(uid) {
    setObjectName(QStringLiteral("frmLevel"));
    auto* layout = checkListGroup(this, userName + QStringLiteral(" 的操作权限"), &GroupBox1, &CheckListBox1);
    // With top-to-bottom flow and wrapping, entries fill a column and then continue in the next
    // one, which gives the four-column reading order.
    CheckListBox1->setFlow(QListView::TopToBottom);
    CheckListBox1->setWrapping(true);
    CheckListBox1->setResizeMode(QListView::Adjust);
    CheckListBox1->setUniformItemSizes(true);
    // Four columns that always fit: a horizontal scroll bar would take the
    // height of the last row and push entries into a fifth column.
    CheckListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The filter watches the viewport rather than the list, because the viewport size is what
    // layoutColumns divides.
    CheckListBox1->viewport()->installEventFilter(this);

    auto* bar = new QHBoxLayout;
    CheckBox1 = new QCheckBox(QStringLiteral("全选"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new QCheckBox(QStringLiteral("修改"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox3 = new QCheckBox(QStringLiteral("删除"), this);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    CheckBox4 = new QCheckBox(QStringLiteral("导出"), this);
    CheckBox4->setObjectName(QStringLiteral("CheckBox4"));
    for (QCheckBox* c : {CheckBox1, CheckBox2, CheckBox3, CheckBox4}) bar->addWidget(c);
    bar->addStretch(1);
    BitBtn1 = button(this, "BitBtn1", "保存");
    BitBtn2 = button(this, "BitBtn2", "退出");
    bar->addWidget(BitBtn1);
    bar->addWidget(BitBtn2);
    layout->addLayout(bar);

    // clicked is emitted only on a user click, not on setChecked. CheckBox1 is never set by
    // FormShow, so it always starts unticked.
    connectGuarded(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { reject(); });

    // The list must be filled before sizing, because the row count comes from the item count.
    FormShow();
    // Four columns of entries, all in view.
    const int rows = static_cast<int>(std::ceil(CheckListBox1->count() / 4.0));
    const int itemHeight = qMax(fontMetrics().height() + 6, CheckListBox1->sizeHintForRow(0));
    CheckListBox1->setMinimumSize(4 * 190, qMax(1, rows) * itemHeight + 2 * CheckListBox1->frameWidth() + 4);
    layoutColumns();
}

void TfrmLevel::FormShow() {
    CheckListBox1->clear();
    for (const UserGrants::CheckItem& c : UserGrants::menuItems(DM(), uid_)) checkItem(CheckListBox1, c);
    const UserGrants::Rights r = UserGrants::rights(DM(), uid_);
    CheckBox2->setChecked(r.modify);
    CheckBox3->setChecked(r.remove);
    CheckBox4->setChecked(r.exportData);
}

void TfrmLevel::layoutColumns() {
    const int n = CheckListBox1->count();
    // An empty list returns early, which avoids dividing the viewport height by zero rows.
    if (n == 0) return;
    const int rows = static_cast<int>(std::ceil(n / 4.0));
    const QSize vp = CheckListBox1->viewport()->size();
    // A column holds exactly rows entries: the grid's height divides the
    // viewport's, so the last entry of a column never wraps into the next.
    const QSize grid(qMax(60, vp.width() / 4), qMax(1, vp.height() / rows));
    // The grid is set only when it differs, so a resize that yields the same cell does not re-lay
    // the list.
    if (CheckListBox1->gridSize() != grid) CheckListBox1->setGridSize(grid);
}

bool TfrmLevel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == CheckListBox1->viewport() && event->type() == QEvent::Resize) layoutColumns();
    // The event is passed on and not consumed, so the viewport still handles its own resize.
    return QDialog::eventFilter(watched, event);
}

void TfrmLevel::CheckBox1Click() {
    const bool on = CheckBox1->isChecked();
    // 全选 drives every menu entry and all three rights together, to the box's new state.
    for (int i = 0; i < CheckListBox1->count(); ++i) CheckListBox1->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    CheckBox2->setChecked(on);
    CheckBox3->setChecked(on);
    CheckBox4->setChecked(on);
}

void TfrmLevel::BitBtn1Click() {
    UserGrants::Rights r;
    r.modify = CheckBox2->isChecked();
    r.remove = CheckBox3->isChecked();
    r.exportData = CheckBox4->isChecked();
    UserGrants::saveMenuGrants(DM(), uid_, ticked(CheckListBox1), r);
    showMessage(GroupBox1->title() + QStringLiteral(" 保存成功！重新登录软件后生效。"));
    // Only this dialog refreshes the user register, because it rewrites SUser's rights columns.
    // refKeeping keeps this user as the current row.
    if (auto* users = latestWindow<TfrmRegister>(QStringLiteral("TfrmUser"))) users->refKeeping(uid_);
    accept();
}

// ---- storage rights -----------------------------------------------------

TfrmLW::TfrmLW(QWidget* parent, qlonglong uid, const QString& userName) : QDialog(parent), uid_(uid) {
    setObjectName(QStringLiteral("frmLW"));
    auto* layout = checkListGroup(this, userName + QStringLiteral(" 的仓库权限"), &GroupBox1, &CheckListBox1);
    // This window has no column layout, so a fixed minimum size stands in for the TfrmLevel
    // sizing.
    CheckListBox1->setMinimumSize(300, 320);

    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    BitBtn1 = button(this, "BitBtn1", "保存");
    BitBtn2 = button(this, "BitBtn2", "退出");
    bar->addWidget(BitBtn1);
    bar->addWidget(BitBtn2);
    layout->addLayout(bar);

    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { reject(); });

    FormShow();
}

void TfrmLW::FormShow() {
    CheckListBox1->clear();
    for (const UserGrants::CheckItem& c : UserGrants::storageItems(DM(), uid_)) checkItem(CheckListBox1, c);
}

void TfrmLW::BitBtn1Click() {
    // Unlike TfrmLevel, this save does not refresh the user register window.
    UserGrants::saveStorageGrants(DM(), uid_, ticked(CheckListBox1));
    showMessage(GroupBox1->title() + QStringLiteral(" 保存成功！重新登录软件后生效。"));
    accept();
}

// ---- password -----------------------------------------------------------

TfrmChangePass::TfrmChangePass(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmChangePass"));
    dialogFlags(this);
    setWindowTitle(QStringLiteral("修改密码"));

    auto* layout = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(QStringLiteral("密码信息"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* gl = new QGridLayout(GroupBox1);
    const char* captions[3] = {"原  密  码：", "新  密  码：", "确认密码："};
    // The array holds pointers to the member pointers, so the loop can assign Edit1 to Edit3 in
    // caption order.
    QLineEdit** edits[3] = {&Edit1, &Edit2, &Edit3};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(QString::fromUtf8(captions[i]), GroupBox1);
        auto* e = new QLineEdit(GroupBox1);
        e->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        limitLength(e, 12, QStringLiteral("密码"));
        e->setEchoMode(QLineEdit::Password);
        e->setMinimumWidth(180);
        label->setBuddy(e);
        gl->addWidget(label, i, 0);
        gl->addWidget(e, i, 1);
        *edits[i] = e;
    }
    layout->addWidget(GroupBox1);

    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    BitBtn1 = button(this, "BitBtn1", "确认");
    // As the default button, 确认 takes Enter from any of the edits. 退出 has autoDefault switched off
    // so that it never takes Enter by gaining focus.
    BitBtn1->setDefault(true);
    BitBtn2 = button(this, "BitBtn2", "退出");
    BitBtn2->setAutoDefault(false);
    bar->addWidget(BitBtn1);
    bar->addWidget(BitBtn2);
    layout->addLayout(bar);

    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
    Edit1->setFocus();
}

void TfrmChangePass::BitBtn1Click() {
    const UserGrants::PasswordResult r = UserGrants::changePassword(DM(), Edit1->text(), Edit2->text(), Edit3->text());
    showMessage(r.message);
    if (!r.ok) {
        // Focus code 1 selects Edit1 and 2 selects Edit2. Any other value, including 0 for a
        // missing user, lands on Edit3, and the dialog stays open.
        QLineEdit* target = r.focus == 1 ? Edit1 : r.focus == 2 ? Edit2 : Edit3;
        target->setFocus();
        target->selectAll();
        return;
    }
    accept();
}
