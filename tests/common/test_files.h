// test_files.h -- the test machine's files as the tests see them: whether a
// path exists, its bytes and time, and removing a whole tree
#ifndef TESTS_COMMON_TEST_FILES_H
#define TESTS_COMMON_TEST_FILES_H

#include <windows.h>

#include <string>
#include <vector>

// A path of the build machine as the program sees it under Wine (Z: maps the
// root): /work/x/y becomes Z:\work\x\y. Other paths come back unchanged.
inline std::string WindowsPathOf(const std::string& hostPath) {
    if (hostPath.empty() || hostPath[0] != '/') return hostPath;
    std::string path = "Z:" + hostPath;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

inline bool FileExists(const std::string& path) {  // file or directory
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline bool FileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline bool ReadWholeFile(const std::string& path, std::string* bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bytes->clear();
    char chunk[65536];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ReadFile(file, chunk, sizeof chunk, &got, nullptr) != 0) && got > 0) bytes->append(chunk, got);
    CloseHandle(file);
    return ok;
}

// Creates or replaces the file with exactly these bytes; false when it
// cannot be made or not all of them were written.
inline bool WriteWholeFile(const std::string& path, const std::string& bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

inline bool LastWriteTime(const std::string& path, FILETIME* time) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
    *time = data.ftLastWriteTime;
    return true;
}

// What ListTree names of a tree.
enum TreeListing {
    TREE_FOLDERS_AND_FILES,        // every folder and file
    TREE_FILES_AND_EMPTY_FOLDERS,  // the files, and each folder that holds nothing, with a trailing backslash
};

// Appends the entries below the folder to `names`, each as its path below
// it after `prefix` ("sub\\file"), a folder before what it holds, in the
// order the system lists them.
inline void ListTree(const std::string& folder, const std::string& prefix, TreeListing listing,
                     std::vector<std::string>* names) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            names->push_back(prefix + name);
            continue;
        }
        size_t before = names->size();
        if (listing == TREE_FOLDERS_AND_FILES) names->push_back(prefix + name);
        ListTree(folder + "\\" + name, prefix + name + "\\", listing, names);
        if (listing == TREE_FILES_AND_EMPTY_FOLDERS && names->size() == before) names->push_back(prefix + name + "\\");
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

// Wide calls in the \\?\ form, so that trees deeper than 259 characters go
// too; read-only and hidden entries are made normal first.
inline void RemoveTreeWide(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileW(path.c_str());
        return;
    }
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            RemoveTreeWide(path + L"\\" + name);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(path.c_str());
}

// Removes the file, or the directory with everything in it; what cannot be
// removed stays. True when nothing is left at the path.
inline bool RemoveTree(const std::wstring& given) {
    wchar_t full[MAX_PATH];
    DWORD length = GetFullPathNameW(given.c_str(), MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH) return false;
    std::wstring wide = full;
    if (wide.compare(0, 4, L"\\\\?\\") == 0) {
        // already in the long form
    } else if (wide.compare(0, 2, L"\\\\") == 0) {
        wide = L"\\\\?\\UNC\\" + wide.substr(2);
    } else {
        wide = L"\\\\?\\" + wide;
    }
    RemoveTreeWide(wide);
    return GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES;
}

// The same for a path in the code page.
inline bool RemoveTree(const std::string& path) {
    wchar_t given[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, given, MAX_PATH)) return false;
    return RemoveTree(std::wstring(given));
}

#endif
