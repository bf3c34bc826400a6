// markup.cpp -- writing and reading the token language of item strings
//
// An item string is a sequence of tokens: a backslash, a letter and an
// argument. A string that does not begin with a backslash begins with an `s`
// token. An argument runs to the end of the string or to a backslash that
// begins the next token; inside it, a doubled backslash stands for one
// backslash and a backslash before a double quote for the quote.
#include "chooser/markup.h"

// Copies text with a backslash before every backslash and double quote. What
// does not fit the capacity is cut before a whole character, never between
// a backslash and the character it escapes; the result is always terminated
// (when capacity > 0). A text of n bytes needs 2n + 1 bytes at most.
char* EscapeMarkupText(char* destination, size_t capacity, const char* text) {
    if (capacity == 0) return destination;
    size_t used = 0;
    for (const char* p = text; *p; p++) {
        bool escaped = *p == '\\' || *p == '"';
        size_t need = escaped ? 2 : 1;
        if (capacity - used <= need) break;  // keep a byte for the terminator
        if (escaped) destination[used++] = '\\';
        destination[used++] = *p;
    }
    destination[used] = '\0';
    return destination;
}

// Reads the token at `position`: its letter and its argument, unescaped and
// cut to `capacity` bytes with the terminator (the reading still goes on to
// the argument's real end, so the next token is found whatever the cut).
// Returns where the next token begins; at the string's end when there is
// none. A backslash that is the last character gives no token: the letter is
// then 0 and the argument empty.
const char* NextMarkupToken(const char* position, char* letter, char* argument, size_t capacity) {
    const char* p = position;
    char tokenLetter = 's';
    if (*p == '\\') {
        tokenLetter = p[1];
        if (tokenLetter == '\0') {
            *letter = '\0';
            if (capacity != 0) argument[0] = '\0';
            return p + 1;
        }
        p += 2;
    }
    size_t used = 0;
    while (*p != '\0') {
        char c = *p;
        if (c == '\\') {
            if (p[1] != '\\' && p[1] != '"') break;  // this backslash begins the next token
            c = p[1];
            p += 2;
        } else {
            p++;
        }
        if (used + 1 < capacity) argument[used++] = c;
    }
    if (capacity != 0) argument[used] = '\0';
    *letter = tokenLetter;
    return p;
}
