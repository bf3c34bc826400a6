// tour.cpp -- one complete first run of setup.exe with the defaults, driven
// like the scenarios, with a screenshot of every page and of the directory
// chooser. scripts/run.sh runs it inside a Wine virtual desktop, where the
// windows have their captions.
//
//     e2e_tour.exe <setup.exe> <screenshot directory>
//
// Exit code 0 when the run got through every page and setup.exe ended with 0.
// Under "wine explorer /desktop=..." the caller does not get that exit code
// (explorer returns at once), so the tour also writes it, last, into
// tour-result.txt in the screenshot directory.
#include <stdio.h>

#include <string>

#include "product/product.h"
#include "shell/ids.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/pages.h"

using namespace e2e;

namespace {

std::string shots;
int shotNumber = 0;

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

HWND Page(HWND main, int kind, const char* name) {
    HWND page = WaitForChildWith(main, "Install", kind);
    if (page) Shoot(page, name);
    return page;
}

bool Leave(HWND page, int button) {
    return page && ClickButton(page, button) && WaitForGone(page);
}

bool Tour(const Process& setup) {
    HWND main = WaitForTopWindow(setup.id, "Install", "Install");
    if (!main) return Fail("no main window");
    if (!Leave(Page(main, WELCOME, "welcome"), IDOK)) return Fail("welcome page");
    if (!Leave(Page(main, LICENCE, "licence"), ID_LICENCE_AGREE)) return Fail("licence page");
    HWND page = Page(main, DIRECTORY, "directory");
    if (!page) return Fail("directory page");
    printf("directory: %s\n", ReadControlText(page, ID_DIRECTORY_PATH).c_str());
    if (!ClickButton(page, ID_DIRECTORY_BROWSE)) return Fail("browse");
    HWND chooser = WaitForTopWindow(setup.id, "Install", "Choose Directory");
    if (!chooser) return Fail("no chooser");
    Shoot(chooser, "chooser");
    if (!ClickButton(chooser, IDCANCEL) || !WaitForGone(chooser)) return Fail("chooser cancel");
    if (!WaitUntil([&] { return IsEnabled(page); })) return Fail("directory page stays disabled");
    if (!Leave(page, IDOK)) return Fail("directory continue");
    if (!Leave(Page(main, READY, "ready"), IDOK)) return Fail("ready page");
    if (!Leave(Page(main, FINISH, "finish"), IDOK)) return Fail("finish page");
    DWORD code = 1;
    if (!WaitForExit(setup, WAIT_MS, &code)) return Fail("setup did not end");
    printf("setup.exe ended with exit code %lu\n", code);
    return code == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: e2e_tour <setup.exe> <screenshot directory>\n");
        return 2;
    }
    shots = WindowsPathOf(argv[2]);
    // A first run: no earlier installation to skip the Directory page.
    DeleteRegistryKey(HKEY_LOCAL_MACHINE, LOCATION_SUBKEY);
    DeleteRegistryKey(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY);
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
