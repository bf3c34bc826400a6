// name_case.h -- names compared as the file system compares them: without
// regard to case, over their UTF-16 forms, one character against one
#ifndef SYSOPS_NAME_CASE_H
#define SYSOPS_NAME_CASE_H

// Whether the two UTF-8 texts name the same file or folder: equal once both
// are folded to upper case as NTFS folds them. A text that is not UTF-8, or
// longer than a path buffer, matches only itself, byte for byte.
int SameNameIgnoringCase(const char* a, const char* b);

#endif
