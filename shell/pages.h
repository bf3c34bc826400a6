// pages.h -- the wizard pages through which the install script leads the user
#ifndef SHELL_PAGES_H
#define SHELL_PAGES_H

#include <windows.h>
#include <stdint.h>

#include "sysops/status.h"

// Gives the install script one call per wizard page, whose returned Status picks the next step:
// success goes forward, STATUS_BACK goes back.
extern Status pageResult;
extern char* directoryBuffer;
extern uint32_t directoryBufferSize;

Status ShowPrompt1(const char* text1, const char* text2, const char* text3);
// The script passes a null licenceText and names the package entry instead.
Status ShowLicencePage(const char* heading, const char* footer, const char* licenceText, const char* entryName);
// `path` goes both ways: the script puts the default there beforehand and installs into whatever
// it holds afterwards.
Status ShowDirectoryPage(const char* explanation, char* path, uint32_t pathSize);
Status ShowPrompt2(const char* text1, const char* text2, const char* text3);
// The script ignores this result, as everything is installed by then.
Status ShowPrompt3(const char* text1, const char* text2, const char* text3);

LRESULT Prompt1Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT LicenceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DirectoryProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT Prompt2Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT Prompt3Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

Status DirectoryChosen(const char* path);

#endif
