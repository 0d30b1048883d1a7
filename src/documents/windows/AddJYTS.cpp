/*
 * Builds the add-days dialog in code: a group box titled with the loan number holds an edit
 * limited to four digits. Save hands the line ID and the typed text to LineEdits::addLoanDays.
 * Only when that succeeds does it call the reload callback and close the dialog.
 */
#include "documents/windows/AddJYTS.h"

#include "app/Session.h"
#include "documents/LineEditors.h"
#include "master/windows/GbkLineEdit.h"
#include "platform/Guard.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAddJYTS::TfrmAddJYTS(const QString& lineId, const QString& number, std::function<void()> reload, QWidget* parent)
    : QDialog(parent), lineId_(lineId), number_(number), reload_(std::move(reload)) {
    setObjectName(QStringLiteral("frmAddJYTS"));
    setWindowTitle(QStringLiteral("增加借用天数"));
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("借用单 ") + number, this);
    box->setObjectName(QStringLiteral("GroupBox1"));
    auto* row = new QHBoxLayout(box);
    // Only digits are typed in, at most four (0 to 9999 days).
    auto* days = new GbkLineEdit(4, GbkLineEdit::Digits, box);
    days->setRefusal(QStringLiteral("增加借用天数 必须是 0 到 9999 之间的整数！"));
    Edit1 = days;
    Edit1->setObjectName(QStringLiteral("Edit1"));
    auto* label = new QLabel(QStringLiteral("增加借用天数："), box);
    label->setBuddy(Edit1);
    row->addWidget(label);
    row->addWidget(Edit1, 1);
    outer->addWidget(box);
    BitBtn1 = new QPushButton(QStringLiteral("保存"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    outer->addLayout(buttons);
    // The default loan days are prefilled and selected, so the first keystroke replaces them.
    Edit1->setText(session().DefReturnDays);
    Edit1->selectAll();
    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

void TfrmAddJYTS::BitBtn1Click() {
    // If adding fails, the dialog stays open with the edit focused so the user can try again.
    if (!LineEdits::addLoanDays(lineId_, Edit1->text())) {
        Edit1->setFocus();
        return;
    }
    // The reload callback is optional; an empty function is skipped.
    if (reload_) reload_();
    accept();
}
