// The package reader: name matching, the end record scan, the directory walk
// and an entry's stored bytes, over archives assembled field by field.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "package/package.h"
#include "sysops/status.h"
#include "test_zip.h"

namespace {

// The view refers to the archive's bytes; they stay here until the next case.
std::string heldBytes;

// Keeps its own copy of the archive and returns that copy's base, so a test can check results as
// base plus an offset from the TestZip. The next call replaces the copy, so earlier pointers and
// the earlier view must not be used after it. Opening is expected to succeed for any bytes, even
// an empty string; a missing directory only shows up in the lookups.
const uint8_t* Open(const std::string& bytes) {
    heldBytes = bytes;
    const uint8_t* base = (const uint8_t*)heldBytes.data();
    EXPECT_EQ(STATUS_SUCCESS, OpenPackageBytes(base, (uint32_t)heldBytes.size()));
    return base;
}

// The extra fields differ in length on purpose, 128 bytes in the local header and 17 in the
// central one. A reader that skips the local header by the central lengths therefore lands on the
// wrong byte.
std::vector<TestEntry> ThreeEntries() {
    std::vector<TestEntry> e(3);
    e[0].name = "French.dic";
    e[0].data = "dictionnaire";
    e[1].name = "licence.txt";
    e[1].data = "Licence text.\r\n";
    e[2].name = "Uninstall.exe";
    e[2].data = "MZ";
    for (TestEntry& x : e) {
        x.localExtra = 128;
        x.centralExtra = 17;
    }
    return e;
}

// The leading 0xAA puts the 32-bit value at an odd offset. From there 50 4B 05 06 gives
// 0x06054B50, and 06 FF gives 0xFF06, which also shows that a high byte of 0xFF is not
// sign-extended.
TEST(GetLe, AssemblesLittleEndianFromUnalignedBytes) {
    const uint8_t bytes[] = {0xAA, 0x50, 0x4B, 0x05, 0x06, 0xFF};
    EXPECT_EQ(0x06054B50u, GetLe32(bytes + 1));
    EXPECT_EQ(0xFF06u, GetLe16(bytes + 4));
    EXPECT_EQ(0x4B50u, GetLe16(bytes + 1));
}

TEST(MatchEntryName, FoldsOnlyAsciiLettersAndSlashes) {
    struct Row {
        const char* wanted;
        std::string stored;
        bool match;
    } rows[] = {
        {"licence.txt", "licence.txt", true},
        {"LICENCE.TXT", "licence.txt", true},
        {"Licence.txt", "licence.txt", true},
        {"licence.txt", "LICENCE.TXT", true},
        {"dir\\x", "dir/x", true},
        {"dir/x", "dir\\x", true},
        {"DIR/X", "dir\\x", true},
        {"licence.tx", "licence.txt", false},    // one byte short
        {"licence.txtt", "licence.txt", false},  // one byte more
        {"", "", true},
        {"", "a", false},
        {"a", "", false},
        {"\xE9t\xE9", "\xC9T\xC9", false},  // é and É of the ANSI code page stay apart
        {"\xE9t\xE9", "\xE9T\xE9", true},
        {"\xFF", "\xDF", false},
        {"@", "`", false},  // neighbours of the letters do not fold
        {"[", "{", false},
        {"a", std::string("a\0b", 3), false},
    };
    // The stored name is passed with its length, as in an archive, where no terminator follows it.
    // So "a" must not match the three stored bytes a, 0, b: the wanted name ends while stored
    // bytes remain.
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.wanted) + " / " + r.stored);
        EXPECT_EQ(r.match, MatchEntryName(r.wanted, (const uint8_t*)r.stored.data(), (uint32_t)r.stored.size()));
    }
}

TEST(CopyEntryName, TurnsSlashesIntoBackslashesAndTerminates) {
    const std::string stored = "Dir/Sub/x.TXT";
    char buffer[32];
    // The fill makes both a missing terminator and a write past it visible. The name has 13 bytes,
    // so the terminator belongs at index 13 and index 14 must still hold 0x7F.
    memset(buffer, 0x7F, sizeof buffer);
    CopyEntryName(buffer, (const uint8_t*)stored.data(), (uint32_t)stored.size());
    EXPECT_STREQ("Dir\\Sub\\x.TXT", buffer);
    EXPECT_EQ(0x7F, buffer[stored.size() + 1]);
}

