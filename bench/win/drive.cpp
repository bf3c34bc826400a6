// drive.cpp -- clicks an installer through its pages from another process of
// the same prefix and times the install step: from the click that starts
// installing to the finish page being there.
//
//     drive.exe setup    our installer: pages are child windows of class
//                        "Install" inside the main window; each is told by
//                        one control id of its own
//     drive.exe nsis     an NSIS wizard: one "#32770" dialog whose forward
//                        button (id 1) changes its caption from page to page
//     drive.exe clean    removes what either installer installed
//
// Clicks are posted as the WM_COMMAND a button sends its parent
// (BN_CLICKED, with the button's handle). Pages are found by polling every
// millisecond; the install time therefore has about 1 ms of resolution.
// Prints install_ms=<time> and, after the finish click, waits until the
// installer's window is gone, then removes the installed files and keys so
// that the next run starts as a first run.
#include <windows.h>
#include <shlobj.h>

#include <stdio.h>
#include <string.h>

#include "bench_clock.h"
#include "product/product.h"
#include "shell/ids.h"

static constexpr double PAGE_TIMEOUT_MS = 120000;

struct WindowSearch {
    const char* className;
    HWND found;
};

static BOOL CALLBACK MatchVisibleTopLevel(HWND window, LPARAM context) {
    WindowSearch* search = reinterpret_cast<WindowSearch*>(context);
    char name[64];
    if (!IsWindowVisible(window) || !GetClassNameA(window, name, sizeof name)) return TRUE;
    if (strcmp(name, search->className) != 0) return TRUE;
    search->found = window;
    return FALSE;
}

static HWND WaitTopLevel(const char* className) {
    double start = ClockMs();
    while (ClockMs() - start < PAGE_TIMEOUT_MS) {
        WindowSearch search = {className, nullptr};
        EnumWindows(MatchVisibleTopLevel, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        Sleep(1);
    }
    return nullptr;
}

static void Click(HWND parent, int id) {
    PostMessageA(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(parent, id)));
}

static int Fail(const char* what) {
    fprintf(stderr, "drive: %s\n", what);
    printf("install_ms=-1\n");
    return 1;
}

static bool WaitGone(HWND window) {
    double start = ClockMs();
    while (IsWindow(window)) {
        if (ClockMs() - start > PAGE_TIMEOUT_MS) return false;
        Sleep(1);
    }
    return true;
}

//--- our installer

// The visible page of class "Install" inside the main window that holds
// control `id`, or none.
static HWND FindSetupPage(HWND main, int id) {
    for (HWND page = FindWindowExA(main, nullptr, "Install", nullptr); page;
         page = FindWindowExA(main, page, "Install", nullptr)) {
        if (IsWindowVisible(page) && GetDlgItem(page, id)) return page;
    }
    return nullptr;
}

static HWND WaitSetupPage(HWND main, int id) {
    double start = ClockMs();
    while (ClockMs() - start < PAGE_TIMEOUT_MS) {
        HWND page = FindSetupPage(main, id);
        if (page) return page;
        if (!IsWindow(main)) return nullptr;
        Sleep(1);
    }
    return nullptr;
}

static int DriveSetup() {
    // Page (told by a control only it has) and the button that leaves it.
    struct Step {
        int pageControl;
        int button;
        const char* name;
    };
    static const Step steps[] = {
        {ID_PROMPT1_TEXT1, IDOK, "welcome"},   {ID_LICENCE_AGREE, ID_LICENCE_AGREE, "licence"},
        {ID_DIRECTORY_BROWSE, IDOK, "directory"}, {ID_PROMPT2_BACK, IDOK, "ready"},
        {ID_PROMPT3_TEXT1, IDOK, "finish"},
    };
    HWND main = WaitTopLevel("Install");
    if (!main) return Fail("no main window of class Install");
    double installStart = 0;
    double installEnd = 0;
    for (const Step& step : steps) {
        HWND page = WaitSetupPage(main, step.pageControl);
        if (!page) {
            fprintf(stderr, "drive: page %s did not appear\n", step.name);
            return Fail("page missing");
        }
        if (step.pageControl == ID_PROMPT3_TEXT1) installEnd = ClockMs();
        if (step.pageControl == ID_PROMPT2_BACK) installStart = ClockMs();
        Click(page, step.button);
        // Wait until the page has gone, so the next search cannot find it.
        if (!WaitGone(page)) return Fail("page did not close");
    }
    printf("install_ms=%.3f\n", installEnd - installStart);
    fflush(stdout);
    if (!WaitGone(main)) return Fail("main window did not close");
    return 0;
}

