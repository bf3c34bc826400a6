// install_record.cpp -- the in-memory list of what the installation did
#include "sysops/install_record.h"

#include <windows.h>
#include <stdarg.h>
#include <string.h>

#include "sysops/format.h"

InstallRecordLine* installRecord;

// Formats one line (at most 517 characters), adds CR LF and puts it at the
// head of the list. A line that formats to nothing is not added. A line that
// cannot be stored is a failure: a record that misses a step would leave that
// step's traces behind at uninstall.
Status AppendInstallRecord(const char* format, ...) {
    char line[INSTALL_RECORD_LINE_MAX + 3];
    va_list args;
    va_start(args, format);
    size_t n = FormatTextV(line, INSTALL_RECORD_LINE_MAX + 1, format, args);
    va_end(args);
    if (n == 0) return STATUS_SUCCESS;
    line[n++] = '\r';
    line[n++] = '\n';
    line[n] = '\0';
    size_t size = offsetof(InstallRecordLine, text) + n + 1;
    auto* added = (InstallRecordLine*)HeapAlloc(GetProcessHeap(), 0, size);
    if (!added) return RecordErrorCode(ERROR_NOT_ENOUGH_MEMORY, "HeapAlloc", "%u", (uint32_t)size);
    added->next = installRecord;
    added->length = (uint32_t)n;
    memcpy(added->text, line, n + 1);
    installRecord = added;
    return STATUS_SUCCESS;
}

void ClearInstallRecord() {
    while (installRecord) {
        InstallRecordLine* next = installRecord->next;
        HeapFree(GetProcessHeap(), 0, installRecord);
        installRecord = next;
    }
}
