// pages.h -- what the end-to-end scenarios know setup.exe's pages by: a
// control that only that page has, the default install directory, the
// scenarios' working directory and the error page's caption
#ifndef TESTS_E2E_PAGES_H
#define TESTS_E2E_PAGES_H

#include "shell/ids.h"

namespace e2e {

constexpr int WELCOME = ID_PROMPT1_TEXT1;
constexpr int LICENCE = ID_LICENCE_AGREE;
constexpr int DIRECTORY = ID_DIRECTORY_BROWSE;
constexpr int READY = ID_PROMPT2_BACK;
constexpr int FINISH = ID_PROMPT3_TEXT1;

inline constexpr char DEFAULT_DIR[] = "C:\\Program Files\\Tamberlyn\\Dizedudeviro";
inline constexpr char WORK_DIR[] = "C:\\e2e";
inline constexpr char ERROR_CAPTION[] = "An error occurred during installation";

}  // namespace e2e

#endif
