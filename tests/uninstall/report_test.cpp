// Tests of the uninstaller's final message: what it says after a complete
// and after a partial uninstallation, and that the box it is shown in stays
// within 400 pixels at this display's scale (96 DPI in the tests' prefix),
// however many and however long the lines of the report.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "sysops/status.h"
#include "uninstall/report.h"

namespace {

const std::string DIR = "C:\\Program Files\\Tamberlyn\\Dizedudeviro";

std::string Compose(const std::string& directory = DIR) {
    static char message[2 * REPORT_SIZE + 1024];
    ComposeFinalMessage(directory.c_str(), message, sizeof message);
    return message;
}

// What a complete uninstallation of the default directory reports.
void ReportCompleteRun() {
    ReportRemoved(REPORT_FILE, (DIR + "\\French.dic").c_str(), nullptr);
    for (int i = 0; i < 13; i++) ReportRemoved(REPORT_VALUE, "HKLM\\Software\\Tamberlyn\\Dizedudeviro\\", nullptr);
    for (int i = 0; i < 3; i++) ReportRemoved(REPORT_KEY, "HKLM\\Software\\Tamberlyn", nullptr);
    ReportRemoved(REPORT_FILE, (DIR + "\\Uninstall.exe").c_str(), nullptr);
    ReportRemoved(REPORT_FILE, (DIR + "\\install.log").c_str(), nullptr);
    ReportRemoved(REPORT_FOLDER, DIR.c_str(), nullptr);
    ReportRemoved(REPORT_FOLDER, "C:\\Program Files\\Tamberlyn", nullptr);
}

TEST(FinalMessage, ACompleteRunNamesTheFilesAndFoldersAndCountsTheRegistry) {
    ClearReport();
    ReportCompleteRun();
    EXPECT_EQ(0, uninstallReport.problemCount);
    EXPECT_EQ("Tamberlyn's Dizedudeviro has been removed from your computer.\r\n"
              "\r\n"
              "Removed:\r\n" +
                  DIR + "\\French.dic\r\n" + DIR + "\\Uninstall.exe\r\n" + DIR + "\\install.log\r\n" + DIR +
                  "\r\n"
                  "C:\\Program Files\\Tamberlyn\r\n"
                  "13 registry values and 3 registry keys.\r\n",
              Compose());
}

// What was not removed comes first, failures before what was kept on
// purpose; a long list is cut with "(and N more)", and what was removed
// but is not named any more is counted.
TEST(FinalMessage, APartialRunNamesWhatWasKeptFirstAndCutsALongList) {
    ClearReport();
    for (int i = 0; i < 12; i++) {
        std::string line = "file:C:\\elsewhere\\" + std::to_string(i) + ".txt";
        ReportSkipped(line.c_str(), "not a file in the directory of this uninstaller");
    }
    ReportKept(DIR.c_str(), "it holds 1 item that the installation did not write, such as notes.txt");
    ReportRemoved(REPORT_FILE, (DIR + "\\French.dic").c_str(), nullptr);
    ReportRemoved(REPORT_VALUE, "HKLM\\Software\\Tamberlyn\\Dizedudeviro\\", nullptr);
    ReportRemoved(REPORT_KEY, "HKLM\\Software\\Tamberlyn\\Dizedudeviro", nullptr);
    RecordErrorText(5, "Access is denied.\r\n(DeleteFile) (5)");
    ReportFailure((DIR + "\\held.dic").c_str());
    ReportFailure((DIR + "\\held.dic").c_str());  // seen twice: named and counted once
    EXPECT_EQ(14, uninstallReport.problemCount);
    EXPECT_EQ(1, uninstallReport.counts[REPORT_FAILED]);

    std::string message = Compose();
    EXPECT_EQ(0u, message.find("Tamberlyn's Dizedudeviro could not be removed completely.\r\n"
                               "install.log and Uninstall.exe were kept in " +
                               DIR +
                               ": run Uninstall.exe there again once the items below can be removed.\r\n"
                               "\r\n"
                               "Not removed:\r\n"
                               "Could not remove " +
                               DIR +
                               "\\held.dic: Access is denied. (DeleteFile) (5)\r\n"
                               "Kept " +
                               DIR + ": it holds 1 item that the installation did not write, such as notes.txt.\r\n"))
        << message;
    size_t more = message.find("(and ");
    ASSERT_NE(std::string::npos, more) << message;
    int skippedNamed = 0;
    for (size_t at = message.find("Skipped \""); at != std::string::npos; at = message.find("Skipped \"", at + 1))
        skippedNamed++;
    EXPECT_EQ("(and " + std::to_string(12 - skippedNamed) + " more)\r\n",
              message.substr(more, message.find('\n', more) - more + 1));
    EXPECT_NE(std::string::npos, message.find("Removed:\r\n")) << message;
    EXPECT_NE(std::string::npos, message.rfind("1 registry value and 1 registry key.\r\n")) << message;
}

TEST(FinalMessage, NothingRemovedIsSaid) {
    ClearReport();
    ReportSkipped("run:cmd /c del C:\\*", "not a line that the installation writes");
    EXPECT_EQ("Tamberlyn's Dizedudeviro could not be removed completely.\r\n"
              "\r\n"
              "Not removed:\r\n"
              "Skipped \"run:cmd /c del C:\\*\": not a line that the installation writes.\r\n"
              "\r\n"
              "Nothing was removed.\r\n",
              Compose());
}

// A log line may hold anything: control characters come out as blanks, so
// that each line of the report stays one line of the message.
TEST(FinalMessage, ControlCharactersInALineBecomeBlanks) {
    ClearReport();
    ReportSkipped("file:a\tb\nc\rd", "not a file in the directory of this uninstaller");
    ReportRemoved(REPORT_FILE, (DIR + "\\French.dic").c_str(), nullptr);
    std::string message = Compose();
    EXPECT_NE(std::string::npos, message.find("Skipped \"file:a b c d\": not a file")) << message;
    EXPECT_NE(std::string::npos, message.find("\r\n" + DIR + "\\French.dic\r\n")) << message;
}

// Whether text is well-formed UTF-8 (no sequence cut short, none overlong).
bool IsWholeUtf8(const std::string& text) {
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.c_str(), (int)text.size(), nullptr, 0) > 0;
}

