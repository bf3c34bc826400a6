// checksum_test.cpp -- the extraction's CRC-32 against zlib's: every length
// and alignment around the 16- and 64-byte steps of the folding, and sums
// taken over uneven pieces. (On a processor without PCLMULQDQ both sides
// are zlib's.)
#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

#include "package/checksum.h"

namespace {

std::vector<uint8_t> Noise(size_t size) {
    std::vector<uint8_t> bytes(size);
    uint32_t x = 2463534242u;
    for (uint8_t& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = (uint8_t)x;
    }
    return bytes;
}

uint32_t ZlibCrc(uint32_t crc, const uint8_t* data, uint32_t size) {
    return (uint32_t)crc32(crc, data, size);
}

TEST(UpdateCrc32, KnownValue) {
    const char text[] = "123456789";
    EXPECT_EQ(0xCBF43926u, UpdateCrc32(0, (const uint8_t*)text, 9));
    EXPECT_EQ(0u, UpdateCrc32(0, nullptr, 0));
}

TEST(UpdateCrc32, EveryLengthAndAlignmentAsZlib) {
    const std::vector<uint8_t> bytes = Noise(4096);
    for (uint32_t offset = 0; offset < 16; offset++) {
        for (uint32_t size = 0; size <= 400; size++) {
            const uint32_t start = size * 2654435761u;  // a running value other than 0
            ASSERT_EQ(ZlibCrc(start, bytes.data() + offset, size), UpdateCrc32(start, bytes.data() + offset, size))
                << "offset " << offset << ", " << size << " bytes";
        }
    }
}

TEST(UpdateCrc32, UnevenPiecesOfALargeBufferAsZlibInOne) {
    const std::vector<uint8_t> bytes = Noise(3 << 20);
    uint32_t crc = 0;
    uint32_t at = 0;
    for (uint32_t piece = 1; at < bytes.size(); piece = piece * 3 + 5) {
        uint32_t size = std::min<uint32_t>(piece, (uint32_t)bytes.size() - at);
        crc = UpdateCrc32(crc, bytes.data() + at, size);
        at += size;
    }
    EXPECT_EQ(ZlibCrc(0, bytes.data(), (uint32_t)bytes.size()), crc);
}

}  // namespace
