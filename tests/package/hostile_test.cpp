// The package reader under hostile input. Each package is copied so that its
// last byte is the last byte before a no-access page: any read past the end
// faults and kills the test executable. Thousands of truncated, cut,
// bit-flipped and field-corrupted packages (a seeded generator, so every run
// sees the same ones) go through the lookups, the structural check,
// GetStoredEntryData and WriteEntryFile.
#include <gtest/gtest.h>

#include <windows.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "package/check.h"
#include "package/extract.h"
#include "package/package.h"
#include "sysops/status.h"
#include "test_zip.h"

namespace {

constexpr size_t PAGE = 4096;

// Readable pages with a no-access page on each side.
struct GuardedArea {
    uint8_t* first = nullptr;  // first readable byte
    size_t size = 0;           // readable bytes
};

GuardedArea MakeGuardedArea(size_t bytes) {
    GuardedArea area;
    size_t pages = (bytes + PAGE - 1) / PAGE + 1;
    uint8_t* block = (uint8_t*)VirtualAlloc(nullptr, (pages + 2) * PAGE, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    DWORD old;
    VirtualProtect(block, PAGE, PAGE_NOACCESS, &old);
    VirtualProtect(block + (pages + 1) * PAGE, PAGE, PAGE_NOACCESS, &old);
    area.first = block + PAGE;
    area.size = pages * PAGE;
    return area;
}

// Where the package goes: its end at the guard page after the area, or its
// first byte right after the guard page before it.
const uint8_t* Place(const GuardedArea& area, const std::string& bytes, bool endAtGuard) {
    uint8_t* at = endAtGuard ? area.first + area.size - bytes.size() : area.first;
    memcpy(at, bytes.data(), bytes.size());
    return at;
}

// Offsets and widths of every header field of a well-formed package.
struct Field {
    size_t at;
    int width;
};

std::vector<Field> HeaderFields(const std::string& z) {
    auto le16 = [&](size_t at) { return (uint32_t)(uint8_t)z[at] | (uint32_t)(uint8_t)z[at + 1] << 8; };
    auto le32 = [&](size_t at) { return le16(at) | le16(at + 2) << 16; };
    std::vector<Field> fields;
    size_t endAt = z.rfind(std::string("PK\x05\x06", 4));
    const int endWidths[] = {4, 2, 2, 2, 2, 4, 4, 2};
    const int centralWidths[] = {4, 2, 2, 2, 2, 2, 2, 4, 4, 4, 2, 2, 2, 2, 2, 4, 4};
    const int localWidths[] = {4, 2, 2, 2, 2, 2, 4, 4, 4, 2, 2};
    size_t at = endAt;
    for (int w : endWidths) fields.push_back({at, w}), at += w;
    for (size_t p = le32(endAt + 16); le32(p) == 0x02014B50; p += 46 + le16(p + 28) + le16(p + 30) + le16(p + 32)) {
        at = p;
        for (int w : centralWidths) fields.push_back({at, w}), at += w;
        at = le32(p + 42);
        for (int w : localWidths) fields.push_back({at, w}), at += w;
    }
    return fields;
}

struct Outcome {
    int entries = 0;  // entries that the walk visited
    int written = 0;  // WriteEntryFile calls that succeeded
};

// Runs the package through everything that reads it, checking that what
// comes back lies inside it. Reads past the end fault.
Outcome Exercise(const uint8_t* base, uint32_t size, const std::string& path, bool write) {
    Outcome outcome;
    const uint8_t* end = base + size;
    OpenPackageBytes(base, size);
    if (packageView.centralStart) {
        EXPECT_TRUE(packageView.centralStart >= base && packageView.centralStart < end);
    }
    static char name[65536 + 1];
    const uint8_t* start = nullptr;
    for (int i = 0; i < 70000; i++) {
        const uint8_t* next = nullptr;
        const uint8_t* entry = FindPackageEntry(nullptr, start, name, &next);
        if (!entry) break;
        outcome.entries++;
        EXPECT_TRUE(entry >= base && end - entry >= 30);
        EXPECT_TRUE(next > start && next <= end);
        if (write && outcome.entries <= 8) {
            // The system does not fault on a write from a no-access page; it
            // fails the write instead (Windows: ERROR_NOACCESS, Wine:
            // ERROR_INVALID_USER_BUFFER).
            if (WriteEntryFile(entry, path.c_str()) == STATUS_SUCCESS) {
                outcome.written++;
            } else {
                EXPECT_NE(ERROR_NOACCESS, errorRecord.code) << errorRecord.text;
                EXPECT_NE(ERROR_INVALID_USER_BUFFER, errorRecord.code) << errorRecord.text;
            }
        }
        start = next;
    }
    CheckPackageView();
    for (const char* wanted : {"licence.txt", "SAMPLE.TXT", "empty.txt", "missing"}) {
        FindPackageEntry(wanted, nullptr, name, nullptr);
        CheckPackageEntry(wanted, ENTRY_SHOWN);
        CheckPackageEntry(wanted, ENTRY_WRITTEN);
        const uint8_t* data = (const uint8_t*)1;
        uint32_t got = 0xDEADBEEF;
        EXPECT_EQ(STATUS_SUCCESS, GetStoredEntryData(wanted, &data, &got));
        if (data != (const uint8_t*)1) {
            EXPECT_TRUE(data >= base && data <= end) << wanted;
            EXPECT_LE(got, (uint32_t)(end - data)) << wanted;
        }
    }
    return outcome;
}

class HostilePackage : public ::testing::Test {
protected:
    void SetUp() override {
        sample = ResourceBytes("SAMPLE", MAKEINTRESOURCEA(10));  // RT_RCDATA
        ASSERT_GT(sample.size(), 1000u);
        area = MakeGuardedArea(sample.size() + 64);
        directory = FreshDirectory("hostile");
        path = directory + "\\out.bin";
    }
    void TearDown() override { RemoveTree(directory); }

    std::string sample;
    GuardedArea area;
    std::string directory;
    std::string path;
};

TEST_F(HostilePackage, IntactSampleIsReadWholeAtTheGuard) {
    const uint8_t* base = Place(area, sample, true);
    Outcome o = Exercise(base, (uint32_t)sample.size(), path, true);
    EXPECT_EQ(3, o.entries);
    EXPECT_EQ(3, o.written);
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    GetStoredEntryData("licence.txt", &data, &size);
    EXPECT_EQ(ResourceBytes("LICENCE_TXT", MAKEINTRESOURCEA(10)), std::string((const char*)data, size));
}

TEST_F(HostilePackage, EveryTruncationStaysInside) {
    size_t endAt = sample.rfind(std::string("PK\x05\x06", 4));
    size_t withEntries = 0;
    for (size_t n = 0; n <= sample.size(); n++) {
        std::string cut = sample.substr(0, n);
        Outcome o = Exercise(Place(area, cut, true), (uint32_t)n, path, n % 7 == 0);
        if (o.entries) withEntries++;
        Exercise(Place(area, cut, false), (uint32_t)n, path, false);
    }
    // Only cuts into the archive comment keep a whole end record, and with it
    // the directory; every other cut finds nothing.
    EXPECT_EQ(sample.size() - (endAt + 22) + 1, withEntries);
}

TEST_F(HostilePackage, CutsBitFlipsAndCorruptFieldsStayInside) {
    std::vector<Field> fields = HeaderFields(sample);
    ASSERT_EQ(8u + 3 * (17 + 11), fields.size());
    std::mt19937 random(20100824);
    auto below = [&](size_t n) { return (size_t)(random() % n); };
    const uint32_t size = (uint32_t)sample.size();
    const uint32_t extremes[] = {0,          1,          2,          3,          4,          22,         30,
                                 46,         size - 1,   size,       size + 1,   0x7FFF,     0x8000,     0xFFFF,
                                 0x7FFFFFFF, 0x80000000, 0xFFFFFFF0, 0xFFFFFFFF, size - 22,  size - 46};
    int found = 0;
    int written = 0;
    for (int round = 0; round < 4000; round++) {
        std::string bytes = sample;
        switch (round % 4) {
            case 0: {  // bit flips anywhere
                for (int k = 1 + (int)below(4); k > 0; k--) bytes[below(bytes.size())] ^= (char)(1 << below(8));
                break;
            }
            case 1: {  // bit flips inside header fields
                for (int k = 1 + (int)below(3); k > 0; k--) {
                    Field f = fields[below(fields.size())];
                    bytes[f.at + below(f.width)] ^= (char)(1 << below(8));
                }
                break;
            }
            case 2: {  // a header field set to an extreme or random value
                Field f = fields[below(fields.size())];
                uint32_t v = below(3) == 0 ? (uint32_t)random() : extremes[below(sizeof extremes / 4)];
                if (f.width == 2) {
                    SetLe16(bytes, f.at, v & 0xFFFF);
                } else {
                    SetLe32(bytes, f.at, v);
                }
                break;
            }
            case 3: {  // a span cut out of the middle, so offsets point elsewhere
                size_t from = below(bytes.size());
                bytes.erase(from, 1 + below(bytes.size() - from));
                break;
            }
        }
        bool write = round % 2 == 0;
        Outcome o = Exercise(Place(area, bytes, true), (uint32_t)bytes.size(), path, write);
        Exercise(Place(area, bytes, false), (uint32_t)bytes.size(), path, false);
        found += o.entries;
        written += o.written;
    }
    // Most damage leaves some entries readable; the cases ran through the
    // whole path, files included.
    EXPECT_GT(found, 4000);
    EXPECT_GT(written, 1000);
}

}  // namespace
