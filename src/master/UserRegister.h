#pragma once
// The users as a register, without a window: what the user window and
// kelvora-tool's user commands check and write alike (the name required,
// 12 characters at most and not taken, the pinyin initials, the default
// password and no rights for a new user, the last user never deleted).

#include "master/RegisterSpec.h"

namespace UserRegister {

// Every user created or changed in the user window gets this password.
inline const QString kDefaultPassword = QStringLiteral("470913");

// The longest password the password windows take.
constexpr int kPasswordWidth = 12;

// The user register (SUser) as a member of the register design; the window
// adds its popup menu.
RegisterSpec spec();

} // namespace UserRegister
