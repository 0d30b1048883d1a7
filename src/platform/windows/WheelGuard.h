#pragma once
// The mouse wheel never changes a value the user is not working on: a drop-down
// list, date or number box takes the wheel only while it has the keyboard
// focus. Over any other such box the wheel scrolls what lies under it (the
// window, the grid), as if the box were not there, and it never gives the box
// the focus. Installed once for the whole program.

class QCoreApplication;

namespace WheelGuard {

// Installs the guard on app; a second call does nothing.
void install(QCoreApplication* app);

} // namespace WheelGuard
