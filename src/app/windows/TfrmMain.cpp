/*
 * Runs the main window: a multiple-document area over a background picture, a menu bar built from
 * the menu catalogue, a toolbar and a status bar. The constructor opens the database and checks
 * that its required tables exist, recording failure in terminated_. After the login, applyGrants
 * shows the granted menu entries, and showAfterLogin shows the window and, on the first call only,
 * fills the status panels, loads defaults, opens reminders and loads the background picture. Menu
 * entries, toolbar buttons and reminders all open windows through openWindow, which looks the
 * class up in WindowRegistry and puts child windows in the area maximised, while other windows are
 * shown modal.
 */
#include "app/windows/TfrmMain.h"

#include "app/Schema.h"

#include "app/DataFolder.h"
#include "platform/Version.h"

#include "app/LoginService.h"
#include "app/MenuCatalogue.h"
#include "app/Reminders.h"
#include "app/Session.h"
#include "app/TfrmDM.h"
#include "app/windows/WindowRegistry.h"
#include "platform/AppPaths.h"
#include "platform/Guard.h"
#include "platform/Ui.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLayout>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace {
// Set by the constructor and returned by mainWindow(); the destructor clears it only while it
// still points at that window.
TfrmMain* theMain = nullptr;

// The built-in background: a calm gradient with the program's name.
QPixmap builtInBackground() {
    // Drawn once at 1280 by 640; refresh later stretches it to the viewport without keeping the
    // aspect ratio.
    QPixmap pm(1280, 640);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 1280, 640);
    g.setColorAt(0, QColor(226, 236, 247));
    g.setColorAt(1, QColor(183, 207, 232));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 70));
    p.drawEllipse(QPointF(1050, 120), 320, 320);
    p.drawEllipse(QPointF(180, 600), 260, 260);
    QFont f = QApplication::font();
    f.setPixelSize(64);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(40, 80, 130, 200));
    p.drawText(QRect(0, 220, 1280, 100), Qt::AlignCenter, appTitle());
    f.setPixelSize(24);
    f.setBold(false);
    p.setFont(f);
    p.setPen(QColor(40, 80, 130, 160));
    p.drawText(QRect(0, 320, 1280, 60), Qt::AlignCenter, QStringLiteral("仓库 · 物品 · 出入库 · 借用归还 · 统计报表"));
    return pm;
}

// Toolbar pictures: a rounded tile in the button's colour with a simple sign.
QIcon toolIcon(int index, const QString& caption) {
    // Twelve colours, chosen by index % 12: button 12 would take the first colour again but, being
    // past 10, the exit-arrow sign.
    static const QColor colors[] = {QColor(0x3b, 0x82, 0xc4), QColor(0x2e, 0x9d, 0x6a), QColor(0xd9, 0x7a, 0x2b),
                                    QColor(0x8e, 0x5c, 0xc2), QColor(0x1f, 0xa3, 0xa3), QColor(0x5a, 0x6f, 0xd6),
                                    QColor(0xc4, 0x4a, 0x4a), QColor(0x4f, 0xa8, 0x3d), QColor(0x2f, 0x6f, 0xae),
                                    QColor(0xb0, 0x7d, 0x2a), QColor(0x6b, 0x7b, 0x8c), QColor(0x8a, 0x3b, 0x3b)};
    QPixmap pm(40, 40);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = colors[index % 12];
    QLinearGradient g(0, 0, 0, 40);
    g.setColorAt(0, c.lighter(125));
    g.setColorAt(1, c);
    p.setBrush(g);
    p.setPen(c.darker(130));
    // Inset by 1.5 so the rounded outline stays inside the 40 by 40 pixmap.
    p.drawRoundedRect(QRectF(1.5, 1.5, 37, 37), 8, 8);
    // A sheet of paper for the documents, a stack for stock, a chart, a question mark, an exit arrow.
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    // Signs by position: buttons 0 to 7 get a sheet, 8 a stack of boxes, 9 a bar chart, 10 a
    // question mark and every later one the exit arrow.
    if (index < 8) {
        p.drawRect(QRectF(11, 8, 18, 24));
        p.drawLine(QPointF(15, 15), QPointF(25, 15));
        p.drawLine(QPointF(15, 20), QPointF(25, 20));
        p.drawLine(QPointF(15, 25), QPointF(22, 25));
    } else if (index == 8) {
        p.drawRect(QRectF(9, 22, 10, 9));
        p.drawRect(QRectF(21, 22, 10, 9));
        p.drawRect(QRectF(15, 11, 10, 9));
    } else if (index == 9) {
        p.drawLine(QPointF(9, 31), QPointF(31, 31));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(11, 20, 4, 10));
        p.drawRect(QRectF(18, 13, 4, 17));
        p.drawRect(QRectF(25, 17, 4, 13));
    } else if (index == 10) {
        QFont f = QApplication::font();
        f.setPixelSize(26);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, 40, 40), Qt::AlignCenter, QStringLiteral("?"));
    } else {
        p.drawRect(QRectF(9, 9, 14, 22));
        p.drawLine(QPointF(19, 20), QPointF(32, 20));
        p.drawLine(QPointF(27, 15), QPointF(32, 20));
        p.drawLine(QPointF(27, 25), QPointF(32, 20));
    }
    Q_UNUSED(caption);
    return QIcon(pm);
}
} // namespace

