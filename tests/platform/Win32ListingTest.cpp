// The Windows listing's decisions that no test on a real tree can reach.
#include "Win32Listing.h"

#include "ExtendedPath.h"
#include "InjectedListing.h"
#include "SystemListing.h"
#include "TemporaryFiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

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

// Only a junction that is both hidden and system is left out: hidden and
// system files, folders and other links count like any other.
TEST(DirectoryListing, HiddenSystemLinksAreJunctionsWithAllFourAttributes) {
    constexpr DWORD link = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;
    constexpr DWORD hiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    constexpr DWORD junction = IO_REPARSE_TAG_MOUNT_POINT;
    struct Case {
        DWORD attributes;
        DWORD tag;
        bool leftOut;
    };
    for (const Case& c :
         {Case{link | hiddenSystem, junction, true},
          Case{link | hiddenSystem | FILE_ATTRIBUTE_READONLY, junction, true},
          Case{link | hiddenSystem, IO_REPARSE_TAG_SYMLINK, false},
          Case{link | hiddenSystem, IO_REPARSE_TAG_CLOUD, false},
          Case{link | FILE_ATTRIBUTE_HIDDEN, junction, false},
          Case{link | FILE_ATTRIBUTE_SYSTEM, junction, false}, Case{link, junction, false},
          Case{FILE_ATTRIBUTE_DIRECTORY | hiddenSystem, 0, false},
          Case{FILE_ATTRIBUTE_REPARSE_POINT | hiddenSystem, junction, false},
          Case{hiddenSystem, 0, false}}) {
        EXPECT_EQ(isHiddenSystemLink(c.attributes, c.tag), c.leftOut)
            << "attributes " << c.attributes << ", tag " << c.tag;
    }
}

// Reparse points by their tag, each as Windows documents it: junctions and
// symbolic links follow the rule of links (only a hidden and system junction
// is left out), whatever cannot be opened says the system's reason, a socket,
// WSL's links and special files and an app execution alias are no regular
// files, a cloud file and a deduplicated or compressed one are read as what
// they are without asking the system, and a tag unknown here is followed as
// the system opens it. Wine makes none of them but symbolic links.
TEST(DirectoryListing, ReparsePointsByTheirTag) {
    using walk::EntryKind;
    constexpr DWORD directory = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    constexpr DWORD file = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT;
    constexpr DWORD hiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    constexpr DWORD offline = FILE_ATTRIBUTE_OFFLINE | 0x00400000; // and RECALL_ON_DATA_ACCESS
    constexpr DWORD ProviderNotRunning = 362; // ERROR_CLOUD_FILE_PROVIDER_NOT_RUNNING
    constexpr DWORD LxSymlink = 0xA000001D, LxFifo = 0x80000024;
    struct Case {
        const wchar_t* name;
        DWORD attributes;
        DWORD tag;
        DWORD opening;
        EntryKind kind;
        int error;
        bool opened;
    };
    const Case cases[] = {
        {L"My Music", directory | hiddenSystem, IO_REPARSE_TAG_MOUNT_POINT, ERROR_ACCESS_DENIED,
         EntryKind::HiddenSystemLink, 0, false},
        {L"hidden symlink", directory | hiddenSystem, IO_REPARSE_TAG_SYMLINK, ERROR_SUCCESS,
         EntryKind::LinkToDirectory, 0, true},
        {L"hidden dangling", directory | hiddenSystem, IO_REPARSE_TAG_SYMLINK, ERROR_PATH_NOT_FOUND,
         EntryKind::DanglingLink, 0, true},
        {L"dir symlink", directory, IO_REPARSE_TAG_SYMLINK, ERROR_SUCCESS,
         EntryKind::LinkToDirectory, 0, true},
        {L"file symlink", file, IO_REPARSE_TAG_SYMLINK, ERROR_SUCCESS, EntryKind::LinkToFile, 0,
         true},
        {L"dangling", file, IO_REPARSE_TAG_SYMLINK, ERROR_FILE_NOT_FOUND, EntryKind::DanglingLink,
         0, true},
        {L"junction", directory, IO_REPARSE_TAG_MOUNT_POINT, ERROR_SUCCESS,
         EntryKind::LinkToDirectory, 0, true},
        {L"denied junction", directory, IO_REPARSE_TAG_MOUNT_POINT, ERROR_ACCESS_DENIED,
         EntryKind::Unopenable, ERROR_ACCESS_DENIED, true},
        {L"socket", file, IO_REPARSE_TAG_AF_UNIX, ERROR_SUCCESS, EntryKind::Special, 0, false},
        {L"wsl link", file, LxSymlink, ERROR_CANT_ACCESS_FILE, EntryKind::Special, 0, false},
        {L"wsl fifo", file, LxFifo, ERROR_CANT_ACCESS_FILE, EntryKind::Special, 0, false},
        {L"alias", file, IO_REPARSE_TAG_APPEXECLINK, ERROR_CANT_ACCESS_FILE, EntryKind::Special, 0,
         false},
        {L"cloud", file | offline, IO_REPARSE_TAG_CLOUD, ProviderNotRunning, EntryKind::File, 0,
         false},
        {L"cloud 3", file | offline, IO_REPARSE_TAG_CLOUD_3, ProviderNotRunning, EntryKind::File, 0,
         false},
        {L"cloud folder", directory, IO_REPARSE_TAG_CLOUD_F, ProviderNotRunning,
         EntryKind::Directory, 0, false},
        {L"hidden cloud folder", directory | hiddenSystem, IO_REPARSE_TAG_CLOUD_1,
         ProviderNotRunning, EntryKind::Directory, 0, false},
        {L"dedup", file, IO_REPARSE_TAG_DEDUP, ERROR_SUCCESS, EntryKind::File, 0, false},
        {L"wof", file, IO_REPARSE_TAG_WOF, ERROR_SUCCESS, EntryKind::File, 0, false},
        {L"unknown", file, 0x8000FFFF, ERROR_SUCCESS, EntryKind::LinkToFile, 0, true},
        {L"unknown unopened", file, 0x8000FFFF, ProviderNotRunning, EntryKind::Unopenable,
         static_cast<int>(ProviderNotRunning), true},
        {L"plain", FILE_ATTRIBUTE_ARCHIVE, IO_REPARSE_TAG_SYMLINK, ERROR_SUCCESS, EntryKind::File,
         0, false},
        {L"plain dir", FILE_ATTRIBUTE_DIRECTORY | hiddenSystem, IO_REPARSE_TAG_MOUNT_POINT,
         ERROR_SUCCESS, EntryKind::Directory, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8Text(c.name));
        const test::InjectedListing injected({{c.name, c.attributes, c.tag, c.opening}});
        SystemListing listing;
        std::vector<walk::Entry> entries;
        ASSERT_EQ(listing.list("C:\\listed", entries), 0);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].kind, c.kind);
        EXPECT_EQ(entries[0].error, c.error);
        EXPECT_EQ(test::InjectedListing::opened.size(), c.opened ? 1u : 0u);
    }
}

