// os_security.cpp -- wrappers of the calls that make and read security
// descriptors
#include "sysops/os.h"

#include <sddl.h>

#include "sysops/wide_text.h"

// The descriptors the program writes as text are short.
constexpr size_t SECURITY_TEXT_UNITS = 256;

Status OsConvertStringSecurityDescriptor(const char* text, DWORD revision, PSECURITY_DESCRIPTOR* descriptor,
                                         ULONG* size) {
    *descriptor = nullptr;
    WCHAR wide[SECURITY_TEXT_UNITS];
    Status s = Utf8ToWide(text, wide, SECURITY_TEXT_UNITS, "ConvertStringSecurityDescriptorToSecurityDescriptor");
    if (s != STATUS_SUCCESS) return s;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(wide, revision, descriptor, size)) return STATUS_SUCCESS;
    *descriptor = nullptr;
    return RecordLastError("ConvertStringSecurityDescriptorToSecurityDescriptor", "%s", text);
}

Status OsGetSecurityInfo(HANDLE object, SE_OBJECT_TYPE type, SECURITY_INFORMATION information, PSID* owner,
                         PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor) {
    DWORD code = GetSecurityInfo(object, type, information, owner, group, dacl, sacl, descriptor);
    if (code == ERROR_SUCCESS) return STATUS_SUCCESS;
    *descriptor = nullptr;
    return RecordErrorCode((int32_t)code, "GetSecurityInfo", nullptr);
}
