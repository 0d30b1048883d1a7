/*
 * Implements the daily, monthly and yearly report window. The constructor lays out one row of
 * conditions (date range, storage), a progress bar and the grid. It sets the default period from
 * the session's login date and fills the storage box. BitBtn1Click checks that the range is in
 * order and not too long, computes every period through PeriodicReport::compute while advancing
 * the bar, and then shows viewStatement in the grid. The Excel button is enabled only after that
 * first computation, and BitBtn3Click sends the grid's rows without totals.
 */
#include "reports/windows/TfrmPeriodicReport.h"

#include "app/windows/DataGrid.h"
#include "app/Session.h"
#include "app/TfrmDM.h"
#include "app/windows/LookupBoxes.h"
#include "exchange/ExcelExport.h"
#include "master/windows/GbkLineEdit.h"
#include "platform/Clock.h"
#include "platform/Guard.h"
#include "platform/Ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace PeriodicReport;

TfrmPeriodicReport::TfrmPeriodicReport(Span span, QWidget* parent) : QWidget(parent), span_(span) {
    // Drops the first character of the class name as the object name.
    setObjectName(className(span).mid(1));
    setWindowTitle(caption(span));
    resize(1100, 680);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(6, 6, 6, 6);

    auto* box = new QGroupBox(QStringLiteral("查询条件"), this);
    box->setObjectName(QStringLiteral("GroupBox1"));
    auto* row = new QHBoxLayout(box);
    CheckBox1 = new QCheckBox(QStringLiteral("操作日期"), box);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    auto date = [box](const char* name) {
        auto* e = new QDateEdit(box);
        e->setObjectName(QString::fromLatin1(name));
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        e->setCalendarPopup(true);
        return e;
    };
    DateTimePicker1 = date("DateTimePicker1");
    DateTimePicker2 = date("DateTimePicker2");
    QDate from, to;
    // The login date from the session sets the default period; when it is empty or not in
    // yyyy-MM-dd form, today's date is used.
    QDate login = QDate::fromString(session().LoginDate, QStringLiteral("yyyy-MM-dd"));
    if (!login.isValid()) login = Clock::today();
    defaultPeriod(span, login, &from, &to);
    DateTimePicker1->setDate(from);
    DateTimePicker2->setDate(to);
    CheckBox2 = new QCheckBox(QStringLiteral("仓库名称"), box);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    DBLookupComboBox1 = new QComboBox(box);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->setMinimumWidth(140);
    // After filling, no storage is selected and CheckBox2 is unchecked, so by default the
    // computation covers every storage.
    guarded([this] { DBComStorage(DBLookupComboBox1); });
    DBLookupComboBox1->setCurrentIndex(-1);
    auto button = [box](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), box);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumWidth(80);
        return b;
    };
    BitBtn1 = button("BitBtn1", "统计");
    BitBtn3 = button("BitBtn3", "Excel");
    BitBtn2 = button("BitBtn2", "退出");
    BitBtn3->setEnabled(false);
    row->addWidget(CheckBox1);
    row->addWidget(DateTimePicker1);
    row->addWidget(new QLabel(QStringLiteral("至："), box));
    row->addWidget(DateTimePicker2);
    row->addSpacing(16);
    row->addWidget(CheckBox2);
    row->addWidget(DBLookupComboBox1);
    row->addStretch(1);
    row->addWidget(BitBtn1);
    row->addWidget(BitBtn3);
    row->addWidget(BitBtn2);
    top->addWidget(box);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // A range of 0..1 at value 0 shows an empty bar until compute reports its real total.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setMaximumHeight(12);
    top->addWidget(ProgressBar1);

    DBGrid1 = new DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSortable(false);
    const QStringList titles = columnTitles(span);
    // Column 0 is skipped; the widths cycle by i % 3: i = 1 gets 60, i = 2 gets 70, i = 3 gets 80,
    // i = 4 gets 60 again.
    for (int i = 1; i < titles.size(); ++i) DBGrid1->setFieldWidth(titles[i], i % 3 == 1 ? 60 : i % 3 == 2 ? 70 : 80);
    top->addWidget(DBGrid1, 1);

    // Editing a date ticks CheckBox1; BitBtn1Click applies the date range whether or not it is
    // ticked.
    auto tick = [this] { CheckBox1->setChecked(true); };
    connect(DateTimePicker1, &QDateEdit::dateChanged, this, tick);
    connect(DateTimePicker2, &QDateEdit::dateChanged, this, tick);
    // activated fires only on the user's choice, so filling the box in the constructor does not
    // tick CheckBox2.
    connect(DBLookupComboBox1, qOverload<int>(&QComboBox::activated), this, [this] { CheckBox2->setChecked(true); });
    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectGuarded(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { closeWindow(); });
    datesTakeOneTab(this);
}

void TfrmPeriodicReport::BitBtn1Click() {
    const QDate from = DateTimePicker1->date(), to = DateTimePicker2->date();
    // A reversed range shows a message and leaves the grid and the bar untouched.
    if (from > to) {
        showMessage(rangeMessage());
        return;
    }
    // Too many periods for the span stops the run before anything is cleared or computed.
    if (periodCount(span_, from, to) > MaxPeriods) {
        showMessage(lengthMessage(span_));
        return;
    }
    // The storage filter applies only when CheckBox2 is ticked and an entry is selected; otherwise
    // an empty string is passed.
    const QString storage = CheckBox2->isChecked() && DBLookupComboBox1->currentIndex() >= 0
                                ? DBLookupComboBox1->currentText()
                                : QString();
    DBGrid1->clearResult();
    ProgressBar1->setValue(0);
    compute(DM().db(), span_, from, to, storage, [this](int done, int total) {
        // The range is reset only when the total changes. With total = 40, the bar repaints at 16,
        // 32 and 40.
        if (ProgressBar1->maximum() != total) ProgressBar1->setRange(0, total);
        ProgressBar1->setValue(done);
        // Long computations repaint the bar as they go.
        if (done % 16 == 0 || done == total) ProgressBar1->repaint();
    });
    // The grid shows viewStatement only after compute returns.
    myRef();
    BitBtn3->setEnabled(true);
}

void TfrmPeriodicReport::myRef() { DBGrid1->setQuery(viewStatement(span_)); }

void TfrmPeriodicReport::BitBtn3Click() {
    // Keeps a direct call from exporting before the first computation.
    if (!BitBtn3->isEnabled()) return;
    ExcelExport::Request r;
    r.rows = DBGrid1->model();
    r.parent = this;
    ExcelExport::run(className(span_), r);
}

void TfrmPeriodicReport::closeWindow() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
    else close();
}