// The client area: child windows over a stretched background picture.
class BackgroundArea : public QMdiArea {
public:
    // The picture stays in picture_ so each resize can stretch it afresh to the new viewport size.
    explicit BackgroundArea(QWidget* parent) : QMdiArea(parent) {}
    void setPicture(const QPixmap& pm) {
        picture_ = pm;
        refresh();
    }
    const QPixmap& picture() const { return picture_; }
    // Windows laid out side by side stay so when the frame changes size
    // (the main window maximised after the reminders opened), until the user
    // maximises one of them or opens another window.
    bool keepTiled = false;

    // Lays the open windows out next to each other, none covering another:
    // in columns when their smallest widths fit the frame's width, else in
    // rows when their smallest heights fit its height. When neither fits, the
    // windows put their query conditions (their group box "GroupBox1") away
    // and stand in rows, each showing its result; a window gets its
    // conditions back when it is maximised. Only what still does not fit is
    // left to Qt's tiling.
    void arrangeSideBySide() {
        // Only visible windows that are not minimised take part in the arrangement.
        QList<QMdiSubWindow*> subs;
        for (QMdiSubWindow* sub : subWindowList())
            if (sub->isVisible() && !sub->isMinimized()) subs << sub;
        if (subs.isEmpty()) return;
        // Maximised windows are restored first so each can be given its own rectangle.
        for (QMdiSubWindow* sub : subs)
            if (sub->isMaximized()) sub->showNormal();
        const QRect area = viewport()->rect();
        int widths = 0, heights = 0;
        // Layouts are activated so the size hints are current; for example, windows needing widths
        // 400, 350 and 300 sum to 1050, which fits a 1200-wide viewport, so they stand in columns.
        auto measure = [&] {
            widths = heights = 0;
            for (QMdiSubWindow* sub : subs) {
                if (QLayout* l = sub->widget() ? sub->widget()->layout() : nullptr) l->activate();
                const QSize least = sub->minimumSizeHint().expandedTo(sub->minimumSize());
                widths += least.width();
                heights += least.height();
            }
        };
        measure();
        // Only when the sums fit neither way are the condition boxes hidden and the sums measured
        // again without them.
        if (widths > area.width() && heights > area.height()) {
            for (QMdiSubWindow* sub : subs) {
                QWidget* conditions = sub->widget() ? sub->widget()->findChild<QWidget*>(QStringLiteral("GroupBox1"),
                                                                                          Qt::FindDirectChildrenOnly)
                                                    : nullptr;
                if (!conditions || conditions->isHidden()) continue;
                conditions->hide();
                QPointer<QWidget> back(conditions);
                // The context object is the condition box, so the connection goes with it; the
                // QPointer also guards the call, and the box comes back only when its window
                // becomes maximised.
                connect(sub, &QMdiSubWindow::windowStateChanged, conditions, [back](Qt::WindowStates, Qt::WindowStates now) {
                    if (back && (now & Qt::WindowMaximized)) back->show();
                });
            }
            measure();
            // Forcing widths past the width makes rows win even when columns would now fit too.
            if (heights <= area.height()) widths = area.width() + 1;  // rows: each result at the full width
        }
        const int n = int(subs.size());
        if (widths <= area.width()) {
            for (int i = 0; i < n; ++i) {
                // Edges come from integer division so the pieces cover the width with no gap: for
                // 1000 pixels and 3 windows the edges are 0, 333, 666 and 1000.
                const int left = area.width() * i / n, right = area.width() * (i + 1) / n;
                subs[i]->setGeometry(left, 0, right - left, area.height());
            }
        } else if (heights <= area.height()) {
            for (int i = 0; i < n; ++i) {
                const int top = area.height() * i / n, bottom = area.height() * (i + 1) / n;
                subs[i]->setGeometry(0, top, area.width(), bottom - top);
            }
        } else {
            // Qt's tiling is left for windows whose smallest sizes fit neither in columns nor in
            // rows.
            tileSubWindows();
        }
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QMdiArea::resizeEvent(e);
        // The background is stretched again on every resize, whether or not the windows are
        // arranged.
        refresh();
        if (!keepTiled) return;
        for (QMdiSubWindow* sub : subWindowList())
            if (sub->isMaximized()) {
                keepTiled = false;
                return;
            }
        arrangeSideBySide();
    }

private:
    void refresh() {
        // Before the first layout the viewport can be empty, and scaling to an empty size is
        // skipped.
        if (picture_.isNull() || viewport()->size().isEmpty()) return;
        setBackground(QBrush(picture_.scaled(viewport()->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    }
    QPixmap picture_;
};

TfrmMain* mainWindow() { return theMain; }

QMdiArea* TfrmMain::mdiArea() const { return mdi_; }

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
    theMain = this;
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(appTitle());

    // Placement: centred at the design size on wide screens, maximised otherwise.
    resize(1280, 720);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // On screens wider than 1366 the window stays 1280 by 720 with its centre on the available
        // centre (top-left at centre minus 640, 360); otherwise it is maximised when first shown.
        if (screen->geometry().width() > 1366) {
            move(screen->availableGeometry().center() - QPoint(640, 360));
        } else {
            maximizeOnShow_ = true;
        }
    }

    Session& s = session();
    s.AppPath = AppPaths::appPath();
    s.VersionText = Version::text();

    mdi_ = new BackgroundArea(this);
    mdi_->setObjectName(QStringLiteral("Image1"));
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_);
    mdi_->setPicture(builtInBackground());

