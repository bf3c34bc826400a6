// ascii_case.cpp -- the one case-insensitive comparison of the program: only
// the ASCII letters fold
#include "sysops/ascii_case.h"

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

// Letters other than ASCII ones must match exactly: a comparison that is
// stricter than the file system or the registry can only keep two names
// apart, never take one for another.
int SameTextIgnoringAsciiCase(const char* a, const char* b) {
    for (;; a++, b++) {
        char x = AsciiLower(*a);
        if (x != AsciiLower(*b)) return 0;
        if (x == '\0') return 1;
    }
}

// Byte by byte, as unsigned bytes, after folding A to Z onto a to z; a prefix
// sorts first.
int CompareIgnoringAsciiCase(const char* a, const char* b) {
    const unsigned char* p = (const unsigned char*)a;
    const unsigned char* q = (const unsigned char*)b;
    while (*p != '\0' && AsciiLower((char)*p) == AsciiLower((char)*q)) {
        p++;
        q++;
    }
    return (int)(unsigned char)AsciiLower((char)*p) - (int)(unsigned char)AsciiLower((char)*q);
}
