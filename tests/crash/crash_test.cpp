// crash_test.cpp -- the installation ended at every writing call. The crash
// builds (crash_points.cpp) end their process at the Nth call of a writing
// wrapper; for every N of a complete run, the case ends a run there and then
// checks what a person finds and does next:
//   - the uninstall entry, when the list of programs shows it (it has a
//     DisplayName), names an Uninstall.exe and a non-empty install.log that
//     exist: the entry is there only while its uninstaller can work;
//   - after a reinstall ended half way, French.dic is the old file or the
//     new one, whole;
//   - after an uninstall ended half way, no Uninstall.exe lies in the install
//     folder without its install.log while anything else of the installation
//     is left;
//   - the next run (setup.exe, or the uninstaller again) finishes with exit
//     code 0, and a final uninstall leaves nothing: no maker's folder, no
//     maker's key, no uninstall entry, no Set????.tmp, no journal (in the
//     registry, nor a file where it once lay, in the temporary directory)
//     and no uninstaller still running.
// Four sweeps: a first install, a first install followed by setup into
// another folder (which rolls back what the ended run left in the first),
// a reinstall over an earlier installation
// (the crash build carries another French.dic, so that old and new can be
// told apart) and an uninstall (the crash build of Uninstall.exe copied over
// the installed one). Each sweep first makes a complete run of its crash
// build to count the calls, then runs the cases 1 .. total and total + 1
// (beyond the last call: the run completes and every check must hold). The
// complete run also traces its calls (CRASH_TRACE), so that each failing
// case's line in the output names the call it was ended at; each sweep is
// one failure. CRASH_ONLY=N in the environment runs that one case of each
// sweep; CRASH_SHOW_TRACE=1 prints the complete runs' calls.
//
// Time: a case takes about 0.5 to 1.2 s under Wine (measured: 61 cases of
// the first install in 55 s, 56 of the reinstall in 68 s, 26 of the
// uninstall in 14 s), so every N of every sweep is run. Should the runs grow
// to more calls than fit in about 15 minutes, the sweeps after the first
// take every k-th N (always with the first and last few), k chosen from the
// time the sweeps before took per case; the summary line says which k.
#include <gtest/gtest.h>

#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "product/product.h"
#include "shell/ids.h"
#include "tests/common/installation.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/pages.h"

using namespace e2e;

namespace {

const std::string MAKER_FOLDER = "C:\\Program Files\\Tamberlyn";
const std::string DIR = DEFAULT_DIR;
const std::string DICTIONARY = DIR + "\\" DICTIONARY_NAME;
const std::string UNINSTALLER = DIR + "\\" UNINSTALLER_NAME;
const std::string LOG = DIR + "\\" INSTALL_LOG_NAME;
const std::string FIRST_COMMAND = "\"" + UNINSTALLER + "\" \"" + LOG + "\"";
// Another install folder, in a folder of its own that the run makes.
const std::string OTHER_ROOT = "C:\\CrashOther";
const std::string OTHER_DIR = OTHER_ROOT + "\\Dizedudeviro";
const char RUNNING_TEXT[] = "Another setup or uninstall of Tamberlyn's Dizedudeviro is running.";
// Where the journal once lay, by path: nothing may write it now.
const char OLD_JOURNAL_NAME[] = "DizedudeviroSetup.log";

constexpr DWORD CRASH_EXIT_CODE = 77;
// One program's run, from its start until it and every copy it started have
// ended.
constexpr DWORD RUN_MS = 60000;

std::string Quoted(const std::string& hostPath) {
    return "\"" + WindowsPathOf(hostPath) + "\"";
}

std::string TempPath() {
    char path[MAX_PATH];
    DWORD length = GetTempPathA(sizeof path, path);
    return length > 0 && length < sizeof path ? std::string(path) : std::string("C:\\");
}

//--- the counter the crash builds share (crash_points.cpp)

// A counter of its own for each run, named in the environment that the
// programs started meanwhile inherit; crashAt 0 only counts.
struct Counter {
    HANDLE mapping = nullptr;
    volatile LONG* count = nullptr;
};

bool OpenCounter(int crashAt, Counter* counter, const std::string& trace = "") {
    static int serial = 0;
    char name[64];
    snprintf(name, sizeof name, "DizedudeviroCrash-%lu-%d", GetCurrentProcessId(), ++serial);
    counter->mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(LONG), name);
    if (!counter->mapping) return false;
    counter->count = static_cast<volatile LONG*>(MapViewOfFile(counter->mapping, FILE_MAP_WRITE, 0, 0, sizeof(LONG)));
    if (!counter->count) return false;
    *counter->count = 0;
    char at[16];
    snprintf(at, sizeof at, "%d", crashAt);
    SetEnvironmentVariableA("CRASH_COUNTER", name);
    SetEnvironmentVariableA("CRASH_AT", crashAt > 0 ? at : nullptr);
    SetEnvironmentVariableA("CRASH_TRACE", trace.empty() ? nullptr : trace.c_str());
    return true;
}

