// Extraction: the test executable carries a package from the package builder
// as its PACKAGE resource, with the payload files beside it as RCDATA, and
// writes entries into fresh directories below C:\tests\package.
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

std::string Payload(const char* name) {
    return ResourceBytes(name, MAKEINTRESOURCEA(10));  // RT_RCDATA
}

// The names in a directory, in the order of the listing.
std::vector<std::string> NamesIn(const std::string& directory) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((directory + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if (found.cFileName[0] != '.') names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

class Extract : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(STATUS_SUCCESS, OpenPackage());
        directory = FreshDirectory(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { RemoveTree(directory); }

    // Opens a package of the test's own making instead of the resource.
    void Use(const TestZip& zip) {
        held = zip.bytes;
        OpenPackageBytes((const uint8_t*)held.data(), (uint32_t)held.size());
    }

    std::string directory;
    std::string held;
};

TEST_F(Extract, OpenPackageViewsTheOwnResource) {
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, "PACKAGE", "PACKAGE");
    ASSERT_NE(nullptr, found);
    const uint8_t* data = (const uint8_t*)LockResource(LoadResource(module, found));
    DWORD size = SizeofResource(module, found);
    EXPECT_EQ(data, packageView.base);
    EXPECT_EQ(size, packageView.size);
    EXPECT_EQ(data + size, packageView.end);
    const std::string comment = "Round trip package";  // as the build gives it to the builder
    EXPECT_EQ(packageView.end - comment.size() - 22, packageView.endRecordAt);

    const uint8_t* text = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(STATUS_SUCCESS, GetStoredEntryData("licence.txt", &text, &length));
    EXPECT_EQ(Payload("LICENCE_TXT"), std::string((const char*)text, length));
}

// Stored and deflated entries come out byte for byte, stamped with the
// entry's time as UTC.
TEST_F(Extract, RoundTripGivesTheSameBytesAndTime) {
    std::string big = Payload("BIG_BIN");
    ASSERT_GT(big.size(), 5u * 32768);
    struct Row {
        const char* name;
        std::string expected;
    } rows[] = {
        {"licence.txt", Payload("LICENCE_TXT")},  // stored
        {"empty.txt", ""},                        // stored, 0 bytes
        {"empty.deflated", ""},                   // deflated, 0 bytes
        {"big.bin", big},                         // deflated, several output chunks
        {"big.stored", big},                      // stored, one write
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(STATUS_SUCCESS, ExtractEntry(r.name, directory.c_str()));
        std::string path = directory + "\\" + r.name;
        EXPECT_TRUE(ReadWholeFile(path) == r.expected) << ReadWholeFile(path).size() << " bytes";
        EXPECT_EQ(ENTRY_TIME, LastWriteUtc(path));
    }
}

TEST_F(Extract, EntryTimeComesFromTheEntry) {
    // Built with --time 1999-12-31T23:59:58 and no extra fields.
    std::string timed = Payload("TIMED_ZIP");
    held = timed;
    OpenPackageBytes((const uint8_t*)held.data(), (uint32_t)held.size());
    EXPECT_EQ(STATUS_SUCCESS, ExtractEntry("licence.txt", directory.c_str()));
    EXPECT_EQ(Payload("LICENCE_TXT"), ReadWholeFile(directory + "\\licence.txt"));
    EXPECT_EQ("1999-12-31 23:59:58", LastWriteUtc(directory + "\\licence.txt"));
}

TEST_F(Extract, ExistingFileIsTruncatedAndRewritten) {
    std::string path = directory + "\\licence.txt";
    ASSERT_TRUE(WriteWholeFile(path, std::string(100000, 'x')));
    EXPECT_EQ(STATUS_SUCCESS, ExtractEntry("licence.txt", directory.c_str()));
    EXPECT_EQ(Payload("LICENCE_TXT"), ReadWholeFile(path));
}

TEST_F(Extract, MissingEntryOrNoPackageWritesNothing) {
    std::string kept = directory + "\\absent.txt";
    ASSERT_TRUE(WriteWholeFile(kept, "keep me"));
    EXPECT_EQ(STATUS_SUCCESS, ExtractEntry("absent.txt", directory.c_str()));
    EXPECT_EQ("keep me", ReadWholeFile(kept));
    packageView = PackageView{};
    EXPECT_EQ(STATUS_SUCCESS, ExtractEntry("licence.txt", directory.c_str()));
    EXPECT_FALSE(FileExists(directory + "\\licence.txt"));
}

TEST_F(Extract, FileTakesTheCallersLetterCase) {
    EXPECT_EQ(STATUS_SUCCESS, ExtractEntry("LICENCE.TXT", directory.c_str()));
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((directory + "\\*.txt").c_str(), &found);
    ASSERT_NE(INVALID_HANDLE_VALUE, search);
    FindClose(search);
    EXPECT_STREQ("LICENCE.TXT", found.cFileName);
}

TEST_F(Extract, TrailingBackslashGivesADoubledSeparatorThatWorks) {
    EXPECT_EQ(STATUS_SUCCESS, ExtractEntry("licence.txt", (directory + "\\").c_str()));
    EXPECT_EQ(Payload("LICENCE_TXT"), ReadWholeFile(directory + "\\licence.txt"));
}

// The file is written beside its target first, under a name of 11
// characters that GetTempFileNameA makes in a directory of at most 246: a
// target in such a directory is written; one in a directory of 247 is
// refused with its path named, as is a joined path of 260 characters, not
// cut into another path. Nothing is left in either directory.
TEST_F(Extract, JoinedPathLongerThanTheLimitsIsRefused) {
    const std::string name = "licence.txt";
    std::string fits = directory + "\\" + std::string(246 - directory.size() - 2, 'd');
    std::string deep = directory + "\\" + std::string(247 - directory.size() - 2, 'f');
    std::string over = directory + "\\" + std::string(260 - directory.size() - 2 - name.size(), 'e');
    for (const std::string& d : {fits, deep, over}) ASSERT_TRUE(CreateDirectoryA(d.c_str(), nullptr)) << d;

    EXPECT_EQ(STATUS_SUCCESS, ExtractEntry(name.c_str(), fits.c_str()));
    EXPECT_EQ(246u, (fits + "\\").size());
    EXPECT_EQ(Payload("LICENCE_TXT"), ReadWholeFile(fits + "\\" + name));
    EXPECT_EQ(std::vector<std::string>{name}, NamesIn(fits));

    struct Row {
        std::string directory;
        const char* operation;
    } rows[] = {{deep, "GetTempFileName"}, {over, "ExtractEntry"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.operation);
        Status s = ExtractEntry(name.c_str(), row.directory.c_str());
        EXPECT_EQ(FailureStatus(), s);
        EXPECT_EQ(206, errorRecord.code);
        std::string text = errorRecord.text;
        std::string head = SystemMessage(206) + "(" + row.operation + ") (206) (" + row.directory.substr(0, 40);
        EXPECT_EQ(head, text.substr(0, head.size()));
        EXPECT_TRUE(NamesIn(row.directory).empty());
    }
}

TEST_F(Extract, OpenFailureIsReturnedAndNothingIsWritten) {
    std::string missing = directory + "\\no\\such";
    Status s = ExtractEntry("licence.txt", missing.c_str());
    EXPECT_EQ(FailureStatus(), s);
    // The temporary file is made first; the system calls the missing
    // directory an invalid one.
    EXPECT_EQ(ERROR_DIRECTORY, errorRecord.code);
    EXPECT_EQ(SystemMessage(ERROR_DIRECTORY) + "(GetTempFileName) (267) (" + missing + "\\)", errorRecord.text);
}

// Entries of the test's own making: what each kind of damage gives.
TEST_F(Extract, DamagedAndOddEntries) {
    std::string text;
    for (int i = 0; text.size() < 100000; i++) text += "ligne " + std::to_string(i * 7919 % 100003) + "\r\n";
    std::string small = text.substr(0, 5000);
    std::string packed = RawDeflate(text);
    std::string smallPacked = RawDeflate(small);
    std::string past = "The package entry reaches past the end of the package (";
    std::string crc = SystemMessage(ERROR_CRC) + "(ExtractEntry) (23) (";

    struct Row {
        const char* what;
        TestEntry entry;
        std::string failure;       // "" for success, else the whole error text before the path
        std::string content;       // what the file holds afterwards; "<missing>" for no file
        bool stamped;              // the entry's time set
    };
    // The CRC-32 is the original text's, as a true archive has it.
    auto deflated = [](const std::string& original, const std::string& data, uint32_t uncompressed) {
        TestEntry e;
        e.data = data;
        e.method = 8;
        e.uncompressedSize = uncompressed;
        e.crc = crc32(0, (const Bytef*)original.data(), (uInt)original.size());
        return e;
    };
    TestEntry corrupt = deflated("", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 100);
    TestEntry truncated = deflated(text, packed, (uint32_t)text.size());
    truncated.compressedSize = packed.size() / 2;
    TestEntry shortStream = deflated(small, smallPacked, 10 * (uint32_t)small.size());
    TestEntry declaredZero = deflated(small, smallPacked, 0);
    TestEntry reachedMidStep = deflated(text, packed, 1000);
    TestEntry oneByteMore = deflated(text, packed, (uint32_t)text.size() - 1);
    TestEntry otherMethod = deflated(small, smallPacked, (uint32_t)small.size());
    otherMethod.method = 99;
    TestEntry deflatedWrongCrc = deflated(small + "x", smallPacked, (uint32_t)small.size());
    TestEntry storedWrongCrc;
    storedWrongCrc.data = small;
    storedWrongCrc.crc = crc32(0, (const Bytef*)text.data(), (uInt)small.size() - 1);
    TestEntry storedPast;
    storedPast.data = small;
    storedPast.uncompressedSize = small.size() + 1000;
    TestEntry deflatedPast = deflated(small, smallPacked, (uint32_t)small.size());
    deflatedPast.compressedSize = smallPacked.size() + 1000;
    TestEntry noSignature;
    noSignature.data = small;
    noSignature.breakLocalSignature = true;
    TestEntry badDate;
    badDate.data = small;
    badDate.date = 0;  // month and day 0 do not convert

    // Every row finds an earlier file at the path. A failure leaves it as it
    // was, and no temporary file beside it.
    const std::string earlier = "the earlier file";
    Row rows[] = {
        {"corrupt deflate data", corrupt, "Decompression failed code -3", earlier, false},
        {"stream cut short", truncated, "Decompression failed code -5", earlier, false},
        {"stream ends before the declared size", shortStream, crc, earlier, false},
        {"declared size 0, stream gives more", declaredZero, crc, earlier, false},
        {"declared size reached inside a step", reachedMidStep, crc, earlier, false},
        {"stream gives one byte more than declared", oneByteMore, crc, earlier, false},
        {"deflated bytes with another CRC-32", deflatedWrongCrc, crc, earlier, false},
        {"stored bytes with another CRC-32", storedWrongCrc, crc, earlier, false},
        {"method 99 is inflated like 8", otherMethod, "", small, true},
        {"stored size past the end", storedPast, past, earlier, false},
        {"compressed size past the end", deflatedPast, past, earlier, false},
        {"local header without its signature: nothing written", noSignature, "", earlier, false},
        {"date that does not convert", badDate, "", small, false},
    };
    for (Row& r : rows) {
        SCOPED_TRACE(r.what);
        r.entry.name = "entry.bin";
        r.entry.localExtra = 128;
        r.entry.centralExtra = 17;
        TestZip zip = BuildZip({r.entry});
        Use(zip);
        std::string path = directory + "\\entry.bin";
        ASSERT_TRUE(WriteWholeFile(path, earlier));
        Status s = ExtractEntry("entry.bin", directory.c_str());
        if (r.failure.empty()) {
            EXPECT_EQ(STATUS_SUCCESS, s) << errorRecord.text;
        } else {
            EXPECT_EQ(FailureStatus(), s);
            bool named = r.failure == past || r.failure == crc;
            EXPECT_EQ(r.failure == crc ? ERROR_CRC : 0, errorRecord.code);
            EXPECT_EQ(named ? r.failure + path + ")" : r.failure, errorRecord.text);
        }
        std::string got = ReadWholeFile(path);
        EXPECT_TRUE(r.content == got) << got.size() << " bytes";
        EXPECT_EQ(r.stamped, LastWriteUtc(path) == ENTRY_TIME) << LastWriteUtc(path);
        EXPECT_EQ(std::vector<std::string>{"entry.bin"}, NamesIn(directory));
    }
}

// A move that cannot replace the target (a directory of that name) names
// the move and the target, and takes its temporary file away.
TEST_F(Extract, FailedMoveNamesTheTargetAndLeavesNoTemporaryFile) {
    std::string path = directory + "\\licence.txt";
    ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
    Status s = ExtractEntry("licence.txt", directory.c_str());
    EXPECT_EQ(FailureStatus(), s);
    EXPECT_EQ(ERROR_ACCESS_DENIED, errorRecord.code);
    EXPECT_EQ(SystemMessage(ERROR_ACCESS_DENIED) + "(MoveFileEx) (5) (" + path + ")", errorRecord.text);
    EXPECT_EQ(std::vector<std::string>{"licence.txt"}, NamesIn(directory));
}

}  // namespace