TEST(PackageView, EndRecordAndDirectoryAreFound) {
    TestZip zip = BuildZip(ThreeEntries());
    const uint8_t* base = Open(zip.bytes);
    EXPECT_EQ(base, packageView.base);
    EXPECT_EQ(zip.bytes.size(), packageView.size);
    EXPECT_EQ(base + zip.bytes.size(), packageView.end);
    EXPECT_EQ(base + zip.endAt, packageView.endRecordAt);
    EXPECT_EQ(base + zip.centralAt[0], packageView.centralStart);
    // A hit is reported as the address of the entry's local header, not of the central header
    // whose name matched.
    for (size_t i = 0; i < 3; i++) {
        const char* names[] = {"French.dic", "licence.txt", "Uninstall.exe"};
        EXPECT_EQ(base + zip.localAt[i], FindPackageEntry(names[i], nullptr, nullptr, nullptr)) << names[i];
    }
}

// Packages whose end record is still found, and the lookups that show it.
TEST(PackageView, CommentsAndEntryCountsDoNotMatter) {
    struct Row {
        const char* what;
        std::string comment;
        int entryCount;
    } rows[] = {
        {"archive comment", "Dictionnaire français, version 3", -1},
        {"longest comment, 65535 bytes", std::string(65535, 'c'), -1},
        {"signature in the comment's last bytes is no whole record", "xxPK\x05\x06yy", -1},
        {"entry count 0", "", 0},
        {"entry count too high", "", 100},
    };
    // The longest comment puts the end record 22 + 65535 bytes before the end, the furthest back
    // it can be. In the signature row the false signature starts 6 bytes before the end, too few
    // for a 22-byte record, so the scan has to go on to the real one.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TestZip zip = BuildZip(ThreeEntries(), r.comment, r.entryCount);
        const uint8_t* base = Open(zip.bytes);
        EXPECT_EQ(base + zip.endAt, packageView.endRecordAt);
        // The last entry is looked up because the walk must pass the two headers before it; a walk
        // bounded by an entry count of 0 would miss it.
        EXPECT_EQ(base + zip.localAt[2], FindPackageEntry("uninstall.exe", nullptr, nullptr, nullptr));
    }
}

// Packages in which nothing can be found, and nothing outside them is read.
TEST(PackageView, PackagesWithoutUsableDirectoryFindNothing) {
    TestZip good = BuildZip(ThreeEntries());
    std::string noEnd = good.bytes.substr(0, good.endAt);
    std::string offsetOutside = good.bytes;
    // Offset 16 in the end record is the directory offset, after the signature, four 16-bit fields
    // and the 32-bit directory size.
    SetLe32(offsetOutside, good.endAt + 16, (uint32_t)good.bytes.size());
    std::string offsetHuge = good.bytes;
    // With 32-bit pointers, base plus this offset wraps round to 16 bytes before base, so a test
    // of the sum against the end alone would let it through.
    SetLe32(offsetHuge, good.endAt + 16, 0xFFFFFFF0);
    std::string firstHeaderBroken = good.bytes;
    firstHeaderBroken[good.centralAt[0]] = 'X';
    std::string localOutside = good.bytes;
    // Offset 42 in a central header is the local header's offset. The new value lies inside the
    // package but leaves only 10 bytes there, and a local header takes 30.
    for (size_t at : good.centralAt) SetLe32(localOutside, at + 42, (uint32_t)good.bytes.size() - 10);
    struct Row {
        const char* what;
        std::string bytes;
    } rows[] = {
        {"no end record", noEnd},
        {"empty package", ""},
        {"shorter than an end record", good.bytes.substr(good.endAt, 21)},
        {"directory offset at the end", offsetOutside},
        {"directory offset far outside", offsetHuge},
        {"first central header without its signature", firstHeaderBroken},
        {"local headers reach past the end", localOutside},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Open(r.bytes);
        EXPECT_EQ(nullptr, FindPackageEntry("licence.txt", nullptr, nullptr, nullptr));
        EXPECT_EQ(nullptr, FindPackageEntry(nullptr, nullptr, nullptr, nullptr));
        // The outputs are filled beforehand because a missing entry still returns STATUS_SUCCESS.
        // Callers can tell it only by their own values being left alone, so they must set them
        // before the call.
        const uint8_t* data = (const uint8_t*)"caller";
        uint32_t size = 77;
        EXPECT_EQ(STATUS_SUCCESS, GetStoredEntryData("licence.txt", &data, &size));
        EXPECT_STREQ("caller", (const char*)data);
        EXPECT_EQ(77u, size);
    }
}