// The count so far; the programs started from here on count nothing.
LONG CloseCounter(Counter* counter) {
    SetEnvironmentVariableA("CRASH_COUNTER", nullptr);
    SetEnvironmentVariableA("CRASH_AT", nullptr);
    SetEnvironmentVariableA("CRASH_TRACE", nullptr);
    LONG count = counter->count ? *counter->count : -1;
    if (counter->count) UnmapViewOfFile(const_cast<LONG*>(counter->count));
    if (counter->mapping) CloseHandle(counter->mapping);
    *counter = Counter();
    return count;
}

//--- driving the programs

struct ProgramRun {
    bool started = false;
    bool ended = false;           // it and every copy it started, within RUN_MS
    DWORD exitCode = 12345;       // of the process started
    DWORD finalExitCode = 12345;  // of the process that showed the last message
    bool finished = false;        // setup: OK pressed on the Finish page
    bool concurrent = false;      // the message that another run is going on
    std::string unexpected;       // an error page or a message of setup's
    std::vector<std::string> messages;
};

void CloseOnly(Process* process) {
    if (process->handle) CloseHandle(process->handle);
    *process = Process();
}

bool Running(const Process& process) {
    return process.handle && WaitForSingleObject(process.handle, 0) == WAIT_TIMEOUT;
}

// Every uninstaller in the process list: the one started, and the copy it
// starts from the temporary directory, which has the same file name.
std::vector<DWORD> Uninstallers() {
    return ProcessesNamed(UNINSTALLER_NAME);
}

// The processes of a run that outlived it; ends them, and waits.
void EndStragglers() {
    for (DWORD id : Uninstallers()) {
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
        if (!process) continue;
        TerminateProcess(process, 99);
        WaitForSingleObject(process, 5000);
        CloseHandle(process);
    }
}

