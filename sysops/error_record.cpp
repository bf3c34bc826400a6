// error_record.cpp -- the one ErrorRecord and its three builders
#include "sysops/status.h"

#include <windows.h>
#include <string.h>

#include "sysops/format.h"

ErrorRecord errorRecord;

namespace {

constexpr int DETAIL_SIZE = 512;

// Fills errorRecord.text with the system's message for the code. A message
// longer than the record is cut; a code without a message gets a short text
// of our own so that the suffix never starts a line on its own.
void PutSystemMessage(int32_t code) {
    errorRecord.text[0] = '\0';
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, (DWORD)code, 0,
                             errorRecord.text, ERROR_TEXT_SIZE, nullptr);
    if (n != 0) return;
    char* allocated = nullptr;
    n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                       nullptr, (DWORD)code, 0, (char*)&allocated, 0, nullptr);
    if (n != 0 && allocated) {
        CopyText(errorRecord.text, ERROR_TEXT_SIZE, allocated);
        LocalFree(allocated);
        return;
    }
    CopyText(errorRecord.text, ERROR_TEXT_SIZE, "Unknown error.\r\n");
}

Status Describe(int32_t code, const char* operation, const char* detailFormat, va_list args) {
    PutSystemMessage(code);
    errorRecord.code = code;
    size_t used = strlen(errorRecord.text);
    if (detailFormat) {
        char detail[DETAIL_SIZE];
        FormatTextV(detail, sizeof detail, detailFormat, args);
        FormatText(errorRecord.text + used, ERROR_TEXT_SIZE - used, "(%s) (%d) (%s)", operation, code, detail);
    } else {
        FormatText(errorRecord.text + used, ERROR_TEXT_SIZE - used, "(%s) (%d)", operation, code);
    }
    return FailureStatus();
}

}  // namespace

Status FailureStatus() {
    return (Status)&errorRecord;
}

// The last error is read before anything else can change it. A failing call
// that leaves it at 0 counts as a success.
Status RecordLastError(const char* operation, const char* detailFormat, ...) {
    int32_t code = (int32_t)GetLastError();
    if (code == 0) return STATUS_SUCCESS;
    va_list args;
    va_start(args, detailFormat);
    Status s = Describe(code, operation, detailFormat, args);
    va_end(args);
    return s;
}

Status RecordErrorCode(int32_t code, const char* operation, const char* detailFormat, ...) {
    va_list args;
    va_start(args, detailFormat);
    Status s = Describe(code, operation, detailFormat, args);
    va_end(args);
    return s;
}

Status RecordErrorText(int32_t code, const char* format, ...) {
    errorRecord.code = code;
    va_list args;
    va_start(args, format);
    FormatTextV(errorRecord.text, ERROR_TEXT_SIZE, format, args);
    va_end(args);
    return FailureStatus();
}
