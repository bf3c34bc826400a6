// layout.h -- measures of setup.exe's windows at the display scale in force,
// taken from outside as the driver works: whether every text fits its
// control, and whether every owner-drawn row of the directory chooser holds
// its icon with the text after it. Each check prints what it measured and,
// on stderr, every control or row that fails.
#ifndef TESTS_E2E_LAYOUT_H
#define TESTS_E2E_LAYOUT_H

#include <windows.h>

namespace e2e {

// Every visible static, button and edit control of `dialog`, made from the
// template `templateName` of `image` (setup.exe loaded as a data file),
// holds its text in the template's font as the dialog manager makes it at
// this scale. That font is checked first: the system must have the face the
// template names, and its base units must give the dialog's client size from
// the template's.
bool CheckTextsFit(HMODULE image, const char* templateName, HWND dialog);

// Every row of the chooser's directory list that is in view, the Drives
// box's selection field and every row of its drop-down list shows the small
// icon of its path whole, as the shell's small image list draws it, inside
// the row, with text after it. The drop-down list is opened for this and
// closed again.
bool CheckChooserRows(HWND chooser);

}  // namespace e2e

#endif