// Takes setup.exe (or a crash build of it) through its pages with the
// defaults: Welcome Continue, Licence Agree, Directory Continue (a second
// run skips that page), Ready Continue, Finish OK. A crash build may end at
// any moment; driving stops when the process has ended. With a directory,
// that path is typed on the Directory page.
ProgramRun DriveSetup(const std::string& exe, const std::string& directory = "") {
    struct {
        int page;
        int button;
    } const steps[] = {{WELCOME, IDOK}, {LICENCE, ID_LICENCE_AGREE}, {DIRECTORY, IDOK}, {READY, IDOK},
                       {FINISH, IDOK}};
    ProgramRun run;
    Process process;
    run.started = StartProcess(Quoted(exe), &process);
    if (!run.started) return run;
    DWORD start = GetTickCount();
    HWND main = nullptr;
    while (Running(process) && GetTickCount() - start < RUN_MS && run.unexpected.empty()) {
        if (FindTopWindow(process.id, "Install", ERROR_CAPTION)) {
            run.unexpected = "the error page";
            break;
        }
        if (HWND box = FindTopWindow(process.id, "#32770", nullptr)) {
            std::string text = WaitForIdle(box) ? MessageBoxText(box) : "";
            if (text.find(RUNNING_TEXT) != std::string::npos) run.concurrent = true;
            run.unexpected = "message \"" + text.substr(0, 80) + "\"";
            break;
        }
        if (!main) main = FindTopWindow(process.id, "Install", "Install");
        if (main) {
            for (const auto& step : steps) {
                HWND page = FindChildWith(main, "Install", step.page);
                if (!page || !WaitForIdle(page)) continue;
                if (step.page == DIRECTORY && !directory.empty() &&
                    !SetControlText(page, ID_DIRECTORY_PATH, directory))
                    continue;
                if (!ClickButton(page, step.button)) continue;
                if (step.page == FINISH) run.finished = true;
                WaitUntil([&] { return !IsWindow(page) || !Running(process); }, RUN_MS);
                break;
            }
        }
        Sleep(20);
    }
    run.ended = WaitForExit(process, run.unexpected.empty() ? 5000 : 0, &run.exitCode);
    run.finalExitCode = run.exitCode;
    EndProcess(&process);
    return run;
}

// Starts the uninstaller's command line and answers every message box with
// the caption "Uninstall", of whichever process shows it: Yes where the box
// asks, else OK. Returns once the process started and every uninstaller it
// started (its copy in the temporary directory) have ended.
ProgramRun RunUninstaller(const std::string& commandLine) {
    ProgramRun run;
    Process process;
    run.started = StartProcess(commandLine, &process);
    if (!run.started) return run;
    Process last;  // the process that showed the latest message
    DWORD start = GetTickCount();
    bool timedOut = false;
    for (;;) {
        if (GetTickCount() - start >= RUN_MS) {
            timedOut = true;
            break;
        }
        HWND box = FindMessageBoxByCaption("Uninstall");
        if (box && WaitForIdle(box)) {
            std::string text = MessageBoxText(box);
            for (char& ch : text) {
                if (ch == '\r' || ch == '\n') ch = ' ';
            }
            run.messages.push_back(text);
            if (text.find(RUNNING_TEXT) != std::string::npos) run.concurrent = true;
            Process owner = OpenWindowProcess(box);
            if (owner.handle) {
                CloseOnly(&last);
                last = owner;
            }
            // Yes to the question, OK to a message; a box with neither
            // (Retry and Cancel) is cancelled rather than tried forever.
            int button = GetDlgItem(box, IDYES) ? IDYES : GetDlgItem(box, IDOK) ? IDOK : IDCANCEL;
            AnswerMessageBox(box, button);
            continue;
        }
        if (!Running(process) && Uninstallers().empty()) break;
        Sleep(20);
    }
    run.ended = !timedOut && WaitForExit(process, 0, &run.exitCode);
    if (last.handle) {
        if (!WaitForExit(last, timedOut ? 0 : 5000, &run.finalExitCode)) run.ended = false;
        CloseOnly(&last);
    } else {
        run.finalExitCode = run.exitCode;
    }
    EndProcess(&process);
    if (timedOut) EndStragglers();
    return run;
}

//--- what the machine holds

bool SameFile(const std::string& path, const std::string& expected) {
    std::string bytes;
    return ReadWholeFile(path, &bytes) && bytes == expected;
}

// The two paths of `"<program>" "<log>"`.
bool SplitCommand(const std::string& command, std::string* program, std::string* log) {
    size_t a = command.find('"');
    size_t b = command.find('"', a + 1);
    size_t c = command.find('"', b + 1);
    size_t d = command.find('"', c + 1);
    if (a != 0 || b == std::string::npos || c == std::string::npos || d == std::string::npos) return false;
    *program = command.substr(a + 1, b - a - 1);
    *log = command.substr(c + 1, d - c - 1);
    return true;
}