    // The status bar is built before myCheckData, which writes the data location into panel 5.
    buildMenu();
    buildToolbar();
    buildStatusBar();

    // A false check and a DbError with the newer-database code both set terminated_; every DbError
    // is rethrown so the guard reports it, but other codes leave terminated_ unset.
    guarded([this] {
        try {
            if (!myCheckData()) terminated_ = true;
        } catch (const DbError& e) {
            // A database of a newer program: after the message the program
            // ends before the login, and nothing is ever sent to it.
            if (e.engineCode() == QLatin1String(Schema::kNewerDatabaseCode)) terminated_ = true;
            throw;
        }
    });
}

TfrmMain::~TfrmMain() {
    if (theMain == this) theMain = nullptr;
}

// Opens the database only when it is not open yet: through the folder's server settings, or the
// local file after DataFolder::prepare. Then it checks the table list for the required tables.
bool TfrmMain::myCheckData() {
    Db& db = DM().db();
    if (!db.isOpen()) {
        if (TfrmDM::folderUsesServer(AppPaths::appPath())) {
            DM().openFolder(AppPaths::appPath());
        } else {
            DataFolder::prepare();  // an installed program's first start
            DM().open(AppPaths::databaseFile());
        }
    }
    if (panels_[5]) {
        panels_[5]->setText(QStringLiteral("数据：") + DM().where());
        panels_[5]->setToolTip(DM().where());
    }
    QString joined;
    // Names are joined with '|' after each, for example "A|RUser|SUnit|", and each required name
    // is searched with its trailing bar, ignoring case.
    for (const QString& t : db.tables()) joined += t + QLatin1Char('|');
    for (const QString& req : {QStringLiteral("RUser|"), QStringLiteral("SUnit|")})
        if (!joined.contains(req, Qt::CaseInsensitive)) return false;
    return true;
}

