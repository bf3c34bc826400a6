// lzma_entry.cpp -- decoding an LZMA entry (ZIP method 14) into an open
// file, summing what it writes, with the decoder's memory taken from the
// block allocator
#include "package/lzma_entry.h"

#include <windows.h>

#include "LzmaDec.h"
#include "package/checksum.h"
#include "sysops/blocks.h"
#include "sysops/files.h"

namespace {

// The decoder writes straight into its dictionary, which is also where the
// bytes are summed and written from: no output buffer beside it. Each call
// decodes at most this much, so that the sum and the write find the bytes
// still in the cache.
constexpr uint32_t DECODE_STEP = 256 * 1024;

// The entry's data, in order (the ZIP format's layout for method 14):
//   2 bytes  the version of the encoder that made the stream (major, minor)
//   2 bytes  the size of the properties, little endian: 5
//   5 bytes  the properties: lc + lp * 9 + pb * 45, then the dictionary
//            size (4 bytes, little endian)
//   ...      the LZMA stream, up to the entry's compressed size
constexpr uint32_t VERSION_SIZE = 2;
constexpr uint32_t PROPERTIES_AT = VERSION_SIZE + 2;
constexpr uint32_t STREAM_AT = PROPERTIES_AT + LZMA_PROPS_SIZE;

// The SDK's allocator interface over the block allocator. A failed
// allocation keeps the Status that the allocator recorded, so that the
// report names the allocation rather than the decoder's SZ_ERROR_MEM.
struct BlockAlloc {
    ISzAlloc calls;
    Status failure;
};

void* AllocFromBlocks(ISzAllocPtr alloc, size_t size) {
    BlockAlloc* self = (BlockAlloc*)alloc;
    void* block = nullptr;
    if (size > INT32_MAX) {
        self->failure = RecordErrorCode(ERROR_NOT_ENOUGH_MEMORY, "HeapAlloc", "%u", (unsigned)size);
        return nullptr;
    }
    Status s = AllocateBlock(&block, (int32_t)size);
    if (s != STATUS_SUCCESS) self->failure = s;
    return block;
}

void FreeToBlocks(ISzAllocPtr, void* address) {
    (void)FreeBlock(&address);
}

Status DecodeFailure(SRes code) {
    return RecordErrorText(0, "LZMA decompression failed code %d", (int)code);
}

// Runs the decoder over the whole stream into the file. The output may never
// pass the declared size (each call's limit ends there), and with the last
// declared byte the stream must be at its end: LZMA_FINISH_END makes the
// decoder check that, with or without an end marker, and every compressed
// byte must have been used. A stream that closes with its end marker before
// the declared size is written no further; *produced then falls short, which
// the caller reports as it does for a short deflate stream.
Status DecodeStream(CLzmaDec* decoder, HANDLE file, const uint8_t* in, SizeT inLeft, uint32_t size, uint32_t* crc,
                    uint32_t* produced) {
    for (;;) {
        if (decoder->dicPos == decoder->dicBufSize) decoder->dicPos = 0;
        SizeT start = decoder->dicPos;
        uint32_t left = size - *produced;
        SizeT step = decoder->dicBufSize - start;
        if (step > left) step = left;
        if (step > DECODE_STEP) step = DECODE_STEP;
        SizeT used = inLeft;
        ELzmaFinishMode finish = step == left ? LZMA_FINISH_END : LZMA_FINISH_ANY;
        ELzmaStatus status;
        SRes code = LzmaDec_DecodeToDic(decoder, start + step, in, &used, finish, &status);
        in += used;
        inLeft -= used;
        uint32_t made = (uint32_t)(decoder->dicPos - start);
        if (made != 0) {
            *crc = UpdateCrc32(*crc, decoder->dic + start, made);
            *produced += made;
            Status s = WriteAll(file, decoder->dic + start, made);
            if (s != STATUS_SUCCESS) return s;
        }
        if (code != SZ_OK) return DecodeFailure(code);
        if (status == LZMA_STATUS_NEEDS_MORE_INPUT) return DecodeFailure(SZ_ERROR_INPUT_EOF);
        if (*produced == size) return inLeft == 0 ? STATUS_SUCCESS : DecodeFailure(SZ_ERROR_DATA);
        if (status == LZMA_STATUS_FINISHED_WITH_MARK || made == 0) return STATUS_SUCCESS;  // ended early
    }
}

}  // namespace

// Decodes the entry's method-14 data into the open file; an entry of any
// other compressed method is refused, as this build reads no other. The
// dictionary is the stream's own size or the entry's, whichever is smaller
// (at least one byte): no match can reach further back than the bytes
// decoded so far, and a stream whose distance would reach past them is
// refused by the decoder. Properties that the decoder does not take (lc
// above 8, a size field other than 5) give SZ_ERROR_UNSUPPORTED, data too
// short for them SZ_ERROR_INPUT_EOF. Both blocks are freed on every path.
Status DecodeLzmaToFile(HANDLE file, const uint8_t* data, const LocalHeader* header, uint32_t* crc,
                        uint32_t* produced) {
    if (header->method != ENTRY_METHOD_LZMA)
        return RecordErrorText(0, "Decompression method %u is not supported", (unsigned)header->method);
    if (header->compressedSize < STREAM_AT) return DecodeFailure(SZ_ERROR_INPUT_EOF);
    if (GetLe16(data + VERSION_SIZE) != LZMA_PROPS_SIZE) return DecodeFailure(SZ_ERROR_UNSUPPORTED);

    BlockAlloc alloc = {{AllocFromBlocks, FreeToBlocks}, STATUS_SUCCESS};
    CLzmaDec decoder;
    LzmaDec_Construct(&decoder);
    SRes code = LzmaDec_AllocateProbs(&decoder, data + PROPERTIES_AT, LZMA_PROPS_SIZE, &alloc.calls);
    if (code != SZ_OK) return alloc.failure != STATUS_SUCCESS ? alloc.failure : DecodeFailure(code);

    uint32_t dictionarySize = decoder.prop.dicSize;
    if (dictionarySize > header->uncompressedSize) dictionarySize = header->uncompressedSize;
    if (dictionarySize == 0) dictionarySize = 1;
    void* dictionary = nullptr;
    Status s = dictionarySize > INT32_MAX
                   ? RecordErrorCode(ERROR_NOT_ENOUGH_MEMORY, "HeapAlloc", "%u", dictionarySize)
                   : AllocateBlock(&dictionary, (int32_t)dictionarySize);
    if (s == STATUS_SUCCESS) {
        decoder.dic = (Byte*)dictionary;
        decoder.dicBufSize = dictionarySize;
        LzmaDec_Init(&decoder);
        s = DecodeStream(&decoder, file, data + STREAM_AT, header->compressedSize - STREAM_AT,
                         header->uncompressedSize, crc, produced);
    }
    (void)FreeBlock(&dictionary);
    LzmaDec_FreeProbs(&decoder, &alloc.calls);
    return s;
}