std::string UninstallString() {
    std::string command;
    ReadRegistryText(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY, "UninstallString", &command);
    return command;
}

// The entry shown in the list of programs (it has its DisplayName) must name
// an uninstaller and a log that exist; "" when it does or none is shown.
std::string EntryProblem() {
    if (!RegistryValueExists(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY, "DisplayName")) return "";
    std::string command = UninstallString();
    if (command.empty()) return "entry shown without UninstallString";
    std::string program, log, bytes;
    if (!SplitCommand(command, &program, &log)) return "entry's UninstallString unreadable";
    if (!FileExists(program)) return "entry shown, its Uninstall.exe missing";
    if (!ReadWholeFile(log, &bytes)) return "entry shown, its install.log missing";
    if (bytes.empty()) return "entry shown, its install.log empty";
    return "";
}

// What is left of the installation, "" for nothing.
std::string Leftovers() {
    std::string left;
    auto add = [&](const std::string& what) { left += (left.empty() ? "" : ", ") + what; };
    if (FileExists(MAKER_FOLDER)) {
        std::vector<std::string> names;
        ListTree(MAKER_FOLDER, "", TREE_FILES_AND_EMPTY_FOLDERS, &names);
        std::string list;
        for (size_t i = 0; i < names.size() && i < 6; i++) list += (i ? " " : "") + names[i];
        if (names.size() > 6) list += " ...";
        add("folder Tamberlyn{" + list + "}");
    }
    if (FileExists(OTHER_ROOT)) add("folder " + OTHER_ROOT);
    if (RegistryKeyExists(HKEY_LOCAL_MACHINE, MAKER_SUBKEY)) add("maker's key");
    if (RegistryKeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY)) add("uninstall entry");
    if (RegistryValueExists(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY, SETUP_JOURNAL_VALUE)) add("setup journal");
    if (FileExists(TempPath() + OLD_JOURNAL_NAME)) add(std::string("%TEMP%\\") + OLD_JOURNAL_NAME);
    if (!Uninstallers().empty()) add("an uninstaller still running");
    return left;
}

