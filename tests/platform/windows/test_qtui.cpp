// The message box of the Qt implementation of the dialogs seam.
#include <gtest/gtest.h>

#include "platform/windows/QtUi.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

// A box showing an over-long value (a number of hundreds of digits) wraps it
// and stays within the screen; the text itself is shown whole.
TEST(QtUi, ABoxForAnOverLongNumberStaysOnTheScreen) {
    const QString number(300, QLatin1Char('7'));
    const QString text = QStringLiteral("第1行 0001 签字笔 的数量“") + number + QStringLiteral("”不是有效的数字！");
    QtUi ui;
    int width = -1;
    QString shown;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        width = box->frameGeometry().width();
        shown = box->text();
        box->accept();
    });
    ui.message(text, QStringLiteral("Kelvora物品管理软件"), MsgIcon::Error);
    ASSERT_GT(width, 0);
    EXPECT_LE(width, QGuiApplication::primaryScreen()->availableGeometry().width());
    shown.remove(QChar(0x200B));
    EXPECT_EQ(shown, text);
}

TEST(QtUi, BoxTextBreaksLongRunsOnly) {
    const QString zw(QChar(0x200B));
    const QString emoji = QStringLiteral("\U0001F600");
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("数量 不能为空！"), QStringLiteral("数量 不能为空！")},
        {QString(40, QLatin1Char('1')), QString(40, QLatin1Char('1'))},
        {QString(41, QLatin1Char('1')), QString(40, QLatin1Char('1')) + zw + QStringLiteral("1")},
        {QString(30, QLatin1Char('a')) + QStringLiteral(" ") + QString(30, QLatin1Char('b')),
         QString(30, QLatin1Char('a')) + QStringLiteral(" ") + QString(30, QLatin1Char('b'))},
        // An emoji counts one and is never parted.
        {QString(39, QLatin1Char('x')) + emoji + emoji, QString(39, QLatin1Char('x')) + emoji + zw + emoji},
    };
    for (const auto& c : cases) EXPECT_EQ(QtUi::boxText(c.in), c.out) << c.in.toStdString();
    const QString longText = QString(1500, QLatin1Char('a')) + QString(1000, QLatin1Char('b')) + QString(400, QLatin1Char('c'));
    QString cut = QtUi::boxText(longText);
    cut.remove(zw);
    EXPECT_EQ(cut, QString(1500, QLatin1Char('a')) + QStringLiteral("……") + QString(400, QLatin1Char('c')));
}

// Waiting for another writer shows the wait cursor over every window, and
// only while it waits.
TEST(QtUi, TheWaitCursorShowsWhileTheProgramWaitsForAnotherWriter) {
    QtUi ui;
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    ui.busy(true);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    ui.busy(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A write waiting between its runs keeps the program's event loop turning
// (the windows paint, a timer fires) and shows a box with 取消 over the
// windows; until it is chosen the write goes on waiting, then it stops; the
// box goes with the busy state.
TEST(QtUi, AWaitBetweenRunsPaintsAndOffersCancel) {
    QtUi ui;
    QWidget window;
    window.show();
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(0);
    ui.busy(true);
    int looks = 0;
    while (ui.busyGoOn()) {
        ++looks;
        ASSERT_LT(looks, 1000) << "取消 was never taken";
        if (looks < 3) continue;
        // The box over the windows, modal, with its button.
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->objectName(), QStringLiteral("BusyWait"));
        EXPECT_TRUE(box->isVisible());
        auto* cancel = box->findChild<QPushButton*>(QStringLiteral("BusyCancel"));
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
        cancel->click();
    }
    EXPECT_EQ(looks, 3);
    EXPECT_GE(ticks, 3);
    ui.busy(false);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The next wait starts without the choice of the one before.
    ui.busy(true);
    EXPECT_TRUE(ui.busyGoOn());
    ui.busy(false);
}

// A box with a short text is still wide enough for its whole title (with the
// title bar's icon and buttons), so the caption is never cut to "Kel…".
TEST(QtUi, ANarrowBoxKeepsItsTitle) {
    struct Case { const char* text; const char* caption; bool question; };
    const Case cases[] = {
        {"保存成功！", "Kelvora物品管理软件", false},
        {"确认要删除吗？", "Kelvora物品管理软件 — 删除物品", true},
        {"好", "删除", true},
    };
    QtUi ui;
    for (const Case& c : cases) {
        const QString caption = QString::fromUtf8(c.caption);
        int width = -1;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            width = box->width();
            box->done(0);
        });
        if (c.question) ui.question(QString::fromUtf8(c.text), caption, MsgIcon::Question);
        else ui.message(QString::fromUtf8(c.text), caption, MsgIcon::None);
        const int title = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(caption);
        EXPECT_GE(width, title + 120) << c.caption;
    }
}
