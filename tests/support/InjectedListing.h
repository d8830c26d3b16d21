#pragma once

#include "FileCalls.h"

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace kelvane::test {

// Every directory that the walk's listing lists holds these entries, and
// opening one of them to follow it gives what the entry says, in place of
// the system's: while it exists.
class InjectedListing {
public:
    struct Listed {
        std::wstring name;
        DWORD attributes;
        DWORD tag;     // the reparse tag, read only for a reparse point
        DWORD opening; // what opening it, links followed, gives
    };

    explicit InjectedListing(std::vector<Listed> listed);
    ~InjectedListing();
    InjectedListing(const InjectedListing&) = delete;
    InjectedListing& operator=(const InjectedListing&) = delete;

    static std::vector<std::wstring> opened; // the names followed, in order

private:
    static void fill(std::size_t index, LPVOID data);
    static HANDLE WINAPI findFirst(LPCWSTR pattern, FINDEX_INFO_LEVELS level, LPVOID found,
                                   FINDEX_SEARCH_OPS search, LPVOID filter, DWORD flags);
    static BOOL WINAPI findNext(HANDLE search, LPWIN32_FIND_DATAW found);
    static BOOL WINAPI findClose(HANDLE search);
    static DWORD information(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& found);

    static std::vector<Listed> entries;
    static std::size_t next;
    const platform::ListingCalls previous;
};

// Files opened for reading under a name that Wine cannot make are opened
// from a real file in its place: while it exists, a path whose last name is
// a key opens the path that it maps to.
class OpenedInstead {
public:
    explicit OpenedInstead(std::map<std::wstring, std::wstring> instead);
    ~OpenedInstead();
    OpenedInstead(const OpenedInstead&) = delete;
    OpenedInstead& operator=(const OpenedInstead&) = delete;

private:
    static HANDLE WINAPI open(LPCWSTR path, DWORD access, DWORD share,
                              LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                              HANDLE model);

    static std::map<std::wstring, std::wstring> files;
    const platform::CreateFileFunction previous;
};

} // namespace kelvane::test
