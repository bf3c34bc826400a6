// error_record.cpp -- the one ErrorRecord and its three builders
#include "sysops/status.h"

#include <windows.h>
#include <string.h>

#include "sysops/format.h"
#include "sysops/wide_text.h"

ErrorRecord errorRecord;

namespace {

constexpr int DETAIL_SIZE = 512;

// Fills errorRecord.text with the system's message for the code, taken with
// the W call and stored in UTF-8. A message longer than the record is cut
// after its last whole character; a code without a message (or with one
// that has no UTF-8 form) gets a short text of our own so that the suffix
// never starts a line on its own.
void PutSystemMessage(int32_t code) {
    errorRecord.text[0] = '\0';
    WCHAR* allocated = nullptr;
    constexpr DWORD FLAGS = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER;
    DWORD n = FormatMessageW(FLAGS, nullptr, (DWORD)code, 0, (WCHAR*)&allocated, 0, nullptr);
    Status s = FailureStatus();
    if (n != 0 && allocated) {
        size_t units = 0;
        size_t bytes = 0;
        while (units < n) {
            WCHAR unit = allocated[units];
            bool pair = unit >= 0xD800 && unit < 0xDC00 && units + 1 < n;
            size_t size = pair ? 4 : unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
            if (bytes + size > ERROR_TEXT_SIZE - 1) break;
            bytes += size;
            units += pair ? 2 : 1;
        }
        s = WideCountToUtf8(allocated, units, errorRecord.text, ERROR_TEXT_SIZE, "FormatMessage");
    }
    if (allocated) LocalFree(allocated);
    if (s != STATUS_SUCCESS) CopyText(errorRecord.text, ERROR_TEXT_SIZE, "Unknown error.\r\n");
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
