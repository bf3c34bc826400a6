// uninstaller_run.h -- one run of Uninstall.exe driven as a person would:
// answer its question, its files-in-use boxes and its final message, which
// the uninstaller's copy shows once the uninstaller has handed over to it
// (or the uninstaller itself when it stops before), and collect the exit
// codes. Shared by the end-to-end scenarios of the uninstaller.
#ifndef TESTS_E2E_UNINSTALLER_RUN_H
#define TESTS_E2E_UNINSTALLER_RUN_H

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/common/utf8.h"
#include "tests/e2e/driver.h"

namespace e2e {

struct UninstallRun {
    bool started = false;
    std::string question;  // in UTF-8 from the wide RunUninstaller
    std::string message;  // the final message; empty after No
    int messageHeight = 0;  // of the box that showed it, in pixels
    DWORD exitCode = 99;  // of the process that showed the final message (or of the uninstaller)
    DWORD uninstallerExitCode = 99;
    bool byCopy = false;             // the final message came from the uninstaller's copy
    std::vector<std::string> inUse;  // the texts of the files-in-use boxes, in order
};

// A box that names a file in use gets the handler's answer (IDRETRY or
// IDCANCEL); without a handler such a box is a failure, answered Cancel.
using InUseHandler = std::function<int(const std::string& text)>;

// The exit code of a process the caller did not start, opened by id; 99
// when it could not be opened or does not end.
inline DWORD WaitForExitOfOpened(HANDLE opened) {
    DWORD code = 99;
    if (!opened) return code;
    if (WaitForSingleObject(opened, WAIT_MS) != WAIT_OBJECT_0 || !GetExitCodeProcess(opened, &code)) code = 99;
    CloseHandle(opened);
    return code;
}

// Follows a started uninstaller: calls atQuestion (when given) while the
// question is shown, answers it, and with Yes goes through the files-in-use
// boxes to the final message (each box waited for up to boxWaitMs), reads
// and closes it, and waits for the exit codes. textOf reads a box's message.
inline void FollowUninstaller(Process* process, int answer, const InUseHandler& onInUse,
                              const std::function<void()>& atQuestion, DWORD boxWaitMs,
                              std::string (*textOf)(HWND box), UninstallRun* run) {
    HWND box = WaitForMessageBox(process->id);
    HANDLE shower = nullptr;
    if (box) {
        run->question = textOf(box);
        if (atQuestion) atQuestion();
        AnswerMessageBox(box, answer);
        if (answer == IDYES) {
            box = WaitForMessageBoxTitled("Uninstall", boxWaitMs);
            while (box && textOf(box).find("then click Retry") != std::string::npos) {
                std::string text = textOf(box);
                run->inUse.push_back(text);
                if (!onInUse) {
                    ADD_FAILURE() << "unexpected: " << text;
                    AnswerMessageBox(box, IDCANCEL);
                } else {
                    AnswerMessageBox(box, onInUse(text));
                }
                box = WaitForMessageBoxTitled("Uninstall", boxWaitMs);
            }
            if (box) {
                DWORD id = WindowProcessId(box);
                run->byCopy = id != process->id;
                if (run->byCopy) shower = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, id);
                run->message = textOf(box);
                RECT frame;
                if (GetWindowRect(box, &frame)) run->messageHeight = frame.bottom - frame.top;
                AnswerMessageBox(box, IDOK);
            }
        }
    }
    if (!WaitForExit(*process, WAIT_MS, &run->uninstallerExitCode)) run->uninstallerExitCode = 99;
    run->exitCode = run->byCopy ? WaitForExitOfOpened(shower) : run->uninstallerExitCode;
    EndProcess(process);
}

// Starts the command line and follows the run (FollowUninstaller).
inline UninstallRun RunUninstaller(const std::string& commandLine, int answer,
                                   const InUseHandler& onInUse = nullptr,
                                   const std::function<void()>& atQuestion = nullptr, DWORD boxWaitMs = WAIT_MS) {
    UninstallRun run;
    Process process;
    run.started = StartProcess(commandLine, &process);
    if (run.started) FollowUninstaller(&process, answer, onInUse, atQuestion, boxWaitMs, MessageBoxText, &run);
    return run;
}

// The same for a command line that names what the code page cannot
// (CreateProcessW); the texts are read with the W messages, in UTF-8.
inline UninstallRun RunUninstaller(const std::wstring& commandLine, int answer,
                                   const InUseHandler& onInUse = nullptr,
                                   const std::function<void()>& atQuestion = nullptr, DWORD boxWaitMs = WAIT_MS) {
    UninstallRun run;
    Process process;
    run.started = StartProcess(commandLine, &process);
    auto textOf = [](HWND box) { return Utf8Of(MessageBoxTextWide(box)); };
    if (run.started) FollowUninstaller(&process, answer, onInUse, atQuestion, boxWaitMs, textOf, &run);
    return run;
}

}  // namespace e2e

#endif
