/*
 * Exercises heap blocks that are allocated, resized and freed through a caller's pointer, and the
 * rule that sizes a block in granules. The calls return a status and leave the details of a
 * failure in the shared errorRecord. A failed call must leave the pointer and the contents as they
 * were, so the caller still owns the block and frees it.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "sysops/blocks.h"
#include "sysops/status.h"
#include "tests/common/system_message.h"

namespace {

// HeapSize gives the size that was asked for, not a rounded one, so exact comparisons work. The
// block must come from the process heap.
int32_t BlockSize(void* block) {
    return (int32_t)HeapSize(GetProcessHeap(), 0, block);
}

constexpr int32_t GRANULE = 1792;

TEST(EnsureBlockSize, GrowsAndShrinksWithinOneGranuleAboveTheNeed) {
    struct Row {
        const char* what;
        int32_t start;
        int32_t needed;
        int32_t expected;
    };
    // A block must stay larger than the need, by at most one granule; otherwise it gets the next
    // multiple above the need. So 5000 gives 3 * 1792 = 5376, and 3584 is kept for 1792 but
    // shrinks for 1791, where the excess is 1793.
    const Row rows[] = {
        {"small need keeps the block", GRANULE, 28, GRANULE},
        {"need just below the size keeps it", GRANULE, 1764, GRANULE},
        {"need one below the size keeps it", GRANULE, 1791, GRANULE},
        {"need equal to the size grows", GRANULE, 1792, 2 * GRANULE},
        {"need far above grows to the next multiple", GRANULE, 5000, 3 * GRANULE},
        {"exactly one granule larger is kept", 2 * GRANULE, 1792, 2 * GRANULE},
        {"more than one granule larger shrinks", 2 * GRANULE, 1791, GRANULE},
        {"far larger shrinks to one granule", 4 * GRANULE, 28, GRANULE},
        {"odd size below the need grows", 1000, 1000, GRANULE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        void* block = nullptr;
        ASSERT_EQ(STATUS_SUCCESS, AllocateBlock(&block, row.start));
        ASSERT_EQ(row.start, BlockSize(block));
        EXPECT_EQ(STATUS_SUCCESS, EnsureBlockSize(&block, row.needed, GRANULE));
        EXPECT_EQ(row.expected, BlockSize(block));
        FreeBlock(&block);
    }
}

TEST(EnsureBlockSize, AbsentBlockGetsOneGranuleAndGrowthKeepsContents) {
    void* block = nullptr;
    ASSERT_EQ(STATUS_SUCCESS, EnsureBlockSize(&block, 0, GRANULE));
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(GRANULE, BlockSize(block));
    // Filling the block to its last byte lets the comparison after growth notice even one lost
    // byte.
    memset(block, 'x', GRANULE);
    ASSERT_EQ(STATUS_SUCCESS, EnsureBlockSize(&block, GRANULE, GRANULE));
    EXPECT_EQ(2 * GRANULE, BlockSize(block));
    EXPECT_EQ(std::string(GRANULE, 'x'), std::string((const char*)block, GRANULE));
    FreeBlock(&block);
    EXPECT_EQ(nullptr, block);
}

TEST(EnsureBlockSize, NeedThatWouldWrapTheSizeIsRefused) {
    void* block = nullptr;
    ASSERT_EQ(STATUS_SUCCESS, AllocateBlock(&block, GRANULE));
    void* before = block;
    // The next multiple of 1792 above this need is 2147484416, which is more than an int32_t
    // holds.
    EXPECT_EQ(FailureStatus(), EnsureBlockSize(&block, INT32_MAX - 5, GRANULE));
    EXPECT_EQ(ERROR_NOT_ENOUGH_MEMORY, errorRecord.code);
    EXPECT_EQ(before, block);
    // A granule of zero has no multiples to round to, so it is refused even though the block is
    // large enough.
    EXPECT_EQ(FailureStatus(), EnsureBlockSize(&block, 28, 0));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, errorRecord.code);
    FreeBlock(&block);
}

// A 32-bit process cannot have 2 GiB in one piece: the heap really fails.
TEST(HeapBlocks, ExhaustionIsAFailureThatKeepsTheOldBlock) {
    // This is 2147483632, still positive as an int32_t. In the expected texts it follows the error
    // code, 8.
    const int32_t absurd = 0x7FFFFFF0;
    void* block = nullptr;
    EXPECT_EQ(FailureStatus(), AllocateBlock(&block, absurd));
    EXPECT_EQ(nullptr, block);
    EXPECT_EQ(SystemMessage(ERROR_NOT_ENOUGH_MEMORY) + "(HeapAlloc) (8) (2147483632)", errorRecord.text);

    ASSERT_EQ(STATUS_SUCCESS, AllocateBlock(&block, 16));
    // Fifteen characters and the terminating null fill the 16 bytes.
    memcpy(block, "fifteen letters", 16);
    void* before = block;
    EXPECT_EQ(FailureStatus(), ResizeBlock(&block, absurd));
    EXPECT_EQ(SystemMessage(ERROR_NOT_ENOUGH_MEMORY) + "(HeapReAlloc) (8) (2147483632)", errorRecord.text);
    EXPECT_EQ(before, block);
    EXPECT_STREQ("fifteen letters", (const char*)block);
    FreeBlock(&block);
}

TEST(HeapBlocks, ResizeKeepsContentsAndFreeingNothingSucceeds) {
    void* block = nullptr;
    EXPECT_EQ(STATUS_SUCCESS, FreeBlock(&block));
    ASSERT_EQ(STATUS_SUCCESS, AllocateBlock(&block, 8));
    memcpy(block, "seven!!", 8);
    // A plain resize gives exactly the size asked for, without granules.
    ASSERT_EQ(STATUS_SUCCESS, ResizeBlock(&block, 100000));
    EXPECT_EQ(100000, BlockSize(block));
    EXPECT_STREQ("seven!!", (const char*)block);
    EXPECT_EQ(STATUS_SUCCESS, FreeBlock(&block));
    EXPECT_EQ(nullptr, block);
}

}  // namespace
