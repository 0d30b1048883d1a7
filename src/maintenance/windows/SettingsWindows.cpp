/*
 * Builds the defaults, organisation-name, background and About dialogs. Each constructor lays out
 * its widgets, then loads the current values from Settings, the session or DM(). On save, each
 * dialog validates through Settings, writes the result and reports it. TfrmMRX pairs each lookup
 * box with a "空" box and keeps the stored keys, so a value missing from a list survives a save. It
 * also relies on widget object names so that a failed Settings::checkDefaults can move focus to
 * the named field. Saving the defaults or the unit name ends the program, while the background
 * dialog only asks the user to log in again.
 */
#include "maintenance/windows/SettingsWindows.h"

#include "app/Session.h"
#include "app/TfrmDM.h"
#include "app/windows/LookupBoxes.h"
#include "maintenance/windows/DialogParts.h"
#include "maintenance/Maintenance.h"
#include "maintenance/Settings.h"
#include "platform/AppPaths.h"
#include "platform/Guard.h"
#include "platform/Ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QUrl>
#include <QVBoxLayout>

using DialogParts::button;

namespace {

QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& caption) {
    auto* b = new QCheckBox(caption, parent);
    b->setObjectName(name);
    return b;
}

QLabel* note(QWidget* parent, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: #555;"));
    return l;
}

QHBoxLayout* buttonBar(QVBoxLayout* layout) {
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    layout->addLayout(bar);
    return bar;
}

// The key a box shows; when it shows none, the stored one unless "空" is ticked.
QString chosenOr(const QComboBox* box, const QCheckBox* empty, const QString& stored, const QString& none) {
    // lookupKey gives an empty key when the box shows no choice.
    const QString key = lookupKey(box);
    if (!key.isEmpty()) return key;
    // Example: the stored handler is E01 but is not in the list, the box is blank and "空" is
    // unticked, so E01 is kept. With "空" ticked the result is none instead: "0" for storage, the
    // empty string for persons.
    return empty->isChecked() ? none : stored;
}

} // namespace

// ---- defaults --------------------------------------------------------------

