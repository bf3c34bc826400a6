// layout.cpp -- measures of setup.exe's windows at the display scale in
// force; see layout.h
#include "tests/e2e/layout.h"

#include <commctrl.h>
#include <shellapi.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "chooser/owner_lists.h"
#include "tests/common/pixel_canvas.h"
#include "tests/e2e/driver.h"

namespace e2e {

namespace {

//--- the dialog font of a template

// What the checks need of a dialog template: its size in dialog units and its
// font. Both layouts are read: DLGTEMPLATE (style first) and DLGTEMPLATEEX
// (version 1, signature 0xFFFF); menu and class are a 0x0000 word, 0xFFFF
// and an ordinal, or a string of UTF-16 characters, as is the caption; with
// DS_SETFONT the point size, in the extended layout weight, italic and
// character set, and the face name follow.
struct TemplateFont {
    int cx = 0, cy = 0;
    int pointSize = 0;
    int weight = FW_DONTCARE;
    bool italic = false;
    std::wstring face;
};

class TemplateReader {
  public:
    TemplateReader(const uint8_t* data, size_t size) : p(data), end(data + size) {}
    bool ok() const { return good; }
    unsigned Word() {
        if (end - p < 2) return good = false, 0;
        unsigned value = p[0] | p[1] << 8;
        p += 2;
        return value;
    }
    unsigned Dword() {
        unsigned low = Word();
        return low | Word() << 16;
    }
    unsigned Byte() {
        if (end - p < 1) return good = false, 0;
        return *p++;
    }
    std::wstring String() {
        std::wstring text;
        for (unsigned c = Word(); good && c != 0; c = Word()) text += static_cast<wchar_t>(c);
        return text;
    }
    void NameOrOrdinal() {
        unsigned first = Word();
        if (first == 0xFFFF) {
            Word();
        } else if (first != 0) {
            while (good && Word() != 0) {
            }
        }
    }

