// Both executables carry an application manifest that asks for
// administrator rights and names the Windows versions they support.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/common/test_files.h"

namespace {

// Reads the manifest out of each built executable and searches its text for the exact elements
// expected. The file is loaded as data only, so none of its code runs. When loading or finding
// fails, a bracketed note is returned in place of the manifest, so the searches fail and the first
// one prints the reason.
std::string ManifestOf(const std::string& exe) {
    HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return "<cannot load " + exe + ">";
    std::string text = "<no manifest>";
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    if (found) {
        HGLOBAL loaded = LoadResource(module, found);
        const char* data = (const char*)LockResource(loaded);
        // Copied by its size, since a resource has no terminator, and before FreeLibrary, which
        // unmaps the memory data points into.
        if (data) text.assign(data, SizeofResource(module, found));
    }
    FreeLibrary(module);
    return text;
}

TEST(Manifest, AsksForAdministratorRightsAndNamesTheSupportedVersions) {
    for (const char* exe : {UNINSTALL_EXE, SETUP_EXE}) {
        SCOPED_TRACE(exe);
        std::string manifest = ManifestOf(WindowsPathOf(exe));
        EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"requireAdministrator\" uiAccess=\"false\"/>"),
                  std::string::npos)
            << manifest;
        for (const char* id : {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})
            EXPECT_NE(manifest.find(std::string("<supportedOS Id=\"") + id + "\"/>"), std::string::npos) << id;
    }
}

}  // namespace