// Names of two-byte letters (after one byte more in the odd row), longer
// than what a line keeps and what the message names: every cut falls
// between letters, and a cut item still ends with its own name.
TEST(FinalMessage, LongNamesOutsideTheCodePageAreCutBetweenLetters) {
    std::string letters;
    for (int i = 0; i < 320; i++) letters += "\xD0\x96";  // Cyrillic Zhe
    std::string why = "x";
    for (int i = 0; i < 400; i++) why += "\xCE\xA9";  // Greek Omega
    for (size_t odd : {0, 1}) {
        ClearReport();
        std::string directory = "C:\\" + std::string(odd, 'y') + letters + "\\x";
        ReportKept((directory + "\\French.dic").c_str(), why.substr(odd).c_str());
        ReportRemoved(REPORT_FILE, (directory + "\\licence.txt").c_str(), nullptr);
        std::string message = Compose(directory);
        EXPECT_TRUE(IsWholeUtf8(message)) << odd;
        EXPECT_NE(std::string::npos, message.find("\\x\\French.dic")) << message;
        EXPECT_NE(std::string::npos, message.find("\\x\\licence.txt")) << message;
    }
}

// The box MessageBoxA shows the message in, measured while it is open.
struct Box {
    int width = 0, height = 0;
};

Box measured;

DWORD WINAPI MeasureTheBox(LPVOID) {
    HWND box = nullptr;
    for (int i = 0; i < 200 && !(box = FindWindowA("#32770", "Report test")); i++) Sleep(25);
    if (!box) return 1;
    Sleep(100);
    RECT frame;
    if (GetWindowRect(box, &frame)) measured = Box{frame.right - frame.left, frame.bottom - frame.top};
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    return 0;
}

Box ShowAndMeasure(const std::string& text) {
    measured = Box();
    HANDLE measurer = CreateThread(nullptr, 0, MeasureTheBox, nullptr, 0, nullptr);
    MessageBoxA(nullptr, text.c_str(), "Report test", MB_OK | MB_ICONWARNING);
    WaitForSingleObject(measurer, 10000);
    CloseHandle(measurer);
    return measured;
}

// Reports of every shape, up to the longest paths and error texts and more
// lines than the report keeps, each shown as the uninstaller shows it.
TEST(FinalMessage, TheBoxStaysWithin400Pixels) {
    const std::string longDir = "C:\\" + std::string(100, 'L') + "\\" + std::string(100, 'M') + " with blanks in it";
    const std::string longWhy = "The process cannot access the file because it is being used by another process. "
                                "(DeleteFile) (32) (" + longDir + "\\French.dic)";
    struct Case {
        const char* what;
        std::function<void()> report;
        std::string directory;
    } cases[] = {
        {"complete", ReportCompleteRun, DIR},
        {"complete, long paths",
         [&] {
             for (const char* name : {"French.dic", "Uninstall.exe", "install.log"})
                 ReportRemoved(REPORT_FILE, (longDir + "\\" + name).c_str(), nullptr);
             for (int i = 0; i < 5; i++) ReportRemoved(REPORT_FOLDER, longDir.c_str(), nullptr);
             for (int i = 0; i < 100; i++) ReportRemoved(REPORT_VALUE, longDir.c_str(), nullptr);
             ReportRemoved(REPORT_KEY, "HKLM\\Software\\Tamberlyn", nullptr);
         },
         longDir},
        {"failures with long texts",
         [&] {
             RecordErrorText(32, "%s", longWhy.c_str());
             for (int i = 0; i < 20; i++) ReportFailure((longDir + "\\" + std::to_string(i)).c_str());
             ReportRemoved(REPORT_FILE, (longDir + "\\French.dic").c_str(), " (once the program that holds it "
                                                                                "open closes it)");
         },
         longDir},
        {"everything at once",
         [&] {
             RecordErrorText(32, "%s", longWhy.c_str());
             for (int i = 0; i < 200; i++) {
                 std::string n = std::to_string(i);
                 ReportFailure((longDir + "\\f" + n).c_str());
                 ReportKept((longDir + "\\k" + n).c_str(), longWhy.c_str());
                 ReportSkipped(("file:" + longDir + "\\s" + n).c_str(), longWhy.c_str());
                 ReportRemoved(REPORT_FILE, (longDir + "\\r" + n).c_str(), longWhy.c_str());
                 ReportRemoved(REPORT_FOLDER, (longDir + "\\d" + n).c_str(), nullptr);
                 ReportRemoved(REPORT_VALUE, longDir.c_str(), nullptr);
                 ReportRemoved(REPORT_KEY, longDir.c_str(), nullptr);
             }
         },
         longDir},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        ClearReport();
        row.report();
        std::string message = Compose(row.directory);
        Box box = ShowAndMeasure(message);
        ASSERT_GT(box.height, 0) << "no box";
        EXPECT_LE(box.height, 400) << message;
        EXPECT_LE(box.width, GetSystemMetrics(SM_CXSCREEN)) << message;
    }
}

}  // namespace
