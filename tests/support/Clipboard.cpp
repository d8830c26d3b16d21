#include "Clipboard.h"

#include "Waiting.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

namespace kelvane::test {

namespace {

constexpr DWORD BusyTimeoutMilliseconds = 10000;

void putOnClipboard(UINT format, const void* data, std::size_t bytes) {
    ASSERT_TRUE(openClipboard()) << "the clipboard stays busy";
    EmptyClipboard();
    if (bytes > 0) {
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
        std::memcpy(GlobalLock(memory), data, bytes);
        GlobalUnlock(memory);
        SetClipboardData(format, memory); // the clipboard's now
    }
    CloseClipboard();
}

} // namespace

bool openClipboard() {
    return waitUntil([] { return OpenClipboard(nullptr) != FALSE; }, BusyTimeoutMilliseconds);
}

bool waitForClipboard() {
    if (!openClipboard())
        return false;
    CloseClipboard();
    return true;
}

std::string clipboardText() {
    if (!openClipboard())
        return "(clipboard busy)";
    std::string text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        text = static_cast<const char*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

void setClipboardText(const std::wstring& text) {
    putOnClipboard(CF_UNICODETEXT, text.c_str(),
                   text.empty() ? 0 : (text.size() + 1) * sizeof(wchar_t));
}

void setClipboardText(const std::string& text) {
    putOnClipboard(CF_TEXT, text.c_str(), text.empty() ? 0 : text.size() + 1);
}

} // namespace kelvane::test
