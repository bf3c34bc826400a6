// The resources of setup.exe and Uninstall.exe as Windows reads them from
// the built files.
#include <gtest/gtest.h>

#include <windows.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace {

std::string FromUnix(const char* path) {
    std::string windows = std::string("Z:") + path;
    for (char& c : windows)
        if (c == '/') c = '\\';
    return windows;
}

std::string ResourceBytes(HMODULE module, const char* name, const char* type) {
    HRSRC found = FindResourceA(module, name, type);
    if (!found) return "";
    const char* data = (const char*)LockResource(LoadResource(module, found));
    return data ? std::string(data, SizeofResource(module, found)) : "";
}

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
    HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return images;
    std::string first;
    EnumResourceNamesA(module, RT_GROUP_ICON, TakeFirstName, (LONG_PTR)&first);
    std::string group = first.empty() ? "" : ResourceBytes(module, first.c_str(), RT_GROUP_ICON);
    if (group.size() >= 6) {
        const uint8_t* p = (const uint8_t*)group.data();
        size_t count = p[4] | p[5] << 8;
        for (size_t i = 0; i < count && 6 + 14 * (i + 1) <= group.size(); i++) {
            const uint8_t* entry = p + 6 + 14 * i;
            WORD id = (WORD)(entry[12] | entry[13] << 8);
            images.push_back(ResourceBytes(module, MAKEINTRESOURCEA(id), RT_ICON));
        }
    }
    FreeLibrary(module);
    return images;
}

// DisplayIcon names Uninstall.exe: it shows the installer's own icon.
TEST(Icon, TheUninstallerShowsTheInstallersIcon) {
    std::vector<std::string> setup = FirstIconImages(FromUnix(SETUP_EXE));
    ASSERT_EQ(setup.size(), 2u) << "32 x 32 and 16 x 16";
    EXPECT_FALSE(setup[0].empty());
    EXPECT_FALSE(setup[1].empty());
    EXPECT_TRUE(FirstIconImages(FromUnix(UNINSTALL_EXE)) == setup);
}

}  // namespace
