// The resources of setup.exe and Uninstall.exe as Windows reads them from
// the built files.
#include <gtest/gtest.h>

#include <windows.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "tests/common/test_files.h"

namespace {

// Returns a copy, so the bytes outlive FreeLibrary. A resource that is not found gives an empty
// string, which callers have to check for.
std::string ResourceBytes(HMODULE module, const char* name, const char* type) {
    HRSRC found = FindResourceA(module, name, type);
    if (!found) return "";
    const char* data = (const char*)LockResource(LoadResource(module, found));
    return data ? std::string(data, SizeofResource(module, found)) : "";
}

// Returning FALSE stops the enumeration after the first name. A name may be a 16-bit id carried in
// the pointer, which must not be read as text; id 101 becomes "#101", a form FindResourceA
// accepts.
BOOL CALLBACK TakeFirstName(HMODULE, LPCSTR, LPSTR name, LONG_PTR param) {
    auto* first = (std::string*)param;
    *first = IS_INTRESOURCE(name) ? "#" + std::to_string((uintptr_t)name) : name;
    return FALSE;
}

// The images of the executable's first icon group, the one that an icon
// location "<file>,0" names: the group lists its images by resource id, as
// 14-byte entries after a 6-byte header, the id in the last two bytes.
std::vector<std::string> FirstIconImages(const std::string& exe) {
    std::vector<std::string> images;
    // Mapped as data only, so the executable's code does not run. A file that cannot be loaded
    // gives an empty list, which the size check in the test catches.
    HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return images;
    std::string first;
    EnumResourceNamesA(module, RT_GROUP_ICON, TakeFirstName, (LONG_PTR)&first);
    std::string group = first.empty() ? "" : ResourceBytes(module, first.c_str(), RT_GROUP_ICON);
    if (group.size() >= 6) {
        const uint8_t* p = (const uint8_t*)group.data();
        size_t count = p[4] | p[5] << 8;
        // The count comes from the resource itself, so each entry must also fit in the bytes
        // present: two images need 6 + 14 * 2 = 34.
        for (size_t i = 0; i < count && 6 + 14 * (i + 1) <= group.size(); i++) {
            const uint8_t* entry = p + 6 + 14 * i;
            WORD id = (WORD)(entry[12] | entry[13] << 8);
            // An image that is missing is added as an empty string, so the positions still follow
            // the group's order.
            images.push_back(ResourceBytes(module, MAKEINTRESOURCEA(id), RT_ICON));
        }
    }
    FreeLibrary(module);
    return images;
}

// DisplayIcon names Uninstall.exe: it shows the installer's own icon.
TEST(Icon, TheUninstallerShowsTheInstallersIcon) {
    std::vector<std::string> setup = FirstIconImages(WindowsPathOf(SETUP_EXE));
    // Stops the test here on a mismatch, since the next lines index both images. They must not be
    // empty, or two executables that both lack the image data would compare as equal.
    ASSERT_EQ(setup.size(), 2u) << "32 x 32 and 16 x 16";
    EXPECT_FALSE(setup[0].empty());
    EXPECT_FALSE(setup[1].empty());
    EXPECT_TRUE(FirstIconImages(WindowsPathOf(UNINSTALL_EXE)) == setup);
}

// The version resource: the binary version numbers, and the texts of the
// one language that the translation table names.
struct VersionInfo {
    // Set only after both the fixed block and the translation have been read, so a partly filled
    // result still counts as not found.
    bool found = false;
    VS_FIXEDFILEINFO fixed = {};
    std::string translation;  // "040904E4": language and code page in hex
    // The raw version block; VerQueryValueA returns pointers into it, so it has to stay alive for
    // the later text queries.
    std::vector<char> data;
};

VersionInfo ReadVersionInfo(const std::string& exe) {
    VersionInfo info;
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(exe.c_str(), &ignored);
    if (size == 0) return info;
    info.data.resize(size);
    if (!GetFileVersionInfoA(exe.c_str(), 0, size, info.data.data())) return info;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(info.data.data(), "\\", &value, &length) || length < sizeof info.fixed) return info;
    info.fixed = *(const VS_FIXEDFILEINFO*)value;
    // The table holds pairs of 16-bit words, language first and then code page. At least one pair,
    // 4 bytes, is required, and only the first is used.
    if (!VerQueryValueA(info.data.data(), "\\VarFileInfo\\Translation", &value, &length) || length < 4)
        return info;
    const WORD* pair = (const WORD*)value;
    // Eight hex digits and the terminator: 0x0409 and 0x04E4 give "040904E4".
    char block[9];
    wsprintfA(block, "%04X%04X", pair[0], pair[1]);
    info.translation = block;
    info.found = true;
    return info;
}

std::string VersionText(VersionInfo& info, const char* name) {
    std::string query = "\\StringFileInfo\\" + info.translation + "\\" + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(info.data.data(), query.c_str(), &value, &length) || !value) return "<none>";
    return (const char*)value;
}

TEST(Version, BothExecutablesNameTheProductTheMakerAndTheBuildsVersion) {
    // The macro has to expand to comma-separated numbers. The version resource packs them in
    // pairs, high word first: 1, 2, 3, 4 would give 0x00010002 and 0x00030004.
    const WORD numbers[4] = {PRODUCT_VERSION_NUMBERS};
    struct {
        const char* exe;
        const char* description;
        const char* internalName;
        const char* originalName;
    } executables[] = {
        {SETUP_EXE, "Tamberlyn's Dizedudeviro Setup", "setup", "setup.exe"},
        {UNINSTALL_EXE, "Tamberlyn's Dizedudeviro Uninstaller", "Uninstall", "Uninstall.exe"},
    };
    for (const auto& e : executables) {
        SCOPED_TRACE(e.exe);
        VersionInfo info = ReadVersionInfo(WindowsPathOf(e.exe));
        ASSERT_TRUE(info.found) << "no version resource";
        EXPECT_EQ(info.fixed.dwSignature, 0xFEEF04BDu);
        EXPECT_EQ(info.fixed.dwFileVersionMS, (DWORD)(numbers[0] << 16 | numbers[1]));
        EXPECT_EQ(info.fixed.dwFileVersionLS, (DWORD)(numbers[2] << 16 | numbers[3]));
        EXPECT_EQ(info.fixed.dwProductVersionMS, info.fixed.dwFileVersionMS);
        EXPECT_EQ(info.fixed.dwProductVersionLS, info.fixed.dwFileVersionLS);
        EXPECT_EQ(info.fixed.dwFileType, (DWORD)VFT_APP);
        EXPECT_EQ(info.translation, "040904E4");
        struct {
            const char* name;
            std::string value;
        } texts[] = {
            {"CompanyName", "Tamberlyn"},
            {"ProductName", "Tamberlyn's Dizedudeviro"},
            {"FileDescription", e.description},
            {"FileVersion", PRODUCT_VERSION},
            {"ProductVersion", PRODUCT_VERSION},
            {"LegalCopyright", "Copyright (C) Tamberlyn"},
            {"InternalName", e.internalName},
            {"OriginalFilename", e.originalName},
        };
        for (const auto& text : texts) {
            SCOPED_TRACE(text.name);
            EXPECT_EQ(VersionText(info, text.name), text.value);
        }
    }
}

}  // namespace
