#include "ExtendedPath.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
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

bool isHighSurrogate(std::uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(std::uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void appendUtf8(std::string& text, std::uint32_t codePoint) {
    const auto byte = [&text](std::uint32_t value) { text += static_cast<char>(value); };
    if (codePoint < 0x80) {
        byte(codePoint);
    } else if (codePoint < 0x800) {
        byte(0xC0 | (codePoint >> 6));
        byte(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        byte(0xE0 | (codePoint >> 12));
        byte(0x80 | ((codePoint >> 6) & 0x3F));
        byte(0x80 | (codePoint & 0x3F));
    } else {
        byte(0xF0 | (codePoint >> 18));
        byte(0x80 | ((codePoint >> 12) & 0x3F));
        byte(0x80 | ((codePoint >> 6) & 0x3F));
        byte(0x80 | (codePoint & 0x3F));
    }
}

void appendUtf16(std::wstring& text, std::uint32_t codePoint) {
    if (codePoint < 0x10000) {
        text += static_cast<wchar_t>(codePoint);
        return;
    }
    codePoint -= 0x10000;
    text += static_cast<wchar_t>(0xD800 + (codePoint >> 10));
    text += static_cast<wchar_t>(0xDC00 + (codePoint & 0x3FF));
}

// The code point of the sequence at text[at], moving at past it; false when
// the bytes there are neither UTF-8 nor a surrogate in UTF-8's form.
bool nextCodePoint(const std::string& text, std::size_t& at, std::uint32_t& codePoint) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    std::uint32_t least = 0;
    if (lead < 0x80) {
        codePoint = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        least = 0x10000;
    } else {
        return false;
    }
    if (text.size() - at < length)
        return false;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return false;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < least || codePoint > 0x10FFFF)
        return false;
    at += length;
    return true;
}

// The UTF-16 of WTF-8 text; false on a byte sequence that WTF-8 does not
// define, a surrogate pair written as two surrogates included (a pair is
// one four-byte sequence).
bool decodeWtf8(const std::string& text, std::wstring& wide) {
    wide.clear();
    wide.reserve(text.size());
    bool afterHighSurrogate = false;
    for (std::size_t at = 0; at < text.size();) {
        std::uint32_t codePoint = 0;
        if (!nextCodePoint(text, at, codePoint) ||
            (afterHighSurrogate && isLowSurrogate(codePoint)))
            return false;
        afterHighSurrogate = isHighSurrogate(codePoint);
        appendUtf16(wide, codePoint);
    }
    return true;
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
    std::wstring wide;
    return decodeWtf8(utf8Path, wide) ? extendedLengthPath(wide) : std::wstring();
}

std::wstring literalExtendedPath(const std::string& utf8Name) {
    std::wstring wide;
    return decodeWtf8(utf8Name, wide) ? literalExtendedPath(wide) : std::wstring();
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

namespace {

// Where the part of an extended path that ".." never goes back over ends:
// after "\\?\C:\" or "\\?\UNC\server\share".
std::size_t rootLength(const std::wstring& extended) {
    if (startsWith(extended, ExtendedSharePrefix)) {
        const std::size_t server = extended.find(L'\\', ExtendedSharePrefix.size());
        const std::size_t share =
            server == std::wstring::npos ? server : extended.find(L'\\', server + 1);
        return share == std::wstring::npos ? extended.size() : share;
    }
    const std::size_t drive = ExtendedPrefix.size() + 3;
    return extended.size() >= drive && extended[drive - 2] == L':' ? drive - 1 : extended.size();
}

// Where a name's own parts begin, and the extended form of what comes before.
std::size_t splitBase(const std::wstring& name, std::wstring& base) {
    if (name.size() >= 2 && name[1] == L':') {
        const bool rooted = name.size() >= 3 && name[2] == L'\\';
        base = extendedLengthPath(name.substr(0, rooted ? 3 : 2));
        return rooted ? 3 : 2;
    }
    if (startsWith(name, SharePrefix)) {
        const std::size_t server = name.find(L'\\', SharePrefix.size());
        const std::size_t share =
            server == std::wstring::npos ? server : name.find(L'\\', server + 1);
        const std::size_t end = share == std::wstring::npos ? name.size() : share;
        base = extendedLengthPath(name.substr(0, end));
        return end;
    }
    const bool rooted = !name.empty() && name[0] == L'\\';
    base = extendedLengthPath(std::wstring(rooted ? L"\\" : L"."));
    return rooted ? 1 : 0;
}

} // namespace

std::wstring literalExtendedPath(const std::wstring& name) {
    if (startsWith(name, ExtendedPrefix) || startsWith(name, DevicePrefix))
        return name;
    std::wstring separated = name;
    std::replace(separated.begin(), separated.end(), L'/', L'\\');
    std::wstring path;
    std::size_t at = splitBase(separated, path);
    const std::size_t root = rootLength(path);
    while (path.size() > root && path.back() == L'\\')
        path.pop_back();
    while (at <= separated.size()) {
        std::size_t end = separated.find(L'\\', at);
        if (end == std::wstring::npos)
            end = separated.size();
        const std::wstring part = separated.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == L".")
            continue;
        if (part == L"..") {
            const std::size_t last = path.rfind(L'\\');
            if (path.size() > root && last != std::wstring::npos)
                path.resize(std::max(last, root));
            continue;
        }
        if (path.empty() || path.back() != L'\\')
            path += L'\\';
        path += part;
    }
    // A drive or share itself: its root folder.
    if (path.size() == root)
        path += L'\\';
    return path;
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
    std::string utf8;
    utf8.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t unit = text[i];
        if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1]))
            unit = 0x10000 + ((unit - 0xD800) << 10) + (text[++i] - 0xDC00u);
        appendUtf8(utf8, unit);
    }
    return utf8;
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
    std::wstring wide;
    if (!decodeWtf8(utf8, wide))
        return wideForm(utf8, CP_UTF8, 0);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        if (isHighSurrogate(wide[i]) && i + 1 < wide.size() && isLowSurrogate(wide[i + 1]))
            ++i;
        else if (isHighSurrogate(wide[i]) || isLowSurrogate(wide[i]))
            wide[i] = L'\xFFFD';
    }
    return wide;
}

} // namespace kelvane
