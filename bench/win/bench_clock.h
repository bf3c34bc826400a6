// bench_clock.h -- milliseconds from the performance counter, for the
// benchmark programs' own timings.
#ifndef BENCH_BENCH_CLOCK_H
#define BENCH_BENCH_CLOCK_H

#include <windows.h>

inline double ClockMs() {
    static LARGE_INTEGER frequency;
    if (!frequency.QuadPart) QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// Reads a whole file into a heap block (outside any timing); 0 on failure.
inline unsigned char* ReadWholeFile(const char* path, DWORD* size) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    DWORD length = GetFileSize(file, nullptr);
    unsigned char* block = static_cast<unsigned char*>(HeapAlloc(GetProcessHeap(), 0, length ? length : 1));
    DWORD got = 0;
    BOOL ok = block && ReadFile(file, block, length, &got, nullptr) && got == length;
    CloseHandle(file);
    if (!ok) return nullptr;
    *size = length;
    return block;
}

#endif
