// The dialogs of the built setup.exe as a screen reader and a keyboard user
// meet them: every field, list and combo box named by the label right before
// it (the rule Windows' accessibility layer applies: the nearest static
// before a control in z-order, which is template order), and the access keys
// of the buttons and labels, one per control and unique in each window.
#include <gtest/gtest.h>

#include <windows.h>
#include <ctype.h>

#include <map>
#include <string>
#include <vector>

#include "shell/ids.h"
#include "tests/common/dialog_template.h"
#include "tests/common/test_files.h"

namespace {

using dialog_template::Control;
using dialog_template::Template;

// Labels whose text the install script sets when it shows the page, as it
// sets them (setup_e2e_tests reads them back from the page).
const std::map<std::string, std::map<int, std::string>> SCRIPT_LABELS = {
    {"Licence", {{ID_LICENCE_HEADING, "Please read the &licence agreement below. Scroll through all of it."}}},
};

const char* const TEMPLATES[] = {"Prompt1", "Licence", "Directory", "Prompt2", "Prompt3", "Error", "Getdir"};

bool IsNamedKind(const Control& c) {
    return c.className == "EDIT" || c.className == "LISTBOX" || c.className == "COMBOBOX";
}

bool IsTextStatic(const Control& c) {
    DWORD type = c.style & SS_TYPEMASK;
    return c.className == "STATIC" && (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT ||
                                       type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP);
}

bool IsPushButton(const Control& c) {
    DWORD type = c.style & BS_TYPEMASK;
    return c.className == "BUTTON" && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

// The access key of a text: the letter after its one single "&" ("&&" is an
// ampersand), lower case; 0 when it has none, '?' when it has more than one.
char AccessKey(const std::string& text) {
    char key = 0;
    for (size_t i = 0; i + 1 < text.size(); i++) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            i++;
            continue;
        }
        if (key) return '?';
        key = static_cast<char>(tolower(static_cast<unsigned char>(text[i + 1])));
    }
    return key;
}

class DialogNames : public testing::Test {
  protected:
    void SetUp() override {
        setup = LoadLibraryExA(WindowsPathOf(SETUP_EXE).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, setup);
    }
    void TearDown() override {
        if (setup) FreeLibrary(setup);
    }

    // The text a control shows: its template's, or the script's.
    static std::string ShownText(const char* name, const Control& c) {
        auto page = SCRIPT_LABELS.find(name);
        if (page != SCRIPT_LABELS.end()) {
            auto label = page->second.find(c.id);
            if (label != page->second.end()) return label->second;
        }
        return c.caption;
    }

    HMODULE setup = nullptr;
};

TEST_F(DialogNames, EveryFieldListAndComboBoxHasTheLabelBeforeIt) {
    int named = 0;
    for (const char* name : TEMPLATES) {
        SCOPED_TRACE(name);
        Template t;
        ASSERT_TRUE(dialog_template::LoadTemplate(setup, name, &t));
        for (size_t i = 0; i < t.controls.size(); i++) {
            const Control& c = t.controls[i];
            if (c.className == "STATIC") {
                EXPECT_EQ(0u, c.style & WS_TABSTOP) << "a static takes no tab stop";
            }
            if (!IsNamedKind(c)) continue;
            SCOPED_TRACE("control " + std::to_string(c.id));
            ASSERT_GT(i, 0u) << "nothing before it";
            const Control& label = t.controls[i - 1];
            EXPECT_TRUE(IsTextStatic(label)) << label.className << " before it, style " << label.style;
            std::string text = ShownText(name, label);
            EXPECT_NE("", text) << "an empty label";
            EXPECT_NE(0, AccessKey(text)) << "\"" << text << "\" has no access key";
            named++;
        }
    }
    EXPECT_EQ(5, named) << "the licence text, the path field, and the chooser's field, list and Drives box";
}

// Every push button but OK and Cancel, and every label, has one access key;
// no two controls of a window share one. Nothing else carries one.
TEST_F(DialogNames, AccessKeysAreUniqueInEachWindow) {
    for (const char* name : TEMPLATES) {
        SCOPED_TRACE(name);
        Template t;
        ASSERT_TRUE(dialog_template::LoadTemplate(setup, name, &t));
        std::map<char, std::string> keys;
        for (size_t i = 0; i < t.controls.size(); i++) {
            const Control& c = t.controls[i];
            std::string text = ShownText(name, c);
            bool isLabel = i + 1 < t.controls.size() && IsTextStatic(c) && IsNamedKind(t.controls[i + 1]);
            bool wanted = isLabel || (IsPushButton(c) && text != "OK" && text != "Cancel");
            char key = AccessKey(text);
            if (!wanted) {
                EXPECT_EQ(0, key) << "\"" << text << "\" is neither a label nor a button of its own";
                continue;
            }
            ASSERT_NE(0, key) << "\"" << text << "\" has no access key";
            ASSERT_NE('?', key) << "\"" << text << "\" has more than one";
            EXPECT_TRUE(keys.emplace(key, text).second)
                << "\"" << text << "\" and \"" << keys[key] << "\" share " << key;
        }
    }
}

// The error page reads and tabs in the order its buttons stand, top to
// bottom, each button right after the static that says what it does.
TEST_F(DialogNames, TheErrorPageReadsInTheOrderItStands) {
    Template t;
    ASSERT_TRUE(dialog_template::LoadTemplate(setup, "Error", &t));
    EXPECT_EQ("An error occurred during installation", t.caption);
    std::vector<int> buttons;
    short above = -1;
    for (size_t i = 0; i < t.controls.size(); i++) {
        const Control& c = t.controls[i];
        if (c.className != "BUTTON") continue;
        buttons.push_back(c.id);
        EXPECT_GT(c.y, above) << "button " << c.id << " stands above the one before it";
        above = c.y;
        ASSERT_GT(i, 0u);
        const Control& meaning = t.controls[i - 1];
        EXPECT_TRUE(IsTextStatic(meaning) && meaning.id == -1 && meaning.caption != "") << "button " << c.id;
        EXPECT_GE(meaning.x, c.x + c.cx) << "its meaning stands to its right";
        EXPECT_LT(meaning.y, c.y + c.cy) << "on its row";
        EXPECT_GT(meaning.y + meaning.cy, c.y) << "on its row";
    }
    EXPECT_EQ((std::vector<int>{IDCANCEL, IDOK, ID_ERROR_BACK}), buttons);
}

}  // namespace
