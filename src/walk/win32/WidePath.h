#pragma once

#include <string>

namespace kelvane::walk {

std::wstring widen(const std::string& utf8);
std::string narrow(const wchar_t* text, std::size_t length);
// The full path in extended-length form (\\?\, or \\?\UNC\ for a share),
// which the W functions take at any length.
std::wstring extendedPath(const std::string& utf8);

} // namespace kelvane::walk
