// load_probe.cpp -- "load_probe restricted" restricts the DLL search as the
// programs' entries do, then loads the planted name; "load_probe plain"
// loads it without, to show that the planted copy is found then. The exit
// code is the answer (planted.h).
#include <windows.h>
#include <string.h>

#include "sysops/dll_search.h"
#include "tests/dll_search/planted.h"

int main(int argc, char** argv) {
    if (argc > 1 && strcmp(argv[1], "restricted") == 0) RestrictDllSearch();
    return LoadPlantedLibrary();
}
