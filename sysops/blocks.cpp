// blocks.cpp -- heap blocks that grow and shrink in whole granules
#include "sysops/blocks.h"

#include <windows.h>
#include <stdint.h>

#include "sysops/status.h"

// The heap calls set no last error without HEAP_GENERATE_EXCEPTIONS, so an
// exhausted heap is described with ERROR_NOT_ENOUGH_MEMORY of our own. A
// negative size is passed on as the huge unsigned size it is and fails there.
Status AllocateBlock(void** block, int32_t size) {
    void* allocated = HeapAlloc(GetProcessHeap(), 0, (SIZE_T)(uint32_t)size);
    if (!allocated) return RecordErrorCode(ERROR_NOT_ENOUGH_MEMORY, "HeapAlloc", "%d", size);
    *block = allocated;
    return STATUS_SUCCESS;
}

// Freeing no block is success; the reference is null afterwards either way.
Status FreeBlock(void** block) {
    if (*block) HeapFree(GetProcessHeap(), 0, *block);
    *block = nullptr;
    return STATUS_SUCCESS;
}

// On failure the reference keeps the old block, contents intact, so the
// caller still owns and frees it. An absent block is allocated.
Status ResizeBlock(void** block, int32_t size) {
    if (!*block) return AllocateBlock(block, size);
    void* resized = HeapReAlloc(GetProcessHeap(), 0, *block, (SIZE_T)(uint32_t)size);
    if (!resized) return RecordErrorCode(ERROR_NOT_ENOUGH_MEMORY, "HeapReAlloc", "%d", size);
    *block = resized;
    return STATUS_SUCCESS;
}

// Keeps the block larger than the need, by at most one granule: it grows when
// the need reaches its size and shrinks when it is more than a granule larger.
// The new size is the smallest multiple of the granularity above the need.
// The sums are taken in 64 bits so that a need near the top of the signed
// range is refused instead of wrapping into a small block; the quotient of
// two 32-bit numbers, the divisor positive, fits 32 bits.
Status EnsureBlockSize(void** block, int32_t needed, int32_t granularity) {
    if (granularity <= 0) return RecordErrorCode(ERROR_INVALID_PARAMETER, "EnsureBlockSize", "%d", granularity);
    int64_t wanted = ((int64_t)(needed / granularity) + 1) * granularity;
    if (wanted < granularity) wanted = granularity;
    if (wanted > INT32_MAX) return RecordErrorCode(ERROR_NOT_ENOUGH_MEMORY, "HeapReAlloc", "%d", needed);
    // A first block is one granule; only a need of a granule or more, which
    // the callers do not make, gets the larger size that covers it.
    if (!*block) return AllocateBlock(block, (int32_t)wanted);
    SIZE_T reported = HeapSize(GetProcessHeap(), 0, *block);
    int64_t current = reported == (SIZE_T)-1 ? 0 : (int64_t)reported;
    if (needed >= current || current > (int64_t)needed + granularity) return ResizeBlock(block, (int32_t)wanted);
    return STATUS_SUCCESS;
}
