// system_message.h -- the system's own message for an error code, as the
// system under test words it, so that tests never compare with literal English
#ifndef TESTS_COMMON_SYSTEM_MESSAGE_H
#define TESTS_COMMON_SYSTEM_MESSAGE_H

#include <windows.h>

#include <string>

inline std::string SystemMessage(DWORD code) {
    char text[512];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                             sizeof text, nullptr);
    return std::string(text, n);
}

#endif
