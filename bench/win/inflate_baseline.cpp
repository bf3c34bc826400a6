// inflate_baseline.cpp -- the limit for writing a deflated entry: a bare
// zlib raw-inflate loop (the same zlib as the installer) from memory into a
// new file, one WriteFile per output chunk.
//
//     inflate_baseline.exe RAW_DEFLATE TARGET [CHUNK_BYTES]   prints ms=<time>
//
// The compressed bytes are read into memory before the clock starts, as the
// installer has its package in memory; the time covers creating, writing
// and closing the file.
#include <windows.h>
#include <zlib.h>

#include <stdio.h>
#include <stdlib.h>

#include "bench_clock.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: inflate_baseline RAW_DEFLATE TARGET [CHUNK_BYTES]\n");
        return 2;
    }
    DWORD chunk = argc > 3 ? static_cast<DWORD>(atol(argv[3])) : 32768;
    DWORD size = 0;
    unsigned char* input = ReadWholeFile(argv[1], &size);
    unsigned char* output = static_cast<unsigned char*>(HeapAlloc(GetProcessHeap(), 0, chunk));
    if (!input || !output) {
        fprintf(stderr, "inflate_baseline: cannot read %s\n", argv[1]);
        return 1;
    }
    DeleteFileA(argv[2]);

    double start = ClockMs();
    HANDLE file = CreateFileA(argv[2], GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    z_stream stream = {};
    stream.next_in = input;
    stream.avail_in = size;
    int code = inflateInit2(&stream, -15);
    unsigned long long written = 0;
    while (code == Z_OK) {
        stream.next_out = output;
        stream.avail_out = chunk;
        code = inflate(&stream, Z_SYNC_FLUSH);
        DWORD produced = chunk - stream.avail_out;
        DWORD done = 0;
        if ((code == Z_OK || code == Z_STREAM_END) && produced &&
            !(WriteFile(file, output, produced, &done, nullptr) && done == produced))
            code = Z_ERRNO;
        written += produced;
    }
    inflateEnd(&stream);
    // On the disk before it counts as written, as the installer's files.
    if (!FlushFileBuffers(file) && code == Z_STREAM_END) code = Z_ERRNO;
    CloseHandle(file);
    double end = ClockMs();
    if (code != Z_STREAM_END) {
        fprintf(stderr, "inflate_baseline: inflate ended with %d\n", code);
        return 1;
    }
    printf("ms=%.3f bytes=%llu\n", end - start, written);
    return 0;
}
