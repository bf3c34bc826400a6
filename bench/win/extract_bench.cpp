// extract_bench.cpp -- the installer's own extraction (ExtractEntry of the
// package library) timed alone: the package is read into memory first, as
// the installer finds it in its resources, then one entry is written.
//
//     extract_bench.exe PACKAGE.zip ENTRY DIRECTORY   prints ms=<time>
#include <windows.h>

#include <stdio.h>

#include "bench_clock.h"
#include "package/extract.h"
#include "package/package.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: extract_bench PACKAGE.zip ENTRY DIRECTORY\n");
        return 2;
    }
    DWORD size = 0;
    unsigned char* package = ReadWholeFile(argv[1], &size);
    if (!package) {
        fprintf(stderr, "extract_bench: cannot read %s\n", argv[1]);
        return 1;
    }
    Status status = OpenPackageBytes(package, size);
    if (status) {
        fprintf(stderr, "extract_bench: %s\n", errorRecord.text);
        return 1;
    }
    char target[MAX_PATH];
    if (lstrlenA(argv[3]) + 1 + lstrlenA(argv[2]) >= MAX_PATH) return 2;
    lstrcpyA(target, argv[3]);
    lstrcatA(target, "\\");
    lstrcatA(target, argv[2]);
    DeleteFileA(target);

    double start = ClockMs();
    status = ExtractEntry(argv[2], argv[3]);
    double end = ClockMs();
    if (status) {
        fprintf(stderr, "extract_bench: %s\n", errorRecord.text);
        return 1;
    }
    printf("ms=%.3f\n", end - start);
    return 0;
}
