// Extraction when the heap is exhausted for real: the address space is
// reserved and the C heap filled, leaving only a few small holes, so that
// opening the file still works but zlib cannot allocate its inflate state.
// Its own executable, since the process is no use for anything else while
// the memory is taken.
#include <gtest/gtest.h>

#include <windows.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "package/extract.h"
#include "package/package.h"
#include "sysops/status.h"
#include "test_zip.h"

namespace {

constexpr int MAX_BLOCKS = 1 << 16;
void* reservations[MAX_BLOCKS];
void* blocks[MAX_BLOCKS];
size_t blockSizes[MAX_BLOCKS];
int reservationCount;
int blockCount;

void TakeMemory() {
    for (size_t size = (size_t)1 << 30; size >= 65536; size /= 2) {
        while (reservationCount < MAX_BLOCKS) {
            void* p = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
            if (!p) break;
            reservations[reservationCount++] = p;
        }
    }
    for (size_t size = 65536; size >= 16; size /= 2) {
        while (blockCount < MAX_BLOCKS) {
            void* p = malloc(size);
            if (!p) break;
            blockSizes[blockCount] = size;
            blocks[blockCount++] = p;
        }
    }
    // A few small holes for the system's own bookkeeping while the file is
    // opened; none is large enough for the inflate state (about 7 KB).
    int freed = 0;
    for (int i = blockCount - 1; i >= 0 && freed < 16; i -= 2) {
        if (blockSizes[i] > 256) continue;
        free(blocks[i]);
        blocks[i] = nullptr;
        freed++;
    }
}

void GiveMemoryBack() {
    for (int i = 0; i < blockCount; i++) free(blocks[i]);
    for (int i = 0; i < reservationCount; i++) VirtualFree(reservations[i], 0, MEM_RELEASE);
    blockCount = reservationCount = 0;
}

TEST(Extract, HeapExhaustedIsTheSetupFailure) {
    std::string directory = FreshDirectory("heap");
    std::string path = directory + "\\entry.bin";
    TestEntry entry;
    entry.name = "entry.bin";
    entry.data = RawDeflate(std::string(10000, 'z'));
    entry.method = 8;
    entry.uncompressedSize = 10000;
    TestZip zip = BuildZip({entry});
    OpenPackageBytes((const uint8_t*)zip.bytes.data(), (uint32_t)zip.bytes.size());
    const uint8_t* at = FindPackageEntry("entry.bin", nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, at);

    TakeMemory();
    Status s = WriteEntryFile(at, path.c_str());
    GiveMemoryBack();

    EXPECT_EQ(FailureStatus(), s);
    EXPECT_EQ(0, errorRecord.code);
    EXPECT_STREQ("Decompression setup failed code -4", errorRecord.text);  // Z_MEM_ERROR
    // Nothing was written: the temporary file is gone, and no target made.
    EXPECT_FALSE(FileExists(path));
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((directory + "\\*.tmp").c_str(), &found);
    EXPECT_EQ(INVALID_HANDLE_VALUE, search) << found.cFileName;
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
    RemoveTree(directory);
}

}  // namespace
