#include "tests/chooser/fixture.h"

#include <gtest/gtest.h>

namespace {

int treeNumber;

// Wide calls with the \\?\ form, so that trees deeper than 259 characters
// go too.
void RemoveTree(const std::wstring& path) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring full = path + L"\\" + name;
            SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(full);
            else
                DeleteFileW(full.c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(path.c_str());
}

void RemoveTree(const std::string& path) {
    std::string full = "\\\\?\\" + path;
    RemoveTree(std::wstring(full.begin(), full.end()));
}

}  // namespace

TempTree::TempTree() {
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
