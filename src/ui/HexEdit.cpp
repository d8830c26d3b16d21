#include "HexEdit.h"

#include "MainDialog.h"
#include "UiHelpers.h"
#include "WindowHandles.h"
#include "resource.h"

#include <imm.h>

namespace kelvane {

namespace {

// Used only as a set: the repeated 0 changes nothing.
constexpr char Alphabet[] = "01234567890abcdef";

constexpr wchar_t SelectAll = 0x01; // Ctrl+A
constexpr wchar_t Backspace = 0x08;

bool inAlphabet(unsigned code) {
    return code != 0 && code < 0x80 &&
           std::char_traits<char>::find(Alphabet, sizeof Alphabet - 1, static_cast<char>(code)) !=
               nullptr;
}

// A block without a zero is taken whole rather than read beyond.
template <class Char> bool readGlobalText(HGLOBAL data, std::basic_string<Char>& text) {
    const auto* begin = static_cast<const Char*>(GlobalLock(data));
    if (begin == nullptr)
        return false;
    const std::size_t capacity = GlobalSize(data) / sizeof(Char);
    std::size_t length = 0;
    while (length < capacity && begin[length] != 0)
        ++length;
    text.assign(begin, length);
    GlobalUnlock(data);
    return true;
}

// The clipboard's text, the Unicode text first: that is what the edit control pastes.
bool clipboardText(std::wstring& text) {
    if (HANDLE unicode = GetClipboardData(CF_UNICODETEXT))
        return globalText(unicode, text);
    HANDLE ansi = GetClipboardData(CF_TEXT);
    std::string bytes;
    if (ansi == nullptr || !globalText(ansi, bytes))
        return false;
    // Bytes from 0x80 up are outside the alphabet whatever they encode.
    text.clear();
    for (char c : bytes)
        text.push_back(static_cast<unsigned char>(c) < 0x80 ? static_cast<wchar_t>(c) : L'\xFFFD');
    return true;
}

LRESULT passOn(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
    return callPrevious(mainDialogState().compareEditOldProc, field, message, wParam, lParam);
}

// A typed character (WM_CHAR), or one from an input method (WM_IME_CHAR),
// which the control inserts as well.
LRESULT onChar(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
    // The whole UTF-16 code counts: U+0161 is refused although its low byte is 'a'.
    const auto code = static_cast<unsigned>(wParam);
    if (code == SelectAll) {
        // Posted, so that it selects after the control has handled the character.
        PostMessageW(field, EM_SETSEL, 0, -1);
        return passOn(field, message, wParam, lParam);
    }
    if (code == Backspace || inAlphabet(code))
        return passOn(field, message, wParam, lParam);
    return 0;
}

// Input tools may send a character as WM_UNICHAR, which the control inserts
// as it would a typed one: the same alphabet applies.
LRESULT onUnichar(HWND field, WPARAM wParam, LPARAM lParam) {
    const auto code = static_cast<unsigned>(wParam);
    if (code == UNICODE_NOCHAR || code == Backspace || inAlphabet(code))
        return passOn(field, WM_UNICHAR, wParam, lParam);
    return 0;
}

// Shift+Insert pastes: the control may perform it without a WM_PASTE, which
// would skip the paste check, so it is turned into one here.
LRESULT onKeyDown(HWND field, WPARAM wParam, LPARAM lParam) {
    if (wParam == VK_INSERT && GetKeyState(VK_SHIFT) < 0) {
        SendMessageW(field, WM_PASTE, 0, 0);
        return 0;
    }
    if (wParam == VK_RETURN) {
        pressIfEnabled(GetParent(field), IDC_COMPARE);
        return 0;
    }
    return passOn(field, WM_KEYDOWN, wParam, lParam);
}

// Enter is the field's own, not the dialog's default button: the dialog
// manager hands it over only when the field asks for it.
LRESULT onGetDlgCode(HWND field, WPARAM wParam, LPARAM lParam) {
    const LRESULT code = passOn(field, WM_GETDLGCODE, wParam, lParam);
    const auto* pending = reinterpret_cast<const MSG*>(lParam);
    if (pending != nullptr && pending->message == WM_KEYDOWN && pending->wParam == VK_RETURN)
        return code | DLGC_WANTMESSAGE;
    return code;
}

LRESULT onPaste(HWND field, WPARAM wParam, LPARAM lParam) {
    switch (checkPaste(field)) {
    case HexCheck::Invalid: return 1;
    case HexCheck::Longer:
        // The control then keeps what its limit allows, as the text announces.
        MessageBoxA(GetParent(field), loadString(IDS_PASTE_TOO_LONG).c_str(),
                    loadString(IDS_WARNING).c_str(), MB_OK | MB_ICONINFORMATION);
        return passOn(field, WM_PASTE, wParam, lParam);
    case HexCheck::Exact:
    case HexCheck::Shorter: return passOn(field, WM_PASTE, wParam, lParam);
    }
    return 1;
}

} // namespace

HexCheck checkHexText(const std::string& text, unsigned digestBytes) {
    for (char c : text) {
        if (!inAlphabet(static_cast<unsigned char>(c)))
            return HexCheck::Invalid;
    }
    const std::size_t expected = 2 * static_cast<std::size_t>(digestBytes);
    if (text.size() == expected)
        return HexCheck::Exact;
    return text.size() < expected ? HexCheck::Shorter : HexCheck::Longer;
}

bool globalText(HGLOBAL data, std::string& text) {
    return readGlobalText(data, text);
}

bool globalText(HGLOBAL data, std::wstring& text) {
    return readGlobalText(data, text);
}

bool asciiOnly(const std::wstring& wide, std::string& narrow) {
    narrow.clear();
    for (wchar_t c : wide) {
        if (static_cast<unsigned>(c) >= 0x80)
            return false;
        narrow.push_back(static_cast<char>(c));
    }
    return true;
}

HexCheck checkPaste(HWND field) {
    std::wstring pasted;
    {
        const OpenClipboardScope clipboard;
        if (!clipboard.opened || !clipboardText(pasted))
            return HexCheck::Invalid;
    }
    std::string candidate;
    if (!asciiOnly(wideWindowText(field) + pasted, candidate))
        return HexCheck::Invalid;
    const auto limit = static_cast<unsigned>(SendMessageW(field, EM_GETLIMITTEXT, 0, 0));
    return checkHexText(candidate, limit / 2);
}

LRESULT CALLBACK hexEditProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CHAR:
    case WM_IME_CHAR: return onChar(field, message, wParam, lParam);
    case WM_UNICHAR: return onUnichar(field, wParam, lParam);
    case WM_KEYDOWN: return onKeyDown(field, wParam, lParam);
    case WM_GETDLGCODE: return onGetDlgCode(field, wParam, lParam);
    case WM_PASTE: return onPaste(field, wParam, lParam);
    default: return passOn(field, message, wParam, lParam);
    }
}

WNDPROC installHexEdit(HWND field) {
    // Hex digits need no input method, and the control would insert a
    // composition's result without a character message that the filter sees.
    ImmAssociateContextEx(field, nullptr, 0);
    return subclassWindow(field, hexEditProc);
}

bool removeHexEdit(HWND field, WNDPROC previous) {
    return unsubclassWindow(field, hexEditProc, previous);
}

} // namespace kelvane
