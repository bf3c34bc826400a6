// Extraction of LZMA entries (ZIP method 14) by the lzma build's package
// library: the test executable carries a package of lzma_pack's making as
// its PACKAGE resource, and damages copies of its entries.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "package/extract.h"
#include "package/package.h"
#include "sysops/status.h"
#include "test_zip.h"

namespace {

const char* const ENTRY_TIME = "2010-08-24 14:13:44";

// Bytes of the process heap in use: what a leaked decoder block would add to.
size_t HeapBytesInUse() {
    HANDLE heap = GetProcessHeap();
    size_t used = 0;
    PROCESS_HEAP_ENTRY entry = {};
    HeapLock(heap);
    while (HeapWalk(heap, &entry))
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) used += entry.cbData;
    HeapUnlock(heap);
    return used;
}

// The entry's data as the package holds them.
std::string EntryData(const char* name) {
    const uint8_t* entry = FindPackageEntry(name, nullptr, nullptr, nullptr);
    LocalHeader header;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    if (!entry || LocateEntryData(entry, &header, &data, &length) != ENTRY_INSIDE) return "";
    return std::string((const char*)data, length);
}

class LzmaExtract : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(STATUS_SUCCESS, OpenPackage());
        directory = FreshDirectory(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { RemoveTree(directory); }

    void Use(const TestZip& zip) {
        held = zip.bytes;
        OpenPackageBytes((const uint8_t*)held.data(), (uint32_t)held.size());
    }

    std::string directory;
    std::string held;
};

// Each entry comes out byte for byte and stamped, whether its stream closes
// with an end marker or not, with a dictionary smaller than the file (it
// wraps) or larger, and empty; a deflated entry is refused by name of its
// method, since this build reads no other.
TEST_F(LzmaExtract, EntriesComeOutAsTheirFiles) {
    std::string big = ResourceBytes("BIG_BIN", MAKEINTRESOURCEA(10));
    ASSERT_EQ(200000u, big.size());
    struct Row {
        const char* name;
        std::string content;
    } rows[] = {
        {"big.bin", big},       // lc=8, 4 KiB dictionary, no end marker
        {"big.marked", big},    // lc=3 pb=2, 1 MiB dictionary, end marker
        {"empty.txt", ""},      // no end marker
        {"empty.marked", ""},   // end marker
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(STATUS_SUCCESS, ExtractEntry(r.name, directory.c_str())) << errorRecord.text;
        std::string path = directory + "\\" + r.name;
        EXPECT_TRUE(ReadWholeFile(path) == r.content) << ReadWholeFile(path).size() << " bytes";
        EXPECT_EQ(ENTRY_TIME, LastWriteUtc(path));
    }
    EXPECT_EQ(FailureStatus(), ExtractEntry("big.deflated", directory.c_str()));
    EXPECT_STREQ("Decompression method 8 is not supported", errorRecord.text);
    EXPECT_EQ("<missing>", ReadWholeFile(directory + "\\big.deflated"));
}

// Entries of the test's own making from the package's streams: what each
// kind of damage gives. Every row finds an earlier file at the path; a
// failure leaves it as it was, and no temporary file beside it; the
// decoder's blocks are freed on every path.
TEST_F(LzmaExtract, DamagedEntries) {
    std::string big = ResourceBytes("BIG_BIN", MAKEINTRESOURCEA(10));
    std::string plain = EntryData("big.bin");
    std::string marked = EntryData("big.marked");
    ASSERT_GT(plain.size(), 9u);
    ASSERT_GT(marked.size(), 9u);
    uint32_t size = (uint32_t)big.size();
    auto lzma = [&](const std::string& data, uint32_t uncompressed) {
        TestEntry e;
        e.data = data;
        e.method = 14;
        e.uncompressedSize = uncompressed;
        e.crc = crc32(0, (const Bytef*)big.data(), (uInt)big.size());
        return e;
    };
    auto changed = [](std::string data, size_t at, char byte) {
        data[at] = byte;
        return data;
    };
    std::string crc = SystemMessage(ERROR_CRC) + "(ExtractEntry) (23) (";
    std::string memory = SystemMessage(ERROR_NOT_ENOUGH_MEMORY) + "(HeapAlloc) (8) (2147483632)";
    std::string hugeDictionary = plain.substr(0, 5) + std::string("\xFF\xFF\xFF\x7F", 4) + plain.substr(9);
    TestEntry wrongCrc = lzma(plain, size);
    wrongCrc.crc = 1;

    struct Row {
        const char* what;
        TestEntry entry;
        std::string failure;  // "" for success, else the whole error text before the path
    };
    Row rows[] = {
        {"intact stream without end marker", lzma(plain, size), ""},
        {"intact stream with end marker", lzma(marked, size), ""},
        {"stream cut in half", lzma(plain.substr(0, plain.size() / 2), size), "LZMA decompression failed code 6"},
        {"properties and no stream", lzma(plain.substr(0, 9), size), "LZMA decompression failed code 6"},
        {"shorter than the properties", lzma(plain.substr(0, 6), size), "LZMA decompression failed code 6"},
        {"properties of 6 bytes", lzma(changed(plain, 2, 6), size), "LZMA decompression failed code 4"},
        {"lc above 8", lzma(changed(plain, 4, (char)225), size), "LZMA decompression failed code 4"},
        {"first stream byte not 0", lzma(changed(plain, 9, (char)0xFF), size), "LZMA decompression failed code 1"},
        {"bytes after the stream", lzma(plain + std::string(4, '\0'), size), "LZMA decompression failed code 1"},
        {"declared one byte short", lzma(plain, size - 1), "LZMA decompression failed code 1"},
        {"declared one byte long", lzma(plain, size + 1), "LZMA decompression failed code 6"},
        {"end marker before the declared size", lzma(marked, size + 100), crc},
        {"marked stream declared one byte short", lzma(marked, size - 1), "LZMA decompression failed code 1"},
        {"bytes of another CRC-32", wrongCrc, crc},
        {"dictionary that cannot be allocated", lzma(hugeDictionary, 0x7FFFFFF0), memory},
    };
    const std::string earlier = "the earlier file";
    for (Row& r : rows) {
        SCOPED_TRACE(r.what);
        r.entry.name = "entry.bin";
        TestZip zip = BuildZip({r.entry});
        Use(zip);
        std::string path = directory + "\\entry.bin";
        ASSERT_TRUE(WriteWholeFile(path, earlier));
        size_t heapBefore = HeapBytesInUse();
        Status s = ExtractEntry("entry.bin", directory.c_str());
        // The smallest block the decoder takes is its 4 KiB dictionary.
        EXPECT_LT(HeapBytesInUse(), heapBefore + 4096);
        std::string got = ReadWholeFile(path);
        if (r.failure.empty()) {
            EXPECT_EQ(STATUS_SUCCESS, s) << errorRecord.text;
            EXPECT_TRUE(big == got) << got.size() << " bytes";
            EXPECT_EQ(ENTRY_TIME, LastWriteUtc(path));
        } else {
            EXPECT_EQ(FailureStatus(), s);
            EXPECT_EQ(r.failure == crc ? r.failure + path + ")" : r.failure, errorRecord.text);
            EXPECT_EQ(earlier, got);
        }
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((directory + "\\*.tmp").c_str(), &found);
        EXPECT_EQ(INVALID_HANDLE_VALUE, search) << found.cFileName;
        if (search != INVALID_HANDLE_VALUE) FindClose(search);
    }
}

}  // namespace
