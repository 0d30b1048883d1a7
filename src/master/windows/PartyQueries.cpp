#include "master/windows/PartyQueries.h"

#include "app/windows/DataGrid.h"
#include "app/TfrmDM.h"
#include "app/windows/LookupBoxes.h"
#include "app/windows/WindowRegistry.h"
#include "exchange/ExcelExport.h"
#include "master/windows/GbkLineEdit.h"
#include "platform/Guard.h"
#include "platform/SqlDialect.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

// Registers both query windows as child windows; the factories ignore the QVariant argument.
void registerPartyQueryWindows() {
    WindowRegistry::add(QStringLiteral("TfrmP_Q"), WindowKind::Child,
                        [](QWidget* parent, const QVariant&) { return new TfrmP_Q(parent); });
    WindowRegistry::add(QStringLiteral("TfrmM_Q"), WindowKind::Child,
                        [](QWidget* parent, const QVariant&) { return new TfrmM_Q(parent); });
}

namespace PartyQueries {

namespace {
// Typed text is matched anywhere, % and _ as plain characters.
QString anywhere(const QString& text) { return Db::likePattern(text); }
} // namespace

// Conditions are appended in a fixed order, and params follows that order, since each ? is bound
// by position. For example, department "财务" and name "张" give "… Where (ID>0) AND (DName=?) AND
// <likeAny> order by …" with params [财务, pattern, pattern]. An empty department or name adds no
// condition at all. Both inputs travel as parameters and are never pasted into the SQL.
Statement persons(const QString& department, const QString& name) {
    Statement s;
    s.sql = QStringLiteral("select theNum as 工号,DName as 部门名称,PName as 人员姓名,theJob as 职务,thePhone as 联系方式,"
                           "theIDCard as 身份证号,theAddress as 住址,Remark as 备注 from SPerson Where (ID>0)");
    if (!department.isEmpty()) {
        s.sql += QStringLiteral(" AND (DName=?)");
        s.params << department;
    }
    if (!name.isEmpty()) {
        // likeAny over two columns needs the pattern twice, once per column, so the name matches
        // either the name or its pinyin initials.
        s.sql += QStringLiteral(" AND ") + sqlDialect().likeAny({QStringLiteral("PName"), QStringLiteral("thePY")});
        s.params << anywhere(name) << anywhere(name);
    }
    // The dialect supplies the GBK ordering of DName, so departments sort the way the GBK-counted
    // texts of the system do.
    s.sql += QStringLiteral(" order by ") + sqlDialect().gbkOrder(QStringLiteral("DName"));
    return s;
}

Statement suppliers(const QString& name, const QString& contact) {
    Statement s;
    s.sql = QStringLiteral("select MName as 商家名称,MPhone as 电话号码,MProson as 联系人,MAddress as 地址,"
                           "Remark as 备注 from UMerchant Where (ID>0)");
    if (!name.isEmpty()) {
        s.sql += QStringLiteral(" AND ") + sqlDialect().likeAny({QStringLiteral("MName"), QStringLiteral("thePY")});
        s.params << anywhere(name) << anywhere(name);
    }
    if (!contact.isEmpty()) {
        // The contact is matched against one column, so its pattern is pushed only once.
        s.sql += QStringLiteral(" AND ") + sqlDialect().likeAny({QStringLiteral("MProson")});
        s.params << anywhere(contact);
    }
    s.sql += QStringLiteral(" order by ") + sqlDialect().gbkOrder(QStringLiteral("MName"));
    return s;
}

// The caller's condition is appended as given, and its ? marks are bound to params in order; an
// empty condition lists every article with an ID above zero.
Statement articles(const QString& condition, const QVariantList& params) {
    return {QStringLiteral("select theNum as 物品编码,AType as 物品分类,AName as 物品名称,AStandard as 规格型号,"
                           "AUnit as 单位,APrice as 单价,Remark as 备注 from UArticle Where (ID>0) ") + condition,
            params};
}

// Same shape as articles: the condition must start with " AND" to follow the fixed Where clause.
Statement people(const QString& condition, const QVariantList& params) {
    return {QStringLiteral("select DName as 部门名称,PName as 人员姓名,theJob as 职务,thePhone as 联系方式,"
                           "theIDCard as 身份证号,theAddress as 住址,Remark as 备注 from SPerson Where (ID>0)") + condition,
            params};
}

} // namespace PartyQueries

// ---------------------------------------------------------------- query windows

