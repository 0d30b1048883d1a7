// Whether a file that decides where the program connects can have been
// changed by others, on Windows: read from the access lists of the file and
// of every folder above it.
#include "platform/TrustedPath.h"

#include "platform/Os.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>
#include <aclapi.h>

namespace TrustedPath {

namespace {

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// Rights that change a file: its data, its access list or owner, the file itself.
constexpr ACCESS_MASK kFileWrite = FILE_WRITE_DATA | FILE_APPEND_DATA | WRITE_DAC | WRITE_OWNER | DELETE |
                                   GENERIC_WRITE | GENERIC_ALL;
// Rights that change what a folder holds: a new file, a file deleted or
// renamed, the folder's access list or owner, the folder itself. Making a
// new subfolder alone (as every signed-in user may in C:\) replaces nothing.
constexpr ACCESS_MASK kFolderWrite = FILE_ADD_FILE | FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER | DELETE |
                                     GENERIC_WRITE | GENERIC_ALL;

// The group of a broad allow entry of the path's access list that grants
// one of rights ("" when there is none); "无法查看" when the list cannot be read.
QString broadWriter(const QString& path, ACCESS_MASK rights, bool* unreadable) {
    *unreadable = false;
    std::wstring native = shown(path).toStdWString();
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetNamedSecurityInfoW(native.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &sd) != ERROR_SUCCESS) {
        *unreadable = true;
        return QString();
    }
    QString who;
    if (!dacl) {
        who = QStringLiteral("所有账户"); // no list at all: everyone may do everything
    } else {
        struct Group { WELL_KNOWN_SID_TYPE type; const char16_t* name; };
        static const Group groups[] = {{WinWorldSid, u"所有账户（Everyone）"},
                                       {WinAuthenticatedUserSid, u"所有登录的账户（Authenticated Users）"},
                                       {WinBuiltinUsersSid, u"本机所有用户（Users）"}};
        BYTE sids[3][SECURITY_MAX_SID_SIZE];
        for (int g = 0; g < 3; ++g) {
            DWORD n = SECURITY_MAX_SID_SIZE;
            CreateWellKnownSid(groups[g].type, nullptr, sids[g], &n);
        }
        for (DWORD i = 0; i < dacl->AceCount && who.isEmpty(); ++i) {
            void* ace = nullptr;
            if (!GetAce(dacl, i, &ace)) continue;
            auto* header = static_cast<ACE_HEADER*>(ace);
            if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) continue;
            auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
            if (!(allowed->Mask & rights)) continue;
            for (int g = 0; g < 3; ++g)
                if (EqualSid(&allowed->SidStart, sids[g])) who = QString::fromUtf16(groups[g].name);
        }
    }
    LocalFree(sd);
    return who;
}

QString entryProblem(const QString& path, bool folder) {
    bool unreadable = false;
    const QString what = (folder ? QStringLiteral("文件夹 %1") : QStringLiteral("文件 %1")).arg(shown(path));
    const QString who = broadWriter(path, folder ? kFolderWrite : kFileWrite, &unreadable);
    if (unreadable) return QStringLiteral("无法查看%1的权限").arg(what);
    if (who.isEmpty()) return QString();
    return QStringLiteral("%1 除所有者外%2也能修改").arg(what, who);
}

} // namespace

QString problem(const QString& file, const struct stat*) {
    const QString absolute = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    if (!QFileInfo::exists(absolute)) return QStringLiteral("无法查看文件 %1").arg(shown(absolute));
    QString why = entryProblem(absolute, false);
    QString folder = QFileInfo(absolute).absolutePath();
    while (why.isEmpty()) {
        why = entryProblem(folder, true);
        const QString up = QFileInfo(folder).absolutePath();
        if (up == folder || QDir(folder).isRoot()) break;
        folder = up;
    }
    return why;
}

QString remedy() {
    return QStringLiteral("只有本账户和管理员能修改（在“属性 → 安全”中去掉 Everyone、Users、Authenticated Users 的写入和修改权限）");
}

// The access lists are read by name before the file is read: a file
// changed between the two by an account that may change it is not caught,
// but such an account makes the check refuse the file in the first place.
ReadResult readFile(const QString& file, qint64 largest, QByteArray* content, qint64* size, QString* why) {
    switch (Os::readSmallFile(file, largest, content, size)) {
    case Os::ReadResult::CannotOpen: return ReadResult::CannotOpen;
    case Os::ReadResult::NotRegular: return ReadResult::NotRegular;
    case Os::ReadResult::TooLarge: return ReadResult::TooLarge;
    case Os::ReadResult::Ok: break;
    }
    const QString unsafe = problem(file);
    if (!unsafe.isEmpty()) {
        content->clear();
        if (why) *why = unsafe;
        return ReadResult::Untrusted;
    }
    return ReadResult::Ok;
}

} // namespace TrustedPath
