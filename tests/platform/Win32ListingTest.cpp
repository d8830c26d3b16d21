// The Windows listing's decisions that no test on a real tree can reach.
#include "Win32Listing.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace kelvane::platform {
namespace {

// Where a test cannot make the failure (permissions do not stop root from
// listing, and no search of a real tree stops early), the decisions on the
// searches' errors stand on their own. A search that finds nothing at its
// start has an empty directory; one that stops later has listed it all only
// when it ran out of entries: an error that FindFirstFileExW gives for "no
// entries" means a listing cut short when FindNextFileW gives it.
TEST(DirectoryListing, OnlyRunningOutOfEntriesEndsAListing) {
    struct Case {
        DWORD error;
        bool empty; // from FindFirstFileExW
        bool end;   // from FindNextFileW
    };
    for (const Case& c :
         {Case{ERROR_NO_MORE_FILES, true, true}, Case{ERROR_FILE_NOT_FOUND, true, false},
          Case{ERROR_ACCESS_DENIED, false, false}, Case{ERROR_PATH_NOT_FOUND, false, false},
          Case{ERROR_NOT_READY, false, false}, Case{ERROR_FILENAME_EXCED_RANGE, false, false},
          Case{ERROR_CRC, false, false}, Case{ERROR_NETNAME_DELETED, false, false}}) {
        EXPECT_EQ(isEmptyListing(c.error), c.empty) << "error " << c.error;
        EXPECT_EQ(isEndOfListing(c.error), c.end) << "error " << c.error;
    }
}

// Only a link to a directory that is both hidden and system is left out:
// hidden and system files and folders count like any other.
TEST(DirectoryListing, HiddenSystemLinksAreThoseWithAllFourAttributes) {
    constexpr DWORD link = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;
    constexpr DWORD hiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    struct Case {
        DWORD attributes;
        bool leftOut;
    };
    for (const Case& c :
         {Case{link | hiddenSystem, true},
          Case{link | hiddenSystem | FILE_ATTRIBUTE_READONLY, true},
          Case{link | FILE_ATTRIBUTE_HIDDEN, false}, Case{link | FILE_ATTRIBUTE_SYSTEM, false},
          Case{link, false}, Case{FILE_ATTRIBUTE_DIRECTORY | hiddenSystem, false},
          Case{FILE_ATTRIBUTE_REPARSE_POINT | hiddenSystem, false}, Case{hiddenSystem, false}}) {
        EXPECT_EQ(isHiddenSystemLink(c.attributes), c.leftOut) << "attributes " << c.attributes;
    }
}

} // namespace
} // namespace kelvane::platform
