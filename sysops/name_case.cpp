// name_case.cpp -- comparing names without regard to case, as the file
// system does
//
// NTFS folds a name with its table of upper-case letters, one UTF-16 unit
// to one: "é" and "É", "д" and "Д", "ω" and "Ω" are the same name, while
// "Ω" and "O" never are. CompareStringOrdinal with its ignore-case flag
// folds with the system's own table (Vista and later; looked up, since XP
// lacks it); on XP the units are folded with LCMapStringW in the invariant
// locale, which the user's locale cannot change. Nothing goes through a
// code page: two names that only a best-fit mapping makes alike stay two.
#include "sysops/name_case.h"

#include <windows.h>
#include <string.h>

#include "sysops/files.h"
#include "sysops/wide_text.h"

namespace {

using CompareOrdinalCall = int(WINAPI*)(const WCHAR*, int, const WCHAR*, int, BOOL);

bool compareLooked;
CompareOrdinalCall compareOrdinal;

// The UTF-16 form of the text into wide (PATH_SIZE units), *units its
// length; false for text that is not UTF-8 or does not fit. Unlike
// Utf8ToWide this records nothing: a comparison is no failure.
bool WideForm(const char* text, WCHAR* wide, int* units) {
    int used = 0;
    while (*text) {
        uint32_t codePoint = 0;
        size_t n = DecodeUtf8(text, (size_t)-1, &codePoint);
        if (n == 0 || used + 2 >= PATH_SIZE) return false;
        used += (int)EncodeUtf16(codePoint, wide + used);
        text += n;
    }
    *units = used;
    return true;
}

}  // namespace

int SameNameIgnoringCase(const char* a, const char* b) {
    if (strcmp(a, b) == 0) return 1;
    WCHAR wideA[PATH_SIZE];
    WCHAR wideB[PATH_SIZE];
    int unitsA = 0;
    int unitsB = 0;
    if (!WideForm(a, wideA, &unitsA) || !WideForm(b, wideB, &unitsB) || unitsA != unitsB) return 0;
    if (!compareLooked) {
        compareLooked = true;
        HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        if (kernel) compareOrdinal = (CompareOrdinalCall)(void (*)())GetProcAddress(kernel, "CompareStringOrdinal");
    }
    if (compareOrdinal) return compareOrdinal(wideA, unitsA, wideB, unitsB, TRUE) == CSTR_EQUAL;
    if (unitsA == 0) return 1;
    if (LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, wideA, unitsA, wideA, unitsA) != unitsA ||
        LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, wideB, unitsB, wideB, unitsB) != unitsB)
        return 0;
    return memcmp(wideA, wideB, (size_t)unitsA * sizeof(WCHAR)) == 0;
}
