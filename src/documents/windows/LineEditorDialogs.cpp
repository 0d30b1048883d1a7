// The three line editor dialogs: they gather one value and hand it to
// LineEdits; after a successful change the caller reloads and the dialog
// closes. Closing by the system button changes nothing.
#include "documents/windows/LineEditorDialogs.h"

#include "master/windows/GbkLineEdit.h"
#include "platform/Guard.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A dialog holding one group box with a label, one edit and its buttons.
QGroupBox* buildFrame(QDialog* dlg, const QString& title, const QString& label, QLineEdit* edit,
                      const QList<QPushButton*>& buttons) {
    // The title serves both the window and the group box. The label is made the edit's buddy, so
    // its mnemonic focuses the edit. The callers create the edit and buttons without a parent, and
    // they are reparented here into the box and the dialog, which then own them.
    dlg->setWindowTitle(title);
    auto* outer = new QVBoxLayout(dlg);
    auto* box = new QGroupBox(title, dlg);
    box->setObjectName(QStringLiteral("GroupBox1"));
    auto* row = new QHBoxLayout(box);
    auto* l = new QLabel(label, box);
    l->setObjectName(QStringLiteral("Label1"));
    l->setBuddy(edit);
    row->addWidget(l);
    edit->setParent(box);
    edit->setObjectName(QStringLiteral("Edit1"));
    edit->setMinimumWidth(180);
    row->addWidget(edit, 1);
    outer->addWidget(box);
    auto* buttonsRow = new QHBoxLayout;
    buttonsRow->addStretch(1);
    for (QPushButton* b : buttons) {
        b->setParent(dlg);
        buttonsRow->addWidget(b);
    }
    outer->addLayout(buttonsRow);
    dlg->setModal(true);
    return box;
}

QPushButton* button(const QString& name, const QString& text) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    return b;
}

// The reload runs before accept, while the dialog still exists. An empty reload function is
// skipped, and the dialog just closes.
void finish(QDialog* dlg, const std::function<void()>& reload) {
    if (reload) reload();
    dlg->accept();
}

} // namespace

TfrmMCount::TfrmMCount(const CountTarget& target, std::function<void()> reload, QWidget* parent)
    : QDialog(parent), target_(target), reload_(std::move(reload)) {
    setObjectName(QStringLiteral("frmMCount"));
    // Only digits and the point are typed in.
    Edit1 = new GbkLineEdit(20, GbkLineEdit::Decimal);
    BitBtn1 = button(QStringLiteral("BitBtn1"), QStringLiteral("保存"));
    // As the default button, Enter in the edit triggers 保存.
    BitBtn1->setDefault(true);
    GroupBox1 = buildFrame(this, target.articleName + QStringLiteral(" 修改数量"), QStringLiteral("数量："), Edit1, {BitBtn1});
    // The current quantity is shown preselected, so typing replaces it instead of appending.
    Edit1->setText(target.oldCount);
    Edit1->selectAll();
    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

void TfrmMCount::BitBtn1Click() {
    // changeCount reports whether the change was booked. Only then does the caller's reload run
    // and the dialog close. Otherwise focus returns to the edit and the dialog stays open, so the
    // value can be corrected and saved again.
    if (LineEdits::changeCount(target_, Edit1->text())) finish(this, reload_);
    else Edit1->setFocus();
}

TfrmMPrice::TfrmMPrice(const LineTarget& target, std::function<void()> reload, QWidget* parent)
    : QDialog(parent), target_(target), reload_(std::move(reload)) {
    setObjectName(QStringLiteral("frmMPrice"));
    Edit1 = new GbkLineEdit(20, GbkLineEdit::Decimal);
    BitBtn1 = button(QStringLiteral("BitBtn1"), QStringLiteral("保存"));
    BitBtn1->setDefault(true);
    GroupBox1 = buildFrame(this, target.caption, QStringLiteral("单价："), Edit1, {BitBtn1});
    Edit1->setText(target.current);
    Edit1->selectAll();
    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

void TfrmMPrice::BitBtn1Click() {
    // changePrice gets only the table and row id of the target plus the typed text. Success and
    // failure are handled as in the quantity editor.
    if (LineEdits::changePrice(target_.table, target_.rowId, Edit1->text())) finish(this, reload_);
    else Edit1->setFocus();
}

TfrmMRemark::TfrmMRemark(const LineTarget& target, std::function<void()> reload, QWidget* parent)
    : QDialog(parent), target_(target), reload_(std::move(reload)) {
    setObjectName(QStringLiteral("frmMRemark"));
    Edit1 = new QLineEdit;
    // The remark takes any text up to 50 characters, unlike the digits-and-point edits of the
    // other two editors.
    limitLength(Edit1, 50, QStringLiteral("备注"));
    BitBtn1 = button(QStringLiteral("BitBtn1"), QStringLiteral("保存"));
    BitBtn1->setDefault(true);
    BitBtn2 = button(QStringLiteral("BitBtn2"), QStringLiteral("退出"));
    GroupBox1 = buildFrame(this, target.caption, QStringLiteral("备       注："), Edit1, {BitBtn1, BitBtn2});
    // Unlike the numeric editors, the text is not preselected, so typing adds to the current
    // remark.
    Edit1->setText(target.current);
    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    // 退出 only rejects: no LineEdits call and no reload, so nothing changes.
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmMRemark::BitBtn1Click() {
    if (LineEdits::changeRemark(target_.table, target_.rowId, Edit1->text())) finish(this, reload_);
    else Edit1->setFocus();
}