TEST(PackageView, ZeroViewFindsNothing) {
    // No archive is open here: the pointers are null, and both the lookup by name and the walk
    // must stop before reading through them.
    packageView = PackageView{};
    EXPECT_EQ(nullptr, FindPackageEntry("licence.txt", nullptr, nullptr, nullptr));
    EXPECT_EQ(nullptr, FindPackageEntry(nullptr, nullptr, nullptr, nullptr));
}

TEST(FindPackageEntry, WalkWithoutNameVisitsEachEntryOnceInOrder) {
    TestZip zip = BuildZip(ThreeEntries());
    const uint8_t* base = Open(zip.bytes);
    std::vector<std::string> names;
    const uint8_t* start = nullptr;
    for (int i = 0; i < 3; i++) {
        char name[64];
        // Neither a header address nor null, so a call that fails to set next is noticed.
        const uint8_t* next = (const uint8_t*)1;
        const uint8_t* entry = FindPackageEntry(nullptr, start, name, &next);
        ASSERT_EQ(base + zip.localAt[i], entry);
        // After the last entry, next is not null yet: it points just past the last central header,
        // which is where the end record begins.
        EXPECT_EQ(i < 2 ? base + zip.centralAt[i + 1] : base + zip.endAt, next);
        names.push_back(name);
        start = next;
    }
    EXPECT_EQ((std::vector<std::string>{"French.dic", "licence.txt", "Uninstall.exe"}), names);
    const uint8_t* next = (const uint8_t*)1;
    // Starting at the end record finds no central header signature, so the walk ends with a null
    // result and a null next. A start before the package or at its end is refused as well.
    EXPECT_EQ(nullptr, FindPackageEntry(nullptr, start, nullptr, &next));
    EXPECT_EQ(nullptr, next);
    EXPECT_EQ(nullptr, FindPackageEntry(nullptr, base - 1, nullptr, nullptr));
    EXPECT_EQ(nullptr, FindPackageEntry(nullptr, packageView.end, nullptr, nullptr));
}

TEST(FindPackageEntry, ComparesTheCentralNameAndCopiesItWithBackslashes) {
    std::vector<TestEntry> e = ThreeEntries();
    // The two headers of this entry carry different names, so the lookups show which one is
    // compared. The copied name keeps the stored case, not that of the wanted name; only the slash
    // changes.
    e[1].name = "local-name-never-looked-at";
    e[1].centralName = "docs/Licence.txt";
    TestZip zip = BuildZip(e);
    const uint8_t* base = Open(zip.bytes);
    char name[64];
    EXPECT_EQ(base + zip.localAt[1], FindPackageEntry("DOCS\\licence.TXT", nullptr, name, nullptr));
    EXPECT_STREQ("docs\\Licence.txt", name);
    EXPECT_EQ(nullptr, FindPackageEntry("local-name-never-looked-at", nullptr, nullptr, nullptr));
}

TEST(FindPackageEntry, WalkEndsAtTheFirstRecordThatIsNoCentralHeader) {
    TestZip zip = BuildZip(ThreeEntries());
    // Changes the third signature byte of the second central header. The third header is still
    // whole, but it can be reached only through the second, so both entries are lost while the
    // first is still found.
    zip.bytes[zip.centralAt[1] + 2] = 0x07;
    const uint8_t* base = Open(zip.bytes);
    EXPECT_EQ(base + zip.localAt[0], FindPackageEntry("French.dic", nullptr, nullptr, nullptr));
    EXPECT_EQ(nullptr, FindPackageEntry("licence.txt", nullptr, nullptr, nullptr));
    EXPECT_EQ(nullptr, FindPackageEntry("Uninstall.exe", nullptr, nullptr, nullptr));
}

