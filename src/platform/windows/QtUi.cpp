/*
 * Implements the Ui seam with Qt widgets: message and question boxes, file and folder pickers,
 * opening URLs, a print preview with PDF export, a progress dialog and a busy wait. Every dialog
 * is parented to the active modal widget, else the active window, so it opens over whatever the
 * user is working in. Message texts go through boxText, which shortens them and adds wrap points,
 * and keepTitle widens each box so its caption is not cut. busyGoOn is meant to be called
 * repeatedly between busy(true) and busy(false): busy(true) sets the wait cursor and clears the
 * cancel flag, busyGoOn builds the wait box on its first call and pumps events, and busy(false)
 * restores the cursor and discards the box.
 */
#include "platform/windows/QtUi.h"

#include "platform/windows/ReportPreview.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QCursor>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QSpacerItem>

#include <algorithm>
#include <QFontMetrics>
#include <QGridLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>

namespace {
// Prefers the active modal dialog, so a box opened from inside another dialog sits over that
// dialog; when no window of the program is active this returns null and the dialog opens without a
// parent.
QWidget* parentWindow() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) w = QApplication::activeWindow();
    return w;
}
QMessageBox::Icon toIcon(MsgIcon i) {
    switch (i) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}
// A box as wide as its title needs: a short text ("保存成功！") would make
// it so narrow that the window manager cuts its caption to "Kel…".
void keepTitle(QMessageBox& box) {
    // The caption is measured in the font Qt gives title bars, not in the box's body font.
    const int title = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(box.windowTitle());
    // The caption's own room, and the title bar's icon and buttons beside it.
    const int wanted = std::min(title + 160, 900);
    // QMessageBox lays itself out in a QGridLayout; the spacer fills a new bottom row across all
    // columns and has zero height, so it only sets a minimum width. Example: a 200 px title asks
    // for 360 px, and an 800 px title is capped at 900. Any other layout is left alone.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

} // namespace

QString QtUi::boxText(const QString& text) {
    constexpr int Run = 40;
    QString t = text;
    // Example: when character 1499 is a high surrogate, head drops to 1499, so the cut never
    // splits a surrogate pair; the same check keeps the tail from starting on a lone low
    // surrogate.
    if (t.size() > 2000) {
        int head = 1500, tail = 400;
        if (t.at(head - 1).isHighSurrogate()) --head;
        if (t.at(t.size() - tail).isLowSurrogate()) --tail;
        t = t.left(head) + QStringLiteral("……") + t.right(tail);
    }
    QString out;
    out.reserve(t.size() + t.size() / Run);
    int run = 0;
    // run counts non-blank characters since the last blank or inserted break, and counts a
    // surrogate pair once (only its low half increments run). A break is never put before a low
    // surrogate. Example: 100 digits with no blank get a zero-width space before the 41st and the
    // 81st digit; exactly 40 digits get none.
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c.isSpace()) run = 0;
        else if (!c.isLowSurrogate() && run == Run) {
            out += QChar(0x200B);  // zero-width space: a place to wrap
            run = 0;
        }
        out += c;
        if (!c.isSpace() && !c.isHighSurrogate()) ++run;
    }
    return out;
}

void QtUi::message(const QString& text, const QString& caption, MsgIcon icon) {
    QMessageBox box(toIcon(icon), caption, boxText(text), QMessageBox::Ok, parentWindow());
    keepTitle(box);
    box.exec();
}

bool QtUi::question(const QString& text, const QString& caption, MsgIcon icon) {
    QMessageBox box(toIcon(icon), caption, boxText(text), QMessageBox::Yes | QMessageBox::No, parentWindow());
    keepTitle(box);
    // Both Enter and Esc answer No, so an accidental key press never confirms; closing the box
    // also returns false.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// Same as question except Enter answers Yes; Esc still answers No.
bool QtUi::questionYesDefault(const QString& text, const QString& caption, MsgIcon icon) {
    QMessageBox box(toIcon(icon), caption, boxText(text), QMessageBox::Yes | QMessageBox::No, parentWindow());
    keepTitle(box);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// These pickers return an empty string when the user cancels.
QString QtUi::openFileName(const QString& caption, const QString& filter, const QString& dir) {
    return QFileDialog::getOpenFileName(parentWindow(), caption, dir, filter);
}

QString QtUi::saveFileName(const QString& caption, const QString& filter, const QString& dir) {
    return QFileDialog::getSaveFileName(parentWindow(), caption, dir, filter);
}

QString QtUi::folderName(const QString& caption, const QString& dir) {
    return QFileDialog::getExistingDirectory(parentWindow(), caption, dir);
}

bool QtUi::openExternal(const QUrl& url) { return QDesktopServices::openUrl(url); }

void QtUi::printPreview(const QString& title, const std::function<void(QPagedPaintDevice*)>& paint) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    // A report's margins are the only ones: the printer gets the whole sheet.
    printer.setFullPage(true);
    QPrintPreviewDialog dlg(&printer, parentWindow());
    dlg.setWindowTitle(title);
    dlg.resize(1000, 760);
    // The preview emits paintRequested whenever it has to redraw, so paint may run several times.
    // Capturing paint by reference is valid only because exec below blocks until the dialog
    // closes.
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&](QPrinter* p) { paint(p); });
    // The export action keeps its own copy of paint.
    Reports::addPdfExport(&dlg, title, paint);
    dlg.exec();
}

