/*
 * Builds the fixed-size login window: a banner, a group with a user box filled from the shared
 * SUser lookup list and a password field, and login and exit buttons. A login reads the chosen
 * user's key, asks LoginService to check the password, runs the server upgrade step for that user,
 * shows any notice, then hands the grants to the main window, hides itself and shows the main
 * window. Enter anywhere in the window presses the login button, and closing the window in any way
 * ends the event loop.
 */
#include "app/windows/TfrmLogin.h"

#include "app/LoginService.h"
#include "app/ServerUpgrade.h"
#include "app/Session.h"
#include "app/TfrmDM.h"
#include "app/windows/LookupBoxes.h"
#include "app/windows/TfrmMain.h"
#include "platform/Guard.h"
#include "platform/Ui.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// The password field shows every character as an at sign.
class AtSignStyle : public QProxyStyle {
public:
    // Returns '@' as the mask character, and a mask delay of 0 so a newly typed character is never
    // shown briefly before it is masked.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* ret) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return '@';
        if (hint == SH_LineEdit_PasswordMaskDelay) return 0;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};
} // namespace

// A parentless top-level window; main_ is used only after a successful login.
TfrmLogin::TfrmLogin(TfrmMain* main) : QWidget(nullptr), main_(main) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("软件登录"));
    // CustomizeWindowHint with only the title and close hints leaves no minimise or maximise
    // buttons.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(300, 270);

    auto* outer = new QVBoxLayout(this);
    // A banner strip across the top, where the original showed a web page.
    auto* banner = new QLabel(QStringLiteral("Kelvora物品管理软件"), this);
    banner->setObjectName(QStringLiteral("banner"));
    banner->setAlignment(Qt::AlignCenter);
    banner->setFixedHeight(73);
    banner->setStyleSheet(QStringLiteral("QLabel{background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 #1d5fa8,stop:1 #3d9ad6);"
                                         "color:white;font-size:20px;font-weight:bold;border-radius:4px;}"));
    outer->addWidget(banner);

    auto* group = new QGroupBox(QStringLiteral("软件登录"), this);
    auto* form = new QFormLayout(group);
    DBLookupComboBox1 = new QComboBox(group);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    QFont bold = DBLookupComboBox1->font();
    bold.setBold(true);
    DBLookupComboBox1->setFont(bold);
    Edit1 = new QLineEdit(group);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFont(bold);
    // Typing stops at 12 characters, so a longer password cannot be entered.
    Edit1->setMaxLength(12);
    Edit1->setStyle(new AtSignStyle);
    Edit1->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("用  户  名："), DBLookupComboBox1);
    form->addRow(QStringLiteral("密       码："), Edit1);
    outer->addWidget(group);

    auto* buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("登录"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // As default button, the login button also takes Return from child widgets that pass it on.
    BitBtn1->setDefault(true);
    BitBtn1->setAutoDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("退出"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch();
    outer->addLayout(buttons);

    setTabOrder(DBLookupComboBox1, Edit1);
    setTabOrder(Edit1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    // The login goes through connectGuarded because it reads the database and may throw.
    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QWidget::close);
    // Picking a user moves the focus to the password, so the user can type it straight away.
    connect(DBLookupComboBox1, QOverload<int>::of(&QComboBox::activated), this, [this] { DBLookupComboBox1Click(); });

    // The user list; a database that cannot be read gives the error box and an empty list.
    guarded([this] { DBComSUser(DBLookupComboBox1); });
    // Filling the box may leave a row chosen; clearing it makes the user pick a name, or the login
    // stops at the empty-name check.
    DBLookupComboBox1->setCurrentIndex(-1);
    DBLookupComboBox1->setFocus();

    // For the 300 by 270 window rect().center() is (149, 134), so the window's centre lands on the
    // screen's available centre.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmLogin::DBLookupComboBox1Click() { Edit1->setFocus(); }

void TfrmLogin::BitBtn1Click() {
    // The key is the value in column 0 of the chosen row of the user list; nothing chosen gives an
    // empty string.
    const QString name = lookupKey(DBLookupComboBox1);
    if (name.isEmpty()) {
        showMessage(QStringLiteral("用户名 不能为空！请选择 用户名！"));
        DBLookupComboBox1->setFocus();
        return;
    }
    QStringList grants;
    QString notice;
    // Every result other than Ok gets the same message, and the focus goes back to the password
    // field.
    if (LoginService::attempt(name, Edit1->text(), &grants, &notice) != LoginService::Result::Ok) {
        showMessage(QStringLiteral("密码错误，请重新录入密码！"));
        Edit1->setFocus();
        return;
    }
    // A server database an earlier program left: the administrator's login
    // upgrades it, anyone else waits for that.
    try {
        // A DbError here stops the login with the window still open, before any grant is applied.
        ServerUpgrade::atLogin(DM().db(), session().UserID);
    } catch (const DbError& e) {
        showError(e.text());
        return;
    }
    // The notice is shown before the grants are applied and the main window appears.
    if (!notice.isEmpty()) showMessage(notice);
    main_->applyGrants(grants);
    // Hiding rather than closing matters: closeEvent would end the program.
    hide();
    main_->showAfterLogin();
}

void TfrmLogin::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // click() runs the same guarded handler as a mouse click, wherever the focus is in this
        // window.
        BitBtn1->click();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TfrmLogin::closeEvent(QCloseEvent* e) {
    // Closing the login window in any way ends the program at once.
    e->accept();
    // exit(0) ends the event loop even though the main window has not been shown yet.
    QCoreApplication::exit(0);
}
