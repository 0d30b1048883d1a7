/*
 * Builds the flow report dialog: a tickable date range and an Excel button. The constructor ends
 * by calling FormCreate, which unticks the range and sets it to the month ending today.
 * BitBtn2Click turns the stock list's rows and period() into a report model through
 * FlowFigures::reportRows. It then hands that model to ExcelExport with titleSuffix(), so the
 * sheet title names the dates only when the range is ticked.
 */
#include "views/windows/TfrmWQ_D.h"

#include "app/TfrmDM.h"
#include "exchange/ExcelExport.h"
#include "master/windows/GbkLineEdit.h"
#include "platform/Clock.h"
#include "platform/Guard.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

TfrmWQ_D::TfrmWQ_D(QWidget* parent, QAbstractItemModel* stockRows) : QDialog(parent), rows_(stockRows) {
    setObjectName(QStringLiteral("frmWQ_D"));
    setWindowTitle(QStringLiteral("查看物品流动报表"));
    auto* top = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("查询条件"), this);
    box->setObjectName(QStringLiteral("GroupBox1"));
    auto* h = new QHBoxLayout(box);
    CheckBox1 = new QCheckBox(QStringLiteral("操作日期"), box);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    auto date = [box](const char* name) {
        auto* d = new QDateEdit(box);
        d->setObjectName(QString::fromLatin1(name));
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        return d;
    };
    DateTimePicker1 = date("DateTimePicker1");
    DateTimePicker2 = date("DateTimePicker2");
    h->addWidget(CheckBox1);
    h->addWidget(DateTimePicker1);
    h->addWidget(new QLabel(QStringLiteral("至："), box));
    h->addWidget(DateTimePicker2);
    top->addWidget(box);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BitBtn2 = new QPushButton(QStringLiteral("Excel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn1 = new QPushButton(QStringLiteral("退出"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);
    top->addLayout(buttons);

    connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    datesTakeOneTab(this);
    FormCreate();
}

void TfrmWQ_D::FormCreate() {
    CheckBox1->setChecked(false);
    // The start is one month before today; QDate::addMonths moves the day back to the last day of
    // a shorter month.
    DateTimePicker1->setDate(Clock::today().addMonths(-1));
    DateTimePicker2->setDate(Clock::today());
}

FlowFigures::Period TfrmWQ_D::period() const {
    FlowFigures::Period p;
    // Both dates are filled even when the box is unticked; p.on tells the report whether to use
    // them.
    p.on = CheckBox1->isChecked();
    p.from = Clock::dateText(DateTimePicker1->date());
    p.to = Clock::dateText(DateTimePicker2->date());
    return p;
}

QString TfrmWQ_D::titleSuffix() const {
    const FlowFigures::Period p = period();
    // When ticked, this gives the two dates as Clock::dateText writes them, joined by one space;
    // when unticked, an empty suffix.
    return p.on ? p.from + QLatin1Char(' ') + p.to : QString();
}

QString TfrmWQ_D::BitBtn2Click() {
    // Available without the export right.
    if (!rows_) return {};
    // The report model is held only for the length of this call, and r.rows points into it, so the
    // export has to finish with the rows before returning.
    const auto model = FlowFigures::reportRows(DM().db(), *rows_, period());
    ExcelExport::Request r;
    r.rows = model.get();
    r.titleSuffix = titleSuffix();
    r.parent = this;
    return ExcelExport::run(QStringLiteral("TfrmWQ_D"), r);
}
