// glyphs.h -- whether a font draws a letter with a glyph of its own: the
// letter drawn in it, compared with the glyph the font shows for a letter
// that it lacks. The glyph indices cannot tell: Wine's GetGlyphIndicesW
// ignores the fonts linked to a face, which drawing uses.
#ifndef TESTS_COMMON_GLYPHS_H
#define TESTS_COMMON_GLYPHS_H

#include <windows.h>

#include <string>
#include <vector>

#include "tests/common/pixel_canvas.h"
#include "tests/common/utf8.h"

// U+0378, unassigned in Unicode: no font has a glyph for it, so every font
// draws it as its missing glyph.
constexpr WCHAR UNASSIGNED_LETTER = 0x0378;

// The picture of `text` drawn in black on white in `font`, at (2, 2) of a
// canvas of 96 x 48 pixels; empty when it could not be drawn.
inline std::vector<uint32_t> DrawnText(HFONT font, const std::wstring& text) {
    PixelCanvas canvas;
    std::vector<uint32_t> picture;
    if (OpenPixelCanvas(96, 48, CANVAS_32_FROM_TOP, &canvas)) {
        HGDIOBJ previousFont = SelectObject(canvas.dc, font);
        RECT all = {0, 0, canvas.width, canvas.height};
        FillRect(canvas.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetTextColor(canvas.dc, RGB(0, 0, 0));
        SetBkMode(canvas.dc, TRANSPARENT);
        TextOutW(canvas.dc, 2, 2, text.c_str(), static_cast<int>(text.size()));
        picture = CanvasColours(canvas);
        SelectObject(canvas.dc, previousFont);
    }
    ClosePixelCanvas(&canvas);
    return picture;
}

// The letters of `text` that `font` draws as it draws a letter it lacks
// (each on its own): empty when the font has a glyph for every one.
inline std::wstring LettersWithoutGlyph(HFONT font, const std::wstring& letters) {
    std::vector<uint32_t> missing = DrawnText(font, std::wstring(1, UNASSIGNED_LETTER));
    std::wstring without;
    for (WCHAR letter : letters) {
        if (letter == L' ') continue;
        if (DrawnText(font, std::wstring(1, letter)) == missing) without += letter;
    }
    return without;
}

// The font a control shows its text in.
inline HFONT ControlFont(HWND control) {
    return reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
}

// A control's text as it holds it, in UTF-16.
inline std::wstring WideTextOf(HWND control) {
    WCHAR text[1024] = L"";
    GetWindowTextW(control, text, 1024);
    return text;
}

#endif
