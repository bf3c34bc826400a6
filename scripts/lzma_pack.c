/* lzma_pack.c -- the build machine's LZMA encoder and decoder for package
 * entries of method 14, built from the vendored LZMA SDK.
 *
 *     lzma_pack encode LC LP PB DICTIONARY END_MARKER IN OUT
 *     lzma_pack decode SIZE IN OUT
 *
 * An entry's data are, in this order: the SDK's version that made the stream
 * (major, minor: 1 byte each), the size of the properties (2 bytes, little
 * endian, always 5), the 5 property bytes (lc + lp * 9 + pb * 45, then the
 * dictionary size in 4 bytes little endian), and the LZMA stream. encode
 * writes that for the whole of IN, with an end marker when END_MARKER is 1;
 * the dictionary is cut down to the smallest size the SDK writes that still
 * covers IN, so that the decoder never reserves more than the file needs.
 * decode reads such data and writes the SIZE bytes they hold, and prints
 * "end-marker" or "no-end-marker" for what closes the stream; damaged data,
 * or bytes left over after the stream, exit 1 with the SDK's error number.
 * Exit 2 is a usage or file error. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "7zVersion.h"
#include "LzmaDec.h"
#include "LzmaEnc.h"

enum { HEADER_SIZE = 4 + LZMA_PROPS_SIZE };

static void* AllocHost(ISzAllocPtr unused, size_t size) {
    (void)unused;
    return malloc(size);
}

static void FreeHost(ISzAllocPtr unused, void* address) {
    (void)unused;
    free(address);
}

static const ISzAlloc hostAlloc = {AllocHost, FreeHost};

static int ReadWhole(const char* path, unsigned char** data, size_t* size) {
    FILE* f = fopen(path, "rb");
    if (!f) {
        perror(path);
        return 0;
    }
    size_t capacity = 1 << 20, length = 0;
    unsigned char* buffer = malloc(capacity);
    for (;;) {
        if (!buffer) break;
        length += fread(buffer + length, 1, capacity - length, f);
        if (length < capacity) break;
        capacity *= 2;
        buffer = realloc(buffer, capacity);
    }
    int failed = !buffer || ferror(f);
    fclose(f);
    if (failed) {
        fprintf(stderr, "lzma_pack: cannot read %s\n", path);
        free(buffer);
        return 0;
    }
    *data = buffer;
    *size = length;
    return 1;
}

static int WriteWhole(const char* path, const unsigned char* data, size_t size) {
    FILE* f = fopen(path, "wb");
    if (!f) {
        perror(path);
        return 0;
    }
    int written = fwrite(data, 1, size, f) == size;
    if (fclose(f) != 0) written = 0;
    if (!written) fprintf(stderr, "lzma_pack: cannot write %s\n", path);
    return written;
}

static int Encode(int lc, int lp, int pb, unsigned long dictionary, int endMarker, const char* in, const char* out) {
    unsigned char* data;
    size_t size;
    if (!ReadWhole(in, &data, &size)) return 2;
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = 9;
    props.lc = lc;
    props.lp = lp;
    props.pb = pb;
    props.dictSize = (UInt32)dictionary;
    props.fb = 273;
    props.numThreads = 1;
    props.reduceSize = size;
    props.writeEndMark = (unsigned)endMarker;
    /* An incompressible input grows by a little over 1/64 (no literal costs
     * more than 9 bits), plus the range coder's flush and the marker. */
    size_t capacity = size + size / 32 + 1024;
    unsigned char* packed = malloc(HEADER_SIZE + capacity);
    if (!packed) return 2;
    SizeT packedSize = capacity;
    SizeT propsSize = LZMA_PROPS_SIZE;
    SRes res = LzmaEncode(packed + HEADER_SIZE, &packedSize, data, size, &props, packed + 4, &propsSize, endMarker,
                          NULL, &hostAlloc, &hostAlloc);
    if (res != SZ_OK || propsSize != LZMA_PROPS_SIZE) {
        fprintf(stderr, "lzma_pack: encoding %s failed (SDK error %d)\n", in, res);
        return 2;
    }
    packed[0] = MY_VER_MAJOR;
    packed[1] = MY_VER_MINOR;
    packed[2] = LZMA_PROPS_SIZE;
    packed[3] = 0;
    int ok = WriteWhole(out, packed, HEADER_SIZE + packedSize);
    free(packed);
    free(data);
    return ok ? 0 : 2;
}

static int Decode(unsigned long long size, const char* in, const char* out) {
    unsigned char* data;
    size_t length;
    if (!ReadWhole(in, &data, &length)) return 2;
    if (length < HEADER_SIZE || data[2] != LZMA_PROPS_SIZE || data[3] != 0) {
        fprintf(stderr, "lzma_pack: %s does not start with the method-14 header\n", in);
        return 1;
    }
    unsigned char* output = malloc(size ? size : 1);
    if (!output) return 2;
    SizeT outputSize = size;
    SizeT inputSize = length - HEADER_SIZE;
    ELzmaStatus status;
    SRes res = LzmaDecode(output, &outputSize, data + HEADER_SIZE, &inputSize, data + 4, LZMA_PROPS_SIZE,
                          LZMA_FINISH_END, &status, &hostAlloc);
    if (res == SZ_OK && (outputSize != size || inputSize != length - HEADER_SIZE)) res = SZ_ERROR_DATA;
    if (res == SZ_OK && status != LZMA_STATUS_FINISHED_WITH_MARK &&
        status != LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK)
        res = SZ_ERROR_INPUT_EOF;
    if (res != SZ_OK) {
        fprintf(stderr, "lzma_pack: %s does not decode to %llu bytes (SDK error %d)\n", in, size, res);
        return 1;
    }
    printf("%s\n", status == LZMA_STATUS_FINISHED_WITH_MARK ? "end-marker" : "no-end-marker");
    int ok = WriteWhole(out, output, outputSize);
    free(output);
    free(data);
    return ok ? 0 : 2;
}

int main(int argc, char** argv) {
    if (argc == 9 && strcmp(argv[1], "encode") == 0) {
        int lc = atoi(argv[2]), lp = atoi(argv[3]), pb = atoi(argv[4]);
        unsigned long dictionary = strtoul(argv[5], NULL, 0);
        int endMarker = atoi(argv[6]);
        if (lc < 0 || lc > 8 || lp < 0 || lp > 4 || pb < 0 || pb > 4 || dictionary < 4096 ||
            dictionary > (1ul << 27) || (endMarker != 0 && endMarker != 1)) {
            fprintf(stderr, "lzma_pack: lc 0-8, lp 0-4, pb 0-4, dictionary 4096 to 2^27, end marker 0 or 1\n");
            return 2;
        }
        return Encode(lc, lp, pb, dictionary, endMarker, argv[7], argv[8]);
    }
    if (argc == 5 && strcmp(argv[1], "decode") == 0) return Decode(strtoull(argv[2], NULL, 10), argv[3], argv[4]);
    fprintf(stderr, "usage: lzma_pack encode LC LP PB DICTIONARY END_MARKER IN OUT\n"
                    "       lzma_pack decode SIZE IN OUT\n");
    return 2;
}
