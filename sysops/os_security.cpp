// os_security.cpp -- wrappers of the calls that make and read security
// descriptors
#include "sysops/os.h"

#include <sddl.h>

Status OsConvertStringSecurityDescriptor(const char* text, DWORD revision, PSECURITY_DESCRIPTOR* descriptor,
                                         ULONG* size) {
    if (ConvertStringSecurityDescriptorToSecurityDescriptorA(text, revision, descriptor, size)) return STATUS_SUCCESS;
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