// Each top menu and entry starts visible only when the catalogue shows it without a grant;
// applyGrants makes the granted ones visible later.
void TfrmMain::buildMenu() {
    for (const TopMenu& top : menuCatalogue()) {
        QMenu* menu = menuBar()->addMenu(top.caption);
        menu->setObjectName(QStringLiteral("Menu%1").arg(top.position));
        menu->menuAction()->setVisible(top.shownWithoutGrant);
        topMenus_ << menu;
        for (const MenuEntry& e : top.entries) {
            QAction* a = nullptr;
            if (e.kind == MenuEntryKind::Separator) {
                a = menu->addSeparator();
            } else {
                a = menu->addAction(e.caption);
                // The handler name loses its last five characters, "Click", to give the action's
                // object name.
                a->setObjectName(e.handler.left(e.handler.size() - 5));  // "N11Click" -> "N11"
                const MenuEntry* entry = &e;
                // The lambda keeps a pointer into the catalogue's entries, so it relies on
                // menuCatalogue() keeping that storage in place while the actions live.
                connect(a, &QAction::triggered, this, [this, entry] {
                    guarded([&] {
                        switch (entry->kind) {
                        case MenuEntryKind::Exit: N8Click(); break;
                        case MenuEntryKind::Help: H2Click(); break;
                        case MenuEntryKind::WebSite: N4Click(); break;
                        default: openWindow(entry->target); break;
                        }
                    });
                });
                // An entry whose window class is not registered stays in the menu but cannot be
                // chosen.
                if (!e.target.isEmpty() && !WindowRegistry::has(e.target)) a->setEnabled(false);
            }
            a->setVisible(e.shownWithoutGrant);
            // Actions are kept by code so runEntry and the toolbar can check whether the menu
            // entry is still hidden.
            if (!e.code.isEmpty()) actions_.insert(e.code, a);
        }
    }
}

void TfrmMain::buildToolbar() {
    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(40, 40));
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    // The button's position selects its icon colour and sign in toolIcon.
    int i = 0;
    for (const ToolbarButton& b : toolbarButtons()) {
        auto* btn = new QToolButton(ToolBar1);
        btn->setObjectName(b.name);
        btn->setText(b.caption);
        btn->setIcon(toolIcon(i++, b.caption));
        btn->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        btn->setAutoRaise(true);
        btn->setFixedSize(70, 70);
        const QString code = b.code;
        // Every button other than help goes through runEntry, so it does nothing while its menu
        // entry is hidden.
        connect(btn, &QToolButton::clicked, this, [this, code] {
            guarded([&] {
                if (code == QLatin1String("help")) H2Click();
                else runEntry(code);
            });
        });
        ToolBar1->addWidget(btn);
    }
}

void TfrmMain::buildStatusBar() {
    // Panel 0 sits at the right edge; each caption stands right-aligned before its value.
    static const struct { int panel; int width; Qt::Alignment align; const char* text; } layout[] = {
        {1, 120, Qt::AlignRight | Qt::AlignVCenter, "当前登录用户："},
        {2, 120, Qt::AlignLeft | Qt::AlignVCenter, ""},
        {3, 120, Qt::AlignRight | Qt::AlignVCenter, "当前系统日期："},
        {4, 120, Qt::AlignLeft | Qt::AlignVCenter, ""},
        {0, 150, Qt::AlignLeft | Qt::AlignVCenter, "Kelvora物品管理软件"},
    };
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    for (const auto& l : layout) {
        auto* label = new QLabel(QString::fromUtf8(l.text), bar);
        label->setObjectName(QStringLiteral("Panel%1").arg(l.panel));
        label->setFixedWidth(l.width);
        label->setAlignment(l.align);
        bar->addPermanentWidget(label);
        panels_[l.panel] = label;
    }
    // Where the user books: the database file, or the server and its database.
    auto* where = new QLabel(bar);
    where->setObjectName(QStringLiteral("Panel5"));
    // Panel 5 is a normal widget with stretch 1, taking the space on the left of the permanent
    // panels.
    bar->addWidget(where, 1);
    panels_[5] = where;
}

QString TfrmMain::statusText(int panel) const {
    // Panels 0 to 5 exist; any other number, or an unbuilt panel, gives an empty string.
    return panel >= 0 && panel < 6 && panels_[panel] ? panels_[panel]->text() : QString();
}