namespace {

// Progress through a QProgressDialog held by value: it lives exactly as long as the unique_ptr the
// caller gets back.
class DialogProgress : public Ui::Progress {
public:
    DialogProgress(const QString& label, const QString& cancelText, int maximum, QWidget* parent)
        : dlg_(label, cancelText, 0, maximum, parent ? parent : QApplication::activeWindow()) {
        dlg_.setWindowTitle(appTitle());
        dlg_.setWindowModality(Qt::ApplicationModal);
        // The dialog appears only when the work looks like it will take longer than 300 ms;
        // setValue(0) starts that timing.
        dlg_.setMinimumDuration(300);
        dlg_.setValue(0);
    }
    // A modal QProgressDialog processes events in setValue, so a click on cancel is seen here and
    // the caller's loop can stop on false.
    bool setValue(int done) override {
        dlg_.setValue(done);
        return !dlg_.wasCanceled();
    }
    bool cancelled() const override { return dlg_.wasCanceled(); }
    void setLabel(const QString& text) override { dlg_.setLabelText(text); }
    // Without a cancel button the user cannot cancel, so setValue keeps returning true.
    void forbidCancel() override { dlg_.setCancelButton(nullptr); }

private:
    QProgressDialog dlg_;
};

} // namespace

std::unique_ptr<Ui::Progress> QtUi::progress(const QString& label, const QString& cancelText, int maximum,
                                             QWidget* parent) {
    return std::make_unique<DialogProgress>(label, cancelText, maximum, parent);
}

namespace {
// The box of the wait under way, and whether its 取消 was chosen.
QPointer<QDialog> waitBox;
// Set by the wait box's cancel button, cleared by busy(true), read by busyGoOn.
bool waitCancelled = false;
} // namespace

// Qt stacks override cursors, so every busy(true) needs its own busy(false).
void QtUi::busy(bool on) {
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        waitCancelled = false;
        return;
    }
    QApplication::restoreOverrideCursor();
    if (waitBox) {
        waitBox->hide();
        // The deletion waits for the event loop, and waitBox is cleared so the next wait builds a
        // fresh box.
        waitBox->deleteLater();
        waitBox = nullptr;
    }
}

// Returns false once cancel was clicked; the box is built only on the first call of each wait and
// reused afterwards.
bool QtUi::busyGoOn() {
    if (!waitBox) {
        auto* box = new QDialog(QApplication::activeWindow());
        box->setObjectName(QStringLiteral("BusyWait"));
        box->setWindowTitle(appTitle());
        box->setWindowModality(Qt::ApplicationModal);
        box->setWindowFlag(Qt::WindowCloseButtonHint, false);
        auto* layout = new QVBoxLayout(box);
        layout->addWidget(new QLabel(QStringLiteral("另一台工作站正在写入同样的数据，正在等待它写完……"), box));
        auto* cancel = new QPushButton(QStringLiteral("取消"), box);
        cancel->setObjectName(QStringLiteral("BusyCancel"));
        cancel->setCursor(Qt::ArrowCursor);
        layout->addWidget(cancel, 0, Qt::AlignHCenter);
        QObject::connect(cancel, &QPushButton::clicked, box, [] { waitCancelled = true; });
        waitBox = box;
        box->show();
    }
    // Handles events for up to 50 ms, so the windows repaint and the cancel click can land; the
    // application-modal box keeps the other windows from taking input.
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    return !waitCancelled;
}
