// copy_baseline.cpp -- the limit for writing a stored entry: CopyFileA of a
// file with the entry's bytes, source in the page cache, then the copy
// flushed to the disk (FlushFileBuffers), as the installer must flush every
// file before it replaces its target.
//
//     copy_baseline.exe SOURCE TARGET     prints ms=<copy time>
#include <windows.h>

#include <stdio.h>

#include "bench_clock.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: copy_baseline SOURCE TARGET\n");
        return 2;
    }
    DeleteFileA(argv[2]);
    double start = ClockMs();
    BOOL ok = CopyFileA(argv[1], argv[2], FALSE);
    if (ok) {
        HANDLE copy = CreateFileA(argv[2], GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ok = copy != INVALID_HANDLE_VALUE && FlushFileBuffers(copy);
        if (copy != INVALID_HANDLE_VALUE) CloseHandle(copy);
    }
    double end = ClockMs();
    if (!ok) {
        fprintf(stderr, "copy_baseline: CopyFile failed (%lu)\n", GetLastError());
        return 1;
    }
    printf("ms=%.3f\n", end - start);
    return 0;
}