// The copies of the uninstaller that earlier runs left in the Windows
// directory's Temp folder for deletion at the next start of the system,
// which never comes under the test; the ones no longer running are removed
// here.
void RemoveFinishedCopies() {
    char windows[MAX_PATH];
    UINT n = GetWindowsDirectoryA(windows, sizeof windows);
    if (n == 0 || n >= sizeof windows) return;
    std::string temp = std::string(windows) + "\\Temp\\";
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((temp + "Uni*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(temp + found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), (int)a.size(),
                                                  b.c_str(), (int)b.size()) == CSTR_EQUAL;
}

// The copies' folders in the Windows directory's Temp folder, and what is in
// them, that no request asks to remove at the next start. `justMade` allows
// an empty folder: the run ended right after making it, before the request
// for it, which can come only once the folder is there.
std::string UnscheduledCopies(bool justMade) {
    char windows[MAX_PATH];
    UINT n = GetWindowsDirectoryA(windows, sizeof windows);
    if (n == 0 || n >= sizeof windows) return "no Windows directory";
    std::string temp = std::string(windows) + "\\Temp\\";
    std::vector<std::string> pending = PendingDeletions();
    auto asked = [&](std::string path) {
        if (!path.empty() && path.back() == '\\') path.pop_back();  // an empty folder, as ListTree names it
        for (const std::string& p : pending)
            if (SameTextIgnoringCase(p, path)) return true;
        return false;
    };
    std::string left;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((temp + "Uni*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return left;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        std::string folder = temp + found.cFileName;
        std::vector<std::string> names;
        ListTree(folder, "", TREE_FILES_AND_EMPTY_FOLDERS, &names);
        for (const std::string& name : names)
            if (!asked(folder + "\\" + name)) left += (left.empty() ? "" : ", ") + folder + "\\" + name;
        if (!asked(folder) && !(justMade && names.empty())) left += (left.empty() ? "" : ", ") + folder;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return left;
}

// No installation, and nothing of an earlier case running.
void Clean() {
    WaitUntil([] { return Uninstallers().empty(); }, RUN_MS);
    EndStragglers();
    RemoveTree(MAKER_FOLDER);
    RemoveTree(OTHER_ROOT);
    DeleteRegistryKey(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY);
    DeleteRegistryKey(HKEY_LOCAL_MACHINE, MAKER_SUBKEY);
    DeleteFileA((TempPath() + OLD_JOURNAL_NAME).c_str());
    RemoveFinishedCopies();
}

//--- one case

struct Case {
    std::vector<std::string> problems;
    void Add(const std::string& problem) { problems.push_back(problem); }
};

std::string Describe(const ProgramRun& run) {
    if (!run.started) return "did not start";
    if (run.concurrent) return "said another run is going on";
    if (!run.unexpected.empty()) return "showed " + run.unexpected;
    if (!run.ended) return "did not end";
    std::string text = "exit " + std::to_string(run.exitCode);
    if (run.finalExitCode != run.exitCode) text += "/" + std::to_string(run.finalExitCode);
    if (!run.messages.empty()) text += " \"" + run.messages.back().substr(0, 70) + "\"";
    return text;
}

// A crash run with CRASH_AT n: the count must have reached n, and the
// process that made that call ended with exit code 77. For setup.exe that is
// the process started; the uninstaller's last calls are its copy's, so it
// may have ended normally (0) itself. Beyond the last call, the run is a
// complete one.
void CheckCrashRun(const ProgramRun& run, int n, int total, LONG count, bool copies, Case* c) {
    if (!run.started || run.concurrent || !run.unexpected.empty() || !run.ended) {
        c->Add("crash run " + Describe(run));
        return;
    }
    if (n > total) {
        if (run.exitCode != 0 || run.finalExitCode != 0) c->Add("complete run " + Describe(run));
        return;
    }
    if (count < n) c->Add("crash run made only " + std::to_string(count) + " calls");
    if (run.exitCode != CRASH_EXIT_CODE && !(copies && run.exitCode == 0)) c->Add("crash run " + Describe(run));
}

// setup.exe to its end: the Finish page and exit code 0.
bool CompleteSetup(const char* what, Case* c, const std::string& directory = "") {
    ProgramRun run = DriveSetup(SETUP_EXE, directory);
    if (run.finished && run.ended && run.exitCode == 0) return true;
    c->Add(std::string(what) + ": " + (run.ended && !run.finished ? "no Finish, " : "") + Describe(run));
    return false;
}

// The uninstaller by the entry's command line (or the given one), to its
// end with exit code 0 from every process, and nothing left after it.
void CompleteUninstall(const char* what, std::string command, Case* c) {
    if (command.empty()) command = UninstallString();
    if (command.empty()) {
        c->Add(std::string(what) + ": no UninstallString to run");
    } else {
        ProgramRun run = RunUninstaller(command);
        if (!run.started || run.concurrent || !run.ended || run.exitCode != 0 || run.finalExitCode != 0)
            c->Add(std::string(what) + " " + Describe(run));
    }
    std::string left = Leftovers();
    if (!left.empty()) c->Add("left: " + left);
}

//--- the sweeps

struct Sweep {
    const char* name = "";
    int total = 0;
    std::vector<std::string> calls;     // the complete run's trace, by count - 1
    std::vector<std::string> failures;  // one line per failing N
    int cases = 0;
};

// CRASH_SHOW_TRACE=1 in the environment prints each complete run's calls.
bool ShowTrace() {
    char value[8];
    DWORD length = GetEnvironmentVariableA("CRASH_SHOW_TRACE", value, sizeof value);
    return length > 0 && length < sizeof value && value[0] == '1';
}

std::string TracePath() {
    return TempPath() + "crash_trace.txt";
}

// Counts the calls of a complete run, made by `run`, and keeps its trace.
template <typename Run>
void CountCompleteRun(Sweep* sweep, Run run) {
    DeleteFileA(TracePath().c_str());
    Counter counter;
    ASSERT_TRUE(OpenCounter(0, &counter, TracePath()));
    run();
    sweep->total = CloseCounter(&counter);
    std::string trace;
    ReadWholeFile(TracePath(), &trace);
    DeleteFileA(TracePath().c_str());
    for (size_t start = 0; start < trace.size();) {
        size_t end = trace.find("\r\n", start);
        if (end == std::string::npos) end = trace.size();
        std::string line = trace.substr(start, end - start);
        size_t space = line.find(' ');
        sweep->calls.push_back(space == std::string::npos ? line : line.substr(space + 1));
        start = end + 2;
    }
    if (ShowTrace()) {
        for (size_t i = 0; i < sweep->calls.size(); i++)
            printf("[crash] %s call %zu: %s\n", sweep->name, i + 1, sweep->calls[i].c_str());
    }
}

// The sweeps of this run so far: their time and cases, from which a later
// sweep chooses its stride.
constexpr DWORD SWEEPS_BUDGET_S = 15 * 60;
constexpr int SWEEPS = 4;
constexpr int ENDS = 3;  // first and last calls tried whatever the stride
DWORD sweptSeconds = 0;
int sweptCases = 0;
int sweeps = 0;

// 1 while the cases fit; else the k that gives this sweep its share of what
// is left of the budget.
int Stride(int total) {
    if (sweptCases == 0 || sweeps >= SWEEPS) return 1;
    double perCase = (double)sweptSeconds / sweptCases;
    double left = SWEEPS_BUDGET_S > sweptSeconds + 60 ? SWEEPS_BUDGET_S - sweptSeconds : 60;
    double share = left / (SWEEPS - sweeps);
    return (total + 1) * perCase <= share ? 1 : (int)((total + 1) * perCase / share) + 1;
}

int OnlyCase() {
    char value[16];
    DWORD length = GetEnvironmentVariableA("CRASH_ONLY", value, sizeof value);
    return length > 0 && length < sizeof value ? atoi(value) : 0;
}

// Every N of the complete run (or every stride-th), and one beyond its last
// call.
template <typename RunCase>
void RunSweep(Sweep* sweep, RunCase runCase) {
    ASSERT_GT(sweep->total, 0) << sweep->name << ": the complete run counted no writing call";
    DWORD start = GetTickCount();
    int stride = Stride(sweep->total);
    for (int n = 1; n <= sweep->total + 1; n++) {
        if (OnlyCase() > 0 && n != OnlyCase()) continue;
        if (n > ENDS && n <= sweep->total - ENDS && (n - 1) % stride != 0) continue;
        Clean();
        Case c;
        runCase(n, &c);
        sweep->cases++;
        if (c.problems.empty()) continue;
        std::string call = n <= (int)sweep->calls.size() ? sweep->calls[n - 1] : "beyond the last call";
        std::string line = std::string(sweep->name) + " N=" + std::to_string(n) + " (" + call + "):";
        for (const std::string& problem : c.problems) line += " " + problem + ";";
        sweep->failures.push_back(line);
        printf("[crash] %s\n", line.c_str());
        fflush(stdout);
    }
    Clean();
    DWORD seconds = (GetTickCount() - start) / 1000;
    sweptSeconds += seconds;
    sweptCases += sweep->cases;
    sweeps++;
    printf("[crash] %s: %d writing calls in a complete run; %d cases (every %d) in %lu s; %zu failed\n",
           sweep->name, sweep->total, sweep->cases, stride, seconds, sweep->failures.size());
    fflush(stdout);
    EXPECT_TRUE(sweep->failures.empty())
        << sweep->name << ": " << sweep->failures.size() << " of " << sweep->cases
        << " crash points fail (the [crash] lines above)";
}

class Crash : public testing::Test {
protected:
    void SetUp() override {
        Clean();
        ASSERT_TRUE(ReadWholeFile(WindowsPathOf(DICTIONARY_FILE), &oldDictionary));
        ASSERT_TRUE(ReadWholeFile(WindowsPathOf(NEW_DICTIONARY_FILE), &newDictionary));
        ASSERT_NE(oldDictionary, newDictionary);
    }
    void TearDown() override { Clean(); }

    // A complete first install with setup.exe, as every later check expects it.
    bool Install(Case* c) {
        if (!CompleteSetup("first install", c)) return false;
        if (SameFile(DICTIONARY, oldDictionary)) return true;
        c->Add("first install: French.dic is not the package's");
        return false;
    }

    std::string oldDictionary;
    std::string newDictionary;
};

TEST_F(Crash, FirstInstall) {
    Sweep sweep;
    sweep.name = "first install";
    ProgramRun complete;
    CountCompleteRun(&sweep, [&] { complete = DriveSetup(SETUP_CRASH_EXE); });
    ASSERT_TRUE(complete.finished && complete.exitCode == 0) << Describe(complete);
    EXPECT_TRUE(SameFile(DICTIONARY, oldDictionary));
    RunSweep(&sweep, [&](int n, Case* c) {
        Counter counter;
        if (!OpenCounter(n, &counter)) return c->Add("no counter");
        ProgramRun run = DriveSetup(SETUP_CRASH_EXE);
        LONG count = CloseCounter(&counter);
        CheckCrashRun(run, n, sweep.total, count, false, c);
        std::string entry = EntryProblem();
        if (!entry.empty()) c->Add(entry);
        if (!CompleteSetup("setup after it", c)) return;
        if (!SameFile(DICTIONARY, oldDictionary)) c->Add("French.dic after setup is not the package's");
        CompleteUninstall("uninstall", "", c);
    });
}

// A first install ended at every call, then setup into another folder: it
// rolls back what the ended run left (or, once that run recorded its
// location, installs there instead), and the uninstall of what it installed
// leaves nothing of either folder.
TEST_F(Crash, FirstInstallThenAnotherFolder) {
    Sweep sweep;
    sweep.name = "first install, then another folder";
    ProgramRun complete;
    CountCompleteRun(&sweep, [&] { complete = DriveSetup(SETUP_CRASH_EXE); });
    ASSERT_TRUE(complete.finished && complete.exitCode == 0) << Describe(complete);
    RunSweep(&sweep, [&](int n, Case* c) {
        if (n > sweep.total) return;  // a complete run: FirstInstall covers it
        Counter counter;
        if (!OpenCounter(n, &counter)) return c->Add("no counter");
        ProgramRun run = DriveSetup(SETUP_CRASH_EXE);
        LONG count = CloseCounter(&counter);
        CheckCrashRun(run, n, sweep.total, count, false, c);
        bool recorded = RegistryKeyExists(HKEY_LOCAL_MACHINE, LOCATION_SUBKEY);
        if (!CompleteSetup("setup into another folder", c, OTHER_DIR)) return;
        if (!recorded && FileExists(MAKER_FOLDER)) c->Add("setup into another folder left the first one");
        CompleteUninstall("uninstall", "", c);
    });
}

TEST_F(Crash, Reinstall) {
    Sweep sweep;
    sweep.name = "reinstall";
    {
        Case c;
        ASSERT_TRUE(Install(&c)) << c.problems[0];
        ProgramRun complete;
        CountCompleteRun(&sweep, [&] { complete = DriveSetup(SETUP_CRASH_NEW_EXE); });
        ASSERT_TRUE(complete.finished && complete.exitCode == 0) << Describe(complete);
        EXPECT_TRUE(SameFile(DICTIONARY, newDictionary));
    }
    RunSweep(&sweep, [&](int n, Case* c) {
        if (!Install(c)) return;
        Counter counter;
        if (!OpenCounter(n, &counter)) return c->Add("no counter");
        ProgramRun run = DriveSetup(SETUP_CRASH_NEW_EXE);
        LONG count = CloseCounter(&counter);
        CheckCrashRun(run, n, sweep.total, count, false, c);
        std::string dictionary;
        if (!ReadWholeFile(DICTIONARY, &dictionary)) {
            c->Add("French.dic missing");
        } else if (dictionary != oldDictionary && dictionary != newDictionary) {
            c->Add("French.dic neither old nor new (" + std::to_string(dictionary.size()) + " bytes)");
        }
        std::string entry = EntryProblem();
        if (!entry.empty()) c->Add(entry);
        if (!CompleteSetup("setup after it", c)) return;
        if (!SameFile(DICTIONARY, oldDictionary)) c->Add("French.dic after setup is not the package's");
        CompleteUninstall("uninstall", "", c);
    });
}

TEST_F(Crash, Uninstall) {
    Sweep sweep;
    sweep.name = "uninstall";
    auto installCrashUninstaller = [&](Case* c) {
        if (!Install(c)) return false;
        if (UninstallString() != FIRST_COMMAND) {
            c->Add("the entry's UninstallString is not " + FIRST_COMMAND);
            return false;
        }
        if (CopyFileA(WindowsPathOf(UNINSTALL_CRASH_EXE).c_str(), UNINSTALLER.c_str(), FALSE)) return true;
        c->Add("Uninstall_crash.exe not copied");
        return false;
    };
    {
        Case c;
        ASSERT_TRUE(installCrashUninstaller(&c)) << c.problems[0];
        ProgramRun complete;
        CountCompleteRun(&sweep, [&] { complete = RunUninstaller(FIRST_COMMAND); });
        EXPECT_EQ(complete.exitCode, 0u) << Describe(complete);
        EXPECT_EQ(Leftovers(), "");
    }
    RunSweep(&sweep, [&](int n, Case* c) {
        if (!installCrashUninstaller(c)) return;
        Counter counter;
        if (!OpenCounter(n, &counter)) return c->Add("no counter");
        ProgramRun run = RunUninstaller(FIRST_COMMAND);
        LONG count = CloseCounter(&counter);
        CheckCrashRun(run, n, sweep.total, count, true, c);
        // The uninstaller or its copy ended at any moment leaves nothing of
        // the copy's that is not asked for at the next start.
        std::string call = n <= (int)sweep.calls.size() ? sweep.calls[n - 1] : "";
        std::string unscheduled = UnscheduledCopies(call.compare(0, 11, "MoveFileEx ") == 0);
        if (!unscheduled.empty()) c->Add("not asked for at the next start: " + unscheduled);
        std::string entry = EntryProblem();
        if (!entry.empty()) c->Add(entry);
        // An uninstaller without its log cannot work, so it may stay alone
        // only once nothing else of the installation is left.
        if (FileExists(UNINSTALLER) && !FileExists(LOG)) {
            std::vector<std::string> names;
            ListTree(MAKER_FOLDER, "", TREE_FILES_AND_EMPTY_FOLDERS, &names);
            bool more = names.size() > 1 || RegistryKeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY) ||
                        RegistryKeyExists(HKEY_LOCAL_MACHINE, MAKER_SUBKEY);
            if (more) c->Add("Uninstall.exe without install.log while more is left");
        }
        if (!UninstallString().empty()) {
            CompleteUninstall("uninstall again", "", c);
        } else if (FileExists(UNINSTALLER) && FileExists(LOG)) {
            CompleteUninstall("uninstall again (no entry)", FIRST_COMMAND, c);
        } else {
            std::string left = Leftovers();
            if (!left.empty()) c->Add("nothing to run, left: " + left);
        }
    });
}

}  // namespace
