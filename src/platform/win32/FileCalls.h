#pragma once

#include <windows.h>

#include <string>

namespace kelvane::platform {

// ReadFile, replaceable by tests: a read that fails other than at the end
// of the file is otherwise hard to bring about.
using ReadFileFunction = BOOL(WINAPI*)(HANDLE file, LPVOID buffer, DWORD length, LPDWORD read,
                                       LPOVERLAPPED overlapped);
extern ReadFileFunction readFileCall;

// CreateFileW as a file is opened for reading, replaceable by tests: Wine
// can make no name that holds an unpaired surrogate, which Windows can.
using CreateFileFunction = HANDLE(WINAPI*)(LPCWSTR path, DWORD access, DWORD share,
                                           LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                           DWORD flags, HANDLE model);
extern CreateFileFunction openFileCall;

// The calls through which the walk's listing sees a directory's entries and
// what its links lead to, replaceable by tests: most kinds of reparse point
// (sockets, WSL links, cloud files, deduplicated files) cannot be made under
// Wine. information opens path, links followed, and reads what
// GetFileInformationByHandle tells; ERROR_SUCCESS or the reason it could not.
struct ListingCalls {
    HANDLE(WINAPI* findFirst)
    (LPCWSTR pattern, FINDEX_INFO_LEVELS level, LPVOID found, FINDEX_SEARCH_OPS search,
     LPVOID filter, DWORD flags);
    BOOL(WINAPI* findNext)(HANDLE search, LPWIN32_FIND_DATAW found);
    BOOL(WINAPI* findClose)(HANDLE search);
    DWORD (*information)(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& information);
};
extern ListingCalls listingCalls;

} // namespace kelvane::platform
