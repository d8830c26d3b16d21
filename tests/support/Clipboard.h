#pragma once

#include <string>

namespace kelvane::test {

// Opens the clipboard for this thread as soon as no other window holds it:
// Wine's X11 driver holds it for a moment after a change, to offer the new
// content to X. False when it stays busy.
bool openClipboard();

// Waits until the clipboard can be opened again after a change, so that a
// command that reads it next does not find it busy; false when it stays busy.
bool waitForClipboard();

// The clipboard's text as CF_TEXT; "(clipboard busy)" when it cannot be opened.
std::string clipboardText();

// Puts text on the clipboard, Unicode as CF_UNICODETEXT and ANSI as CF_TEXT;
// an empty text leaves it empty.
void setClipboardText(const std::wstring& text);
void setClipboardText(const std::string& text);

} // namespace kelvane::test
