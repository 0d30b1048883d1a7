/*
 * Reads the path's access list, merges in an entry that grants Everyone read and write, and writes
 * the merged list back. It returns true only when both the merge and the write succeed.
 */
#include "OpenToEveryone.h"

#include <QDir>

#include <windows.h>
#include <aclapi.h>

bool openToEveryone(const QString& path) {
    std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    PACL old = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetNamedSecurityInfoW(native.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &old,
                              nullptr, &sd) != ERROR_SUCCESS)
        return false;
    BYTE everyone[SECURITY_MAX_SID_SIZE];
    DWORD n = sizeof everyone;
    // The world SID is built in a stack buffer large enough for any SID.
    CreateWellKnownSid(WinWorldSid, nullptr, everyone, &n);
    EXPLICIT_ACCESSW access {};
    access.grfAccessPermissions = GENERIC_WRITE | GENERIC_READ;
    access.grfAccessMode = GRANT_ACCESS;
    // The entry applies to the object itself, not to the items inside a folder.
    access.grfInheritance = NO_INHERITANCE;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(everyone);
    PACL updated = nullptr;
    // SetEntriesInAclW builds a new list from the old one plus the entry, and old itself stays
    // unchanged.
    bool ok = SetEntriesInAclW(1, &access, old, &updated) == ERROR_SUCCESS &&
              SetNamedSecurityInfoW(native.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, updated,
                                    nullptr) == ERROR_SUCCESS;
    // old points into sd, so only updated and sd are freed.
    LocalFree(updated);
    LocalFree(sd);
    return ok;
}
