#pragma once

#include <windows.h>

#include <string>

namespace kelvane {

// Text in the ANSI code page as UTF-16; empty when it holds a byte sequence
// that the code page does not define, so that no name is changed silently.
std::wstring widen(const std::string& text);

// The path in the form that lets the W file functions reach any depth: the
// full path (GetFullPathNameW, relative to the current directory) behind
// \\?\, or \\?\UNC\ for a share. A path already in the \\?\ or the device
// (\\.\) namespace is returned as it is. Empty on failure, with the reason
// in GetLastError.
std::wstring extendedLengthPath(const std::wstring& path);

} // namespace kelvane