TfrmMRX::TfrmMRX(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMRX"));
    DialogParts::dialogFlags(this, QStringLiteral("默认项设置"));
    auto* layout = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(QStringLiteral("默认项设置"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* g = new QGridLayout(GroupBox1);
    layout->addWidget(GroupBox1);

    // The four lookups take rows 0 to 3, and the flags that follow start at row 4.
    const char* lookupCaptions[4] = {"仓库名称：", "经  办  人：", "采  购  人：", "审  批  人："};
    QComboBox** combos[4] = {&DBLookupComboBox1, &DBLookupComboBox2, &DBLookupComboBox3, &DBLookupComboBox4};
    QCheckBox** empties[4] = {&CheckBox5, &CheckBox6, &CheckBox7, &CheckBox8};
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(QString::fromUtf8(lookupCaptions[i]), GroupBox1);
        auto* c = new QComboBox(GroupBox1);
        c->setObjectName(QStringLiteral("DBLookupComboBox%1").arg(i + 1));
        c->setMinimumWidth(200);
        label->setBuddy(c);
        // The "空" boxes are CheckBox5 to CheckBox8 (i + 5), the names the header and the Click
        // handlers use.
        auto* e = checkBox(GroupBox1, QStringLiteral("CheckBox%1").arg(i + 5), QStringLiteral("空"));
        g->addWidget(label, i, 0);
        g->addWidget(c, i, 1);
        g->addWidget(e, i, 2);
        *combos[i] = c;
        *empties[i] = e;
        // A choice made in the box takes the place of "空".
        connect(c, &QComboBox::currentIndexChanged, this, [e](int index) {
            // Index -1, which is set when a box is cleared, leaves the "空" box alone, so clearing
            // a box and ticking its "空" can go together.
            if (index >= 0) e->setChecked(false);
        });
    }

    // row carries on past the lookups, and each later row advances it.
    int row = 4;
    auto flag = [&](QCheckBox** box, int number, const QString& caption, const QString& text) {
        *box = checkBox(GroupBox1, QStringLiteral("CheckBox%1").arg(number), caption);
        // A flag without a note spans all three columns; a flag with a note takes column 0 and the
        // note takes columns 1 and 2.
        g->addWidget(*box, row, 0, 1, text.isEmpty() ? 3 : 1);
        if (!text.isEmpty()) g->addWidget(note(GroupBox1, text), row, 1, 1, 2);
        ++row;
    };
    flag(&CheckBox1, 1, QStringLiteral("支持负库存"), QStringLiteral("物品出库时，库存数量小于零也可以出库。"));
    flag(&CheckBox2, 2, QStringLiteral("未还物品提醒"), QStringLiteral("打开软件时提醒超过归还天数未还物品。"));

    auto* daysLabel = new QLabel(QStringLiteral("归还天数："), GroupBox1);
    Edit4 = new QLineEdit(GroupBox1);
    Edit4->setObjectName(QStringLiteral("Edit4"));
    // Digits only; Backspace and Enter keep working.
    Edit4->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), Edit4));
    Edit4->setMaximumWidth(100);
    daysLabel->setBuddy(Edit4);
    g->addWidget(daysLabel, row, 0);
    g->addWidget(Edit4, row, 1, Qt::AlignLeft);
    ++row;

    flag(&CheckBox3, 3, QStringLiteral("低于库存预警提醒"), QStringLiteral("打开软件时库存预警提醒。"));
    flag(&CheckBox4, 4, QStringLiteral("高于库存预警提醒"), QString());

    auto* zeros = new QHBoxLayout;
    // CheckBox9 to CheckBox12 sit side by side in a single grid row.
    QCheckBox** zeroBoxes[4] = {&CheckBox9, &CheckBox10, &CheckBox11, &CheckBox12};
    const char* zeroCaptions[4] = {"领用时单价为零", "借用时单价为零", "归还时单价为零", "调拨时单价为零"};
    for (int i = 0; i < 4; ++i) {
        *zeroBoxes[i] = checkBox(GroupBox1, QStringLiteral("CheckBox%1").arg(i + 9), QString::fromUtf8(zeroCaptions[i]));
        zeros->addWidget(*zeroBoxes[i]);
    }
    zeros->addStretch(1);
    g->addLayout(zeros, row, 0, 1, 3);
    ++row;

    auto* pathLabel = new QLabel(QStringLiteral("图片路径："), GroupBox1);
    auto* pathRow = new QHBoxLayout;
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMinimumWidth(320);
    // Typing stops at the column's width; a folder the program fills in is shown whole.
    DialogParts::ByteLimit::attach(Edit1, Settings::kPictureFolderWidth);
    pathLabel->setBuddy(Edit1);
    Button1 = button(GroupBox1, "Button1", QStringLiteral("选择路径"));
    pathRow->addWidget(Edit1, 1);
    pathRow->addWidget(Button1);
    g->addWidget(pathLabel, row, 0);
    g->addLayout(pathRow, row, 1, 1, 2);

    // The label settings.
    auto* labels = new QGroupBox(QStringLiteral("标签设置"), this);
    labels->setObjectName(QStringLiteral("GroupBox2"));
    auto* lg = new QGridLayout(labels);
    auto* qrLabel = new QLabel(QStringLiteral("二维码文字编码："), labels);
    ComboQrText = new QComboBox(labels);
    ComboQrText->setObjectName(QStringLiteral("ComboQrText"));
    // Item order matters: index 0 is GBK and index 1 is UTF-8, as FormShow and BitBtn1Click read
    // them.
    ComboQrText->addItem(QStringLiteral("GBK（默认）"));
    ComboQrText->addItem(QStringLiteral("UTF-8（手机扫码）"));
    ComboQrText->setToolTip(QStringLiteral("GBK：扫码枪按 GBK 读取的二维码；UTF-8：带 UTF-8 编码标记（ECI），手机扫码不会乱码"));
    qrLabel->setBuddy(ComboQrText);
    lg->addWidget(qrLabel, 0, 0);
    lg->addWidget(ComboQrText, 0, 1);
    lg->addWidget(note(labels, QStringLiteral("用手机扫描物品二维码标签时请选 UTF-8。")), 0, 2);
    lg->setColumnStretch(2, 1);
    layout->addWidget(labels);

    auto* bar = buttonBar(layout);
    BitBtn1 = button(this, "BitBtn1", QStringLiteral("保存"));
    BitBtn2 = button(this, "BitBtn2", QStringLiteral("退出"));
    bar->addWidget(BitBtn1);
    bar->addWidget(BitBtn2);

    // Only the user's clicks reach these handlers, because setChecked in FormShow does not emit
    // clicked.
    connectGuarded(CheckBox5, &QCheckBox::clicked, this, [this] { CheckBox5Click(); });
    connectGuarded(CheckBox6, &QCheckBox::clicked, this, [this] { CheckBox6Click(); });
    connectGuarded(CheckBox7, &QCheckBox::clicked, this, [this] { CheckBox7Click(); });
    connectGuarded(CheckBox8, &QCheckBox::clicked, this, [this] { CheckBox8Click(); });
    connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { reject(); });

    // FormShow runs once, here in the constructor, after every widget and connection exists.
    guarded([this] { FormShow(); });
}

