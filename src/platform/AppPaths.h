#pragma once
// The program folder and the data folder.
//
// Run from a build folder or from dist/, both are the folder of the executable:
// Data/db.edb, Image/, Files/, Export/ and bj.jpg lie beside it, as always.
// Installed from the package (a file named "kelvora-package" lies beside the
// executable, whose folder is read-only), the program folder keeps only what
// the package brought (help, fonts) and the data folder is, in this order:
//   - the folder named by the environment variable KELVORA_HOME,
//   - the folder named by "KELVORA_HOME=..." in /etc/kelvora/kelvora.conf
//     (so several accounts of one PC, or workstations, share one data folder),
//   - $XDG_DATA_HOME/kelvora, usually ~/.local/share/kelvora.
// On Windows the installer puts the marker beside kelvora.exe in Program
// Files\Kelvora, and the order is:
//   - the folder named by the environment variable KELVORA_HOME,
//   - the folder named by "KELVORA_HOME=..." in kelvora.conf beside the
//     program (an IT person's setting for the PC; a relative folder is
//     taken from the program's folder),
//   - %LOCALAPPDATA%\Kelvora.
// A copy without the marker (a portable copy on a USB stick) keeps its data
// beside the program, in Data\ of its own folder.
// Tests point the data folder at a fresh temporary folder.

#include <QString>

namespace AppPaths {

// The data folder with a trailing '/': Data/, Image/, Files/, Export/, bj.jpg.
QString appPath();
// Overrides the data folder (tests, kelvora-tool); an empty text restores the default.
void setAppPath(const QString& folder);

// AppPath + "Data/db.edb"
QString databaseFile();

// Where the files the program brings with it lie (the user manual
// help/index.html), with a trailing '/': the executable's folder when
// installed, otherwise the same folder as appPath().
QString programFolder();

// True when the program runs as installed from the package.
bool installed();

// Where the data folder of an installed program is, given its environment:
// KELVORA_HOME, the text of the system-wide configuration file (empty when
// there is none), XDG_DATA_HOME and HOME. Exposed for tests.
QString installedDataFolder(const QString& kelvoraHome, const QString& systemConf,
                            const QString& xdgDataHome, const QString& home);

// The same for Windows, given KELVORA_HOME, the text of kelvora.conf beside
// the program (empty when there is none), %LOCALAPPDATA% and the program's
// folder. Plain text work, the same on every system; exposed for tests.
QString windowsDataFolder(const QString& kelvoraHome, const QString& programConf, const QString& localAppData,
                          const QString& programFolder);

// The per-machine configuration file: /etc/kelvora/kelvora.conf, or
// kelvora.conf beside the program on Windows.
QString systemConfFile();

// The folder kelvora-tool uses when no DIR is given: the data folder of an
// installed program, otherwise the current folder.
QString toolDefaultFolder();

// The marker file beside an installed executable, and the system-wide configuration.
inline constexpr const char* kPackageMarker = "kelvora-package";
inline constexpr const char* kSystemConf = "/etc/kelvora/kelvora.conf";
inline constexpr const char* kProgramConf = "kelvora.conf";

} // namespace AppPaths
