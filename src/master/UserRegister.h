#pragma once
// The users as a register, without a window: what the user window and
// kelvora-tool's user commands check and write alike (the name required,
// 12 characters at most and not taken, the pinyin initials, the default
// password and no rights for a new user, the last user never deleted).
// On a server database each user's server account follows his row in the
// same transaction (ServerAccounts): made with the new user, its password set
// again with an edit, removed with the user; SUser.UPass stays empty there.

#include "master/RegisterSpec.h"

namespace UserRegister {

// Every user created or changed in the user window gets this password.
inline const QString kDefaultPassword = QStringLiteral("470913");

// The longest password the password windows take.
constexpr int kPasswordWidth = 12;

// The user register (SUser) as a member of the register design; the window
// adds its popup menu.
RegisterSpec spec();

// In a save's transaction: the user's stored password, as the engine keeps
// it (the hash on a file; on a server the account's password, UPass empty).
// An empty password: none.
void storePassword(Db& db, qlonglong userId, const QString& password);

} // namespace UserRegister