void TfrmMRX::FormShow() {
    // The lists are filled first so that setLookupKey below can find the stored keys.
    DBComStorage(DBLookupComboBox1);
    DBComPersonAll(DBLookupComboBox2);
    DBComPersonAll(DBLookupComboBox3);
    DBComPersonAll(DBLookupComboBox4);
    const Settings::Defaults d = Settings::loadDefaults(DM().db(), session().AppPath);
    storedStorage_ = d.storageId;
    storedHandler_ = d.handler;
    storedBuyer_ = d.buyer;
    storedApprover_ = d.approver;
    // A key that is not in its list leaves the box blank (index -1), and the stored value survives
    // in the stored members.
    if (!setLookupKey(DBLookupComboBox1, d.storageId)) DBLookupComboBox1->setCurrentIndex(-1);
    if (!setLookupKey(DBLookupComboBox2, d.handler)) DBLookupComboBox2->setCurrentIndex(-1);
    if (!setLookupKey(DBLookupComboBox3, d.buyer)) DBLookupComboBox3->setCurrentIndex(-1);
    if (!setLookupKey(DBLookupComboBox4, d.approver)) DBLookupComboBox4->setCurrentIndex(-1);
    // The "空" boxes are set after the combos because a combo selection fires currentIndexChanged,
    // whose handler unticks the matching box; ticking first would be undone. Storage uses "0" as
    // its empty key, persons use the empty string.
    CheckBox5->setChecked(d.storageId == QLatin1String("0"));
    CheckBox6->setChecked(d.handler.isEmpty());
    CheckBox7->setChecked(d.buyer.isEmpty());
    CheckBox8->setChecked(d.approver.isEmpty());
    CheckBox1->setChecked(d.negativeStock);
    CheckBox2->setChecked(d.remindOverdue);
    Edit4->setText(d.returnDays);
    CheckBox3->setChecked(d.warnBelowMin);
    CheckBox4->setChecked(d.warnAboveMax);
    CheckBox9->setChecked(d.zeroLY);
    CheckBox10->setChecked(d.zeroJY);
    CheckBox11->setChecked(d.zeroGH);
    CheckBox12->setChecked(d.zeroDB);
    Edit1->setText(d.pictureFolder);
    // Any encoding other than Utf8 shows index 0.
    ComboQrText->setCurrentIndex(d.qrEncoding == LabelSettings::QrEncoding::Utf8 ? 1 : 0);
}

void TfrmMRX::CheckBox5Click() {
    // Ticking first tries to select the storage whose key is "0"; when none is listed, the box is
    // cleared and "空" stays ticked. Either way a save gives "0", from the shown key or from the
    // ticked box.
    if (CheckBox5->isChecked() && !setLookupKey(DBLookupComboBox1, QStringLiteral("0"))) {
        DBLookupComboBox1->setCurrentIndex(-1);
        CheckBox5->setChecked(true);
    }
}
void TfrmMRX::CheckBox6Click() {
    if (!CheckBox6->isChecked()) return;
    // Clearing the box makes chosenOr fall through to the "空" branch, which yields the empty
    // string. Unticking leaves the box as it is.
    DBLookupComboBox2->setCurrentIndex(-1);
}
void TfrmMRX::CheckBox7Click() {
    if (!CheckBox7->isChecked()) return;
    DBLookupComboBox3->setCurrentIndex(-1);
}
void TfrmMRX::CheckBox8Click() {
    if (!CheckBox8->isChecked()) return;
    DBLookupComboBox4->setCurrentIndex(-1);
}

void TfrmMRX::Button1Click() { Edit1->setText(Ui::get().folderName(QStringLiteral("选择物品图片保存目录"))); }

