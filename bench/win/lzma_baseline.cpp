// lzma_baseline.cpp -- the limit for writing an LZMA entry: a bare LzmaDec
// loop (the same SDK decoder, compiled with the same flags as the
// installer's) from memory into a new file, decoding into a dictionary of
// the size the installer takes and writing each step of the same size
// (256 KiB) with one WriteFile, without summing.
//
//     lzma_baseline.exe ENTRY_DATA SIZE TARGET   prints ms=<time>
//
// ENTRY_DATA holds a method-14 entry's data (the encoder's version, the
// properties, the stream) of SIZE bytes when decoded. The input is read into
// memory before the clock starts, as the installer has its package in
// memory; the time covers the decoder's allocations and creating, writing
// and closing the file.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include "LzmaDec.h"
#include "bench_clock.h"

namespace {

constexpr SizeT STEP = 256 * 1024;

void* AllocHeap(ISzAllocPtr, size_t size) {
    return HeapAlloc(GetProcessHeap(), 0, size);
}

void FreeHeap(ISzAllocPtr, void* address) {
    if (address) HeapFree(GetProcessHeap(), 0, address);
}

const ISzAlloc heapAlloc = {AllocHeap, FreeHeap};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: lzma_baseline ENTRY_DATA SIZE TARGET\n");
        return 2;
    }
    DWORD length = 0;
    unsigned char* input = ReadWholeFile(argv[1], &length);
    SizeT size = (SizeT)strtoul(argv[2], nullptr, 10);
    if (!input || length < 9) {
        fprintf(stderr, "lzma_baseline: cannot read %s\n", argv[1]);
        return 1;
    }
    DeleteFileA(argv[3]);

    double start = ClockMs();
    HANDLE file = CreateFileA(argv[3], GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    CLzmaDec decoder;
    LzmaDec_Construct(&decoder);
    SRes code = LzmaDec_AllocateProbs(&decoder, input + 4, LZMA_PROPS_SIZE, &heapAlloc);
    SizeT dictionary = decoder.prop.dicSize < size ? decoder.prop.dicSize : size;
    decoder.dic = (Byte*)HeapAlloc(GetProcessHeap(), 0, dictionary ? dictionary : 1);
    decoder.dicBufSize = dictionary;
    if (code == SZ_OK && !decoder.dic) code = SZ_ERROR_MEM;
    if (code == SZ_OK) LzmaDec_Init(&decoder);
    const Byte* in = input + 9;
    SizeT inLeft = length - 9;
    SizeT written = 0;
    ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
    while (code == SZ_OK && written < size) {
        if (decoder.dicPos == decoder.dicBufSize) decoder.dicPos = 0;
        SizeT from = decoder.dicPos;
        SizeT step = decoder.dicBufSize - from;
        if (step > size - written) step = size - written;
        if (step > STEP) step = STEP;
        SizeT used = inLeft;
        code = LzmaDec_DecodeToDic(&decoder, from + step, in, &used,
                                   step == size - written ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status);
        in += used;
        inLeft -= used;
        DWORD produced = (DWORD)(decoder.dicPos - from);
        DWORD done = 0;
        if (produced == 0 ||
            !(WriteFile(file, decoder.dic + from, produced, &done, nullptr) && done == produced))
            code = code == SZ_OK ? SZ_ERROR_WRITE : code;
        written += produced;
    }
    HeapFree(GetProcessHeap(), 0, decoder.dic);
    LzmaDec_FreeProbs(&decoder, &heapAlloc);
    // On the disk before it counts as written, as the installer's files.
    if (!FlushFileBuffers(file) && code == SZ_OK) code = SZ_ERROR_WRITE;
    CloseHandle(file);
    double end = ClockMs();
    if (code != SZ_OK || written != size) {
        fprintf(stderr, "lzma_baseline: decoding ended with %d after %lu bytes\n", code, (unsigned long)written);
        return 1;
    }
    printf("ms=%.3f bytes=%lu\n", end - start, (unsigned long)written);
    return 0;
}
