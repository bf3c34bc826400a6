// tour.cpp -- one complete first run of setup.exe with the defaults, driven
// like the scenarios, with a screenshot of every page and of the directory
// chooser, and measures of each at the display scale in force: every text
// fits its control, every owner-drawn row of the chooser holds its icon with
// the text after it (tests/e2e/layout.h). scripts/run.sh and
// tests/e2e/scaled_tour.sh run it inside a Wine virtual desktop, where the
// windows have their captions.
//
//     e2e_tour.exe <setup.exe> <screenshot directory>
//
// Exit code 0 when the run got through every page, every measure held and
// setup.exe ended with 0. Under "wine explorer /desktop=..." the caller does
// not get that exit code (explorer returns at once), so the tour also writes
// it, last, into tour-result.txt in the screenshot directory.
#include <stdio.h>

#include <string>

#include "product/product.h"
#include "shell/ids.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/layout.h"
#include "tests/e2e/pages.h"

using namespace e2e;

namespace {

std::string shots;
int shotNumber = 0;
HMODULE setupImage;  // setup.exe as a data file: its dialog templates
bool measuresHeld = true;

bool Fail(const char* what) {
    fprintf(stderr, "tour: %s\n", what);
    return false;
}

// The window has answered WM_NULL, so it is complete; the pause lets the
// desktop finish painting it before the picture is taken.
void Shoot(HWND window, const char* name) {
    WaitForIdle(window);
    Sleep(400);
    char file[64];
    snprintf(file, sizeof file, "%02d-%s.bmp", ++shotNumber, name);
    std::string path = shots + "\\" + file;
    if (SaveScreenshot(path)) {
        printf("screenshot %s\n", file);
    } else {
        fprintf(stderr, "tour: no screenshot %s\n", file);
    }
}

// The picture, then the measures of the window's texts.
void ShootAndMeasure(HWND window, const char* name, const char* templateName) {
    Shoot(window, name);
    if (!CheckTextsFit(setupImage, templateName, window)) measuresHeld = false;
}

HWND Page(HWND main, int kind, const char* name, const char* templateName) {
    HWND page = WaitForChildWith(main, "Install", kind);
    if (page) ShootAndMeasure(page, name, templateName);
    return page;
}

bool Leave(HWND page, int button) {
    return page && ClickButton(page, button) && WaitForGone(page);
}

bool Tour(const Process& setup) {
    HWND main = WaitForTopWindow(setup.id, "Install", "Install");
    if (!main) return Fail("no main window");
    if (!Leave(Page(main, WELCOME, "welcome", "Prompt1"), IDOK)) return Fail("welcome page");
    if (!Leave(Page(main, LICENCE, "licence", "Licence"), ID_LICENCE_AGREE)) return Fail("licence page");
    HWND page = Page(main, DIRECTORY, "directory", "Directory");
    if (!page) return Fail("directory page");
    printf("directory: %s\n", ReadControlText(page, ID_DIRECTORY_PATH).c_str());
    if (!ClickButton(page, ID_DIRECTORY_BROWSE)) return Fail("browse");
    HWND chooser = WaitForTopWindow(setup.id, "Install", "Choose Directory");
    if (!chooser) return Fail("no chooser");
    ShootAndMeasure(chooser, "chooser", "Getdir");
    if (!CheckChooserRows(chooser)) measuresHeld = false;
    if (!ClickButton(chooser, IDCANCEL) || !WaitForGone(chooser)) return Fail("chooser cancel");
    if (!WaitUntil([&] { return IsEnabled(page); })) return Fail("directory page stays disabled");
    if (!Leave(page, IDOK)) return Fail("directory continue");
    if (!Leave(Page(main, READY, "ready", "Prompt2"), IDOK)) return Fail("ready page");
    if (!Leave(Page(main, FINISH, "finish", "Prompt3"), IDOK)) return Fail("finish page");
    DWORD code = 1;
    if (!WaitForExit(setup, WAIT_MS, &code)) return Fail("setup did not end");
    printf("setup.exe ended with exit code %lu\n", code);
    if (!measuresHeld) return Fail("a measure did not hold");
    return code == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: e2e_tour <setup.exe> <screenshot directory>\n");
        return 2;
    }
    shots = WindowsPathOf(argv[2]);
    // Inside a Wine virtual desktop the tour's own output goes nowhere: what
    // it says goes into the screenshot directory too, for the caller to show.
    freopen((shots + "\\tour-log.txt").c_str(), "w", stdout);
    freopen((shots + "\\tour-errors.txt").c_str(), "w", stderr);
    HDC screen = GetDC(nullptr);
    int seenDpi = GetDeviceCaps(screen, LOGPIXELSY);
    printf("display: %dx%d pixels, %d DPI\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), seenDpi);
    ReleaseDC(nullptr, screen);
    // A system that shows programs without a DPI-aware manifest (the tour,
    // setup.exe) 96 DPI while the screen has another scale draws them at 96
    // DPI and stretches the picture itself, as Windows 8.1 and later do and
    // Wine 10 does: their layout is the one the 96-DPI tour measures, and
    // the stretched picture cannot be measured pixel for pixel. Such a
    // scale is skipped (exit 77), and the message says why.
    uint32_t setDpi = 96;
    ReadRegistryNumber(HKEY_CURRENT_USER, "Control Panel\\Desktop", "LogPixels", &setDpi);
    if ((int)setDpi != seenDpi) {
        fprintf(stderr,
                "tour: the screen is set to %u DPI, but programs without a DPI-aware manifest see %d DPI: the "
                "system scales them itself, so this scale is not measured\n",
                setDpi, seenDpi);
        fflush(stderr);
        FILE* skipped = fopen((shots + "\\tour-result.txt").c_str(), "w");
        if (skipped) {
            fprintf(skipped, "77\n");
            fclose(skipped);
        }
        return 77;
    }
    setupImage = LoadLibraryExA(WindowsPathOf(argv[1]).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!setupImage) return Fail("setup.exe cannot be read"), 1;
    // A first run: no earlier installation to skip the Directory page, and
    // no folder of one, so that the chooser opens at C:\Program Files with
    // its sub-directories listed.
    DeleteRegistryKey(HKEY_LOCAL_MACHINE, LOCATION_SUBKEY);
    DeleteRegistryKey(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY);
    RemoveTree(std::string(DEFAULT_DIR).substr(0, std::string(DEFAULT_DIR).rfind('\\')));
    Process setup;
    if (!StartProcess("\"" + WindowsPathOf(argv[1]) + "\"", &setup)) return Fail("setup.exe not started"), 1;
    int result = Tour(setup) ? 0 : 1;
    EndProcess(&setup);
    fflush(stdout);
    fflush(stderr);
    FILE* done = fopen((shots + "\\tour-result.txt").c_str(), "w");
    if (done) {
        fprintf(done, "%d\n", result);
        fclose(done);
    }
    return result;
}
