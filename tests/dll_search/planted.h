// planted.h -- the library that the DLL search tests plant beside a program,
// and the probes' answer to which copy of it a load by name gave
#ifndef TESTS_DLL_SEARCH_PLANTED_H
#define TESTS_DLL_SEARCH_PLANTED_H

// A system DLL that nothing imports at load time, so that only a load by
// name at run time can bring in a copy planted beside the program.
constexpr char PLANTED_LIBRARY[] = "uxtheme.dll";

// What the marker DLL's DllMain appends to its own path for the file it makes.
constexpr char PLANTED_MARKER_SUFFIX[] = ".loaded";

// Exit codes of the probes. None is 0: setup.exe ends with 0 on every path,
// so a program that ran on past the probe cannot pass for one that answered.
constexpr int SYSTEM_COPY = 20;   // the system's own library
constexpr int PLANTED_COPY = 21;  // the marker DLL planted beside the program
constexpr int NOT_LOADED = 22;

int LoadPlantedLibrary();

#endif
