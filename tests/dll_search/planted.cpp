// planted.cpp -- loads the planted library's name the way a program or a
// system DLL would, by name only, and tells which copy came
#include "tests/dll_search/planted.h"

#include <windows.h>

// Only the marker DLL exports PlantedCopy. The module's file name cannot
// tell: under Wine a built-in DLL found by the name of a file beside the
// program reports that file's path.
int LoadPlantedLibrary() {
    HMODULE library = LoadLibraryA(PLANTED_LIBRARY);
    if (!library) return NOT_LOADED;
    return GetProcAddress(library, "PlantedCopy") ? PLANTED_COPY : SYSTEM_COPY;
}
