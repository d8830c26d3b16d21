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

std::wstring wideText(const std::string& text, UINT codePage) {
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), length);
    return wide;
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

// The extended form of a path that names its drive or share, made without
// resolving "." and ".."; empty for any other path.
std::wstring extendedForm(std::wstring path) {
    std::replace(path.begin(), path.end(), L'/', L'\\');
    if (startsWith(path, ExtendedPrefix) || startsWith(path, DevicePrefix))
        return {};
    if (startsWith(path, SharePrefix))
        return std::wstring(ExtendedSharePrefix) + path.substr(SharePrefix.size());
    if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\')
        return std::wstring(ExtendedPrefix) + path;
    return {};
}

} // namespace

FullPathNameFunction fullPathName = GetFullPathNameW;

std::wstring extendedLengthPath(const std::string& path) {
    const std::wstring typed = wideText(path, CP_ACP);
    std::wstring full;
    // Windows documents that it takes a path longer than MAX_PATH here only
    // in extended form. A path without a full form is given to the file
    // function as it is, which then says why it cannot be used.
    if (!fullPath(typed, full)) {
        const std::wstring extended = extendedForm(typed);
        if (extended.empty() || !fullPath(extended, full))
            return typed;
    }
    if (startsWith(full, ExtendedPrefix) || startsWith(full, DevicePrefix))
        return full;
    if (startsWith(full, SharePrefix))
        return std::wstring(ExtendedSharePrefix) + full.substr(SharePrefix.size());
    return std::wstring(ExtendedPrefix) + full;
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

} // namespace kelvane
