// dll_search_test.cpp -- a DLL planted beside a program under a system DLL's
// name is not what the program gets when it loads that name: not after the
// start-up routine, and not in setup.exe or Uninstall.exe from their entry
// on. Each case runs a probe from a fresh directory that holds the probe and
// the marker DLL as uxtheme.dll (also the probe's current directory); ctest
// runs this test with WINEDLLOVERRIDES "uxtheme=n,b", which makes Wine take
// a file found on the search path before its own built-in copy, as Windows
// takes any file it finds.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/dll_search/planted.h"
#include "tests/e2e/driver.h"

namespace {

constexpr DWORD PROBE_TIMEOUT_MS = 30000;

struct Case {
    const char* what;
    const char* probe;      // path in the build tree
    const char* arguments;
    int expected;           // SYSTEM_COPY or PLANTED_COPY
};

const Case CASES[] = {
    {"the start-up routine, then a load by name", LOAD_PROBE_EXE, "restricted", SYSTEM_COPY},
    {"a load by name without the routine finds the planted copy", LOAD_PROBE_EXE, "plain", PLANTED_COPY},
    {"setup.exe's entry, at its first step", SETUP_ENTRY_PROBE_EXE, "", SYSTEM_COPY},
    {"Uninstall.exe's entry, at its first step", UNINSTALL_ENTRY_PROBE_EXE, "", SYSTEM_COPY},
};

std::string FileNameOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Runs the program with the directory as its current one; its exit code, or
// -1 when it could not be started or did not end in time (then it is ended).
int RunIn(const std::string& directory, const std::string& program, const std::string& arguments) {
    std::string commandLine = "\"" + program + "\" " + arguments;
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info;
    if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, directory.c_str(),
                        &startup, &info))
        return -1;
    CloseHandle(info.hThread);
    DWORD code = 0;
    if (WaitForSingleObject(info.hProcess, PROBE_TIMEOUT_MS) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(info.hProcess, &code)) {
        TerminateProcess(info.hProcess, 99);
        code = (DWORD)-1;
    }
    CloseHandle(info.hProcess);
    return (int)code;
}

TEST(DllSearch, APlantedLibraryIsNotLoaded) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        std::string probeName = FileNameOf(c.probe);
        std::string directory = e2e::WindowsPathOf(std::string(WORK_DIR) + "/planted-" + probeName + "-" +
                                                   (c.arguments[0] ? c.arguments : "entry"));
        RemoveTree(directory);
        ASSERT_TRUE(CreateDirectoryA(directory.c_str(), nullptr)) << directory;
        std::string program = directory + "\\" + probeName;
        std::string planted = directory + "\\" + PLANTED_LIBRARY;
        ASSERT_TRUE(CopyFileA(e2e::WindowsPathOf(c.probe).c_str(), program.c_str(), FALSE)) << program;
        ASSERT_TRUE(CopyFileA(e2e::WindowsPathOf(MARKER_DLL).c_str(), planted.c_str(), FALSE)) << planted;

        int code = RunIn(directory, program, c.arguments);
        EXPECT_EQ(code, c.expected) << SYSTEM_COPY << ": the system's copy, " << PLANTED_COPY
                                    << ": the planted copy, " << NOT_LOADED << ": none, -1: did not answer";
        EXPECT_EQ(e2e::FileExists(planted + PLANTED_MARKER_SUFFIX), c.expected == PLANTED_COPY)
            << "the marker DLL's file beside it";
    }
}

}  // namespace
