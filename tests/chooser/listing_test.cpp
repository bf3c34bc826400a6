#include <gtest/gtest.h>

#include <windows.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chooser/listing.h"
#include "sysops/files.h"
#include "tests/chooser/fixture.h"
#include "tests/common/hidden_directory.h"

namespace {

struct Listing {
    int32_t count = 0;
    void* names = nullptr;
    void* entries = nullptr;
    Status status = STATUS_SUCCESS;

    // Follows each record's nameOffset into the pool, so the strings come out in record order;
    // sorting therefore shows up here although the names themselves stay where they are.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        const ListedEntry* records = (const ListedEntry*)entries;
        for (int32_t i = 0; i < count; i++) out.push_back((const char*)names + records[i].nameOffset);
        return out;
    }
    // Releasing here also covers a test that leaves early through ASSERT and a listing that
    // failed, and it checks that the release reports success in those cases too.
    ~Listing() { EXPECT_EQ(STATUS_SUCCESS, ReleaseListing(&names, &entries)); }
};

// The sort runs even when the listing failed, so it has to cope with a count of 0.
void List(Listing* listing, const std::string& path, uint32_t flags) {
    listing->status = ListDirectory(&listing->count, &listing->names, &listing->entries, path.c_str(), flags);
    SortListingByName(listing->count, listing->names, listing->entries);
}

// _tmp, alpha, Beta, gamma, a read-only directory, a hidden one and a file.
// Returns the hidden directory's name.
std::string MakeMixedTree(TempTree* tree) {
    for (const char* name : {"gamma", "Beta", "_tmp", "alpha", "locked"}) tree->Directory(name);
    tree->File("file.txt");
    EXPECT_TRUE(SetFileAttributesA(tree->Path("locked").c_str(), FILE_ATTRIBUTE_READONLY));
    return MakeHiddenDirectory(tree->root, "hidden");
}

// NAMES with the hidden directory where it sorts: a dot-name before every
// other name of the tree, "hidden" between "gamma" and "locked".
std::vector<std::string> WithHidden(std::vector<std::string> names, const std::string& hidden) {
    // A dot sorts before the underscore of "_tmp", hence the front; otherwise the insertion goes
    // right before "locked", which the list must then contain.
    names.insert(hidden[0] == '.' ? names.begin() : std::find(names.begin(), names.end(), "locked"), hidden);
    return names;
}

TEST(ListDirectory, FiltersAndSortsCaseInsensitively) {
    TempTree tree;
    std::string hidden = MakeMixedTree(&tree);
    ASSERT_NE("", hidden) << "no hidden directory";
    DWORD locked = GetFileAttributesA(tree.Path("locked").c_str());
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, locked);
    // The attribute is read back because the file system may not keep it on a directory; the last
    // case expects "locked" to be filtered out just when it was kept.
    bool readOnlyKept = (locked & FILE_ATTRIBUTE_READONLY) != 0;

    struct Case {
        const char* what;
        uint32_t flags;
        std::vector<std::string> expected;
    } cases[] = {
        {"everything", 0, WithHidden({"_tmp", "alpha", "Beta", "file.txt", "gamma", "locked"}, hidden)},
        {"directories only", LIST_DIRS_ONLY, WithHidden({"_tmp", "alpha", "Beta", "gamma", "locked"}, hidden)},
        {"as the chooser lists", LIST_DIRS_ONLY | LIST_SKIP_HIDDEN | LIST_SKIP_SYSTEM,
         {"_tmp", "alpha", "Beta", "gamma", "locked"}},
        {"without read-only ones", LIST_SKIP_READONLY,
         readOnlyKept ? WithHidden({"_tmp", "alpha", "Beta", "file.txt", "gamma"}, hidden)
                      : WithHidden({"_tmp", "alpha", "Beta", "file.txt", "gamma", "locked"}, hidden)},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        Listing listing;
        List(&listing, tree.root, row.flags);
        EXPECT_EQ(STATUS_SUCCESS, listing.status);
        EXPECT_EQ(row.expected, listing.Names());
    }
}

