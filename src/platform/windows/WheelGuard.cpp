#include "platform/windows/WheelGuard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

namespace {

bool guarded(QObject* o) { return qobject_cast<QComboBox*>(o) || qobject_cast<QAbstractSpinBox*>(o); }

class Guard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish && guarded(watched)) {
            // A box that took the focus from the wheel would then take the wheel too.
            auto* w = static_cast<QWidget*>(watched);
            if (w->focusPolicy() == Qt::WheelFocus) w->setFocusPolicy(Qt::StrongFocus);
        } else if (event->type() == QEvent::Wheel && guarded(watched) && !static_cast<QWidget*>(watched)->hasFocus()) {
            // Not handled here: the event goes on to the box's parent, which scrolls.
            event->ignore();
            return true;
        }
        return false;
    }
};

} // namespace

namespace WheelGuard {

void install(QCoreApplication* app) {
    static QPointer<QObject> installed;
    if (!app || installed) return;
    installed = new Guard(app);
    app->installEventFilter(installed);
}

} // namespace WheelGuard