QMenu* TfrmMain::topMenu(int position) const { return position >= 0 && position < topMenus_.size() ? topMenus_[position] : nullptr; }

QToolButton* TfrmMain::toolButton(const QString& name) const { return findChild<QToolButton*>(name); }

// Each code is one digit for the top menu (0 to 4) and two for the entry, separators counted:
// "211" shows menu 2 and its action at index 11. An invalid code throws, leaving the codes before
// it applied.
void TfrmMain::applyGrants(const QStringList& codes) {
    for (const QString& code : codes) {
        bool okP = false, okQ = false;
        const int p = code.left(1).toInt(&okP);
        const int q = code.mid(1, 2).toInt(&okQ);
        if (!okP || !okQ || code.size() < 3 || p < 0 || p >= 5)
            throw std::runtime_error(QStringLiteral("菜单权限代码无效：%1").arg(code).toStdString());
        const TopMenu& top = menuCatalogue()[p];
        if (q < 0 || q >= static_cast<int>(top.entries.size()))
            throw std::runtime_error(QStringLiteral("菜单权限代码无效：%1").arg(code).toStdString());
        topMenus_[p]->menuAction()->setVisible(true);
        // actions() lists separators as actions too, so q indexes the same list as the catalogue's
        // entries.
        topMenus_[p]->actions().at(q)->setVisible(true);
    }
}

void TfrmMain::showAfterLogin() {
    if (maximizeOnShow_) showMaximized();
    else show();
    // FormShow runs on the first show only; later calls just show the window again.
    if (!shownOnce_) {
        shownOnce_ = true;
        guarded([this] { FormShow(); });
    }
}

// The status panels get the session's user and login date before the reminders open.
void TfrmMain::FormShow() {
    Session& s = session();
    panels_[2]->setText(s.UserName);
    panels_[4]->setText(s.LoginDate);
    LoginService::loadDefaults();
    runReminders();
    loadBackground();
}

void TfrmMain::runReminders() {
    const Session& s = session();
    // Counts the reminder windows opened; each check is guarded separately, so one that fails does
    // not stop the others.
    int opened = 0;
    if (s.RemindOverdue) {
        guarded([this, &opened] {
            if (Reminders::overdueLoans() > 0 && WindowRegistry::has(QStringLiteral("TfrmYLB_JC")))
                opened += openReminder(QStringLiteral("TfrmYLB_JC"), QStringLiteral("超出归还天数"));
        });
    }
    if (s.WarnBelowMin) {
        guarded([this, &opened] {
            if (Reminders::belowMinimum() > 0 && WindowRegistry::has(QStringLiteral("TfrmWare_Q")))
                opened += openReminder(QStringLiteral("TfrmWare_Q"), QStringLiteral("低于最低库存"));
        });
    }
    if (s.WarnAboveMax) {
        guarded([this, &opened] {
            if (Reminders::aboveMaximum() > 0 && WindowRegistry::has(QStringLiteral("TfrmWare_Q")))
                opened += openReminder(QStringLiteral("TfrmWare_Q"), QStringLiteral("高于最高库存"));
        });
    }
    // Several reminders share the frame side by side: opened maximised, each
    // would hide the ones before it. Each says which reminder it is, as two
    // of them are the same list.
    if (opened > 1) {
        for (QMdiSubWindow* sub : mdi_->subWindowList()) {
            const QString option = sub->widget() ? sub->widget()->property("reminder").toString() : QString();
            // The suffix comes from the "reminder" property set by openReminder, and only windows
            // opened as reminders have it.
            if (!option.isEmpty()) sub->setWindowTitle(sub->windowTitle() + QStringLiteral("（%1）").arg(option));
        }
        tileChildWindows();
    }
}

int TfrmMain::openReminder(const QString& className, const QString& option) {
    // For a child window openWindow has already added it to the area maximised; the property is
    // set afterwards.
    QWidget* w = openWindow(className, option, true);
    if (!w) return 0;
    w->setProperty("reminder", option);
    return 1;
}

void TfrmMain::tileChildWindows() {
    mdi_->arrangeSideBySide();
    // keepTiled is set after arranging, so later resizes of the frame arrange the windows again.
    mdi_->keepTiled = true;
}

