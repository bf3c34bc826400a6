// shown_text.cpp -- the program's UTF-8 texts as its windows show them, and
// the message box
#include "sysops/shown_text.h"

#include "sysops/wide_text.h"

namespace {

constexpr WCHAR REPLACEMENT_CHARACTER = 0xFFFD;

// The units of the text's characters; each byte that is no part of a
// well-formed sequence stands for one U+FFFD. Writes at most `capacity`
// units when out is given, never half of a surrogate pair.
size_t WidenUnits(const char* text, WCHAR* out, size_t capacity) {
    size_t used = 0;
    while (*text) {
        uint32_t codePoint = REPLACEMENT_CHARACTER;
        size_t n = DecodeUtf8(text, (size_t)-1, &codePoint);
        if (n == 0) n = 1;
        size_t units = codePoint >= 0x10000 ? 2 : 1;
        if (out) {
            if (used + units > capacity) break;
            if (n == 1 && (unsigned char)*text >= 0x80) codePoint = REPLACEMENT_CHARACTER;
            EncodeUtf16(codePoint, out + used);
        }
        used += units;
        text += n;
    }
    return used;
}

}  // namespace

/* What a window shows is the program's text as it is, never a text of the
   code page: the W calls take it as UTF-16, converted here. A text is shown
   whatever it holds, so a byte that is not UTF-8 shows as U+FFFD (the
   strict conversions of names refuse it instead, and a shown text is never
   handed on as a name). Without memory for a long text the shown text is
   cut to the local buffer. */
void WidenShownText(const char* text, ShownText* shown) {
    if (!text) text = "";
    size_t units = WidenUnits(text, nullptr, 0);
    shown->text = shown->local;
    size_t capacity = SHOWN_TEXT_LOCAL_UNITS - 1;
    if (units > capacity) {
        void* block = HeapAlloc(GetProcessHeap(), 0, (units + 1) * sizeof(WCHAR));
        if (block) {
            shown->text = static_cast<WCHAR*>(block);
            capacity = units;
        }
    }
    shown->length = WidenUnits(text, shown->text, capacity);
    shown->text[shown->length] = 0;
}

void ReleaseShownText(ShownText* shown) {
    if (shown->text && shown->text != shown->local) HeapFree(GetProcessHeap(), 0, shown->text);
    shown->text = shown->local;
    shown->length = 0;
    shown->local[0] = 0;
}

int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT style) {
    ShownText shownText, shownCaption;
    WidenShownText(text, &shownText);
    WidenShownText(caption, &shownCaption);
    int answer = MessageBoxW(owner, shownText.text, shownCaption.text, style);
    ReleaseShownText(&shownText);
    ReleaseShownText(&shownCaption);
    return answer;
}
