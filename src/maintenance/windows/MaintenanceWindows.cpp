/*
 * Builds the backup, restore and clearing dialogs and wires them up, then registers them by class
 * name as modal windows, along with the settings windows and the audit window. Each constructor
 * lays out its widgets under fixed object names and routes button clicks through connectGuarded to
 * the Click methods. The Click methods read what the user picked, ask for confirmation where
 * needed and hand the work to Maintenance. A successful restore then reloads the session, and
 * clearing ends the program once the dialog is accepted.
 */
#include "maintenance/windows/MaintenanceWindows.h"
#include "maintenance/windows/AuditWindow.h"

#include "app/Session.h"
#include "app/TfrmDM.h"
#include "app/windows/WindowRegistry.h"
#include "maintenance/windows/DialogParts.h"
#include "maintenance/Maintenance.h"
#include "maintenance/windows/SettingsWindows.h"
#include "platform/Clock.h"
#include "platform/Guard.h"
#include "platform/Ui.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using DialogParts::button;

namespace {

// "label  [read-only field] [选择路径]", the row of the backup and restore windows.
QLineEdit* pathRow(QDialog* d, QVBoxLayout* layout, const QString& caption, QPushButton** pick) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(caption, d));
    auto* edit = new QLineEdit(d);
    // Each dialog that uses this row has exactly one, so the names Edit1 and Button1 do not clash.
    edit->setObjectName(QStringLiteral("Edit1"));
    // The field is read-only, so a path only arrives through the picker button, and the Click
    // handlers treat an empty field as nothing chosen.
    edit->setReadOnly(true);
    edit->setMinimumWidth(300);
    row->addWidget(edit, 1);
    *pick = button(d, "Button1", QStringLiteral("选择路径"));
    row->addWidget(*pick);
    layout->addLayout(row);
    return edit;
}

QHBoxLayout* buttonBar(QVBoxLayout* layout) {
    auto* bar = new QHBoxLayout;
    // The stretch is added before any button, so the buttons added later sit at the right end of
    // the bar.
    bar->addStretch(1);
    layout->addLayout(bar);
    return bar;
}

} // namespace

// ---- backup --------------------------------------------------------------

TfrmBackup::TfrmBackup(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmBackup"));
    DialogParts::dialogFlags(this, QStringLiteral("数据备份"));
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(QStringLiteral("单击[选择路径]按钮选择正确备份路径，再单击[备份]按钮即可。"), this);
    note->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(note);
    Edit1 = pathRow(this, layout, QStringLiteral("选择备份路径："), &Button1);
    auto* bar = buttonBar(layout);
    BitBtn1 = button(this, "BitBtn1", QStringLiteral("备份"));
    BitBtn2 = button(this, "BitBtn2", QStringLiteral("退出"));
    bar->addWidget(BitBtn1);
    bar->addWidget(BitBtn2);

    connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
}

void TfrmBackup::Button1Click() {
    const QString folder = Ui::get().folderName(QStringLiteral("选择备份路径："));
    // A cancelled folder choice clears the field, so BitBtn1Click then stops at its empty-path
    // check instead of reusing an older target.
    if (folder.isEmpty()) {
        Edit1->clear();
        return;
    }
    // The file name is built from the login date, or from today's date when the session has none.
    QString date = session().LoginDate;
    if (date.isEmpty()) date = Clock::todayText();
    Edit1->setText(Maintenance::backupFileName(folder, date));
}

void TfrmBackup::BitBtn1Click() {
    const QString target = Edit1->text();
    if (target.isEmpty()) {
        showMessage(QStringLiteral("路径不能为空！"));
        return;
    }
    try {
        {
            // This block ends the busy cursor before either the success message or the DbError
            // message appears.
            DialogParts::WaitCursor busy;
            // Data on a server: its database is written as the same kind of file.
            Maintenance::backupTo(DM().db(), target);
        }
        showMessage(QStringLiteral("数据备份成功！"));
    } catch (const DbError& e) {
        showMessage(QStringLiteral("数据备份失败！\n") + e.text());
    }
    // The dialog closes after either message, whether the backup succeeded or failed.
    accept();
}

// ---- restore -------------------------------------------------------------

TfrmRecover::TfrmRecover(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmRecover"));
    DialogParts::dialogFlags(this, QStringLiteral("数据恢复"));
    auto* layout = new QVBoxLayout(this);
    auto* warn = new QLabel(QStringLiteral("注意：数据恢复容易造成数据丢失。"), this);
    warn->setObjectName(QStringLiteral("Label1"));
    warn->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    layout->addWidget(warn);
    auto* note = new QLabel(QStringLiteral("选择备份文件，单击 恢复 按钮，即可完成数据恢复操作。"), this);
    note->setObjectName(QStringLiteral("Label2"));
    layout->addWidget(note);
    Edit1 = pathRow(this, layout, QStringLiteral("选择备份文件："), &Button1);
    auto* bar = buttonBar(layout);
    BitBtn1 = button(this, "BitBtn1", QStringLiteral("恢复"));
    BitBtn2 = button(this, "BitBtn2", QStringLiteral("退出"));
    bar->addWidget(BitBtn1);
    bar->addWidget(BitBtn2);

    connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
}

