#pragma once

#include <windows.h>

#include <string>

namespace kelvane {

// The verdict on a candidate hash text; positive means acceptable.
enum class HexCheck : int {
    Invalid = 0, // a character outside 0-9 and a-f (for a paste: no text at all)
    Exact = 1,   // exactly two characters per digest byte
    Shorter = 2, // fewer, none included
    Longer = -1, // more
};

constexpr bool acceptable(HexCheck check) {
    return static_cast<int>(check) > 0;
}

HexCheck checkHexText(const std::string& text, unsigned digestBytes);

// The text of a global memory block (clipboard or dragged data) up to its
// zero, never past its end; false when the block does not lock.
bool globalText(HGLOBAL data, std::string& text);
bool globalText(HGLOBAL data, std::wstring& text);

// Narrows text that holds only ASCII; false for anything else.
bool asciiOnly(const std::wstring& wide, std::string& narrow);

// The verdict on the field's whole text followed by the clipboard's text, as
// if a paste appended; the digest size is half the field's text limit.
HexCheck checkPaste(HWND field);

// The compare field's procedure: lets in only lowercase hex digits, typed
// (judged by the whole UTF-16 character) or pasted, up to the field's limit;
// Enter runs Compare.
LRESULT CALLBACK hexEditProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam);

// Detaches input methods from the field, subclasses it with hexEditProc and
// returns the previous procedure.
WNDPROC installHexEdit(HWND field);
// Gives the field its previous procedure back (unsubclassWindow); returns
// whether it has it again.
bool removeHexEdit(HWND field, WNDPROC previous);

} // namespace kelvane