TEST(GetStoredEntryData, DataBeginAfterTheLocalHeadersOwnNameAndExtra) {
    TestZip zip = BuildZip(ThreeEntries());  // local extra 128, central extra 17
    const uint8_t* base = Open(zip.bytes);
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(STATUS_SUCCESS, GetStoredEntryData("LICENCE.TXT", &data, &size));
    // 30 bytes of fixed header, 11 of "licence.txt" and 128 of local extra. Using the central
    // extra of 17 would point 111 bytes too early.
    EXPECT_EQ(base + zip.localAt[1] + 30 + 11 + 128, data);
    ASSERT_EQ(15u, size);
    EXPECT_EQ("Licence text.\r\n", std::string((const char*)data, size));
    // Releasing takes the pointer's address and clears it, so the caller is not left with a stale
    // one.
    EXPECT_EQ(STATUS_SUCCESS, ReleaseStoredEntryData(&data));
    EXPECT_EQ(nullptr, data);
}

TEST(GetStoredEntryData, LeavesTheCallersValuesWhenThereIsNothingToHandOut) {
    std::vector<TestEntry> e = ThreeEntries();
    e[0].breakLocalSignature = true;
    // The compressed size stays 2, so the entry is refused only if the uncompressed size is the
    // one checked for stored data. From the data to the end the package holds 247 bytes.
    e[2].uncompressedSize = 1000;  // more than the package holds after it
    struct Row {
        const char* what;
        const char* name;
    } rows[] = {
        {"name not in the directory", "missing.txt"},
        {"local header without its signature", "French.dic"},
        {"stored size reaches past the end", "Uninstall.exe"},
    };
    TestZip zip = BuildZip(e);
    Open(zip.bytes);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const uint8_t* data = (const uint8_t*)"caller";
        uint32_t size = 77;
        EXPECT_EQ(STATUS_SUCCESS, GetStoredEntryData(r.name, &data, &size));
        EXPECT_STREQ("caller", (const char*)data);
        EXPECT_EQ(77u, size);
    }
}

TEST(ExtractedEntrySize, IsTheUncompressedSizeOfAnEntryThatCanBeWritten) {
    std::vector<TestEntry> e = ThreeEntries();
    // The whole archive is smaller than 70000 bytes, so the limit for stored entries must not be
    // applied to the uncompressed size of a deflated one. The value also needs more than 16 bits.
    e[1].method = 8;  // the bytes stand for a deflated stream of 70000 bytes
    e[1].uncompressedSize = 70000;
    TestEntry broken = e[0];
    broken.name = "broken.bin";
    broken.breakLocalSignature = true;
    TestEntry overlong = e[0];
    overlong.name = "overlong.bin";
    overlong.uncompressedSize = 100000;  // stored: more than the package holds after it
    e.push_back(broken);
    e.push_back(overlong);
    struct Row {
        const char* name;
        uint32_t size;
    } rows[] = {
        {"French.dic", 12},
        {"licence.txt", 70000},
        {"UNINSTALL.EXE", 2},
        {"missing.txt", 0},
        {"broken.bin", 0},
        {"overlong.bin", 0},
    };
    TestZip zip = BuildZip(e);
    Open(zip.bytes);
    // A size of 0 stands for a missing entry as well as for one whose local header or stored
    // length is unusable.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.size, ExtractedEntrySize(r.name));
    }
}

TEST(OpenPackage, WithoutAPackageResourceRecordsFindResourceAndFindsNothing) {
    TestZip zip = BuildZip(ThreeEntries());
    // Gives packageView a non-null end first, so the null check below shows that the failed open
    // cleared it.
    Open(zip.bytes);  // an earlier view is not kept
    Status s = OpenPackage();
    ASSERT_NE(STATUS_SUCCESS, s);
    EXPECT_EQ(FailureStatus(), s);
    EXPECT_NE(0, errorRecord.code);
    // The code is taken from the record because Windows has separate codes for a missing resource
    // type and a missing name. With 1813 the suffix reads "(FindResource) (1813) ((PACKAGE))".
    std::string suffix = "(FindResource) (" + std::to_string(errorRecord.code) + ") ((PACKAGE))";
    EXPECT_EQ(SystemMessage(errorRecord.code) + suffix, errorRecord.text);
    EXPECT_EQ(nullptr, packageView.end);
    EXPECT_EQ(nullptr, FindPackageEntry("licence.txt", nullptr, nullptr, nullptr));
}

}  // namespace
