#include "InjectedListing.h"

#include <gtest/gtest.h>

#include <utility>

namespace kelvane::test {

namespace {

// The one search that the injected listing hands out; never a real handle.
const HANDLE InjectedSearch = reinterpret_cast<HANDLE>(0x5EA2C4);

std::wstring lastName(const std::wstring& path) {
    return path.substr(path.find_last_of(L"\\/") + 1);
}

} // namespace

std::vector<InjectedListing::Listed> InjectedListing::entries;
std::vector<std::wstring> InjectedListing::opened;
std::size_t InjectedListing::next = 0;

InjectedListing::InjectedListing(std::vector<Listed> listed) : previous(platform::listingCalls) {
    entries = std::move(listed);
    opened.clear();
    platform::listingCalls = {findFirst, findNext, findClose, information};
}

InjectedListing::~InjectedListing() {
    platform::listingCalls = previous;
}

void InjectedListing::fill(std::size_t index, LPVOID data) {
    WIN32_FIND_DATAW& found = *static_cast<WIN32_FIND_DATAW*>(data);
    found = {};
    found.dwFileAttributes = entries[index].attributes;
    found.dwReserved0 = entries[index].tag;
    found.nFileSizeLow = 1;
    entries[index].name.copy(found.cFileName, MAX_PATH - 1);
}

HANDLE WINAPI InjectedListing::findFirst(LPCWSTR, FINDEX_INFO_LEVELS, LPVOID found,
                                         FINDEX_SEARCH_OPS, LPVOID, DWORD) {
    next = 0;
    if (entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    fill(next++, found);
    return InjectedSearch;
}

BOOL WINAPI InjectedListing::findNext(HANDLE search, LPWIN32_FIND_DATAW found) {
    EXPECT_EQ(search, InjectedSearch);
    if (next == entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    fill(next++, found);
    return TRUE;
}

BOOL WINAPI InjectedListing::findClose(HANDLE search) {
    EXPECT_EQ(search, InjectedSearch);
    return TRUE;
}

DWORD InjectedListing::information(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& found) {
    const std::wstring name = lastName(path);
    opened.push_back(name);
    found = {};
    for (const Listed& entry : entries) {
        if (entry.name == name)
            return entry.opening;
    }
    return ERROR_FILE_NOT_FOUND;
}

std::map<std::wstring, std::wstring> OpenedInstead::files;

OpenedInstead::OpenedInstead(std::map<std::wstring, std::wstring> instead)
    : previous(platform::openFileCall) {
    files = std::move(instead);
    platform::openFileCall = open;
}

OpenedInstead::~OpenedInstead() {
    platform::openFileCall = previous;
}

HANDLE WINAPI OpenedInstead::open(LPCWSTR path, DWORD access, DWORD share,
                                  LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                  HANDLE model) {
    const auto file = files.find(lastName(path));
    return CreateFileW(file == files.end() ? path : file->second.c_str(), access, share, security,
                       disposition, flags, model);
}

} // namespace kelvane::test