TEST(ListDirectory, RecordsKindSizeAndAttributes) {
    TempTree tree;
    tree.Directory("sub");
    tree.File("one.txt");
    Listing listing;
    List(&listing, tree.root, 0);
    // This has to be an ASSERT, since the lines below index two records.
    ASSERT_EQ(2, listing.count);
    const ListedEntry* records = (const ListedEntry*)listing.entries;
    EXPECT_EQ((uint32_t)PATH_FILE, records[0].kind);  // one.txt sorts first
    EXPECT_EQ(1u, records[0].size);
    EXPECT_EQ((uint32_t)PATH_DIRECTORY, records[1].kind);
    EXPECT_NE(0u, records[1].attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// 200 names of 40 characters need 3200 bytes of records and 8200 of names:
// both blocks have to grow several times.
TEST(ListDirectory, GrowsBothBlocks) {
    TempTree tree;
    std::vector<std::string> expected;
    for (int i = 0; i < 200; i++) {
        char name[48];
        // The name is 1 + 3 + 1 + 35 = 40 characters, which fits the 48 bytes with its NUL. The
        // zero-padded number makes creation order equal sorted order, so the expected list needs
        // no sorting.
        snprintf(name, sizeof name, "d%03d_%s", i, std::string(35, 'n').c_str());
        tree.Directory(name);
        expected.push_back(name);
    }
    Listing listing;
    List(&listing, tree.root, LIST_DIRS_ONLY);
    EXPECT_EQ(STATUS_SUCCESS, listing.status);
    EXPECT_EQ(expected, listing.Names());
    SIZE_T recordBytes = HeapSize(GetProcessHeap(), 0, listing.entries);
    SIZE_T nameBytes = HeapSize(GetProcessHeap(), 0, listing.names);
    // HeapSize reports the size asked for, so a block grown in fixed steps is a whole multiple of
    // its step and larger than the bytes in use.
    EXPECT_GT(recordBytes, 200 * sizeof(ListedEntry));
    EXPECT_EQ(0u, recordBytes % ENTRY_BLOCK_STEP);
    EXPECT_GT(nameBytes, 200u * 41);
    EXPECT_EQ(0u, nameBytes % NAME_BLOCK_STEP);
}

TEST(ListDirectory, FailureLeavesBlocksToRelease) {
    TempTree tree;
    Listing listing;
    List(&listing, tree.Path("missing"), LIST_DIRS_ONLY);
    EXPECT_NE(STATUS_SUCCESS, listing.status);
    EXPECT_EQ(0, listing.count);
    EXPECT_NE(nullptr, strstr(errorRecord.text, "FindFirstFile")) << errorRecord.text;
}

TEST(SortListingByName, FoldsOnlyAsciiLettersAndPutsPrefixesFirst) {
    // Names pool and records made by hand: "b", "B_", "a", "ab", "[" (0x5B
    // sorts between the folded letters' upper-case and lower-case forms).
    const char pool[] = "b\0B_\0ab\0a\0[\0";
    // The last field is the offset into the pool: "b" at 0, "B_" at 2, "ab" at 5, "a" at 8 and "["
    // at 10, each name taking its length plus a NUL.
    ListedEntry records[] = {{1, 0, 0, 0}, {1, 0, 0, 2}, {1, 0, 0, 5}, {1, 0, 0, 8}, {1, 0, 0, 10}};
    SortListingByName(5, pool, records);
    std::vector<std::string> sorted;
    for (const ListedEntry& record : records) sorted.push_back(pool + record.nameOffset);
    // "[" (0x5B) comes first because letters compare as lower case, from 0x61 up; folding to upper
    // case would put it after "B_" (0x42).
    EXPECT_EQ((std::vector<std::string>{"[", "a", "ab", "b", "B_"}), sorted);
}

}  // namespace