TfrmPartyQuery::TfrmPartyQuery(const Member& m, QWidget* parent) : QWidget(parent), member_(m) {
    // The Member carries everything that differs between the two query windows: caption, count
    // label, export layout, column widths and sorting.
    setWindowTitle(m.caption);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(6, 6, 6, 6);

    auto* box = new QGroupBox(QStringLiteral("查询条件"), this);
    box->setObjectName(QStringLiteral("GroupBox1"));
    // The group box's row stays empty until the subclass calls addField and then finishFields; the
    // buttons only join the row in finishFields.
    fields_ = new QHBoxLayout(box);
    top->addWidget(box);

    DBGrid1 = new DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSortable(m.sortable);
    // Widths are set per field name before any query runs, so they apply to the columns the first
    // query brings.
    for (const auto& w : m.widths) DBGrid1->setFieldWidth(w.first, w.second);
    top->addWidget(DBGrid1, 1);

    Label2 = new QLabel(m.countLabel, this);
    Label2->setObjectName(QStringLiteral("Label2"));
    top->addWidget(Label2);

    BitBtn1 = new QPushButton(QStringLiteral("查询"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("Excel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Export stays off until the first query has filled the grid.
    BitBtn2->setEnabled(false);
    BitBtn3 = new QPushButton(QStringLiteral("退出"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    // Leaving goes through closeWindow, so inside an MDI area the whole subwindow closes and not
    // just this widget.
    connect(BitBtn3, &QPushButton::clicked, this, [this] { closeWindow(); });
}

// Each label becomes the field's buddy, so its mnemonic and a click on it reach the field. The
// spacing keeps the next label apart.
void TfrmPartyQuery::addField(const QString& label, QWidget* field) {
    auto* l = new QLabel(label, this);
    l->setBuddy(field);
    fields_->addWidget(l);
    fields_->addWidget(field);
    fields_->addSpacing(12);
}

// Must run after every addField: the buttons follow the fields, and the stretch pushes "退出" to the
// right end of the row.
void TfrmPartyQuery::finishFields() {
    fields_->addWidget(BitBtn1);
    fields_->addWidget(BitBtn2);
    fields_->addStretch(1);
    fields_->addWidget(BitBtn3);
}

void TfrmPartyQuery::closeWindow() {
    // In an MDI area the parent is the QMdiSubWindow frame, and closing it removes the frame too;
    // a free-standing window closes itself.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
    else close();
}

// The subclass builds the statement from its fields as they are now. The grid runs it, and the
// count label shows the grid's row count afterwards, e.g. "人员数量：12".
void TfrmPartyQuery::BitBtn1Click() {
    const PartyQueries::Statement s = statement();
    DBGrid1->setQuery(s.sql, s.params);
    BitBtn2->setEnabled(true);
    Label2->setText(member_.countLabel + QString::number(DBGrid1->rowCount()));
}

void TfrmPartyQuery::BitBtn2Click() {
    // The guard stops an export from being started by a direct call before any query has run.
    if (!BitBtn2->isEnabled()) return;
    ExcelExport::Request r;
    r.rows = DBGrid1->model();
    r.parent = this;
    // The export reads the rows straight from the grid's model, using the layout named in Member.
    ExcelExport::run(member_.layout, r);
}

TfrmP_Q::TfrmP_Q(QWidget* parent)
    : TfrmPartyQuery({QStringLiteral("人员查询"), QStringLiteral("人员数量："), QStringLiteral("TfrmP_Q"),
                      {{QStringLiteral("联系方式"), 160}, {QStringLiteral("住址"), 160}, {QStringLiteral("备注"), 160}},
                      true},
                     parent) {
    // No department is selected at first (index -1), so the query starts with no department
    // condition; the filter lets Delete clear the choice again.
    DBLookupComboBox1 = new QComboBox(this);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->setMinimumWidth(140);
    DBLookupComboBox1->setToolTip(QStringLiteral("按 Delete 键清除所选部门"));
    DBLookupComboBox1->installEventFilter(this);
    DBComDepartment(DBLookupComboBox1);
    DBLookupComboBox1->setCurrentIndex(-1);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The name field takes at most 20 GBK bytes, i.e. 10 Chinese characters, and refuses longer
    // edits with a message naming 人员姓名.
    limitLength(Edit1, 20, QStringLiteral("人员姓名"));
    addField(QStringLiteral("部门名称："), DBLookupComboBox1);
    addField(QStringLiteral("人员姓名："), Edit1);
    finishFields();
    // Enter in the name field runs the query.
    connectGuarded(Edit1, &QLineEdit::returnPressed, this, [this] { BitBtn1Click(); });
    // The tab order runs through the search fields, the three buttons, and then the grid.
    setTabOrder(DBLookupComboBox1, Edit1);
    setTabOrder(Edit1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, BitBtn3);
    setTabOrder(BitBtn3, DBGrid1);
    // Focusing the window lands in the name field, ready for typing.
    setFocusProxy(Edit1);
}

PartyQueries::Statement TfrmP_Q::statement() const {
    // Surrounding spaces are trimmed, so a name made only of spaces adds no condition.
    return PartyQueries::persons(lookupKey(DBLookupComboBox1), Edit1->text().trimmed());
}

bool TfrmP_Q::eventFilter(QObject* watched, QEvent* event) {
    // Delete or Backspace in the department box chooses no department again.
    if (watched == DBLookupComboBox1 && event->type() == QEvent::KeyPress) {
        // The key is swallowed by returning true, so the combo box never sees it; every other
        // event takes the base path.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            DBLookupComboBox1->setCurrentIndex(-1);
            return true;
        }
    }
    return TfrmPartyQuery::eventFilter(watched, event);
}

// The supplier list is not sortable by the user, and only the remark column gets a set width.
TfrmM_Q::TfrmM_Q(QWidget* parent)
    : TfrmPartyQuery({QStringLiteral("供应商查询"), QStringLiteral("供应商数量："), QStringLiteral("TfrmM_Q"),
                      {{QStringLiteral("备注"), 260}}, false},
                     parent) {
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // A name of up to 40 bytes and a contact of up to 20 bytes, each refused whole beyond that.
    limitLength(Edit1, 40, QStringLiteral("商家名称"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    limitLength(Edit2, 20, QStringLiteral("联系人"));
    addField(QStringLiteral("商家名称："), Edit1);
    addField(QStringLiteral("联  系  人："), Edit2);
    finishFields();
    // Enter in either field runs the query, as in the person window.
    for (QLineEdit* e : {Edit1, Edit2}) connectGuarded(e, &QLineEdit::returnPressed, this, [this] { BitBtn1Click(); });
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, BitBtn3);
    setTabOrder(BitBtn3, DBGrid1);
    setFocusProxy(Edit1);
}

PartyQueries::Statement TfrmM_Q::statement() const {
    return PartyQueries::suppliers(Edit1->text().trimmed(), Edit2->text().trimmed());
}

// ---------------------------------------------------------------- viewers

TfrmViewer::TfrmViewer(const Member& m, QWidget* parent, const QString& caption, const QString& condition,
                       const QVariantList& params)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      member_(m), condition_(condition), params_(params) {
    // The object name is the class name without its first letter, e.g. "TfrmW_A" gives "frmW_A".
    setObjectName(m.className.mid(1));
    setWindowTitle(caption);
    setModal(true);
    resize(860, 520);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(6, 6, 6, 6);
    DBGrid1 = new DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    for (const auto& w : m.widths) DBGrid1->setFieldWidth(w.first, w.second);
    top->addWidget(DBGrid1, 1);

    auto* bottom = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("数量："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    bottom->addWidget(Label1);
    bottom->addStretch(1);
    BitBtn2 = new QPushButton(QStringLiteral("Excel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3 = new QPushButton(QStringLiteral("退出"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    for (QPushButton* b : {BitBtn2, BitBtn3}) {
        // With auto-default off, Enter in the grid does not press "Excel" or "退出".
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    top->addLayout(bottom);
    connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    // "退出" rejects the dialog, so exec() returns Rejected.
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    WindowRegistry::setLatest(m.className, this);
}

void TfrmViewer::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The query runs only on the first show coming from the program; shows sent by the window
    // system, such as restoring the window, and any later show leave the grid as it is.
    if (shown_ || event->spontaneous()) return;
    shown_ = true;
    guarded([this] { FormShow(); });
    // The focus goes to the grid after it is filled, so the arrow keys move through the rows at
    // once.
    DBGrid1->setFocus(Qt::OtherFocusReason);
}

void TfrmViewer::FormShow() {
    // The statement function comes from the subclass's Member, and the condition and params are
    // passed as the caller gave them.
    const PartyQueries::Statement s = member_.statement(condition_, params_);
    DBGrid1->setQuery(s.sql, s.params);
    Label1->setText(QStringLiteral("数量：") + QString::number(DBGrid1->rowCount()));
}

void TfrmViewer::BitBtn2Click() {
    ExcelExport::Request r;
    r.rows = DBGrid1->model();
    r.parent = this;
    ExcelExport::run(member_.layout, r);
}

// Both the object name and the export layout come from the class name "TfrmW_A".
TfrmW_A::TfrmW_A(QWidget* parent, const QString& caption, const QString& condition, const QVariantList& params)
    : TfrmViewer({QStringLiteral("TfrmW_A"), QStringLiteral("TfrmW_A"),
                  {{QStringLiteral("单价"), 80}, {QStringLiteral("备注"), 100}}, &PartyQueries::articles},
                 parent, caption, condition, params) {}

TfrmW_P::TfrmW_P(QWidget* parent, const QString& caption, const QString& condition, const QVariantList& params)
    : TfrmViewer({QStringLiteral("TfrmW_P"), QStringLiteral("TfrmW_P"),
                  {{QStringLiteral("联系方式"), 160}, {QStringLiteral("住址"), 160}, {QStringLiteral("备注"), 100}},
                  &PartyQueries::people},
                 parent, caption, condition, params) {}
