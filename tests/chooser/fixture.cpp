/*
 * Creates a uniquely named directory directly under C:\, adds subdirectories and one-byte files to
 * it on request, and passes the tree to RemoveTree on destruction; a failed creation is recorded
 * as an expectation, so the test carries on.
 */
#include "tests/chooser/fixture.h"

#include <gtest/gtest.h>

#include "tests/common/test_files.h"

namespace {

int treeNumber;

}  // namespace

TempTree::TempTree() {
    // The process id separates test programs running side by side, and the counter, raised before
    // use, separates trees within one program.
    root = "C:\\chooser_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++treeNumber);
    RemoveTree(root);
    EXPECT_TRUE(CreateDirectoryA(root.c_str(), nullptr)) << root;
}

TempTree::~TempTree() {
    RemoveTree(root);
}

void TempTree::Directory(const std::string& relative) {
    std::string path = Path(relative);
    EXPECT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path << " " << GetLastError();
}

void TempTree::File(const std::string& relative) {
    std::string path = Path(relative);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, file) << path;
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written;
        WriteFile(file, "x", 1, &written, nullptr);
        CloseHandle(file);
    }
}
