#pragma once
// The login check and the session values it fixes, without the window.

#include <QString>
#include <QStringList>

namespace LoginService {

enum class Result { NoUser, WrongPassword, Ok };

// Checks name and password against SUser: the name as the database compares
// text (ignoring ASCII case), the password against the user's stored hash
// (which ignores ASCII case too, see PasswordHash). On success fixes UserName,
// UserPass, LoginDate, UserID, the three rights and UserStorages, and returns
// the user's granted menu codes in ascending order in *grants.
// On a server database the password is checked by the server: the data
// module connects again as the user's own role (ServerAccounts). A database
// without accounts yet is logged in to by the stored hashes as before, until
// the administrator logs in with a (non-empty) password: his login makes the
// accounts, and he is told so in *notice.
Result attempt(const QString& name, const QString& password, QStringList* grants, QString* notice = nullptr);

// Loads the values the main window fixes when it is shown: the defaults of
// SMRX, PictureFolder and UnitName.
void loadDefaults();

// Reads the storages granted to the logged-in user (SLW) into UserStorages
// again and refills the shared storage list, so a storage granted during the
// run (one the user has just created) can be used at once.
void reloadStorages();

} // namespace LoginService
