// checksum.cpp -- the CRC-32 of what extraction writes: zlib's crc32, and on
// processors with carry-less multiplication (PCLMULQDQ) the bulk of the
// bytes folded 64 at a time
#include "package/checksum.h"

#include <cpuid.h>
#include <emmintrin.h>
#include <wmmintrin.h>
#include <zlib.h>

namespace {

/* Folding, after Gopal, Ozturk et al., "Fast CRC Computation for Generic
   Polynomials Using PCLMULQDQ Instruction" (Intel, 2009), for zlib's
   bit-reflected polynomial 0xEDB88320. Four 128-bit lanes take 64 bytes per
   step; each lane is multiplied forward by x^(512+-32) (k1, k2) and the next
   64 bytes are added. The lanes are then folded into one by 128 bits at a
   time (k3, k4), the 128 bits into 64 (k4, k5), and a Barrett reduction
   (the polynomial P' and u) leaves the 32-bit remainder. The constants are
   the paper's, in its bit-reflected form. size is a multiple of 16 and at
   least 64; crc is the running value as zlib keeps it, not inverted. */
__attribute__((target("pclmul,sse2"))) uint32_t FoldCrc32(uint32_t crc, const uint8_t* data, uint32_t size) {
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);

    __m128i x1 = _mm_loadu_si128((const __m128i*)(data + 0x00));
    __m128i x2 = _mm_loadu_si128((const __m128i*)(data + 0x10));
    __m128i x3 = _mm_loadu_si128((const __m128i*)(data + 0x20));
    __m128i x4 = _mm_loadu_si128((const __m128i*)(data + 0x30));
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128((int)~crc));
    data += 64;
    size -= 64;
    while (size >= 64) {
        __m128i x5 = _mm_clmulepi64_si128(x1, k1k2, 0x00);
        __m128i x6 = _mm_clmulepi64_si128(x2, k1k2, 0x00);
        __m128i x7 = _mm_clmulepi64_si128(x3, k1k2, 0x00);
        __m128i x8 = _mm_clmulepi64_si128(x4, k1k2, 0x00);
        x1 = _mm_clmulepi64_si128(x1, k1k2, 0x11);
        x2 = _mm_clmulepi64_si128(x2, k1k2, 0x11);
        x3 = _mm_clmulepi64_si128(x3, k1k2, 0x11);
        x4 = _mm_clmulepi64_si128(x4, k1k2, 0x11);
        x1 = _mm_xor_si128(_mm_xor_si128(x1, x5), _mm_loadu_si128((const __m128i*)(data + 0x00)));
        x2 = _mm_xor_si128(_mm_xor_si128(x2, x6), _mm_loadu_si128((const __m128i*)(data + 0x10)));
        x3 = _mm_xor_si128(_mm_xor_si128(x3, x7), _mm_loadu_si128((const __m128i*)(data + 0x20)));
        x4 = _mm_xor_si128(_mm_xor_si128(x4, x8), _mm_loadu_si128((const __m128i*)(data + 0x30)));
        data += 64;
        size -= 64;
    }
    // The four lanes into one, then the remaining 16-byte blocks into it.
    __m128i lanes[3] = {x2, x3, x4};
    for (const __m128i& next : lanes) {
        __m128i x5 = _mm_clmulepi64_si128(x1, k3k4, 0x00);
        x1 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x1, k3k4, 0x11), next), x5);
    }
    while (size >= 16) {
        __m128i x5 = _mm_clmulepi64_si128(x1, k3k4, 0x00);
        x1 = _mm_clmulepi64_si128(x1, k3k4, 0x11);
        x1 = _mm_xor_si128(_mm_xor_si128(x1, _mm_loadu_si128((const __m128i*)data)), x5);
        data += 16;
        size -= 16;
    }
    // 128 bits to 64, then the Barrett reduction to 32.
    x2 = _mm_clmulepi64_si128(x1, k3k4, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00), x2);
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, low32), poly, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    return ~(uint32_t)_mm_cvtsi128_si32(_mm_srli_si128(x1, 4));
}

// CPUID leaf 1: ECX bit 1 is PCLMULQDQ (every such processor has SSE2).
int HasCarryLessMultiply() {
    unsigned a, b, c, d;
    return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_PCLMUL) != 0;
}

int folding = -1;  // whether the processor folds; -1 until the first sum

}  // namespace

// The running CRC-32 as zlib's crc32 keeps it (start with 0), over any
// number of calls. Runs of 64 bytes or more go through the folding when the
// processor has it; the rest, and everything on other processors, through
// zlib.
uint32_t UpdateCrc32(uint32_t crc, const uint8_t* data, uint32_t size) {
    if (folding < 0) folding = HasCarryLessMultiply();
    if (folding && size >= 64) {
        uint32_t bulk = size & ~15u;
        crc = FoldCrc32(crc, data, bulk);
        data += bulk;
        size -= bulk;
    }
    return (uint32_t)crc32(crc, data, size);
}