void TfrmRecover::Button1Click() {
    // Names keep their case on Linux: a backup named 2024-03-07.EDB is listed too.
    Edit1->setText(Ui::get().openFileName(QStringLiteral("打开数据备份文件"), QStringLiteral("EDB文件 (*.edb *.EDB)")));
}

void TfrmRecover::BitBtn1Click() {
    const QString file = Edit1->text();
    if (file.isEmpty()) {
        showMessage(QStringLiteral("请选择备份文件"));
        return;
    }
    // A "no" answer leaves the dialog open with the chosen file still in the field.
    if (!Ui::get().question(QStringLiteral("确认要恢复数据吗?"), QStringLiteral("恢复数据"))) return;
    try {
        // The busy cursor lives until the end of the try block, so it is gone before either
        // message.
        DialogParts::WaitCursor busy;
        // Data on a server: its tables are replaced in one transaction.
        Maintenance::restore(DM(), file);
    } catch (const DbError& e) {
        showMessage(QStringLiteral("数据恢复失败！\n") + e.text());
        // On failure the session is not reloaded and the dialog stays open.
        return;
    }
    // The program goes on with the restored database: what it holds of the
    // old one (defaults, organisation, the user's rights) is read again.
    Maintenance::reloadSession(DM().db());
    showMessage(QStringLiteral("数据恢复成功！"));
    accept();
}

// ---- clearing ------------------------------------------------------------

TfrmClean::TfrmClean(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmClean"));
    DialogParts::dialogFlags(this, QStringLiteral("数据清空"));
    auto* layout = new QVBoxLayout(this);
    QGroupBox* group = nullptr;
    QGridLayout* grid = nullptr;
    int n = 0;
    // Consecutive entries with the same group title share one box. A title that differs from the
    // previous entry's starts a new box, so a title that comes back after another title gets a
    // second box.
    for (const Maintenance::CleanGroup& g : Maintenance::cleanGroups()) {
        if (!group || group->title() != g.group) {
            group = new QGroupBox(g.group, this);
            // layout->count() before the box is added equals the number of group boxes so far,
            // which gives GroupBox1, GroupBox2 and so on.
            group->setObjectName(QStringLiteral("GroupBox%1").arg(layout->count() + 1));
            grid = new QGridLayout(group);
            layout->addWidget(group);
            n = 0;
        }
        auto* box = new QCheckBox(g.caption, group);
        // Box numbers run on across groups rather than restarting in each one.
        box->setObjectName(QStringLiteral("CheckBox%1").arg(boxes.size() + 1));
        // Each row holds five boxes. For example, the eighth box of a group (n = 7) lands in row
        // 1, column 2.
        grid->addWidget(box, n / 5, n % 5);
        ++n;
        // boxes keeps the order of cleanGroups(), which BitBtn1Click walks.
        boxes << box;
    }
    auto* bar = buttonBar(layout);
    BitBtn1 = button(this, "BitBtn1", QStringLiteral("清空"));
    BitBtn1->setDefault(true);
    BitBtn2 = button(this, "BitBtn2", QStringLiteral("退出"));
    bar->addWidget(BitBtn1);
    bar->addWidget(BitBtn2);

    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
}

void TfrmClean::BitBtn1Click() {
    // Every question first; then the confirmed groups go in one transaction,
    // so a failure leaves all of them as they were (and the program running).
    QStringList confirmed;
    for (QCheckBox* box : boxes) {
        if (!box->isChecked()) continue;
        // Each ticked box gets its own warning and its own question, and a "no" drops only that
        // group.
        showMessage(QStringLiteral("您正在清空 全部 ") + box->text() + QStringLiteral(" 数据，请谨慎操作！"));
        if (Ui::get().question(QStringLiteral("确认要清空吗？该清空将不可恢复！"), QStringLiteral("清空")))
            confirmed << box->text();
    }
    // The captions of the confirmed boxes, taken from cleanGroups(), are what Maintenance::clean
    // receives.
    Maintenance::clean(DM().db(), confirmed);
    showMessage(QStringLiteral("数据清空成功，请重新打开软件！"));
    accept();
    // The program ends after the dialog is accepted, matching the message that asks the user to
    // reopen it.
    Maintenance::endProgram();
}

// ---- registration --------------------------------------------------------

void registerMaintenanceWindows() {
    // Wraps each factory in the registry's signature, which also passes a QVariant; these dialogs
    // ignore it.
    auto modal = [](const char* cls, auto make) {
        WindowRegistry::add(QString::fromLatin1(cls), WindowKind::Modal,
                            [make](QWidget* parent, const QVariant&) -> QWidget* { return make(parent); });
    };
    modal("TfrmBackup", [](QWidget* p) { return new TfrmBackup(p); });
    modal("TfrmRecover", [](QWidget* p) { return new TfrmRecover(p); });
    modal("TfrmClean", [](QWidget* p) { return new TfrmClean(p); });
    // The settings windows from SettingsWindows.h are registered here too, all as modal.
    modal("TfrmMRX", [](QWidget* p) { return new TfrmMRX(p); });
    modal("TfrmDept", [](QWidget* p) { return new TfrmDept(p); });
    modal("TfrmBImage", [](QWidget* p) { return new TfrmBImage(p); });
    modal("TfrmAbout", [](QWidget* p) { return new TfrmAbout(p); });
    registerAuditWindow();
}