//--- NSIS

// Caption of the forward button, without the '&' of its access key.
static void ForwardCaption(HWND outer, char* caption, int size) {
    char raw[64] = "";
    GetWindowTextA(GetDlgItem(outer, 1), raw, sizeof raw);
    int n = 0;
    for (const char* p = raw; *p && n < size - 1; ++p)
        if (*p != '&') caption[n++] = *p;
    caption[n] = 0;
}

static bool WaitForwardCaption(HWND outer, const char* wanted) {
    double start = ClockMs();
    char caption[64];
    while (ClockMs() - start < PAGE_TIMEOUT_MS) {
        ForwardCaption(outer, caption, sizeof caption);
        if (strcmp(caption, wanted) == 0 && IsWindowEnabled(GetDlgItem(outer, 1))) return true;
        if (!IsWindow(outer)) return false;
        Sleep(1);
    }
    return false;
}

static int DriveNsis() {
    static const char* const captions[] = {"Next >", "I Agree", "Install", "Finish"};
    HWND outer = WaitTopLevel("#32770");
    if (!outer) return Fail("no NSIS dialog");
    double installStart = 0;
    double installEnd = 0;
    for (const char* caption : captions) {
        if (!WaitForwardCaption(outer, caption)) {
            fprintf(stderr, "drive: no forward button \"%s\"\n", caption);
            return Fail("page missing");
        }
        if (strcmp(caption, "Finish") == 0) installEnd = ClockMs();
        if (strcmp(caption, "Install") == 0) installStart = ClockMs();
        Click(outer, 1);
        // The caption changes when the next page is shown.
        double start = ClockMs();
        char now[64];
        do {
            Sleep(1);
            ForwardCaption(outer, now, sizeof now);
        } while (IsWindow(outer) && strcmp(now, caption) == 0 && ClockMs() - start < PAGE_TIMEOUT_MS);
    }
    printf("install_ms=%.3f\n", installEnd - installStart);
    fflush(stdout);
    if (!WaitGone(outer)) return Fail("NSIS dialog did not close");
    return 0;
}

//--- clean-up between runs

// Removes the installed files and keys; with `report`, first prints the size
// of the installed dictionary (-1 when missing), so a run that installed
// nothing cannot pass for a fast one.
static void Clean(bool report) {
    char dir[MAX_PATH] = "C:\\Program Files";
    SHGetSpecialFolderPathA(nullptr, dir, CSIDL_PROGRAM_FILES, FALSE);
    char path[MAX_PATH];
    if (report) {
        wsprintfA(path, "%s" DEFAULT_DIR_SUFFIX "\\" DICTIONARY_NAME, dir);
        WIN32_FILE_ATTRIBUTE_DATA data;
        long long size = -1;
        if (GetFileAttributesExA(path, GetFileExInfoStandard, &data))
            size = (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        char value[MAX_PATH] = "";
        DWORD valueSize = sizeof value;
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, LOCATION_SUBKEY, 0, KEY_READ, &key) == 0) {
            RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &valueSize);
            RegCloseKey(key);
        }
        printf("installed_bytes=%lld location_set=%d\n", size, value[0] != 0);
    }
    static const char* const files[] = {DICTIONARY_NAME, UNINSTALLER_NAME, "licence.txt", INSTALL_LOG_NAME};
    for (const char* file : files) {
        wsprintfA(path, "%s" DEFAULT_DIR_SUFFIX "\\%s", dir, file);
        DeleteFileA(path);
    }
    wsprintfA(path, "%s" DEFAULT_DIR_SUFFIX, dir);
    RemoveDirectoryA(path);
    wsprintfA(path, "%s" MAKER_FOLDER_SUFFIX, dir);
    RemoveDirectoryA(path);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, LOCATION_SUBKEY);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, MAKER_SUBKEY);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: drive setup|nsis|clean\n");
        return 2;
    }
    int result = 0;
    if (strcmp(argv[1], "setup") == 0) result = DriveSetup();
    else if (strcmp(argv[1], "nsis") == 0) result = DriveNsis();
    else if (strcmp(argv[1], "clean") != 0) return 2;
    Clean(strcmp(argv[1], "clean") != 0);
    return result;
}