void TfrmMRX::BitBtn1Click() {
    Settings::Defaults d;
    // Storage empties to "0" and persons to the empty string, the same values FormShow reads back
    // as "空".
    d.storageId = chosenOr(DBLookupComboBox1, CheckBox5, storedStorage_, QStringLiteral("0"));
    d.handler = chosenOr(DBLookupComboBox2, CheckBox6, storedHandler_, QString());
    d.buyer = chosenOr(DBLookupComboBox3, CheckBox7, storedBuyer_, QString());
    d.approver = chosenOr(DBLookupComboBox4, CheckBox8, storedApprover_, QString());
    d.negativeStock = CheckBox1->isChecked();
    d.remindOverdue = CheckBox2->isChecked();
    d.returnDays = Edit4->text();
    d.warnBelowMin = CheckBox3->isChecked();
    d.warnAboveMax = CheckBox4->isChecked();
    d.zeroLY = CheckBox9->isChecked();
    d.zeroJY = CheckBox10->isChecked();
    d.zeroGH = CheckBox11->isChecked();
    d.zeroDB = CheckBox12->isChecked();
    d.pictureFolder = Edit1->text();
    // Any index other than 1 saves GBK.
    d.qrEncoding = ComboQrText->currentIndex() == 1 ? LabelSettings::QrEncoding::Utf8 : LabelSettings::QrEncoding::Gbk;
    // Nothing is written until checkDefaults passes.
    const Settings::Problem p = Settings::checkDefaults(d);
    if (!p.ok()) {
        showMessage(p.message);
        // p.field is an object name. The lookup works because the constructor named each widget
        // (Edit4, Edit1 and so on); a name with no match leaves focus where it is.
        if (auto* w = findChild<QWidget*>(p.field)) w->setFocus();
        return;
    }
    Settings::saveDefaults(DM().db(), d);
    showMessage(QStringLiteral("默认项设置 保存成功！请重新打开软件！"));
    accept();
    Maintenance::endProgram();
}

// ---- organisation ----------------------------------------------------------

