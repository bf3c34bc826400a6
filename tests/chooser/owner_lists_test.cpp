/*
 * Checks how bound owner-drawn list and combo boxes draw, measure and report their items. The
 * fixture creates a hidden window with both controls, binds them and opens a 32-bit pixel canvas.
 * The tests build control messages by hand and pass them straight to the binding functions, so no
 * message loop is needed. Drawing tests fill the canvas with a marker colour, draw one item and
 * then look at single columns or compare whole pictures. Command tests read what the bindings
 * passed to a recording callback, whose log is shared by the tests and reset in the set-up.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <string.h>

#include <string>
#include <vector>

#include "chooser/markup.h"
#include "chooser/owner_lists.h"
#include "tests/common/pixel_canvas.h"

namespace {

constexpr int LIST_ID = 1002;
constexpr int COMBO_ID = 1003;
constexpr int WIDTH = 80;
constexpr int HEIGHT = 16;
// Paint fills the canvas with this value first, so a pixel that still has it was not drawn on.
constexpr uint32_t UNTOUCHED = 0x123456;
constexpr uint32_t ICON_RED = 0xFF0000;

// A COLORREF keeps red in its lowest byte, while a 32-bit bitmap pixel keeps blue there, so the
// two cannot be compared directly. RGB(0, 0, 160) is the COLORREF 0xA00000 and becomes the pixel
// 0x0000A0.
uint32_t ToPixel(COLORREF colour) {
    return (uint32_t)GetRValue(colour) << 16 | (uint32_t)GetGValue(colour) << 8 | GetBValue(colour);
}

struct CallbackLog {
    int calls = 0;
    // reserved starts at -1 because the callback is expected to receive 0; a start value of 0
    // could not show that the argument was passed.
    int32_t action = 0, userValue = 0, index = 0, reserved = -1;
    HWND dialog = nullptr;
} callbackLog;

// Returns 77, a value distinct from STATUS_SUCCESS, so that a test can tell the callback's own
// status handed back by the binding from a plain success.
Status RecordingCallback(int32_t action, HWND dialog, int32_t userValue, int32_t index, int32_t reserved) {
    callbackLog.calls++;
    callbackLog.action = action;
    callbackLog.dialog = dialog;
    callbackLog.userValue = userValue;
    callbackLog.index = index;
    callbackLog.reserved = reserved;
    return 77;
}

// A window holding an owner-drawn list box and combo box, both bound, and a
// 32-bit bitmap of one item's size to draw into.
class OwnerLists : public testing::Test {
  protected:
    // The windows must exist before they are bound, and the bindings and canvas before anything is
    // drawn. The parent lacks WS_VISIBLE, so nothing appears on screen; items are drawn into the
    // canvas instead.
    void SetUp() override {
        HINSTANCE module = GetModuleHandleA(nullptr);
        dialog = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, module, nullptr);
        ASSERT_NE(nullptr, dialog);
        list = CreateWindowExA(0, "LISTBOX", "",
                               WS_CHILD | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT, 0,
                               0, 200, 100, dialog, (HMENU)(INT_PTR)LIST_ID, module, nullptr);
        combo = CreateWindowExA(0, "COMBOBOX", "",
                                WS_CHILD | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 0, 120,
                                100, 80, dialog, (HMENU)(INT_PTR)COMBO_ID, module, nullptr);
        ASSERT_NE(nullptr, list);
        ASSERT_NE(nullptr, combo);
        // The list is bound with the user value 5 and the combo box with 6, so the command test
        // can see that each binding passes on its own.
        ASSERT_EQ(STATUS_SUCCESS, BindList(dialog, 5, LIST_ID, &listRef, RecordingCallback));
        ASSERT_EQ(STATUS_SUCCESS, BindCombo(dialog, 6, COMBO_ID, &comboRef, RecordingCallback));

        ASSERT_TRUE(OpenPixelCanvas(WIDTH, HEIGHT, CANVAS_32_FROM_TOP, &canvas));
        pixels = CanvasPixels(canvas);
        dc = canvas.dc;

        images = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
        ASSERT_NE(nullptr, images);
        uint32_t* iconBits = nullptr;
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = 16;
        info.bmiHeader.biHeight = -16;  // top-down rows
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        HBITMAP icon = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, (void**)&iconBits, nullptr, 0);
        // The icon is one solid colour over all 16 x 16 = 256 pixels, with the top byte set to
        // 0xFF so that it counts as opaque in a 32-bit image list. Any column it covers is then
        // plain red.
        for (int i = 0; i < 256; i++) iconBits[i] = 0xFF000000u | ICON_RED;
        // The first image added gets index 0, the icon number the tests use. The image list takes
        // a copy, which is why the bitmap can be deleted right after.
        ASSERT_EQ(0, ImageList_Add(images, icon, nullptr));
        DeleteObject(icon);
        callbackLog = CallbackLog();
    }

    // Runs even when an assertion in SetUp stopped it halfway, hence the tests for null.
    // Destroying the parent window destroys the list box and the combo box with it.
    void TearDown() override {
        if (images) ImageList_Destroy(images);
        ClosePixelCanvas(&canvas);
        if (dialog) DestroyWindow(dialog);
    }

    // Draws `item` as item 0 of the list box or the combo box; returns
    // whether the message was claimed.
    bool Draw(bool inList, const char* item, UINT state = 0, UINT itemId = 0, UINT action = ODA_DRAWENTIRE,
              int controlId = 0) {
        // Resetting the content also drops the selection, so a combo box has none when Paint
        // starts unless selectInCombo is set.
        HWND control = inList ? list : combo;
        SendMessageA(control, inList ? LB_RESETCONTENT : CB_RESETCONTENT, 0, 0);
        SendMessageA(control, inList ? LB_ADDSTRING : CB_ADDSTRING, 0, (LPARAM)item);
        return Paint(inList, state, itemId, action, controlId);
    }

    // Asks the binding to draw item `itemId` of the control as it is now.
    bool Paint(bool inList, UINT state = 0, UINT itemId = 0, UINT action = ODA_DRAWENTIRE, int controlId = 0) {
        // Each call starts from a fully marked canvas, so nothing of an earlier drawing is left in
        // the picture.
        for (int i = 0; i < WIDTH * HEIGHT; i++) pixels[i] = UNTOUCHED;
        HWND control = inList ? list : combo;
        if (!inList && selectInCombo) SendMessageA(combo, CB_SETCURSEL, itemId, 0);
        DRAWITEMSTRUCT draw = {};
        draw.CtlType = inList ? ODT_LISTBOX : ODT_COMBOBOX;
        // A controlId of 0 stands for the control's own id. Another value goes into both CtlID and
        // the message's wParam, which makes the message look as if it came from a different
        // control.
        draw.CtlID = controlId ? controlId : inList ? LIST_ID : COMBO_ID;
        draw.itemID = itemId;
        draw.itemAction = action;
        draw.itemState = state;
        draw.hwndItem = control;
        draw.hDC = dc;
        draw.rcItem = {0, 0, WIDTH, HEIGHT};
        ControlMessage message = {dialog, WM_DRAWITEM, draw.CtlID, (LPARAM)&draw};
        bool claimed = false;
        EXPECT_EQ(STATUS_SUCCESS, inList ? DrawListItem(&message, listRef, &claimed)
                                         : DrawComboItem(&message, comboRef, &claimed));
        // GDI may hold drawing calls back in a batch. Without the flush the tests could read the
        // bitmap's memory before the drawing has reached it.
        GdiFlush();
        return claimed;
    }

    // Draws a plain name with its look, added as the chooser adds its rows.
    bool DrawRow(bool inList, const char* name, int32_t indent, HIMAGELIST imageList, int32_t icon,
                 UINT state = 0) {
        // An indent is passed on for the list only; ComboAddRow takes none, so the combo box cases
        // use 0.
        HWND control = inList ? list : combo;
        SendMessageA(control, inList ? LB_RESETCONTENT : CB_RESETCONTENT, 0, 0);
        if (inList) {
            // The binding remembers the image list of the first row that brings one. Clearing it
            // makes each call start like a newly filled control, so the row's own image list is
            // accepted.
            listRef->images = nullptr;
            ListAddRow(listRef, name, indent, (int32_t)(intptr_t)imageList, icon);
        } else {
            comboRef->images = nullptr;
            ComboAddRow(comboRef, name, (int32_t)(intptr_t)imageList, icon);
        }
        return Paint(inList, state);
    }

    // Drops the top byte, which is not part of the colour: the icon's pixels are made with 0xFF
    // there, while the expected colours have 0.
    uint32_t At(int x, int y) const { return pixels[y * WIDTH + x] & 0xFFFFFF; }
    bool ColumnIs(int x, uint32_t colour) const {
        for (int y = 0; y < HEIGHT; y++)
            if (At(x, y) != colour) return false;
        return true;
    }
    // Copies the pixels, because the next Paint overwrites the canvas. Unlike At it keeps all 32
    // bits, so comparing two pictures also compares the top bytes.
    std::vector<uint32_t> Picture() const { return std::vector<uint32_t>(pixels, pixels + WIDTH * HEIGHT); }
    // Puts the icon markup between the two parts: the image list handle as a decimal number, a
    // space and the icon index 0. With "\t8" and "\sdocs" the item reads \t8\l<handle> 0\sdocs.
    std::string IconItem(const char* before, const char* after) const {
        return std::string(before) + "\\l" + std::to_string((int32_t)(intptr_t)images) + " 0" + after;
    }

    HWND dialog = nullptr, list = nullptr, combo = nullptr;
    ListBinding* listRef = nullptr;
    ComboBinding* comboRef = nullptr;
    PixelCanvas canvas;
    HDC dc = nullptr;
    uint32_t* pixels = nullptr;
    HIMAGELIST images = nullptr;
    bool selectInCombo = false;  // the combo box's item is selected before it is drawn
};

// The indent of 8 puts the position at 8. The icon is drawn 4 pixels further on, in columns 12 to
// 27, and the position then moves on by 24 in all, to 32, which leaves 4 empty columns before the
// text.
TEST_F(OwnerLists, ListItemPlacesIndentIconAndText) {
    std::string item = IconItem("\\t8", "\\sdocs");
    ASSERT_TRUE(Draw(true, item.c_str()));
    uint32_t window = ToPixel(GetSysColor(COLOR_WINDOW));
    for (int x = 0; x < 12; x++) EXPECT_TRUE(ColumnIs(x, window)) << "column " << x;
    for (int x = 12; x < 28; x++) EXPECT_TRUE(ColumnIs(x, ICON_RED)) << "icon column " << x;
    for (int x = 28; x < 32; x++) EXPECT_TRUE(ColumnIs(x, window)) << "column " << x;
    bool text = false;
    // The glyphs depend on the system's font, so it is enough that some column from 32 on differs
    // from the background.
    for (int x = 32; x < 60; x++) text = text || !ColumnIs(x, window);
    EXPECT_TRUE(text) << "the text begins at 32";
}

// The indent of 30 keeps the text away from the corner, so pixel (0, 0) shows the background
// colour alone.
TEST_F(OwnerLists, SelectedItemUsesHighlightColours) {
    ASSERT_TRUE(Draw(true, "\\t30\\sx", ODS_SELECTED));
    EXPECT_EQ(ToPixel(GetSysColor(COLOR_HIGHLIGHT)), At(0, 0));
    ASSERT_TRUE(Draw(false, "\\t30\\sx", ODS_SELECTED));
    EXPECT_EQ(ToPixel(GetSysColor(COLOR_HIGHLIGHT)), At(0, 0));
}

// Each case draws the simpler markup first and keeps its picture as the expected one. For example,
// \t20\t-10 has to end at 20 - 10 = 10, the same place as \t10. If \s moved the position, the
// second "ab" would appear to the right of the first and the pictures would differ.
TEST_F(OwnerLists, EquivalentMarkupDrawsAlike) {
    struct Case {
        const char* what;
        bool inList;
        const char* item;
        const char* same;
    } cases[] = {
        {"negative t moves left", true, "\\t20\\t-10\\sab", "\\t10\\sab"},
        {"text does not move the position", true, "\\sab\\sab", "\\sab"},
        {"t without a number changes nothing", true, "\\tx\\sab", "\\sab"},
        {"l without two numbers moves 24, draws no icon", true, "\\l5\\sab", "\\t24\\sab"},
        {"unknown letter draws nothing", true, "\\qzz\\sab", "\\sab"},
        {"c in a combo box draws nothing", false, "\\c\\sab", "\\sab"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        Draw(row.inList, row.same);
        std::vector<uint32_t> expected = Picture();
        Draw(row.inList, row.item);
        EXPECT_TRUE(expected == Picture());
    }
}

// A row that reads as its plain name draws, pixel for pixel, as the item
// whose markup spells out its indent, icon and name: in the list and the
// combo box, selected, in the selection field, and without an icon (its
// room is kept). An icon of another image list than the binding's first is
// not drawn; a data value that is no look leaves the string to be markup.
TEST_F(OwnerLists, RowsWithTheirLookDrawAsTheirMarkup) {
    std::string handle = std::to_string((int32_t)(intptr_t)images);
    struct Case {
        const char* what;
        bool inList;
        const char* name;
        int32_t indent;
        bool icon;
        UINT state;
        std::string markup;
    } cases[] = {
        {"a sub-directory", true, "Haut", 24, true, 0, "\\t24\\l" + handle + " 0\\sHaut"},
        {"selected", true, "Haut", 24, true, ODS_SELECTED, "\\t24\\l" + handle + " 0\\sHaut"},
        {"a drive's backslash", true, "C:\\", 0, true, 0, "\\t0\\l" + handle + " 0\\sC:\\\\"},
        {"no icon", true, "long", 8, false, 0, "\\t8\\l0 0\\slong"},
        {"a drive row", false, "C:\\", 0, true, 0, "\\l" + handle + " 0\\sC:\\\\"},
        {"the selection field", false, "C:\\", 0, true, ODS_COMBOBOXEDIT, "\\l" + handle + " 0\\sC:\\\\"},
    };
    // The selection field shows only background while nothing is selected, so without this its
    // case would compare two empty pictures and prove nothing.
    selectInCombo = true;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(Draw(row.inList, row.markup.c_str(), row.state));
        std::vector<uint32_t> expected = Picture();
        ASSERT_TRUE(DrawRow(row.inList, row.name, row.indent, row.icon ? images : nullptr, 0, row.state));
        EXPECT_TRUE(expected == Picture());
        // The string stored in the control has to be the plain name, with no markup in it; indent
        // and icon are kept in the item's data value.
        char text[64] = "";
        if (row.inList) SendMessageA(list, LB_GETTEXT, 0, (LPARAM)text);
        else SendMessageA(combo, CB_GETLBTEXT, 0, (LPARAM)text);
        EXPECT_STREQ(row.name, text) << "the row reads as its name";
    }

    HIMAGELIST other = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    // With the binding's image list cleared, the first row sets it to images. The second row asks
    // for icon 0 of another list, and its look is stored with icon -1 because the binding draws
    // from one image list only.
    listRef->images = nullptr;
    ListAddRow(listRef, "one", 8, (int32_t)(intptr_t)images, 0);
    ListAddRow(listRef, "two", 8, (int32_t)(intptr_t)other, 0);
    EXPECT_EQ(images, listRef->images);
    EXPECT_EQ(-1, RowIcon((uint32_t)SendMessageA(list, LB_GETITEMDATA, 1, 0))) << "another image list";
    ImageList_Destroy(other);

    Draw(true, "\\t8\\sab");
    std::vector<uint32_t> markup = Picture();
    // Overwrites the data value of an item whose string is markup. As 1 is not a row look, the
    // string must still be read as markup, not shown letter by letter as a name.
    SendMessageA(list, LB_SETITEMDATA, 0, 1);  // a check box's state, no look
    Paint(true);
    EXPECT_TRUE(markup == Picture());
}

// The look packed into a data value and read back; an item the control does
// not have (LB_ERR, every bit set) has none.
TEST(RowLook, PacksIndentAndIcon) {
    // The limits show in the cases: an indent is held between 0 and 0x1FFF, so 0x2000 reads back
    // as 0x1FFF and -8 as 0. Icons up to 0xFFFF are kept and must stay distinct from "no icon";
    // 0x10000 does not fit and reads back as -1.
    struct Case {
        int32_t indent, icon;
        int32_t readIndent, readIcon;
    } cases[] = {
        {0, 0, 0, 0},          {32, 4, 32, 4},        {1040, 0xFFFF, 1040, 0xFFFF},
        {8, -1, 8, -1},        {8, 0x10000, 8, -1},   {-8, 3, 0, 3},
        {0x2000, 3, 0x1FFF, 3},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::to_string(row.indent) + ", " + std::to_string(row.icon));
        uint32_t look = PackRowLook(row.indent, row.icon);
        EXPECT_TRUE(IsRowLook(look));
        EXPECT_EQ(row.readIndent, RowIndent(look));
        EXPECT_EQ(row.readIcon, RowIcon(look));
    }
    EXPECT_FALSE(IsRowLook((uint32_t)LB_ERR));
    // Since 0 is no look, the look for indent 0 and icon 0 has to pack into something other than
    // 0, or such a row would be taken for markup.
    EXPECT_FALSE(IsRowLook(0)) << "an item added as a string";
}

// The system's colours for one test, as a scheme of the user's sets them;
// the earlier ones come back whatever the test's outcome.
struct ColourScheme {
    static constexpr int COUNT = 4;
    // The order is shared by saved and by the caller's colours: index 0 is the menu text, 1 the
    // window text, 2 the highlighted text and 3 the grey text.
    const int elements[COUNT] = {COLOR_MENUTEXT, COLOR_WINDOWTEXT, COLOR_HIGHLIGHTTEXT, COLOR_GRAYTEXT};
    COLORREF saved[COUNT];
    bool set;
    explicit ColourScheme(const COLORREF (&colours)[COUNT]) {
        // The old colours have to be read before SetSysColors replaces them. The change reaches
        // the whole desktop, not just this process, which is why the destructor puts them back.
        for (int i = 0; i < COUNT; i++) saved[i] = GetSysColor(elements[i]);
        set = SetSysColors(COUNT, elements, colours) != 0;
    }
    ~ColourScheme() { SetSysColors(COUNT, elements, saved); }
};

// The rows take the window's colours, whatever the menus' are: the window's
// text, the highlight's text when selected, grey text when disabled.
TEST_F(OwnerLists, RowsDrawInTheWindowsColours) {
    const COLORREF scheme[ColourScheme::COUNT] = {RGB(255, 0, 0), RGB(0, 0, 160), RGB(0, 160, 0), RGB(96, 96, 96)};
    ColourScheme colours(scheme);
    // A failed assertion leaves the test by returning, so the destructor of colours still runs and
    // restores the system.
    ASSERT_TRUE(colours.set);
    struct Case {
        const char* what;
        UINT state;
        COLORREF text;
    } cases[] = {
        {"plain", 0, scheme[1]},
        {"selected", ODS_SELECTED, scheme[2]},
        {"disabled", ODS_DISABLED, scheme[3]},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        for (bool inList : {true, false}) {
            DrawRow(inList, "WWW", 0, nullptr, -1, row.state);
            bool text = false, menu = false;
            // One pixel of the exact text colour is enough to pass, and one pixel of the menu's
            // red is enough to fail. The scheme's four colours all differ, so a row drawn with the
            // wrong one is noticed.
            for (int i = 0; i < WIDTH * HEIGHT; i++) {
                text = text || (pixels[i] & 0xFFFFFF) == ToPixel(row.text);
                menu = menu || (pixels[i] & 0xFFFFFF) == ToPixel(scheme[0]);
            }
            EXPECT_TRUE(text) << (inList ? "list" : "combo");
            EXPECT_FALSE(menu) << (inList ? "list" : "combo");
        }
    }
}

TEST_F(OwnerLists, CheckBoxInListMovesThePosition) {
    Draw(true, "\\sab");
    std::vector<uint32_t> plain = Picture();
    Draw(true, "\\c\\sab");
    EXPECT_FALSE(plain == Picture());
    EXPECT_NE(ToPixel(GetSysColor(COLOR_WINDOW)), At(1, 1)) << "a check box at the left edge";
}

// A claimed message may still leave the canvas alone. ODA_DRAWENTIRE | ODA_SELECT is 1 | 2 = 3 and
// draws nothing either, so the action must equal ODA_DRAWENTIRE, not merely contain its bit. The
// item id -1 is what Windows sends for an empty list box.
TEST_F(OwnerLists, ClaimsWithoutDrawing) {
    struct Case {
        const char* what;
        bool inList;
        UINT state, itemId, action;
    } cases[] = {
        {"empty list box getting the focus", true, ODS_FOCUS, (UINT)-1, ODA_FOCUS},
        {"list: no whole-redraw action", true, 0, 0, ODA_DRAWENTIRE | ODA_SELECT},
        {"combo: no whole-redraw action", false, 0, 0, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(Draw(row.inList, "\\sab", row.state, row.itemId, row.action));
        // Filling the background would change both the first and the last column, so these two are
        // enough to show that nothing was drawn.
        EXPECT_TRUE(ColumnIs(0, UNTOUCHED) && ColumnIs(WIDTH - 1, UNTOUCHED));
    }
}

// The combo box does hold "\sab" as item 0, and the message names item 0, yet no text may appear:
// for the selection field it is the control's selection that counts.
TEST_F(OwnerLists, ComboSelectionFieldWithoutSelectionDrawsBackgroundOnly) {
    ASSERT_TRUE(Draw(false, "\\sab", ODS_COMBOBOXEDIT));
    uint32_t window = ToPixel(GetSysColor(COLOR_WINDOW));
    for (int x = 0; x < WIDTH; x++) EXPECT_TRUE(ColumnIs(x, window)) << "column " << x;
}

TEST_F(OwnerLists, OtherControlsAreNotClaimed) {
    EXPECT_FALSE(Draw(true, "\\sab", 0, 0, ODA_DRAWENTIRE, 1234));
    EXPECT_FALSE(Draw(false, "\\sab", 0, 0, ODA_DRAWENTIRE, 1234));
    EXPECT_TRUE(ColumnIs(0, UNTOUCHED));
    // A WM_COMMAND message given to the drawing function, and a command given with no binding at
    // all, must both return success and leave claimed false.
    ControlMessage message = {dialog, WM_COMMAND, MAKEWPARAM(LIST_ID, LBN_DBLCLK), (LPARAM)list};
    bool claimed = false;
    EXPECT_EQ(STATUS_SUCCESS, DrawListItem(&message, nullptr, &claimed));
    EXPECT_EQ(STATUS_SUCCESS, HandleListCommand(&message, nullptr, &claimed));
    EXPECT_FALSE(claimed);
}

// The rows of a dialog in its 8-point font: the font's row (13 pixels at 96
// DPI) is lower than a small icon with a pixel above and below, so the icon
// decides.
class OwnerListsInDialogFont : public OwnerLists {
  protected:
    void SetUp() override {
        OwnerLists::SetUp();
        HDC screen = GetDC(nullptr);
        // The usual conversion from points to pixels: at 96 DPI, 8 * 96 / 72 is 10.67, which
        // MulDiv rounds to 11. The minus sign below asks for that character height without the
        // internal leading.
        int pixels = MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72);
        ReleaseDC(nullptr, screen);
        font = CreateFontA(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, PROOF_QUALITY,
                           FF_DONTCARE, "MS Sans Serif");
        ASSERT_NE(nullptr, font);
        // The controls were already bound by the base set-up with their default font, so a test
        // that wants row heights for this font has to bind them again.
        for (HWND window : {dialog, list, combo}) SendMessageA(window, WM_SETFONT, (WPARAM)font, FALSE);
        ASSERT_EQ(STATUS_SUCCESS, GetFontRowHeight(dialog, &fontRow));
        iconRow = GetSystemMetrics(SM_CYSMICON) + 2;
        ASSERT_LT(fontRow, iconRow) << "the font's row is the lower one";
    }
    void TearDown() override {
        // The windows go first because the controls use the font until they are destroyed.
        OwnerLists::TearDown();
        if (font) DeleteObject(font);
    }
    HFONT font = nullptr;
    int32_t fontRow = 0, iconRow = 0;
};

// Unlike drawing, measuring does not depend on the control's id: 4321 belongs to no control here
// and is still answered. The item id -1 stands for a combo box's selection field, 0 for a row of
// its list.
TEST_F(OwnerListsInDialogFont, MeasureAnswersTheRowHeightForAnyControl) {
    for (int id : {COMBO_ID, LIST_ID, 4321}) {
        for (UINT itemId : {(UINT)-1, 0u}) {
            MEASUREITEMSTRUCT measure = {};
            measure.CtlID = id;
            measure.itemID = itemId;
            // A height that is wrong on purpose, so an answer that was not written shows up.
            measure.itemHeight = 3;
            ControlMessage message = {dialog, WM_MEASUREITEM, (WPARAM)id, (LPARAM)&measure};
            bool claimed = false;
            EXPECT_EQ(STATUS_SUCCESS, MeasureComboItem(&message, comboRef, &claimed));
            EXPECT_TRUE(claimed);
            EXPECT_EQ((UINT)iconRow, measure.itemHeight) << "control " << id << ", item " << (int)itemId;
        }
    }
}

TEST_F(OwnerListsInDialogFont, BindingSetsRowHeights) {
    ASSERT_EQ(STATUS_SUCCESS, BindList(dialog, 5, LIST_ID, &listRef, RecordingCallback));
    EXPECT_EQ(iconRow, SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    EXPECT_EQ(list, listRef->control);
    // The selection field gets the same height; Wine reports it with its
    // border, so it is compared with what setting that height reports.
    SendMessageA(combo, CB_SETITEMHEIGHT, (WPARAM)-1, iconRow);
    LRESULT wanted = SendMessageA(combo, CB_GETITEMHEIGHT, (WPARAM)-1, 0);
    // Moves the height away from the wanted one; otherwise the final check would pass even if
    // BindCombo set nothing.
    SendMessageA(combo, CB_SETITEMHEIGHT, (WPARAM)-1, 40);
    ASSERT_NE(wanted, SendMessageA(combo, CB_GETITEMHEIGHT, (WPARAM)-1, 0));
    BindCombo(dialog, 6, COMBO_ID, &comboRef, RecordingCallback);
    EXPECT_EQ(wanted, SendMessageA(combo, CB_GETITEMHEIGHT, (WPARAM)-1, 0));
}

// A font taller than the icons: its row decides.
TEST_F(OwnerLists, TallFontsKeepTheirRows) {
    HFONT tall = CreateFontA(-40, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, PROOF_QUALITY,
                             FF_DONTCARE, "Tahoma");
    ASSERT_NE(nullptr, tall);
    // Only the list box gets the tall font, so the row height has to come from the control's own
    // font and not from the dialog's.
    SendMessageA(list, WM_SETFONT, (WPARAM)tall, FALSE);
    int32_t fontRow = 0;
    GetFontRowHeight(list, &fontRow);
    ASSERT_GT(fontRow, GetSystemMetrics(SM_CYSMICON) + 2);
    BindList(dialog, 5, LIST_ID, &listRef, RecordingCallback);
    EXPECT_EQ(fontRow, SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    // The list box goes back to the system font before the tall one is deleted, since it lives on
    // until TearDown.
    SendMessageA(list, WM_SETFONT, 0, FALSE);
    DeleteObject(tall);
}

// The list has item 2 selected and the combo box item 1, so the index in the log also tells which
// control was asked. Selecting by message sends no notification, so the callback is reached only
// through the messages built below.
TEST_F(OwnerLists, CommandsReachTheCallback) {
    for (const char* name : {"a", "b", "c"}) {
        SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)name);
        SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)name);
    }
    SendMessageA(list, LB_SETCURSEL, 2, 0);
    SendMessageA(combo, CB_SETCURSEL, 1, 0);
    struct Case {
        const char* what;
        bool inList;
        WORD code;
        int calls;
        int32_t action, index;
        Status result;
    } cases[] = {
        {"double click", true, LBN_DBLCLK, 1, ACTION_CHOSEN, 2, 77},
        {"selection change", true, LBN_SELCHANGE, 1, ACTION_SELECTED, 2, 77},
        {"other list notification", true, LBN_SETFOCUS, 0, 0, 0, STATUS_SUCCESS},
        {"confirmed combo selection", false, CBN_SELENDOK, 1, ACTION_CHOSEN, 1, 77},
        {"combo selection change", false, CBN_SELCHANGE, 0, 0, 0, STATUS_SUCCESS},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        callbackLog = CallbackLog();
        int id = row.inList ? LIST_ID : COMBO_ID;
        ControlMessage message = {dialog, WM_COMMAND, MAKEWPARAM(id, row.code),
                                  (LPARAM)(row.inList ? list : combo)};
        bool claimed = false;
        Status s = row.inList ? HandleListCommand(&message, listRef, &claimed)
                              : HandleComboCommand(&message, comboRef, &claimed);
        // Notifications that lead to no callback are claimed as well; they return STATUS_SUCCESS
        // in place of the callback's 77.
        EXPECT_TRUE(claimed);
        EXPECT_EQ(row.result, s);
        ASSERT_EQ(row.calls, callbackLog.calls);
        if (row.calls) {
            EXPECT_EQ(row.action, callbackLog.action);
            EXPECT_EQ(row.index, callbackLog.index);
            EXPECT_EQ(dialog, callbackLog.dialog);
            EXPECT_EQ(row.inList ? 5 : 6, callbackLog.userValue);
            EXPECT_EQ(0, callbackLog.reserved);
        }
    }
}

TEST_F(OwnerLists, ListGetTextRefusesItemsLongerThanTheBuffer) {
    ListAddString(listRef, "short");
    ListAddString(listRef, "a longer item");
    char buffer[8];
    // The fill has no terminating zero, so "short" compares equal only if the call writes its own.
    memset(buffer, '#', sizeof buffer);
    ListGetText(listRef, 0, buffer, sizeof buffer);
    EXPECT_STREQ("short", buffer);
    // "a longer item" needs 13 + 1 = 14 bytes and the buffer has 8. The result is an empty string,
    // not a shortened one, while "short" with its 6 bytes fits.
    ListGetText(listRef, 1, buffer, sizeof buffer);
    EXPECT_STREQ("", buffer);
    ListGetText(listRef, 9, buffer, sizeof buffer);
    EXPECT_STREQ("", buffer) << "an index outside the list";
}

}  // namespace
