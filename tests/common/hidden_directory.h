// hidden_directory.h -- a directory that the system reports hidden, made the
// way the Wine release at hand keeps it
#ifndef TESTS_COMMON_HIDDEN_DIRECTORY_H
#define TESTS_COMMON_HIDDEN_DIRECTORY_H

#include <windows.h>

#include <string>

// Makes a hidden directory in PARENT and returns the name it got, or "" when
// none could be made hidden. Wine releases disagree on what is hidden:
// Debian 13's keeps FILE_ATTRIBUTE_HIDDEN and shows names that begin with a
// dot; Debian 12's drops the attribute and reports every dot-name hidden. So
// the attribute is set on NAME and read back, and only where it does not
// stick is the directory made again as "." + NAME.
inline std::string MakeHiddenDirectory(const std::string& parent, const std::string& name) {
    for (const std::string& tried : {name, "." + name}) {
        std::string path = parent + "\\" + tried;
        if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return "";
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN);
        DWORD attributes = GetFileAttributesA(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN)) return tried;
        RemoveDirectoryA(path.c_str());
    }
    return "";
}

#endif
