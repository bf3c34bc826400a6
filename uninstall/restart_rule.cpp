// restart_rule.cpp -- whether a folder, or one above it, lets an account
// other than the administrators' change what it holds
#include "uninstall/restart_rule.h"

#include <windows.h>
#include <sddl.h>
#include <string.h>

#include "sysops/files.h"
#include "sysops/format.h"
#include "sysops/os_removal.h"
#include "sysops/path_roots.h"
#include "uninstall/confine.h"

/* A removal at the next start of Windows is carried out by path, before
   anybody logs on, and follows whatever then lies at that path: a junction
   put in place of a folder on it would turn it into the removal of a file
   elsewhere. So such a removal is asked for only where nobody but the
   administrators can change the folders on the path. The accounts that may:
   these, and no other. */
static const char* const TRUSTED_ACCOUNTS[] = {
    "S-1-5-32-544",                                                  // Administrators
    "S-1-5-18",                                                      // SYSTEM
    "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",  // TrustedInstaller
    "S-1-3-0",  // CREATOR OWNER: stands for the owner of what is made inside, grants nothing itself
    "S-1-3-4",  // OWNER RIGHTS: the owner's, and the owner is judged on its own
};

// Rights with which an account can take a folder's entries away (and so
// put another in an entry's place), or give itself any right.
constexpr DWORD TAKING_RIGHTS = FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER | GENERIC_ALL | MAXIMUM_ALLOWED;
// Below a root, also the rights to add entries, to write, and to take the
// folder itself away. A root that lets every account make a folder of its
// own (as the system drive's does) gives none of them another's.
constexpr DWORD CHANGING_RIGHTS = TAKING_RIGHTS | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | DELETE | GENERIC_WRITE;

static bool IsTrusted(PSID sid) {
    char* text = nullptr;
    if (!sid || !ConvertSidToStringSidA(sid, &text)) return false;
    bool trusted = false;
    for (const char* account : TRUSTED_ACCOUNTS) trusted = trusted || strcmp(text, account) == 0;
    LocalFree(text);
    return trusted;
}

/* Whether the descriptor lets an untrusted account change the folder's
   entries: it owns the folder (an owner may always rewrite the DACL), the
   folder has no DACL (everybody may do anything), or an entry of the DACL
   that applies to the folder itself allows such an account one of those
   rights. Denying entries are not counted on. */
int DescriptorLetsOthersChange(PSECURITY_DESCRIPTOR descriptor, int isRoot) {
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || !IsTrusted(owner)) return 1;
    BOOL present = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present || !dacl) return 1;
    ACL_SIZE_INFORMATION size;
    if (!GetAclInformation(dacl, &size, sizeof size, AclSizeInformation)) return 1;
    DWORD rights = isRoot ? TAKING_RIGHTS : CHANGING_RIGHTS;
    for (DWORD i = 0; i < size.AceCount; i++) {
        void* entry = nullptr;
        if (!GetAce(dacl, i, &entry)) return 1;
        const ACE_HEADER* header = (const ACE_HEADER*)entry;
        if (header->AceFlags & INHERIT_ONLY_ACE) continue;
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_ALLOWED_CALLBACK_ACE_TYPE)
            continue;
        const ACCESS_ALLOWED_ACE* allowed = (const ACCESS_ALLOWED_ACE*)entry;
        if ((allowed->Mask & rights) && !IsTrusted((PSID)&allowed->SidStart)) return 1;
    }
    return 0;
}

/* Whether the directory (canonical, with its trailing backslash) or any
   folder above it, its root included, lets an untrusted account change it.
   A descriptor that cannot be read counts as one that does. */
int OthersCanChangePath(const char* directory) {
    static union {
        SECURITY_DESCRIPTOR header;
        BYTE bytes[8192];
    } descriptor;
    char folder[PATH_SIZE];
    CopyText(folder, sizeof folder, directory);
    size_t root = FullRootLength(folder);
    if (root == 0) return 1;
    for (;;) {
        size_t n = strlen(folder);
        if (n > root && folder[n - 1] == '\\') folder[--n] = '\0';
        DWORD needed = 0;
        if (OsGetFileSecurity(folder, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &descriptor,
                              sizeof descriptor, &needed) != STATUS_SUCCESS)
            return 1;
        if (DescriptorLetsOthersChange(&descriptor, n <= root)) return 1;
        if (n <= root) return 0;
        char* last = strrchr(folder, '\\');
        if (!last) return 1;
        last[(size_t)(last - folder) + 1 <= root ? 1 : 0] = '\0';
    }
}
