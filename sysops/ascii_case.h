// ascii_case.h -- texts compared with the ASCII letters folded: A to Z match
// a to z, and every other byte only itself
#ifndef SYSOPS_ASCII_CASE_H
#define SYSOPS_ASCII_CASE_H

char AsciiLower(char c);
int SameTextIgnoringAsciiCase(const char* a, const char* b);
int CompareIgnoringAsciiCase(const char* a, const char* b);

#endif
