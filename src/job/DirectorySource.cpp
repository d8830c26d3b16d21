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
    std::vector<std::string> list;
    std::uint64_t total = 0;
    if (!collectFiles(path, list, total))
        return JobFailed;
    totalBytes = total;
    return feedFiles(
        [&](const feed::ReadAhead::Add& add) {
            for (const std::string& file : list) {
                const walk::Outcome outcome = add(file);
                if (!outcome.ok())
                    return outcome;
            }
            return walk::Outcome{};
        },
        true);
}

bool HashThread::collectFiles(const std::wstring& directory, std::vector<std::string>& list,
                              std::uint64_t& total) {
    // The walk's paths grow from the extended form of the start, so they stay
    // in that form at any depth. A cancel is seen at every file listed, so a
    // long listing (a whole drive, a share) stops at once.
    const walk::Outcome outcome =
        walk::walkDirectory(*directoryListing, utf8Text(directory), request.includeSubdirectories,
                            [&](const std::string& path, std::uint64_t size) -> walk::Outcome {
                                if (cancelled)
                                    return {walk::Failure::Stopped, path, 0};
                                list.push_back(path);
                                total += size;
                                return {};
                            });
    reportFailure(outcome, true);
    return outcome.ok();
}

} // namespace kelvane
