#include "LongPath.h"

#include <cwchar>

namespace kelvane {

namespace {

bool startsWith(const std::wstring& text, const wchar_t* prefix) {
    return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

// Empty on failure, with the reason in GetLastError.
std::wstring fullPath(const std::wstring& path) {
    std::wstring full(MAX_PATH, L'\0');
    // Once more when it did not fit, and once again should the current
    // directory, which a relative path depends on, grow in between.
    for (int tries = 0; tries < 3; ++tries) {
        SetLastError(ERROR_SUCCESS);
        const DWORD length =
            GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) {
            // Wine gives no reason for an empty path.
            if (GetLastError() == ERROR_SUCCESS)
                SetLastError(ERROR_INVALID_NAME);
            return {};
        }
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length); // the size that it needs, terminator included
    }
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return {};
}

} // namespace

std::wstring widen(const std::string& text) {
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length =
        MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
    return wide;
}

std::wstring extendedLengthPath(const std::wstring& path) {
    // These bypass the parsing of Win32 paths already; another prefix would
    // make them name something else.
    if (startsWith(path, L"\\\\?\\") || startsWith(path, L"\\\\.\\"))
        return path;
    const std::wstring full = fullPath(path);
    if (full.empty())
        return {};
    // A reserved device name (NUL, CON) comes back in the device namespace.
    if (startsWith(full, L"\\\\.\\") || startsWith(full, L"\\\\?\\"))
        return full;
    if (startsWith(full, L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

} // namespace kelvane