  private:
    const uint8_t* p;
    const uint8_t* end;
    bool good = true;
};

bool ReadTemplateFont(HMODULE image, const char* name, TemplateFont* out) {
    HRSRC found = FindResourceA(image, name, MAKEINTRESOURCEA(5));  // RT_DIALOG
    if (!found) return false;
    HGLOBAL loaded = LoadResource(image, found);
    const uint8_t* data = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
    if (!data) return false;
    TemplateReader r(data, SizeofResource(image, found));
    bool extended = SizeofResource(image, found) >= 4 && data[0] == 1 && data[1] == 0 && data[2] == 0xFF &&
                    data[3] == 0xFF;
    DWORD style;
    if (extended) {
        r.Dword();  // version, signature
        r.Dword();  // help id
        r.Dword();  // extended style
        style = r.Dword();
    } else {
        style = r.Dword();
        r.Dword();  // extended style
    }
    r.Word();  // controls
    r.Word();  // x
    r.Word();  // y
    out->cx = static_cast<int16_t>(r.Word());
    out->cy = static_cast<int16_t>(r.Word());
    r.NameOrOrdinal();  // menu
    r.NameOrOrdinal();  // class
    r.String();         // caption
    if (!(style & DS_SETFONT)) return false;
    out->pointSize = static_cast<int>(r.Word());
    if (extended) {
        out->weight = static_cast<int>(r.Word());
        out->italic = r.Byte() != 0;
        r.Byte();  // character set
    }
    out->face = r.String();
    return r.ok();
}

// The font as the dialog manager makes it from the template: the point size
// at the display's LOGPIXELSY.
HFONT CreateTemplateFont(const TemplateFont& font) {
    HDC screen = GetDC(nullptr);
    int pixels = MulDiv(font.pointSize, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    return CreateFontW(-pixels, 0, 0, 0, font.weight, font.italic, FALSE, FALSE, DEFAULT_CHARSET, 0, 0,
                       PROOF_QUALITY, FF_DONTCARE, font.face.c_str());
}

// A dialog's base units in the font selected into `dc`: the average width of
// the Latin letters, rounded, and the font's height.
SIZE BaseUnits(HDC dc) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    SIZE extent = {0, 0};
    GetTextExtentPoint32A(dc, letters, 52, &extent);
    TEXTMETRICA metrics;
    GetTextMetricsA(dc, &metrics);
    return SIZE{(extent.cx / 26 + 1) / 2, metrics.tmHeight};
}

//--- one control's text

std::string ClassOf(HWND window) {
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

struct Room {
    int width, height;
};

// The size the control's text takes and the room it has, both in pixels; false
// for a control that shows no text of its own.
bool MeasureText(HDC dc, HWND control, Room* needed, Room* room) {
    std::string kind = ClassOf(control);
    std::string text = ReadText(control);
    DWORD style = static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE));
    RECT client;
    GetClientRect(control, &client);
    *room = Room{client.right, client.bottom};
    TEXTMETRICA metrics;
    GetTextMetricsA(dc, &metrics);
    SIZE extent = {0, 0};
    if (text.empty()) return false;
    if (_stricmp(kind.c_str(), "Static") == 0) {
        // The static control draws its text with DrawText in its client
        // rectangle, wrapping words unless told not to.
        DWORD type = style & SS_TYPEMASK;
        if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP &&
            type != SS_SIMPLE) {
            return false;
        }
        UINT format = DT_CALCRECT | DT_EXPANDTABS | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
        if (type != SS_LEFTNOWORDWRAP && type != SS_SIMPLE) format |= DT_WORDBREAK;
        RECT box = {0, 0, client.right, 0};
        DrawTextA(dc, text.c_str(), -1, &box, format);
        *needed = Room{box.right, box.bottom};
        return true;
    }
    if (_stricmp(kind.c_str(), "Button") == 0) {
        DWORD type = style & BS_TYPEMASK;
        RECT box = {0, 0, 0, 0};
        DrawTextA(dc, text.c_str(), -1, &box, DT_CALCRECT | DT_SINGLELINE);
        *needed = Room{box.right, box.bottom};
        if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
            // Inside the button's raised frame, two pixels on each side.
            *room = Room{client.right - 4, client.bottom - 4};
        }
        return true;
    }
    if (_stricmp(kind.c_str(), "Edit") == 0) {
        DWORD_PTR margins = 0;
        SendMessageTimeoutA(control, EM_GETMARGINS, 0, 0, SMTO_ABORTIFHUNG, 5000, &margins);
        int width = client.right - LOWORD(margins) - HIWORD(margins);
        if (style & ES_MULTILINE) {
            // A multi-line field wraps its text and scrolls: every line, its
            // longest word included, fits the width, and a line the height.
            RECT box = {0, 0, width, 0};
            DrawTextA(dc, text.c_str(), -1, &box, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
            *needed = Room{box.right, metrics.tmHeight};
        } else {
            GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
            *needed = Room{extent.cx, metrics.tmHeight};
        }
        *room = Room{width, client.bottom};
        return true;
    }
    return false;
}

struct Children {
    HWND parent;
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectChild(HWND window, LPARAM lParam) {
    Children* children = reinterpret_cast<Children*>(lParam);
    if (GetParent(window) == children->parent && IsWindowVisible(window)) children->windows.push_back(window);
    return TRUE;
}

//--- the chooser's rows

constexpr int CHOOSER_PATH_FIELD = 1000;
constexpr int CHOOSER_DIRECTORY_LIST = 1002;
constexpr int CHOOSER_DRIVE_COMBO = 1003;
constexpr int INDENT_STEP = 8;  // pixels a level of the list
constexpr int TOLERANCE = 8;    // per colour channel, between two drawings of one icon

// A row as the chooser adds it: the name it reads as, and the indent its
// data value carries.
struct Item {
    int indent = 0;
    std::string name;
};

std::vector<Item> ReadRows(const std::vector<std::string>& names, const std::vector<uint32_t>& looks) {
    std::vector<Item> rows;
    for (size_t i = 0; i < names.size(); i++) {
        uint32_t look = i < looks.size() ? looks[i] : 0;
        rows.push_back(Item{IsRowLook(look) ? RowIndent(look) : 0, names[i]});
    }
    return rows;
}

uint32_t Pixel(COLORREF colour) {
    return static_cast<uint32_t>(GetRValue(colour)) << 16 | GetGValue(colour) << 8 | GetBValue(colour);
}

bool Near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        int difference = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (difference > TOLERANCE || difference < -TOLERANCE) return false;
    }
    return true;
}

