// The start-up check of the package's structure, over packages of the
// test's own making: one kind of damage each, and the plain words that name
// it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package/check.h"
#include "package/package.h"
#include "sysops/status.h"
#include "test_zip.h"

namespace {

// The entries as the install uses them, in the order it checks them.
std::string CheckLikeTheInstall() {
    // Each later check runs only while s is still STATUS_SUCCESS, so the first failure ends the
    // chain and its text is the one returned. With French.dic erased, for example, licence.txt
    // passes, French.dic fails and Uninstall.exe is not looked at.
    Status s = CheckPackageView();
    // The licence has a use of its own because it must be stored: method 8 is refused here, while
    // the deflated French.dic passes as ENTRY_WRITTEN.
    if (s == STATUS_SUCCESS) s = CheckPackageEntry("licence.txt", ENTRY_SHOWN);
    if (s == STATUS_SUCCESS) s = CheckPackageEntry("French.dic", ENTRY_WRITTEN);
    if (s == STATUS_SUCCESS) s = CheckPackageEntry("Uninstall.exe", ENTRY_WRITTEN);
    // The text is read only after a failure; a package that passes gives "", which the first row
    // expects.
    return s == STATUS_SUCCESS ? "" : errorRecord.text;
}

// The order is fixed: the rows below reach entries, and their headers through centralAt and
// localAt, by index, with 0 for licence.txt, 1 for French.dic and 2 for Uninstall.exe.
std::vector<TestEntry> WholeEntries() {
    std::vector<TestEntry> entries(3);
    entries[0].name = "licence.txt";
    entries[0].data = "Licence.\r\n";
    entries[1].name = "French.dic";
    entries[1].data = RawDeflate(std::string(5000, 'm'));
    entries[1].method = 8;
    // Method 8 is deflate, so data holds the compressed bytes and its length no longer tells the
    // real size; the 5000 must match the string deflated above.
    entries[1].uncompressedSize = 5000;
    entries[2].name = "Uninstall.exe";
    entries[2].data = "MZ uninstaller";
    for (TestEntry& e : entries) e.localExtra = 128;
    return entries;
}

TEST(CheckPackage, EachDamageIsNamedInPlainWords) {
    using EntriesChange = void (*)(std::vector<TestEntry>&);
    using BytesChange = void (*)(TestZip&);
    struct Row {
        const char* what;
        // Damage comes in two stages: this one changes the entries before the zip is built, the
        // next one patches finished bytes. A null pointer skips its stage.
        EntriesChange entries;
        BytesChange bytes;
        std::string expected;  // "" for a package that passes
    } rows[] = {
        {"whole package, French.dic deflated", nullptr, nullptr, ""},
        {"no end record", nullptr, [](TestZip& z) { z.bytes[z.endAt] ^= 0xFF; }, "the package has no end record"},
        {"directory offset past the end", nullptr,
         [](TestZip& z) { SetLe32(z.bytes, z.endAt + 16, (uint32_t)z.bytes.size() + 5); },
         "the package has no central directory"},
        {"entry missing", [](auto& e) { e.erase(e.begin() + 1); }, nullptr, "the package has no entry French.dic"},
        {"entry named only in its local header", [](auto& e) { e[2].centralName = "Uninstall.exf"; }, nullptr,
         "the package has no entry Uninstall.exe"},
        {"local header without its signature", [](auto& e) { e[2].breakLocalSignature = true; }, nullptr,
         "the entry Uninstall.exe has no local header"},
        {"local header offset past the end", nullptr,
         [](TestZip& z) { SetLe32(z.bytes, z.centralAt[1] + 42, (uint32_t)z.bytes.size()); },
         "the entry French.dic points outside the package"},
        {"stored data past the end", [](auto& e) { e[0].uncompressedSize = 1 << 20; }, nullptr,
         "the entry licence.txt reaches past the end of the package"},
        {"compressed data past the end", [](auto& e) { e[1].compressedSize = 1 << 20; }, nullptr,
         "the entry French.dic reaches past the end of the package"},
        {"licence deflated", [](auto& e) { e[0].method = 8; }, nullptr, "licence.txt is not stored"},
        {"licence deflated in the central header only", nullptr,
         [](TestZip& z) { SetLe16(z.bytes, z.centralAt[0] + 10, 8); }, "licence.txt is not stored"},
        {"encrypted", [](auto& e) { e[1].flags = 1; }, nullptr, "French.dic is encrypted"},
        {"encrypted in the local header only", nullptr,
         [](TestZip& z) { SetLe16(z.bytes, z.localAt[2] + 6, 1); }, "Uninstall.exe is encrypted"},
        {"data descriptor", [](auto& e) { e[2].flags = 8; }, nullptr,
         "Uninstall.exe keeps its sizes in a data descriptor"},
        {"data descriptor in the central header only", nullptr,
         [](TestZip& z) { SetLe16(z.bytes, z.centralAt[1] + 8, 8); },
         "French.dic keeps its sizes in a data descriptor"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Built anew for each row, so that one row's damage does not reach the next.
        std::vector<TestEntry> entries = WholeEntries();
        if (row.entries) row.entries(entries);
        TestZip zip = BuildZip(entries);
        // Patches come after BuildZip because they need its offsets. At centralAt[1] + 42, for
        // example, lies French.dic's local header offset; set to the zip's size, it points just
        // past the last byte.
        if (row.bytes) row.bytes(zip);
        OpenPackageBytes((const uint8_t*)zip.bytes.data(), (uint32_t)zip.bytes.size());
        EXPECT_EQ(row.expected, CheckLikeTheInstall());
    }
    // The loop leaves a package opened, so the view is emptied by hand to reach the case without
    // one.
    packageView = PackageView{};
    EXPECT_EQ("no package", CheckLikeTheInstall());
}

}  // namespace