// The cast holds because the constructor always makes mdi_ a BackgroundArea.
QPixmap TfrmMain::backgroundPicture() const { return static_cast<BackgroundArea*>(mdi_)->picture(); }

void TfrmMain::loadBackground() {
    const QString file = session().AppPath + QStringLiteral("bj.jpg");
    if (QFile::exists(file)) {
        // The file is read as JPEG whatever its contents; a missing or unreadable file leaves the
        // built-in picture.
        QImageReader reader(file, "jpg");
        QImage img = reader.read();
        if (!img.isNull()) {
            mdi_->setPicture(QPixmap::fromImage(img));
            return;
        }
    }
    mdi_->setPicture(builtInBackground());
}

void TfrmMain::runEntry(const QString& code) {
    const MenuEntry* e = entryByCode(code);
    // An unknown code does nothing.
    if (!e) return;
    QAction* a = actions_.value(code);
    // Toolbar entries (and 211) do nothing while their menu entry is hidden.
    if (a && !a->isVisible()) return;
    if (e->kind == MenuEntryKind::Exit) {
        N8Click();
        return;
    }
    if (!e->target.isEmpty()) openWindow(e->target);
}

QWidget* TfrmMain::openWindow(const QString& className, const QVariant& option, bool keepOthers) {
    if (!WindowRegistry::has(className)) return nullptr;
    const WindowKind kind = WindowRegistry::kind(className);
    // Unless keepOthers is set, every child window is closed and keepTiled dropped before the new
    // window is created.
    if (!keepOthers) {
        myfrmClose();
        mdi_->keepTiled = false;
    }
    if (kind == WindowKind::Child) {
        // Child windows are made without a parent and then owned by the area's subwindow; both are
        // deleted when closed.
        QWidget* w = WindowRegistry::create(className, nullptr, option);
        if (!w) return nullptr;
        w->setAttribute(Qt::WA_DeleteOnClose);
        QMdiSubWindow* sub = mdi_->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowTitle(w->windowTitle());
        sub->showMaximized();
        w->setFocus();
        return w;
    }
    QWidget* w = WindowRegistry::create(className, this, option);
    if (!w) return nullptr;
    if (auto* dlg = qobject_cast<QDialog*>(w)) {
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        // exec blocks until the dialog is closed, so the pointer is returned only afterwards.
        dlg->exec();
    } else {
        // A non-dialog window blocks the rest of the program while open, but openWindow returns at
        // once.
        w->setWindowModality(Qt::ApplicationModal);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    }
    return w;
}

void TfrmMain::myfrmClose() {
    // Each child gets a close request; one that ignores its close event stays open.
    for (QMdiSubWindow* sub : mdi_->subWindowList()) sub->close();
}

QList<QWidget*> TfrmMain::childWindows() const {
    QList<QWidget*> out;
    for (QMdiSubWindow* sub : mdi_->subWindowList())
        if (sub->widget() && sub->isVisible()) out << sub->widget();
    return out;
}

void TfrmMain::H2Click() {
    // The help page is looked up in the program folder, not in the data folder.
    const QString file = AppPaths::programFolder() + QStringLiteral("help/index.html");
    // Without a browser nothing opens; the user is told where the page lies.
    if (!Ui::get().openExternal(QUrl::fromLocalFile(file)))
        showMessage(QStringLiteral("没有可以打开帮助的程序。帮助文件在：\n%1").arg(QDir::toNativeSeparators(file)));
}

void TfrmMain::N4Click() {
    const QString address = QStringLiteral("https://www.kelvora.example/");
    // The address is shown so the user can open it by hand.
    if (!Ui::get().openExternal(QUrl(address)))
        showMessage(QStringLiteral("没有可以打开网址的程序。网址：\n%1").arg(address));
}

void TfrmMain::closeEvent(QCloseEvent* e) {
    // Yes is preselected: only the delete question starts on No.
    if (!Ui::get().questionYesDefault(QStringLiteral("确认要退出 Kelvora物品管理软件 吗？ ^_^ "), QStringLiteral("确认退出"))) {
        // Ignoring the event keeps the window and the program running.
        e->ignore();
        return;
    }
    // Children are closed before the event loop ends.
    myfrmClose();
    e->accept();
    QCoreApplication::exit(0);
}
