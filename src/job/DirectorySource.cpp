#include "DirectorySource.h"

#include "ExtendedPath.h"
#include "HashThread.h"
#include "SystemListing.h"
#include "UiHelpers.h"
#include "resource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelvane {

namespace {

platform::SystemListing systemListing;

} // namespace

walk::Listing* directoryListing = &systemListing;

int HashThread::hashDirectory(const std::wstring& path) {
    std::vector<std::wstring> list;
    std::uint64_t total = 0;
    if (!collectFiles(path, list, total))
        return JobFailed;
    totalBytes = total;
    for (const std::wstring& file : list) {
        if (hashListedFile(file))
            return JobFailed;
    }
    return JobComplete;
}

bool HashThread::collectFiles(const std::wstring& directory, std::vector<std::wstring>& list,
                              std::uint64_t& total) {
    // The walk's paths grow from the extended form of the start, so they stay
    // in that form at any depth.
    const walk::Outcome outcome =
        walk::walkDirectory(*directoryListing, utf8Text(directory), request.includeSubdirectories,
                            [&](const std::string& path, std::uint64_t size) -> walk::Outcome {
                                list.push_back(wideText(path));
                                total += size;
                                return {};
                            });
    if (!outcome.ok())
        reportWalkFailure(outcome);
    return outcome.ok();
}

void HashThread::reportWalkFailure(const walk::Outcome& outcome) {
    const std::wstring path = wideText(outcome.path);
    switch (outcome.failure) {
    case walk::Failure::NotADirectory:
        showErrorBox(loadString(IDS_NOT_A_DIRECTORY), loadString(IDS_WARNING));
        break;
    case walk::Failure::NotAFile: reportAbout(loadString(IDS_NOT_ON_DISK), &path); break;
    case walk::Failure::DanglingLink:
        // What the link leads to is not there.
        reportAbout(systemErrorText(ERROR_PATH_NOT_FOUND), &path);
        break;
    default: // CannotList: the files are only listed here, so none fails
        reportAbout(systemErrorText(static_cast<DWORD>(outcome.error)), &path);
        break;
    }
}

bool HashThread::hashListedFile(const std::wstring& path) {
    return feedFile(path, true) != JobComplete;
}

} // namespace kelvane
