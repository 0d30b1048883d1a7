// The operating system's part on Windows.
#include "platform/Os.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QTemporaryFile>

#include <windows.h>
#include <aclapi.h>
#include <io.h>

#include <string>

namespace Os {

namespace {

std::wstring native(const QString& path) { return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString(); }

// The system's own text for an error code, in the system's language.
QString windowsError(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    QString s = n && text ? QString::fromWCharArray(text, int(n)).trimmed() : QStringLiteral("错误 %1").arg(code);
    if (text) LocalFree(text);
    return s;
}

// CON, PRN, AUX, NUL, COM1-9, LPT1-9, with any extension, name devices in every folder.
bool deviceName(const QString& path) {
    QString base = QFileInfo(path).fileName();
    const int dot = base.indexOf(QLatin1Char('.'));
    if (dot >= 0) base.truncate(dot);
    base = base.trimmed().toUpper();
    if (base == QLatin1String("CON") || base == QLatin1String("PRN") || base == QLatin1String("AUX") ||
        base == QLatin1String("NUL"))
        return true;
    return base.size() == 4 && (base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT"))) &&
           base[3] >= QLatin1Char('1') && base[3] <= QLatin1Char('9');
}

} // namespace

bool processRuns(qint64 pid) {
    if (pid <= 0 || pid > 0x7fffffff) return false;
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    // No such process: the parameter is refused. Any other refusal (another
    // user's process) counts as running.
    if (!h) return GetLastError() != ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool ok = GetExitCodeProcess(h, &code);
    CloseHandle(h);
    return !ok || code == STILL_ACTIVE;
}

bool replaceFile(const QString& from, const QString& to, QString* error) {
    if (!MoveFileExW(native(from).c_str(), native(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        if (error) *error = windowsError(GetLastError());
        return false;
    }
    return true;
}

bool renameNoReplace(const QString& from, const QString& to, bool* existed, QString* error) {
    if (existed) *existed = false;
    if (!MoveFileExW(native(from).c_str(), native(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD e = GetLastError();
        if (existed) *existed = e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS;
        if (error) *error = windowsError(e);
        return false;
    }
    return true;
}

// A rename written through (MOVEFILE_WRITE_THROUGH) is durable: a folder
// cannot be synced on its own here.
void syncFolder(const QString&) {}

bool syncFile(QFileDevice& file) { return _commit(file.handle()) == 0; }

FileKind kindOf(const QString& path) {
    if (deviceName(path)) return FileKind::Special;
    const DWORD a = GetFileAttributesW(native(path).c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return FileKind::Missing;
    if (a & FILE_ATTRIBUTE_DIRECTORY) return FileKind::Folder;
    if (a & FILE_ATTRIBUTE_DEVICE) return FileKind::Special;
    return FileKind::Regular;
}

// A new file takes the rights of its folder, as the replaced one did unless
// someone changed it by hand; a read-only file stays read-only.
void copyAccess(const QString& existing, QFileDevice& file) {
    const DWORD a = GetFileAttributesW(native(existing).c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY))
        file.setPermissions(file.permissions() & ~(QFileDevice::WriteOwner | QFileDevice::WriteUser |
                                                   QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

// Links are made by administrators only; there are no shared folders with
// others' links of the kind /tmp has.
bool foreignLinkInSharedFolder(const QString&) { return false; }

ReadResult readSmallFile(const QString& file, qint64 largest, QByteArray* content, qint64* size) {
    const FileKind kind = kindOf(file);
    if (kind == FileKind::Missing) return ReadResult::CannotOpen;
    if (kind != FileKind::Regular) return ReadResult::NotRegular;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return ReadResult::CannotOpen;
    if (size) *size = f.size();
    if (f.size() > largest) return ReadResult::TooLarge;
    QByteArray data = f.read(largest + 1);
    if (size) *size = data.size();
    if (data.size() > largest) return ReadResult::TooLarge;
    *content = data;
    return ReadResult::Ok;
}

// Whether the file's access list lets everyone, every signed-in user or
// every user of the PC read it.
bool othersMayRead(const QString& file) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    std::wstring path = native(file);
    if (GetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &sd) != ERROR_SUCCESS)
        return false;
    bool open = dacl == nullptr; // no list: everyone may do everything
    if (dacl) {
        BYTE everyone[SECURITY_MAX_SID_SIZE], authenticated[SECURITY_MAX_SID_SIZE], users[SECURITY_MAX_SID_SIZE];
        DWORD n1 = sizeof everyone, n2 = sizeof authenticated, n3 = sizeof users;
        CreateWellKnownSid(WinWorldSid, nullptr, everyone, &n1);
        CreateWellKnownSid(WinAuthenticatedUserSid, nullptr, authenticated, &n2);
        CreateWellKnownSid(WinBuiltinUsersSid, nullptr, users, &n3);
        for (DWORD i = 0; i < dacl->AceCount && !open; ++i) {
            void* ace = nullptr;
            if (!GetAce(dacl, i, &ace)) continue;
            auto* header = static_cast<ACE_HEADER*>(ace);
            if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) continue;
            auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
            if (!(allowed->Mask & (FILE_READ_DATA | GENERIC_READ | GENERIC_ALL))) continue;
            PSID sid = &allowed->SidStart;
            open = EqualSid(sid, everyone) || EqualSid(sid, authenticated) || EqualSid(sid, users);
        }
    }
    LocalFree(sd);
    return open;
}

bool onNetworkShare(const QString& path) {
    const QString absolute = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    if (isUncPath(absolute)) return true;
    if (absolute.size() >= 2 && absolute[1] == QLatin1Char(':')) {
        const std::wstring root = absolute.left(2).toStdWString() + L"\\";
        return GetDriveTypeW(root.c_str()) == DRIVE_REMOTE;
    }
    return false;
}

bool sameFile(const QString& a, const QString& b) {
    auto identity = [](const QString& path, BY_HANDLE_FILE_INFORMATION* info) {
        HANDLE h = CreateFileW(native(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        const bool ok = GetFileInformationByHandle(h, info);
        CloseHandle(h);
        return ok;
    };
    BY_HANDLE_FILE_INFORMATION ia {}, ib {};
    return identity(a, &ia) && identity(b, &ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

// The folder's read-only mark says nothing about files in it: a file is made there and removed again.
bool folderWritable(const QString& folder) {
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".kelvora-write-XXXXXX")));
    return probe.open();
}

// The user's own temporary folder (%TEMP%, under the user's profile).
QString userRuntimeFolder() {
    const QString folder = QDir::tempPath();
    QDir().mkpath(folder);
    return folder;
}

bool diskFullError(int systemError) {
    return systemError == ERROR_DISK_FULL || systemError == ERROR_HANDLE_DISK_FULL;
}

QByteArray narrowPath(const QString& existing) {
    const std::wstring wide = QDir::toNativeSeparators(existing).toStdWString();
    const DWORD size = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (size > 0) {
        std::wstring shortForm(size, L'\0');
        const DWORD written = GetShortPathNameW(wide.c_str(), shortForm.data(), size);
        if (written > 0 && written < size) {
            shortForm.resize(written);
            return QString::fromStdWString(shortForm).toLocal8Bit();
        }
    }
    return QDir::toNativeSeparators(existing).toLocal8Bit();
}

} // namespace Os