TfrmDept::TfrmDept(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmDept"));
    DialogParts::dialogFlags(this, QStringLiteral("单位设置"));
    auto* layout = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(QStringLiteral("使用软件单位信息"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* row = new QHBoxLayout(GroupBox1);
    auto* label = new QLabel(QStringLiteral("单位名称："), GroupBox1);
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMinimumWidth(320);
    DialogParts::ByteLimit::attach(Edit1, Settings::kUnitNameWidth);
    label->setBuddy(Edit1);
    row->addWidget(label);
    row->addWidget(Edit1, 1);
    layout->addWidget(GroupBox1);
    auto* bar = buttonBar(layout);
    BitBtn1 = button(this, "BitBtn1", QStringLiteral("保存"));
    BitBtn2 = button(this, "BitBtn2", QStringLiteral("退出"));
    bar->addWidget(BitBtn1);
    bar->addWidget(BitBtn2);

    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
    // FormCreate runs once, during construction, under guarded.
    guarded([this] { FormCreate(); });
}

void TfrmDept::FormCreate() { Edit1->setText(Settings::loadUnitName(DM().db())); }

void TfrmDept::BitBtn1Click() {
    // The name is trimmed before both the check and the save, so surrounding spaces are never
    // stored.
    const QString name = Edit1->text().trimmed();
    const QString problem = Settings::checkUnitName(name);
    if (!problem.isEmpty()) {
        showMessage(problem);
        Edit1->setFocus();
        return;
    }
    Settings::saveUnitName(DM().db(), name);
    showMessage(QStringLiteral("单位名称 保存成功，请重新登录！"));
    accept();
    Maintenance::endProgram();
}

// ---- background ------------------------------------------------------------

TfrmBImage::TfrmBImage(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmBImage"));
    DialogParts::dialogFlags(this, QStringLiteral("更换背景"));
    auto* layout = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(QStringLiteral("选择背景"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* row = new QHBoxLayout(GroupBox1);
    row->addWidget(new QLabel(QStringLiteral("选择背景："), GroupBox1));
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The field is read-only, so the path only comes from the 打开 button.
    Edit1->setReadOnly(true);
    Edit1->setMinimumWidth(320);
    row->addWidget(Edit1, 1);
    Button1 = button(GroupBox1, "Button1", QStringLiteral("打开"));
    row->addWidget(Button1);
    layout->addWidget(GroupBox1);
    auto* bar = buttonBar(layout);
    BitBtn1 = button(this, "BitBtn1", QStringLiteral("保存"));
    Button3 = button(this, "Button3", QStringLiteral("清除"));
    BitBtn2 = button(this, "BitBtn2", QStringLiteral("退出"));
    bar->addWidget(BitBtn1);
    bar->addWidget(Button3);
    bar->addWidget(BitBtn2);

    connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectGuarded(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
}

void TfrmBImage::Button1Click() {
    Edit1->setText(Ui::get().openFileName(QStringLiteral("选择背景"), QStringLiteral("*.jpg (*.jpg *.JPG *.jpeg *.JPEG)")));
}

void TfrmBImage::BitBtn1Click() {
    // With nothing chosen, the click does nothing and the dialog stays open without a message.
    if (Edit1->text().isEmpty()) return;
    QString error;
    // On failure replaceBackground fills error, which is shown under the message, and the dialog
    // stays open.
    if (!Settings::replaceBackground(Edit1->text(), session().AppPath, &error)) {
        showMessage(QStringLiteral("背景图保存失败！\n") + error);
        return;
    }
    showMessage(QStringLiteral("背景图保存成功！请退出软件后重新登录！"));
    accept();
}

void TfrmBImage::Button3Click() {
    // Removal only goes ahead after a yes; a no leaves the background as it is.
    if (!Ui::get().question(QStringLiteral("确认要清除背景图吗？该清除将不可恢复！"), QStringLiteral("清除"))) return;
    QString error;
    if (!Settings::removeBackground(session().AppPath, &error)) {
        showMessage(QStringLiteral("背景图清除失败！\n") + error);
        return;
    }
    showMessage(QStringLiteral("背景图清除成功！请退出软件后重新登录！"));
    accept();
}

// ---- about -----------------------------------------------------------------

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    DialogParts::dialogFlags(this, QStringLiteral("关于"));
    auto* layout = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(QStringLiteral("软件信息"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* g = new QGridLayout(GroupBox1);
    const char* captions[5] = {"软件名称：", "使  用  权：", "产品版本：", "Kelvora网站：", "数据文件夹："};
    const char* names[5] = {"Label2", "Label4", "Label6", "Label11", "Label13"};
    // Captions, object names and target pointers are matched by index, so changing one array means
    // changing all three in step.
    QLabel** values[5] = {&Label2, &Label4, &Label6, &Label11, &Label13};
    for (int i = 0; i < 5; ++i) {
        g->addWidget(new QLabel(QString::fromUtf8(captions[i]), GroupBox1), i, 0);
        auto* v = new QLabel(GroupBox1);
        v->setObjectName(QString::fromLatin1(names[i]));
        g->addWidget(v, i, 1);
        *values[i] = v;
    }
    layout->addWidget(GroupBox1);
    auto* bar = buttonBar(layout);
    Button1 = button(this, "Button1", QStringLiteral("确定"));
    Button1->setDefault(true);
    bar->addWidget(Button1);
    bar->addStretch(1);

    Label11->setTextFormat(Qt::RichText);
    // The label does not open links itself; linkActivated goes to Label11Click, which opens the
    // address through Ui.
    Label11->setOpenExternalLinks(false);
    Label11->setCursor(Qt::PointingHandCursor);
    connectGuarded(Label11, &QLabel::linkActivated, this, [this] { Label11Click(); });
    connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    // The labels are filled once, at construction.
    FormCreate();
}

void TfrmAbout::FormCreate() {
    Label2->setText(Settings::productName());
    Label4->setText(session().UnitName);
    // DM().where() joins the version line only for a server database; a local one passes an empty
    // string.
    Label6->setText(Settings::versionLine(session().VersionText, DM().db().isServer() ? DM().where() : QString()));
    const QString url = Settings::webAddress();
    // The address is HTML-escaped because the label renders rich text, and it serves as both the
    // link target and the visible text.
    Label11->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(url.toHtmlEscaped()));
    // The folder is shown with native separators and can be selected with the mouse for copying.
    Label13->setText(QDir::toNativeSeparators(AppPaths::appPath()));
    Label13->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void TfrmAbout::Button1Click() { accept(); }

// The address is read again from Settings rather than taken from the link text.
void TfrmAbout::Label11Click() { Ui::get().openExternal(QUrl(Settings::webAddress())); }
