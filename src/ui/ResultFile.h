#pragma once

#include <windows.h>

#include <string>

namespace kelvane {

// How many names a save tries for its temporary file before it gives up.
constexpr unsigned TemporaryAttempts = 100;

// The name of the temporary file that try `attempt` of a save with `seed`
// creates in the target's folder.
std::wstring temporaryName(DWORD seed, unsigned attempt);

// Writes text as the whole content of an open file and flushes it to disk;
// ERROR_SUCCESS or the failure's code. Replaceable by tests, which cannot
// fill a disk.
using ResultWriteFunction = DWORD (*)(HANDLE file, const std::string& text);
extern ResultWriteFunction writeResult;

// ReplaceFileW, replaceable by tests: Wine's carries none of the replaced
// file's attributes over, which Windows' does.
using ReplaceFileFunction = BOOL(WINAPI*)(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup,
                                          DWORD flags, LPVOID exclude, LPVOID reserved);
extern ReplaceFileFunction replaceExistingFile;

// Set beside the failure's code in replaceFile's result when a file that was
// written in place could not be given its old bytes back: it holds neither
// text. Codes that applications define carry this bit, the system's never.
constexpr DWORD LeftChanged = 0x20000000;

// Makes path (in the ANSI code page, of any length) hold exactly text. The
// text goes first into a new file in the same folder, which becomes a new
// file of that name, or replaces an existing one with ReplaceFileW, which
// keeps the replaced file's attributes, security, streams and identity. A
// file with more than one name (hard links) is written in place instead,
// once the new file has shown that the bytes can be written, so that every
// name keeps seeing one file; a write that fails there gives the file its
// old bytes back, or says LeftChanged when it cannot. A failure before the replacement leaves any
// file of that name as it was, and no new file behind; so does a failed
// replacement, which keeps the replaced file under a backup name of the
// temporary files' kind until the replacement is done. The seed picks the
// temporary names, so that saves at different times rarely meet one
// another's. ERROR_SUCCESS, or the code of the failure.
DWORD replaceFile(const std::string& path, const std::string& text, DWORD seed = GetTickCount());

// What the box of a failed save says: the system's text for the failure and,
// after LeftChanged, that the file was left changed.
std::string saveFailureText(DWORD result);

} // namespace kelvane