// What the walk makes of them: the files read, each failure in its place with
// its reason.
TEST(DirectoryListing, TheWalkTellsEachReparsePointsFailure) {
    constexpr DWORD file = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT;
    const test::InjectedListing injected({
        {L"z cloud", file, IO_REPARSE_TAG_CLOUD_2, ERROR_SUCCESS},
        {L"y socket", file, IO_REPARSE_TAG_AF_UNIX, ERROR_SUCCESS},
        {L"x denied", file, IO_REPARSE_TAG_SYMLINK, ERROR_ACCESS_DENIED},
        {L"w dangling", file, IO_REPARSE_TAG_SYMLINK, ERROR_FILE_NOT_FOUND},
        {L"v dedup", file, IO_REPARSE_TAG_DEDUP, ERROR_SUCCESS},
    });
    const test::TempDirectory start; // a real directory, its entries injected
    SystemListing listing;
    std::vector<std::string> read;
    std::vector<walk::Outcome> failures;
    const walk::Outcome outcome = walk::walkDirectory(
        listing, start.path(), false,
        [&read](const std::string& path, std::uint64_t) {
            read.push_back(path);
            return walk::Outcome{};
        },
        [&failures](const walk::Outcome& failure) {
            failures.push_back(failure);
            return true;
        });
    EXPECT_TRUE(outcome.ok());
    EXPECT_EQ(read, (std::vector<std::string>{start.file("z cloud"), start.file("v dedup")}));
    ASSERT_EQ(failures.size(), 3u);
    EXPECT_EQ(failures[0].failure, walk::Failure::NotAFile);
    EXPECT_EQ(failures[0].path, start.file("y socket"));
    EXPECT_EQ(failures[1].failure, walk::Failure::CannotOpen);
    EXPECT_EQ(failures[1].error, ERROR_ACCESS_DENIED);
    EXPECT_EQ(failures[2].failure, walk::Failure::DanglingLink);
}

} // namespace
} // namespace kelvane::platform
