#include "ExtendedPath.h"

#include <windows.h>

#include <algorithm>
#include <string_view>

namespace kelvane {

namespace {

constexpr std::wstring_view ExtendedPrefix = L"\\\\?\\";
constexpr std::wstring_view ExtendedSharePrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view DevicePrefix = L"\\\\.\\";
constexpr std::wstring_view SharePrefix = L"\\\\";

bool startsWith(const std::wstring& text, std::wstring_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string narrowText(const std::wstring& text, UINT codePage) {
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

std::wstring wideForm(const std::string& text, UINT codePage, DWORD flags) {
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, flags, text.data(), size, wide.data(), length);
    return wide;
}

bool fullPath(const std::wstring& path, std::wstring& full) {
    full.assign(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            fullPathName(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return false;
        // Too small a buffer: the length asked for counts the terminator too.
        const bool fits = length < full.size();
        full.resize(length);
        if (fits)
            return true;
    }
}

// The extended form of a full path.
std::wstring extendedForm(const std::wstring& full) {
    if (startsWith(full, ExtendedPrefix) || startsWith(full, DevicePrefix))
        return full;
    if (startsWith(full, SharePrefix))
        return std::wstring(ExtendedSharePrefix) + full.substr(SharePrefix.size());
    return std::wstring(ExtendedPrefix) + full;
}

// Whether a path with backslashes names its drive or its share, so that its
// extended form can be made before its full path.
bool namesItsRoot(const std::wstring& path) {
    if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\')
        return true;
    return startsWith(path, SharePrefix) && !startsWith(path, ExtendedPrefix) &&
           !startsWith(path, DevicePrefix);
}

} // namespace

FullPathNameFunction fullPathName = GetFullPathNameW;

std::wstring widen(const std::string& text) {
    return wideForm(text, CP_ACP, MB_ERR_INVALID_CHARS);
}

std::wstring extendedLengthPath(const std::string& utf8Path) {
    return extendedLengthPath(wideForm(utf8Path, CP_UTF8, MB_ERR_INVALID_CHARS));
}

std::wstring extendedLengthPath(const std::wstring& typed) {
    // These bypass the parsing of Win32 paths already: made full again, their
    // dots and slashes would name something else.
    if (startsWith(typed, ExtendedPrefix) || startsWith(typed, DevicePrefix))
        return typed;
    std::wstring full;
    if (fullPath(typed, full))
        return extendedForm(full);
    // Windows documents that it takes a path longer than MAX_PATH here only
    // in extended form, which takes no forward slashes.
    std::wstring backslashed = typed;
    std::replace(backslashed.begin(), backslashed.end(), L'/', L'\\');
    if (namesItsRoot(backslashed) && fullPath(extendedForm(backslashed), full))
        return full;
    // The file function that is given a path without a full form says why.
    return typed;
}

std::string shownPath(const std::wstring& path) {
    if (startsWith(path, ExtendedSharePrefix))
        return narrowText(std::wstring(SharePrefix) + path.substr(ExtendedSharePrefix.size()),
                          CP_ACP);
    if (startsWith(path, ExtendedPrefix))
        return narrowText(path.substr(ExtendedPrefix.size()), CP_ACP);
    return narrowText(path, CP_ACP);
}

std::string utf8Text(const std::wstring& text) {
    return narrowText(text, CP_UTF8);
}

std::string ansiText(const std::string& utf8) {
    return ansiText(wideText(utf8));
}

std::string ansiText(const std::wstring& text) {
    return narrowText(text, CP_ACP);
}

bool ansiWrites(const std::wstring& text) {
    // A round trip, since the UTF-8 code page reports no default character.
    return widen(ansiText(text)) == text;
}

std::wstring wideText(const std::string& utf8) {
    return wideForm(utf8, CP_UTF8, 0);
}

} // namespace kelvane
