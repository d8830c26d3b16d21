#pragma once

#include <windows.h>

namespace kelvane {

// The display's pixels per inch (the program is system-DPI-aware), 96 at 100 %.
int displayDpi();

// A length in pixels at 96 DPI, for this display.
int scaledForDisplay(int pixelsAt96);

// Above 100 %, lays out a label and the link that follows it on one line from
// their measured texts: side by side when both fit within the dialog's
// margins, else the link under the label, with the controls below moved down
// and the dialog grown by as much. At 100 % the template stands, and wherever
// both texts fit as they lie nothing moves.
void fitLabelAndLink(HWND dialog, HWND label, HWND link);

} // namespace kelvane
