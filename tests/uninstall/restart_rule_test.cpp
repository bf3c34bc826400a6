// Where the uninstaller's copy may leave a removal for the next start of
// Windows: the security descriptors of folders as Windows gives them, each
// judged as a root and below one. Wine reports every file as the user's own
// (it keeps no DACL of a file), so the descriptors are made here from their
// text.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include "uninstall/restart_rule.h"

namespace {

#define TI "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"
#define USER "S-1-5-21-1004336348-1177238915-682003330-1001"

struct Case {
    const char* what;
    const char* descriptor;
    int belowRoot;  // whether others can change it, as a folder below a root
    int asRoot;     // and as a root
};

TEST(RestartRule, OnlyFoldersThatNobodyButTheAdministratorsCanChangeAllowIt) {
    const Case cases[] = {
        {"Program Files",
         "O:" TI "D:P(A;;FA;;;" TI ")(A;CIIO;GA;;;" TI ")(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;SY)(A;;0x1301bf;;;BA)"
         "(A;OICIIO;GA;;;BA)(A;;0x1200a9;;;BU)(A;OICIIO;GXGR;;;BU)(A;OICIIO;GA;;;CO)(A;;0x1200a9;;;AC)",
         0, 0},
        {"a folder that an elevated setup made in Program Files",
         "O:BAD:AI(A;ID;FA;;;" TI ")(A;CIIOID;GA;;;" TI ")(A;ID;FA;;;SY)(A;OICIIOID;GA;;;SY)(A;ID;FA;;;BA)"
         "(A;OICIIOID;GA;;;BA)(A;ID;0x1200a9;;;BU)(A;OICIIOID;GXGR;;;BU)(A;OICIIOID;GA;;;CO)",
         0, 0},
        // Every account may make folders in the system drive's root, and may
        // change what is made below it.
        {"the system drive's root",
         "O:" TI "D:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)(A;CI;LC;;;AU)(A;OICIIO;SDGXGWGR;;;AU)", 1,
         0},
        {"a folder that an elevated setup made in the system drive's root",
         "O:BAD:AI(A;OICIID;FA;;;BA)(A;OICIID;FA;;;SY)(A;OICIID;0x1200a9;;;BU)(A;ID;0x1301bf;;;AU)"
         "(A;OICIIOID;SDGXGWGR;;;AU)",
         1, 0},
        {"an account's own temporary directory",
         "O:" USER "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" USER ")", 1, 1},
        {"owned by an account, open to nobody else", "O:" USER "D:P(A;;FA;;;BA)", 1, 1},
        {"as Wine reports every file", "O:S-1-5-21-0-0-0-1000D:(A;OICI;FA;;;SY)(A;OICI;FA;;;S-1-5-21-0-0-0-1000)"
                                       "(A;OICI;0x1200a9;;;WD)", 1, 1},
        {"the copy's own directory", "O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)", 0, 0},
        {"everybody may read", "O:BAD:(A;;FA;;;BA)(A;;0x1200a9;;;WD)", 0, 0},
        {"everybody may delete it", "O:SYD:(A;;FA;;;BA)(A;;SD;;;WD)", 1, 0},
        {"everybody may delete what it holds", "O:SYD:(A;;FA;;;BA)(A;;0x40;;;WD)", 1, 1},
        {"everybody may change its DACL", "O:SYD:(A;;FA;;;BA)(A;;WD;;;WD)", 1, 1},
        {"an entry only for what is made inside", "O:BAD:(A;;FA;;;BA)(A;OICIIO;FA;;;WD)", 0, 0},
        {"denied to everybody", "O:BAD:(D;;FA;;;WD)(A;;FA;;;BA)", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(c.descriptor, SDDL_REVISION_1, &descriptor,
                                                                         nullptr))
            << GetLastError();
        EXPECT_EQ(DescriptorLetsOthersChange(descriptor, 0), c.belowRoot);
        EXPECT_EQ(DescriptorLetsOthersChange(descriptor, 1), c.asRoot);
        LocalFree(descriptor);
    }

    // No DACL at all lets everybody do anything (Wine's text conversion
    // makes an empty DACL of "NO_ACCESS_CONTROL", so it is made here).
    SECURITY_DESCRIPTOR open;
    ASSERT_TRUE(InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION));
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size));
    ASSERT_TRUE(SetSecurityDescriptorOwner(&open, administrators, FALSE));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE));
    EXPECT_EQ(DescriptorLetsOthersChange(&open, 0), 1);
    EXPECT_EQ(DescriptorLetsOthersChange(&open, 1), 1);
}

}  // namespace
