// install_record.cpp -- the in-memory list of what the installation did, and
// of what this process itself created
#include "sysops/install_record.h"

#include <windows.h>
#include <stdarg.h>
#include <string.h>

#include "sysops/format.h"
#include "sysops/name_case.h"

InstallRecordLine* installRecord;
InstallRecordLine* createdRecord;

// Puts n characters of text (terminated after them) at the head of the list.
static Status PushLine(InstallRecordLine** list, const char* text, size_t n) {
    size_t size = offsetof(InstallRecordLine, text) + n + 1;
    auto* added = (InstallRecordLine*)HeapAlloc(GetProcessHeap(), 0, size);
    if (!added) return RecordErrorCode(ERROR_NOT_ENOUGH_MEMORY, "HeapAlloc", "%u", (uint32_t)size);
    added->next = *list;
    added->length = (uint32_t)n;
    memcpy(added->text, text, n + 1);
    *list = added;
    return STATUS_SUCCESS;
}

// Paths and key names do not tell letters apart by case, as the file system
// folds them (name_case.h).
static const InstallRecordLine* FindCreated(const char* text) {
    for (const InstallRecordLine* line = createdRecord; line; line = line->next)
        if (SameNameIgnoringCase(line->text, text)) return line;
    return nullptr;
}

// Formats one line (at most INSTALL_RECORD_LINE_MAX bytes), adds CR LF and puts it at the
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
    return PushLine(&installRecord, line, n);
}

void ClearInstallRecord() {
    while (installRecord) {
        InstallRecordLine* next = installRecord->next;
        HeapFree(GetProcessHeap(), 0, installRecord);
        installRecord = next;
    }
}

// Keeps the formatted line (without CR LF) in createdRecord, once.
Status NoteCreated(const char* format, ...) {
    char line[INSTALL_RECORD_LINE_MAX + 1];
    va_list args;
    va_start(args, format);
    size_t n = FormatTextV(line, sizeof line, format, args);
    va_end(args);
    if (n == 0 || FindCreated(line)) return STATUS_SUCCESS;
    return PushLine(&createdRecord, line, n);
}

// Appends the formatted line to the install record when createdRecord holds
// it, that is when this process created what it names, in this run of the
// install group or in an earlier one.
Status AppendIfCreated(const char* format, ...) {
    char line[INSTALL_RECORD_LINE_MAX + 1];
    va_list args;
    va_start(args, format);
    size_t n = FormatTextV(line, sizeof line, format, args);
    va_end(args);
    if (n == 0 || !FindCreated(line)) return STATUS_SUCCESS;
    return AppendInstallRecord("%s", line);
}
