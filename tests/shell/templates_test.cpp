// The dialog templates as the pages and the end-to-end driver rely on them:
// every control's id, class, caption, style and rectangle, in template order.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/common/dialog_template.h"

namespace {

using dialog_template::Control;
using dialog_template::Template;

// Control styles are compared whole, so these sets must hold every bit of the resource, including
// those that are easily taken for granted, such as WS_VISIBLE.
constexpr DWORD CHILD = WS_CHILD | WS_VISIBLE;
constexpr DWORD BUTTON = CHILD | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD DEFAULT_BUTTON = CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON;
// The windows.h macro TEXT takes an argument, so this name works as long as no parenthesis follows
// it.
constexpr DWORD TEXT = CHILD | SS_LEFT;

// Window style bits in neither mask go unchecked. A mask of several bits requires, or forbids,
// each of them.
struct TemplateCase {
    const char* name;
    DWORD required;   // window style bits that must be set
    DWORD forbidden;  // and those that must not
    short x, y, cx, cy;
    const char* caption;
    std::vector<Control> controls;
};

const DWORD PAGE_FORBIDDEN = WS_POPUP | WS_CAPTION | WS_SYSMENU;

const TemplateCase cases[] = {
    {"Install", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER, WS_VISIBLE | WS_CHILD, 0, 0, 250, 170, "Install", {}},
    {"Prompt1", WS_CHILD | WS_VISIBLE, PAGE_FORBIDDEN, 0, 0, 250, 170, "",
     {{2, "BUTTON", "Cancel", BUTTON, 0, 146, 140, 43, 14},
      {1, "BUTTON", "&Continue...", DEFAULT_BUTTON, 0, 193, 140, 43, 14},
      {1011, "STATIC", "", TEXT, 0, 15, 15, 220, 33},
      {1012, "STATIC", "", TEXT, 0, 15, 52, 220, 33},
      {1013, "STATIC", "", TEXT, 0, 15, 89, 220, 33}}},
    {"Licence", WS_CHILD | WS_VISIBLE, PAGE_FORBIDDEN, 0, 0, 250, 170, "",
     {{1028, "STATIC", "", TEXT, 0, 15, 6, 220, 17},
      {1003, "EDIT", "",
       CHILD | ES_MULTILINE | ES_READONLY | WS_VSCROLL | ES_AUTOVSCROLL | WS_BORDER | WS_TABSTOP, 0, 15, 28, 220, 92},
      {1029, "STATIC", "", TEXT, 0, 15, 125, 218, 17},
      {1007, "BUTTON", "&Back", BUTTON, 0, 98, 149, 43, 14},
      {2, "BUTTON", "Cancel", BUTTON, 0, 145, 149, 43, 14},
      {1031, "BUTTON", "&Agree", BUTTON, 0, 193, 149, 43, 14}}},
    {"Directory", WS_CHILD | WS_VISIBLE, PAGE_FORBIDDEN, 0, 0, 250, 170, "",
     {{1021, "STATIC", "", TEXT, 0, 15, 25, 220, 50},
      {-1, "STATIC", "&Directory", TEXT, 0, 16, 89, 60, 8},
      {1001, "EDIT", "", CHILD | ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 16, 100, 169, 14},
      {1022, "BUTTON", "B&rowse...", BUTTON, 0, 192, 100, 43, 14},
      {1023, "BUTTON", "&Back", BUTTON, 0, 99, 145, 43, 14},
      {2, "BUTTON", "Cancel", BUTTON, 0, 146, 145, 43, 14},
      {1, "BUTTON", "&Continue...", DEFAULT_BUTTON, 0, 192, 145, 43, 14}}},
    {"Prompt2", WS_CHILD | WS_VISIBLE, PAGE_FORBIDDEN, 0, 0, 250, 170, "",
     {{1017, "BUTTON", "&Back", BUTTON, 0, 98, 142, 43, 14},
      {2, "BUTTON", "Cancel", BUTTON, 0, 144, 142, 43, 14},
      {1, "BUTTON", "&Continue", DEFAULT_BUTTON, 0, 191, 142, 43, 14},
      {1016, "STATIC", "", TEXT, 0, 15, 86, 220, 33},
      {1015, "STATIC", "", TEXT, 0, 15, 49, 220, 33},
      {1014, "STATIC", "", TEXT, 0, 15, 12, 220, 33}}},
    {"Prompt3", WS_CHILD | WS_VISIBLE, PAGE_FORBIDDEN, 0, 0, 250, 170, "",
     {{1, "BUTTON", "OK", DEFAULT_BUTTON, 0, 191, 143, 43, 14},
      {1018, "STATIC", "", TEXT, 0, 15, 15, 220, 33},
      {1019, "STATIC", "", TEXT, 0, 15, 52, 220, 33},
      {1020, "STATIC", "", TEXT, 0, 15, 89, 220, 33}}},
    {"Error", WS_POPUP | WS_VISIBLE | WS_CAPTION, WS_SYSMENU | DS_CENTER | WS_CHILD, 0, 0, 250, 126,
     "An error occurred during installation",
     {{1030, "STATIC", "", TEXT | WS_BORDER, WS_EX_CLIENTEDGE, 15, 8, 220, 54},
      {-1, "STATIC", "Abandon installation", TEXT, 0, 65, 71, 79, 14},
      {2, "BUTTON", "Cancel", BUTTON, 0, 15, 67, 43, 14},
      {-1, "STATIC", "Retry the operation", TEXT, 0, 65, 88, 68, 14},
      {1, "BUTTON", "&Continue", DEFAULT_BUTTON, 0, 15, 85, 43, 14},
      {-1, "STATIC", "Go back (so you can change the install settings)", TEXT, 0, 65, 106, 177, 14},
      {1029, "BUTTON", "&Back", BUTTON, 0, 15, 103, 43, 14}}},
};

TEST(DialogTemplates, MatchTheLayoutsThePagesRelyOn) {
    for (const TemplateCase& row : cases) {
        SCOPED_TRACE(row.name);
        Template t;
        ASSERT_TRUE(dialog_template::LoadTemplate(nullptr, row.name, &t));
        EXPECT_EQ(row.required, t.style & row.required);
        EXPECT_EQ(0u, t.style & row.forbidden);
        EXPECT_EQ(row.x, t.x);
        EXPECT_EQ(row.y, t.y);
        EXPECT_EQ(row.cx, t.cx);
        EXPECT_EQ(row.cy, t.cy);
        // Class names are not case-sensitive; windres writes this one in capitals.
        EXPECT_EQ(0, lstrcmpiA("Install", t.className.c_str())) << t.className;
        EXPECT_EQ(row.caption, t.caption);
        EXPECT_EQ(8, t.pointSize);
        EXPECT_EQ("MS Sans Serif", t.font);
        ASSERT_EQ(row.controls.size(), t.controls.size());
        for (size_t i = 0; i < row.controls.size(); ++i) {
            const Control& want = row.controls[i];
            const Control& got = t.controls[i];
            SCOPED_TRACE("control " + std::to_string(i) + " id " + std::to_string(want.id));
            EXPECT_EQ(want.id, got.id);
            EXPECT_EQ(want.className, got.className);
            EXPECT_EQ(want.caption, got.caption);
            EXPECT_EQ(want.style, got.style);
            EXPECT_EQ(want.exStyle, got.exStyle);
            EXPECT_EQ(want.x, got.x);
            EXPECT_EQ(want.y, got.y);
            EXPECT_EQ(want.cx, got.cx);
            EXPECT_EQ(want.cy, got.cy);
        }
    }
}

}  // namespace