// The shell's small icons as the chooser draws them: taken from the system's
// small image list, drawn transparent over a row's background.
struct Icons {
    HIMAGELIST list = nullptr;
    int width = 0, height = 0;
};

Icons SmallIcons() {
    Icons icons;
    SHFILEINFOA info;
    memset(&info, 0, sizeof info);
    icons.list = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoA("C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    if (icons.list) ImageList_GetIconSize(icons.list, &icons.width, &icons.height);
    return icons;
}

std::vector<uint32_t> DrawIcon(const Icons& icons, const std::string& path, UINT form, uint32_t background) {
    std::vector<uint32_t> picture;
    SHFILEINFOA info;
    memset(&info, 0, sizeof info);
    if (!SHGetFileInfoA(path.c_str(), 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON | form))
        return picture;
    PixelCanvas canvas;
    if (OpenPixelCanvas(icons.width, icons.height, CANVAS_32_FROM_TOP, &canvas)) {
        uint32_t* pixels = CanvasPixels(canvas);
        size_t count = static_cast<size_t>(icons.width) * icons.height;
        for (size_t i = 0; i < count; i++) pixels[i] = background;
        ImageList_Draw(icons.list, info.iIcon, canvas.dc, 0, 0, ILD_TRANSPARENT);
        picture = CanvasColours(canvas);
    }
    ClosePixelCanvas(&canvas);
    return picture;
}

// Where the icon lies whole inside `area` of the screen, by its top-left
// corner.
bool FindIcon(const ScreenPicture& screen, const RECT& area, const Icons& icons, const std::vector<uint32_t>& icon,
              POINT* at) {
    for (int y = area.top; y + icons.height <= area.bottom; y++) {
        for (int x = area.left; x + icons.width <= area.right; x++) {
            bool same = true;
            for (int j = 0; same && j < icons.height; j++) {
                for (int i = 0; same && i < icons.width; i++) {
                    same = Near(screen.At(x + i, y + j), icon[static_cast<size_t>(j) * icons.width + i]);
                }
            }
            if (same) {
                *at = POINT{x, y};
                return true;
            }
        }
    }
    return false;
}

// One row: `area` in screen coordinates; `textRight` where its text may end;
// `iconLeft` where the icon's left edge lies on the screen, the row's indent
// and a quarter of the icon's width from its left edge (-1: anywhere).
bool CheckRow(const ScreenPicture& screen, const Icons& icons, const char* where, const std::string& name,
              const std::string& path, UINT form, RECT area, int textRight, int iconLeft) {
    RECT inScreen = {0, 0, screen.width, screen.height};
    if (!IntersectRect(&area, &area, &inScreen)) return false;
    int rowHeight = area.bottom - area.top;
    for (COLORREF background : {GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_HIGHLIGHT)}) {
        std::vector<uint32_t> icon = DrawIcon(icons, path, form, Pixel(background));
        if (icon.empty()) {
            fprintf(stderr, "tour: %s \"%s\": the shell has no icon for %s\n", where, name.c_str(), path.c_str());
            return false;
        }
        POINT at;
        if (!FindIcon(screen, area, icons, icon, &at)) continue;
        if (iconLeft >= 0 && at.x != iconLeft) {
            fprintf(stderr, "tour: %s \"%s\": its icon is at %ld in its row, not at %d\n", where, name.c_str(),
                    at.x - area.left, iconLeft - static_cast<int>(area.left));
            return false;
        }
        for (int x = at.x + icons.width; x < textRight; x++) {
            for (int y = area.top + 1; y < area.bottom - 1; y++) {
                if (!Near(screen.At(x, y), Pixel(background))) return true;
            }
        }
        fprintf(stderr, "tour: %s \"%s\": no text after the icon (%dx%d at %ld in a row of %d)\n", where,
                name.c_str(), icons.width, icons.height, at.x - area.left, rowHeight);
        return false;
    }
    // Clipped by a row too low, overdrawn by the text, or another picture
    // than the path's own icon.
    fprintf(stderr, "tour: %s \"%s\": its %dx%d icon is not whole in its row of %d pixels\n", where, name.c_str(),
            icons.width, icons.height, rowHeight);
    return false;
}

