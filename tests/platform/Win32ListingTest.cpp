// The Windows listing's decisions that no test on a real tree can reach.
#include "Win32Listing.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace kelvane::platform {
namespace {

// Where a test cannot make the failure (permissions do not stop root from
// listing), the decision on the search's error stands on its own.
TEST(DirectoryListing, OnlyRunningOutOfEntriesEndsAListing) {
    struct Case {
        DWORD error;
        bool end;
    };
    for (const Case& c : {Case{ERROR_NO_MORE_FILES, true}, Case{ERROR_FILE_NOT_FOUND, true},
                          Case{ERROR_ACCESS_DENIED, false}, Case{ERROR_PATH_NOT_FOUND, false},
                          Case{ERROR_NOT_READY, false}, Case{ERROR_FILENAME_EXCED_RANGE, false},
                          Case{ERROR_CRC, false}}) {
        EXPECT_EQ(isEndOfListing(c.error), c.end) << "error " << c.error;
    }
}

} // namespace
} // namespace kelvane::platform
