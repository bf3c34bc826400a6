// dialog_template.h -- a dialog template read field by field from a
// module's resources (DIALOG and DIALOGEX), as the dialog manager reads it:
// the window's style, rectangle, class, caption and font, and each control's
// id, class, caption, style and rectangle in template order
#ifndef TESTS_COMMON_DIALOG_TEMPLATE_H
#define TESTS_COMMON_DIALOG_TEMPLATE_H

#include <windows.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace dialog_template {

struct Control {
    int id;
    std::string className;
    std::string caption;
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
};

struct Template {
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string className;
    std::string caption;
    int pointSize = 0;
    std::string font;
    std::vector<Control> controls;
};

// Reads a template's fields in their resource order. A name or class is
// either 0x0000 (none), 0xFFFF and an ordinal, or a terminated UTF-16 string;
// the ordinals of the predefined control classes are turned into their names.
class Reader {
public:
    explicit Reader(const uint8_t* p) : start(p), p(p) {}
    uint16_t Word() { uint16_t v = p[0] | p[1] << 8; p += 2; return v; }
    uint32_t Dword() { uint32_t lo = Word(); return lo | uint32_t{Word()} << 16; }
    short Short() { return static_cast<short>(Word()); }
    std::string String() {
        std::string out;
        for (uint16_t c = Word(); c != 0; c = Word()) out += static_cast<char>(c);
        return out;
    }
    std::string NameOrOrdinal() {
        uint16_t first = Word();
        if (first == 0) return "";
        if (first == 0xFFFF) {
            static const char* const names[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};
            uint16_t ordinal = Word();
            if (ordinal >= 0x80 && ordinal <= 0x85) return names[ordinal - 0x80];
            return "#" + std::to_string(ordinal);
        }
        p -= 2;
        return String();
    }
    void AlignDword() { while ((p - start) % 4) ++p; }
    void Skip(size_t n) { p += n; }

private:
    const uint8_t* start;
    const uint8_t* p;
};

// `module` null: the running executable.
inline bool LoadTemplate(HMODULE module, const char* name, Template* out) {
    HRSRC found = FindResourceA(module, name, MAKEINTRESOURCEA(5));  // RT_DIALOG
    if (!found) return false;
    const uint8_t* data = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
    if (!data) return false;
    Reader r(data);
    bool extended = data[0] == 1 && data[1] == 0 && data[2] == 0xFF && data[3] == 0xFF;
    int count;
    if (extended) {
        r.Skip(8);  // version, signature, help id
        r.Dword();  // extended style
        out->style = r.Dword();
    } else {
        out->style = r.Dword();
        r.Dword();
    }
    count = r.Word();
    out->x = r.Short(), out->y = r.Short(), out->cx = r.Short(), out->cy = r.Short();
    r.NameOrOrdinal();  // menu
    out->className = r.NameOrOrdinal();
    out->caption = r.String();
    if (out->style & DS_SETFONT) {
        out->pointSize = r.Word();
        if (extended) r.Skip(4);  // weight, italic, character set
        out->font = r.String();
    }
    for (int i = 0; i < count; ++i) {
        Control c;
        r.AlignDword();
        if (extended) {
            r.Dword();  // help id
            c.exStyle = r.Dword();
            c.style = r.Dword();
        } else {
            c.style = r.Dword();
            c.exStyle = r.Dword();
        }
        c.x = r.Short(), c.y = r.Short(), c.cx = r.Short(), c.cy = r.Short();
        c.id = static_cast<int16_t>(extended ? r.Dword() : r.Word());
        c.className = r.NameOrOrdinal();
        c.caption = r.NameOrOrdinal();
        r.Skip(r.Word());  // creation data
        out->controls.push_back(c);
    }
    return true;
}

}  // namespace dialog_template

#endif