RECT InScreen(HWND window, RECT rect) {
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The rows of a list window (the directory list or the drop-down list) that
// are wholly in view; `PathOf` gives each row's path and icon form.
template <typename PathOf>
int CheckListRows(const ScreenPicture& screen, const Icons& icons, const char* where, HWND list,
                  const std::vector<Item>& items, PathOf pathOf, bool* ok) {
    RECT client;
    GetClientRect(list, &client);
    int checked = 0;
    for (int index = ListTopIndex(list); index >= 0 && index < static_cast<int>(items.size()); index++) {
        RECT row;
        if (!ListItemRect(list, index, &row) || row.bottom > client.bottom) break;
        const Item& item = items[index];
        UINT form = 0;
        std::string path = pathOf(index, item, &form);
        RECT area = InScreen(list, row);
        int iconLeft = area.left + item.indent + icons.width / 4;
        if (!CheckRow(screen, icons, where, item.name, path, form, area, area.right, iconLeft)) *ok = false;
        checked++;
    }
    return checked;
}

bool Capture(HWND window, ScreenPicture* screen) {
    WaitForIdle(window);
    Sleep(300);  // the desktop finishes painting
    return CaptureScreen(screen);
}

}  // namespace

bool CheckTextsFit(HMODULE image, const char* templateName, HWND dialog) {
    TemplateFont font;
    if (!ReadTemplateFont(image, templateName, &font)) {
        fprintf(stderr, "tour: no template %s with a font\n", templateName);
        return false;
    }
    HFONT made = CreateTemplateFont(font);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, made);
    bool ok = true;

    // The font the template names, not a stand-in for it: Windows has it,
    // and a wider one would give the dialogs other sizes than a user's.
    wchar_t face[LF_FACESIZE] = L"";
    GetTextFaceW(dc, LF_FACESIZE, face);
    if (_wcsicmp(face, font.face.c_str()) != 0) {
        fprintf(stderr, "tour: %s: its font %ls is not there, the system gives %ls\n", templateName,
                font.face.c_str(), face);
        ok = false;
    }

    SIZE units = BaseUnits(dc);
    RECT client;
    GetClientRect(dialog, &client);
    int width = MulDiv(font.cx, units.cx, 4), height = MulDiv(font.cy, units.cy, 8);
    if (client.right != width || client.bottom != height) {
        fprintf(stderr, "tour: %s: %ldx%ld pixels, but its font's base units %ldx%ld give %dx%d\n", templateName,
                client.right, client.bottom, units.cx, units.cy, width, height);
        ok = false;
    }

    Children children = {dialog, {}};
    EnumChildWindows(dialog, CollectChild, reinterpret_cast<LPARAM>(&children));
    int measured = 0;
    for (HWND control : children.windows) {
        Room needed, room;
        if (!MeasureText(dc, control, &needed, &room)) continue;
        measured++;
        if (needed.width > room.width || needed.height > room.height) {
            fprintf(stderr, "tour: %s: %s %d \"%.40s\" needs %dx%d pixels, has %dx%d\n", templateName,
                    ClassOf(control).c_str(), GetDlgCtrlID(control), ReadText(control).c_str(), needed.width,
                    needed.height, room.width, room.height);
            ok = false;
        }
    }
    printf("%s: %ldx%ld pixels, base units %ldx%ld, %d texts measured%s\n", templateName, client.right,
           client.bottom, units.cx, units.cy, measured, ok ? ", all fit" : "");
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(made);
    return ok;
}

