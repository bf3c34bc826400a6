// markup.h -- item markup of owner-drawn list and combo items: escaping a
// text and reading an item token by token
#ifndef CHOOSER_MARKUP_H
#define CHOOSER_MARKUP_H

#include <stddef.h>

char* EscapeMarkupText(char* destination, size_t capacity, const char* text);
const char* NextMarkupToken(const char* position, char* letter, char* argument, size_t capacity);

#endif
