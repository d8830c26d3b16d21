#pragma once

#include <windows.h>

#include <string>

namespace kelvane {

// GetFullPathNameW, replaceable by tests: Wine takes a path of any length
// where Windows takes one longer than MAX_PATH only in extended form.
using FullPathNameFunction = DWORD(WINAPI*)(LPCWSTR, DWORD, LPWSTR, LPWSTR*);
extern FullPathNameFunction fullPathName;

// Text in the ANSI code page as UTF-16; empty when it holds a byte sequence
// that the code page does not define, so that no name is changed silently.
// Only text from the dialog's fields is in that code page (UTF-8 where the
// manifest's code page takes effect, Windows 10 version 1903 and later).
std::wstring widen(const std::string& text);

// The form of a path that the wide file functions take at any length: the
// full path (GetFullPathNameW, which also resolves ".", ".." and "/") behind
// "\\?\", or behind "\\?\UNC\" for a share. A path that the full path puts
// in the device namespace ("NUL" becomes "\\.\NUL") or that is already in
// extended form stays as it is; a path that names its drive or share and
// has no plain full path (too long) is made full in its extended form.
// Names appended to the result are taken literally: one backslash between
// them, no "." or "..".
std::wstring extendedLengthPath(const std::wstring& path);
// The same of a UTF-8 path (WTF-8, as utf8Text makes it), in whatever code
// page the program runs; a path that is not valid WTF-8 names nothing.
std::wstring extendedLengthPath(const std::string& utf8Path);

// The extended-length form of a name taken literally, part by part: the
// extended form of the working directory, or of the drive or share that the
// name starts with, then each part as it stands ('/' and '\\' separate
// parts, "." is dropped, ".." goes back one part). No full-path step, which
// would drop each part's trailing dots and blanks.
std::wstring literalExtendedPath(const std::wstring& name);
// The same of a UTF-8 name (WTF-8); a name that is not valid WTF-8 names nothing.
std::wstring literalExtendedPath(const std::string& utf8Name);

// The path as users write it: without the extended-length prefix, in the
// ANSI code page.
std::string shownPath(const std::wstring& path);

// The UTF-8 form of wide text, without loss: a surrogate without its
// partner, which Windows' names may hold and UTF-8 cannot, becomes its own
// three bytes (ED A0 80 for U+D800), as WTF-8 writes it. Text without one is
// plain UTF-8.
std::string utf8Text(const std::wstring& text);

// UTF-8 or wide text in the ANSI code page, for the dialog's boxes and its
// jobs; a character that the code page lacks becomes its default character.
std::string ansiText(const std::string& utf8);
std::string ansiText(const std::wstring& text);

// Whether the ANSI code page writes every character of the text, so that
// ansiText gives it back unchanged through widen.
bool ansiWrites(const std::wstring& text);

// The UTF-16 form of UTF-8 text, for showing it: unlike widen, a byte
// sequence that UTF-8 does not define becomes U+FFFD instead of losing the
// whole text, and so does a surrogate without its partner (one U+FFFD for
// its three bytes).
std::wstring wideText(const std::string& utf8);

} // namespace kelvane