bool CheckChooserRows(HWND chooser) {
    Icons icons = SmallIcons();
    if (!icons.list) {
        fprintf(stderr, "tour: no small image list\n");
        return false;
    }
    bool ok = true;
    ScreenPicture screen;
    if (!Capture(chooser, &screen)) return fprintf(stderr, "tour: no picture of the chooser\n"), false;

    // The list: the components of the path shown (open folders), then the
    // current directory's sub-directories (closed). The components are the
    // leading items that name, level by level, the path in the edit field.
    HWND list = GetDlgItem(chooser, CHOOSER_DIRECTORY_LIST);
    std::vector<Item> items = ReadRows(ReadListItems(list), ReadListItemData(list));
    std::vector<std::string> typed;
    std::string field = ReadControlText(chooser, CHOOSER_PATH_FIELD);
    for (size_t start = 0; start <= field.size();) {
        size_t stop = field.find('\\', start);
        if (stop == std::string::npos) stop = field.size();
        typed.push_back(field.substr(start, stop - start) + (typed.empty() ? "\\" : ""));
        start = stop + 1;
    }
    std::vector<std::string> paths;
    std::vector<UINT> forms;
    size_t components = 0;
    std::string soFar;
    for (size_t i = 0; i < items.size(); i++) {
        const Item& item = items[i];
        if (i == components && i < typed.size() && item.indent == static_cast<int>(i) * INDENT_STEP &&
            _stricmp(item.name.c_str(), typed[i].c_str()) == 0) {
            soFar += (i > 1 ? "\\" : "") + item.name;
            components++;
            paths.push_back(soFar);
            forms.push_back(SHGFI_OPENICON);
        } else {
            paths.push_back(soFar + (!soFar.empty() && soFar.back() == '\\' ? "" : "\\") + item.name);
            forms.push_back(0);
        }
    }
    int listRows = CheckListRows(screen, icons, "list row", list, items, [&](int index, const Item&, UINT* form) {
        *form = forms[index];
        return paths[index];
    }, &ok);

    // The Drives box's selection field, left of its button, and its
    // drop-down rows: drive roots, closed form.
    HWND combo = GetDlgItem(chooser, CHOOSER_DRIVE_COMBO);
    std::vector<Item> drives = ReadRows(ReadComboItems(combo), ReadComboItemData(combo));
    int selected = ComboSelection(combo);
    if (selected < 0 || selected >= static_cast<int>(drives.size())) {
        fprintf(stderr, "tour: the Drives box has no selection\n");
        return false;
    }
    RECT box;
    GetClientRect(combo, &box);
    box = InScreen(combo, box);
    const Item& drive = drives[selected];
    int fieldRight = box.right - GetSystemMetrics(SM_CXVSCROLL);
    if (!CheckRow(screen, icons, "Drives field", drive.name, drive.name, 0, box, fieldRight, -1)) ok = false;

    HWND dropDown = ShowComboDropDown(combo, true);
    int dropDownRows = 0;
    if (!dropDown || !Capture(chooser, &screen)) {
        fprintf(stderr, "tour: the Drives box's list did not open\n");
        ok = false;
    } else {
        auto driveRoot = [](int, const Item& item, UINT* form) {
            *form = 0;
            return item.name;
        };
        dropDownRows = CheckListRows(screen, icons, "Drives row", dropDown, drives, driveRoot, &ok);
    }
    ShowComboDropDown(combo, false);
    printf("chooser rows: %d of the list, the Drives field, %d of its drop-down list; icons %dx%d%s\n", listRows,
           dropDownRows, icons.width, icons.height, ok ? ", each whole in its row with text after it" : "");
    return ok && listRows > 0 && dropDownRows > 0;
}

}  // namespace e2e
