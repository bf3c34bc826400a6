// utf8.h -- the UTF-16 text of the W calls as UTF-8 and back, so that a
// test can print a name from any script in its messages
#ifndef TESTS_COMMON_UTF8_H
#define TESTS_COMMON_UTF8_H

#include <windows.h>

#include <string>
#include <vector>

// Unpaired surrogates become U+FFFD, which no name the tests make holds.
inline std::string Utf8Of(const std::wstring& text) {
    if (text.empty()) return "";
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    if (size <= 0) return "";
    std::string out(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), &out[0], size, nullptr, nullptr);
    return out;
}

inline std::wstring WideOf(const std::string& utf8) {
    if (utf8.empty()) return L"";
    int size = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), (int)utf8.size(), nullptr, 0);
    if (size <= 0) return L"";
    std::wstring out(size, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), (int)utf8.size(), &out[0], size);
    return out;
}

#endif
