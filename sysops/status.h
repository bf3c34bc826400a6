// status.h -- the Status convention and the one ErrorRecord
#ifndef SYSOPS_STATUS_H
#define SYSOPS_STATUS_H

#include <stdint.h>

// The result of every operation: 0 success, STATUS_BACK and STATUS_RETRY from
// the pages, any other value a reference to errorRecord, which describes the
// latest failure.
using Status = uintptr_t;

constexpr Status STATUS_SUCCESS = 0;
constexpr Status STATUS_BACK = 4;
constexpr Status STATUS_RETRY = 8;

constexpr int ERROR_TEXT_SIZE = 252;

struct ErrorRecord {
    int32_t code;                // system code, registry result, or 0
    char text[ERROR_TEXT_SIZE];  // message, then "(operation) (code) (detail)"
};
static_assert(sizeof(ErrorRecord::text) == 252);

extern ErrorRecord errorRecord;

//--- builders; each returns a failure Status (RecordLastError: success when
//    the last error is 0) and never fails itself
Status RecordLastError(const char* operation, const char* detailFormat, ...);
Status RecordErrorCode(int32_t code, const char* operation, const char* detailFormat, ...);
Status RecordErrorText(int32_t code, const char* format, ...);

// The Status that refers to errorRecord.
Status FailureStatus();

// Runs `work` (a clean-up after a failure, or a probe whose own failures
// mean nothing to the caller) and keeps the ErrorRecord as it was before:
// the failure that led here is the one to report.
template <typename Work>
[[gnu::always_inline]] inline void KeepingErrorRecord(Work work) {
    ErrorRecord kept = errorRecord;
    work();
    errorRecord = kept;
}

#endif
