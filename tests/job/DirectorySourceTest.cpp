// Directory jobs: the order in which files reach the one digest, and the
// trees that must fail rather than give a digest of part of them.
#include "HoldFile.h"
#include "InjectedListing.h"
#include "JobTesting.h"
#include "MessageBoxCatcher.h"
#include "SystemMessage.h"

#include "DirectorySource.h"
#include "FeedLimits.h"
#include "HashThread.h"
#include "SystemListing.h"
#include "UiHelpers.h"

#include <gtest/gtest.h>

namespace kelvane::test {
namespace {

// Every file of these trees holds its own name and a ";", so what was fed
// spells the order.
std::string contentOf(const std::string& relative) {
    return relative.substr(relative.rfind('\\') + 1) + ";";
}

std::string fedInOrder(const std::vector<std::string>& files) {
    std::string fed;
    for (const std::string& file : files)
        fed += contentOf(file);
    return fed;
}

struct OrderCase {
    const char* name;
    std::vector<std::string> files; // relative paths; made under a fresh directory
    bool includeSubdirectories;
    std::vector<std::string> order; // the files whose contents are fed, in feed order
    const char* pathSuffix;         // appended to the directory's path as typed
};

void PrintTo(const OrderCase& c, std::ostream* out) {
    *out << c.name;
}

class Order : public testing::TestWithParam<OrderCase> {};

TEST_P(Order, FilesAreFedDescendingByNameDepthFirst) {
    const OrderCase& param = GetParam();
    TempDirectory temp;
    for (const std::string& file : param.files)
        temp.make("tree\\" + file, contentOf(file));
    temp.makeDirectory("tree");

    JobOutcome outcome = runJob(makeRequest(
        SourceDirectory, temp.path() + "\\tree" + param.pathSuffix, param.includeSubdirectories));

    ASSERT_NE(outcome.recorded(), nullptr);
    EXPECT_EQ(outcome.recorded()->fed, fedInOrder(param.order));
    EXPECT_EQ(outcome.totalBytes, fedInOrder(param.order).size());
}

const std::vector<std::string> mixedTree = {"a.txt", "sub\\x.bin", "sub\\y.bin", "z.txt"};

INSTANTIATE_TEST_SUITE_P(
    Trees, Order,
    testing::Values(
        OrderCase{
            "Descending", {"a.txt", "c.txt", "b.txt"}, false, {"c.txt", "b.txt", "a.txt"}, ""},
        OrderCase{"LongerNameFirst", {"a", "ab"}, false, {"ab", "a"}, ""},
        OrderCase{"ByteWiseNotNumeric", {"10.txt", "9.txt"}, false, {"9.txt", "10.txt"}, ""},
        OrderCase{"HighBytesAboveLetters", {"z", "\xC3\xA8"}, false, {"\xC3\xA8", "z"}, ""},
        // U+10000 is above U+FF5E in UTF-8, below it in UTF-16.
        OrderCase{"BytesOfUtf8NotUtf16",
                  {"\xEF\xBD\x9E", "\xF0\x90\x80\x80"},
                  false,
                  {"\xF0\x90\x80\x80", "\xEF\xBD\x9E"},
                  ""},
        OrderCase{"SubDirectoriesInterleaved",
                  mixedTree,
                  true,
                  {"z.txt", "sub\\y.bin", "sub\\x.bin", "a.txt"},
                  ""},
        OrderCase{"WithoutSubDirectories", mixedTree, false, {"z.txt", "a.txt"}, ""},
        OrderCase{"TrailingBackslash",
                  mixedTree,
                  true,
                  {"z.txt", "sub\\y.bin", "sub\\x.bin", "a.txt"},
                  "\\"},
        OrderCase{"DepthFirst",
                  {"b\\c\\d.txt", "b\\e.txt", "a.txt", "c.txt"},
                  true,
                  {"c.txt", "b\\e.txt", "b\\c\\d.txt", "a.txt"},
                  ""},
        OrderCase{"Empty", {}, true, {}, ""},
        OrderCase{"OnlySubDirectoriesWithoutThem", {"sub\\x.bin"}, false, {}, ""}),
    [](const testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

// Names that differ only in case exist side by side only when made on the Unix side.
TEST(DirectoryOrder, LowercaseNamesComeBeforeUppercase) {
    if (unixMadeTrees().empty())
        GTEST_SKIP() << "needs the trees made on the Unix side (KELVANE_JOB_TREES)";
    JobOutcome outcome = runJob(makeRequest(SourceDirectory, unixMadeTrees() + "\\cases"));
    ASSERT_NE(outcome.recorded(), nullptr);
    EXPECT_EQ(outcome.recorded()->fed, fedInOrder({"b.txt", "a.txt", "B.txt", "A.txt"}));
}

// The shell made "names" with è (U+00E8) in UTF-8 on the Unix side: the name
// that these tests write as "\xC3\xA8" is that file, and sorts above letters.
TEST(DirectoryOrder, Utf8NameIsTheNameOnTheUnixSide) {
    if (unixMadeTrees().empty())
        GTEST_SKIP() << "needs the trees made on the Unix side (KELVANE_JOB_TREES)";
    const std::string names = unixMadeTrees() + "\\names";
    HANDLE file = CreateFileW(longPath(names + "\\\xC3\xA8").c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << "no file of that name on the Unix side";
    CloseHandle(file);
    JobOutcome outcome = runJob(makeRequest(SourceDirectory, names));
    ASSERT_NE(outcome.recorded(), nullptr);
    EXPECT_EQ(outcome.recorded()->fed, fedInOrder({"\xC3\xA8", "z"}));
}

// sub holds "up" (its parent, the walk's start), "self" (itself) and "side"
// (a directory outside the walk): only the links back up the way are left out.
TEST(DirectoryLinks, LinksBackUpTheWayContributeNothing) {
    if (unixMadeTrees().empty())
        GTEST_SKIP() << "needs the trees made on the Unix side (KELVANE_JOB_TREES)";
    MessageBoxCatcher boxes;
    JobOutcome outcome =
        runJob(makeRequest(SourceDirectory, unixMadeTrees() + "\\links\\top", true));
    ASSERT_NE(outcome.recorded(), nullptr);
    EXPECT_EQ(outcome.recorded()->fed, fedInOrder({"o.txt", "b.txt", "a.txt"}));
    EXPECT_TRUE(boxes.caught().empty());
}

TEST(DirectoryProgress, RunsOnAcrossFiles) {
    TempDirectory temp;
    for (const char* name : {"a", "b", "c"})
        temp.make(std::string("tree\\") + name, patternBytes(4096));
    ProgressWatcher watcher;
    JobOutcome outcome = runJob(makeRequest(SourceDirectory, temp.path() + "\\tree"));
    ASSERT_NE(outcome.hash, nullptr);
    EXPECT_EQ(watcher.positions, (std::vector<int>{0, 33, 66, 100}));
}

// Cancel as a folder file's chunks end gives no digest of part of the
// folder, whether the press comes with the file's last whole chunk (the
// rest of it then refused) or with that rest, a size that is no multiple of
// 4096; only after the last file's last chunk is it too late, as for every
// source.
TEST(DirectoryProgress, CancelAtTheEndOfAFileGivesNoDigest) {
    TempDirectory temp;
    // Each of 41,160 bytes, whichever comes first: its chunks move the bar
    // to 9, 19, 29, 39 and 49, its last 100 bytes to 50; the other's to 59,
    // 69, 79, 89, 99 and 100.
    temp.make("tree\\a", patternBytes(5 * 4096 + 100, 1));
    temp.make("tree\\b", patternBytes(5 * 4096 + 100, 2));
    struct Case {
        int cancelAt;
        bool digest;
    };
    for (const Case& c : {Case{49, false}, Case{50, false}, Case{100, true}}) {
        SCOPED_TRACE(c.cancelAt);
        ProgressWatcher watcher([&](HWND dialog, int position) {
            if (position == c.cancelAt)
                clickCancel(dialog);
        });
        JobOutcome outcome = runJob(makeRequest(SourceDirectory, temp.path() + "\\tree"));
        EXPECT_EQ(outcome.hash != nullptr, c.digest);
        EXPECT_EQ(watcher.positions.back(), c.cancelAt)
            << "no progress after the cancel: " << testing::PrintToString(watcher.positions);
    }
}

TEST(DirectoryFailure, PathThatIsNoDirectory) {
    TempDirectory temp;
    for (const std::string& path : {temp.make("file.txt", "x"), temp.path() + "\\missing"}) {
        SCOPED_TRACE(path);
        MessageBoxCatcher boxes;
        JobOutcome outcome = runJob(makeRequest(SourceDirectory, path));
        EXPECT_EQ(outcome.hash, nullptr);
        const std::vector<CaughtBox> caught = boxes.caught();
        ASSERT_EQ(caught.size(), 1u);
        EXPECT_EQ(caught[0].caption, "Warning");
        EXPECT_EQ(caught[0].text, "Not a directory!");
        EXPECT_EQ(caught[0].owner, nullptr);
    }
}

// The path that an error box of a directory job names below the text.
std::string naming(const std::string& text, const std::string& path) {
    return text + "\n\n" + path;
}

// Hashes temp\\tree, typed with `suffix`, whose b.txt another process holds
// without sharing: c.txt is fed, then b.txt fails the job and is named;
// a.txt is never opened.
void expectHeldFileNamed(const char* suffix, const std::string& caption) {
    TempDirectory temp;
    temp.make("tree\\c.txt", contentOf("c.txt"));
    const std::string held = temp.make("tree\\b.txt", contentOf("b.txt"));
    temp.make("tree\\a.txt", contentOf("a.txt"));
    FileHolder holder(held);
    ASSERT_TRUE(holder.holding());
    MessageBoxCatcher boxes;
    JobOutcome outcome = runJob(makeRequest(SourceDirectory, temp.path() + suffix));
    EXPECT_EQ(outcome.hash, nullptr);
    EXPECT_EQ(outcome.processedBytes, contentOf("c.txt").size());
    expectOneErrorBox(boxes, naming(systemMessage(ERROR_SHARING_VIOLATION), held), caption);
}

TEST(DirectoryFailure, ListedFileThatCannotBeOpenedStopsTheJob) {
    for (const char* suffix : {"\\tree", "\\tree\\"}) {
        SCOPED_TRACE(suffix);
        expectHeldFileNamed(suffix, "Warning");
    }
}

TEST(DirectoryFailure, ItalianListedFileThatCannotBeOpened) {
    expectHeldFileNamed("\\tree", "Attenzione");
}

TEST(DirectoryFailure, ListedFileThatShrinksWhileItIsRead) {
    TempDirectory temp;
    temp.make("tree\\z.txt", contentOf("z.txt"));
    const std::string shrinking =
        temp.make("tree\\shrinking.bin", patternBytes(feed::HeadBytesAhead + 2 * feed::BlockSize));
    ProgressWatcher watcher([&](HWND, int position) {
        if (position != 1)
            return;
        HANDLE file =
            CreateFileA(shrinking.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
        LARGE_INTEGER end;
        end.QuadPart = feed::HeadBytesAhead;
        EXPECT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN));
        EXPECT_TRUE(SetEndOfFile(file));
        CloseHandle(file);
    });
    MessageBoxCatcher boxes;
    JobOutcome outcome = runJob(makeRequest(SourceDirectory, temp.path() + "\\tree"));
    EXPECT_EQ(outcome.hash, nullptr);
    expectOneErrorBox(boxes, naming("The file could not be read to its end", shrinking));
}

// Every level of this tree lies deeper than MAX_PATH; it is walked like any
// other, from its top or from a directory typed deep inside it.
TEST(DeepTree, IsWalkedAtAnyDepth) {
    TempDirectory temp;
    const std::string level(120, 'd');
    const std::string deep = "tree\\" + level + "\\" + level;
    const std::vector<std::string> files = {deep + "\\a.txt", deep + "\\" + level + "\\x.bin",
                                            deep + "\\z.txt"};
    for (const std::string& file : files)
        temp.make(file, contentOf(file));
    ASSERT_GT((temp.path() + "\\" + deep).size(), static_cast<std::size_t>(MAX_PATH));
    const std::vector<std::string> order = {deep + "\\z.txt", deep + "\\" + level + "\\x.bin",
                                            deep + "\\a.txt"};
    for (const std::string& typed : {temp.path() + "\\tree", temp.path() + "\\" + deep}) {
        SCOPED_TRACE(typed);
        MessageBoxCatcher boxes;
        JobOutcome outcome = runJob(makeRequest(SourceDirectory, typed, true));
        ASSERT_NE(outcome.recorded(), nullptr);
        EXPECT_EQ(outcome.recorded()->fed, fedInOrder(order));
        EXPECT_TRUE(boxes.caught().empty());
    }
}

// The first directory down the chain of single sub-directories under top
// that cannot be listed, with why; empty when every one can.
std::string firstUnlisted(const std::string& top, DWORD& error) {
    std::string directory = top;
    for (;;) {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((longPath(directory) + L"\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            error = GetLastError();
            return directory;
        }
        std::wstring sub;
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..")
                sub = name;
        } while (FindNextFileW(search, &found));
        FindClose(search);
        if (sub.empty())
            return {};
        directory += "\\" + std::string(sub.begin(), sub.end()); // the chain's names are ASCII
    }
}

// Wine cannot reach a directory whose path on the host is longer than the
// host takes, however long a path Windows takes.
TEST(DirectoryFailure, SubDirectoryThatCannotBeListedIsNamed) {
    if (unixMadeTrees().empty())
        GTEST_SKIP() << "needs the trees made on the Unix side (KELVANE_JOB_TREES)";
    DWORD error = ERROR_SUCCESS;
    const std::string unlisted = firstUnlisted(unixMadeTrees() + "\\far", error);
    ASSERT_FALSE(unlisted.empty());

    MessageBoxCatcher boxes;
    JobOutcome outcome = runJob(makeRequest(SourceDirectory, unixMadeTrees() + "\\far", true));
    EXPECT_EQ(outcome.hash, nullptr);
    EXPECT_EQ(outcome.processedBytes, 0u); // nothing is fed before the whole tree is listed
    expectOneErrorBox(boxes, naming(systemMessage(error), unlisted));
}

// "null" is a link to the host's null device: z.txt is fed, then the job
// fails on the device and names it.
void expectDeviceNamed(const std::string& text, const std::string& caption) {
    if (unixMadeTrees().empty())
        GTEST_SKIP() << "needs the trees made on the Unix side (KELVANE_JOB_TREES)";
    MessageBoxCatcher boxes;
    JobOutcome outcome = runJob(makeRequest(SourceDirectory, unixMadeTrees() + "\\devices"));
    EXPECT_EQ(outcome.hash, nullptr);
    EXPECT_EQ(outcome.processedBytes, contentOf("z.txt").size());
    expectOneErrorBox(boxes, naming(text, unixMadeTrees() + "\\devices\\null"), caption);
}

TEST(DirectoryFailure, ListedDeviceStopsTheJob) {
    expectDeviceNamed("Only files stored on a disk can be hashed", "Warning");
}

TEST(DirectoryFailure, ItalianListedDevice) {
    expectDeviceNamed("Si può calcolare l'hash solo di file su disco", "Attenzione");
}

// The system's listing of every directory, and one more entry that Wine
// never lists, in place of the job's listing while it exists.
class ListingWithEntry : public platform::SystemListing {
public:
    explicit ListingWithEntry(walk::Entry entry) : entry(entry), previous(directoryListing) {
        directoryListing = this;
    }
    ~ListingWithEntry() override { directoryListing = previous; }
    ListingWithEntry(const ListingWithEntry&) = delete;
    ListingWithEntry& operator=(const ListingWithEntry&) = delete;

    int list(const std::string& directory, std::vector<walk::Entry>& entries) override {
        const int error = SystemListing::list(directory, entries);
        entries.push_back(entry);
        return error;
    }

private:
    walk::Entry entry;
    walk::Listing* previous;
};

// temp\tree holds z.txt and a.txt, and "gone" is listed between them: the
// job fails on it and names it before any file is fed.
void expectEntriesThatStopTheWalk(const std::string& notOnDisk, const std::string& caption) {
    struct Case {
        walk::EntryKind kind;
        int error;
        std::string text;
    };
    const Case cases[] = {
        {walk::EntryKind::DanglingLink, 0, systemMessage(ERROR_PATH_NOT_FOUND)},
        {walk::EntryKind::Special, 0, notOnDisk},
        {walk::EntryKind::Unopenable, ERROR_ACCESS_DENIED, systemMessage(ERROR_ACCESS_DENIED)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TempDirectory temp;
        temp.make("tree\\z.txt", contentOf("z.txt"));
        temp.make("tree\\a.txt", contentOf("a.txt"));
        ListingWithEntry listing({"gone", c.kind, 0, c.error});
        MessageBoxCatcher boxes;
        JobOutcome outcome = runJob(makeRequest(SourceDirectory, temp.path() + "\\tree"));
        EXPECT_EQ(outcome.hash, nullptr);
        EXPECT_EQ(outcome.processedBytes, 0u);
        expectOneErrorBox(boxes, naming(c.text, temp.path() + "\\tree\\gone"), caption);
    }
}

TEST(DirectoryFailure, EntriesThatStopTheWalk) {
    expectEntriesThatStopTheWalk("Only files stored on a disk can be hashed", "Warning");
}

TEST(DirectoryFailure, ItalianEntriesThatStopTheWalk) {
    expectEntriesThatStopTheWalk("Si può calcolare l'hash solo di file su disco", "Attenzione");
}

// A name that holds an unpaired surrogate (Windows allows it, Wine cannot
// make it) is shown with U+FFFD in its place.
void expectSurrogateShown(const std::string& notOnDisk, const std::string& caption) {
    TempDirectory temp;
    temp.makeDirectory("tree");
    const InjectedListing listing(
        {{L"a\xD800", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_AF_UNIX,
          ERROR_SUCCESS}});
    MessageBoxCatcher boxes;
    JobOutcome outcome = runJob(makeRequest(SourceDirectory, temp.path() + "\\tree"));
    EXPECT_EQ(outcome.hash, nullptr);
    expectOneErrorBox(boxes, naming(notOnDisk, temp.path() + "\\tree\\a\xEF\xBF\xBD"), caption);
}

TEST(DirectoryFailure, AnUnpairedSurrogateIsShownAsReplacement) {
    expectSurrogateShown("Only files stored on a disk can be hashed", "Warning");
}

TEST(DirectoryFailure, ItalianAnUnpairedSurrogateIsShownAsReplacement) {
    expectSurrogateShown("Si può calcolare l'hash solo di file su disco", "Attenzione");
}

// A profile's "My Music", a junction that is hidden and system and whose
// listing Windows denies, is left out of the walk with its sub-directories.
TEST(DirectoryListing, HiddenSystemLinksContributeNothing) {
    TempDirectory temp;
    temp.make("tree\\z.txt", contentOf("z.txt"));
    temp.make("tree\\a.txt", contentOf("a.txt"));
    ListingWithEntry listing({"My Music", walk::EntryKind::HiddenSystemLink, 0});
    MessageBoxCatcher boxes;
    JobOutcome outcome = runJob(makeRequest(SourceDirectory, temp.path() + "\\tree", true));
    ASSERT_NE(outcome.recorded(), nullptr);
    EXPECT_EQ(outcome.recorded()->fed, fedInOrder({"z.txt", "a.txt"}));
    EXPECT_TRUE(boxes.caught().empty());
}

// The system's listing, counting the directories listed; the user cancels
// while the first one is listed.
class CancelledWhileListed : public platform::SystemListing {
public:
    CancelledWhileListed() : previous(directoryListing) { directoryListing = this; }
    ~CancelledWhileListed() override { directoryListing = previous; }
    CancelledWhileListed(const CancelledWhileListed&) = delete;
    CancelledWhileListed& operator=(const CancelledWhileListed&) = delete;

    int list(const std::string& directory, std::vector<walk::Entry>& entries) override {
        ++listed;
        if (progressDialog) {
            // Sent: the cancel has been taken when this returns.
            SendMessageA(progressDialog, WM_COMMAND, IDCANCEL,
                         reinterpret_cast<LPARAM>(GetDlgItem(progressDialog, IDCANCEL)));
            progressDialog = nullptr;
        }
        return SystemListing::list(directory, entries);
    }

    HWND progressDialog = nullptr;
    int listed = 0;

private:
    walk::Listing* previous;
};

// A long listing (a whole drive, a share) must not run on to its end. The
// files listed first are empty: a cancel is seen at every file, not only at
// one with bytes.
TEST(DirectoryCancel, ACancelWhileListingStopsTheWalkAtOnce) {
    TempDirectory temp;
    temp.make("tree\\z.txt", "");
    temp.make("tree\\y.txt", "");
    for (int i = 0; i < 20; ++i)
        temp.make("tree\\d" + std::to_string(10 + i) + "\\e", "e");
    CancelledWhileListed listing;
    ProgressWatcher watcher([&](HWND dialog, int) {
        if (watcher.positions.empty())
            listing.progressDialog = dialog;
    });
    MessageBoxCatcher boxes;
    JobOutcome outcome = runJob(makeRequest(SourceDirectory, temp.path() + "\\tree", true));
    EXPECT_EQ(outcome.hash, nullptr);
    EXPECT_EQ(outcome.processedBytes, 0u);
    EXPECT_EQ(listing.listed, 1) << "directories were listed after the cancel";
    EXPECT_TRUE(boxes.caught().empty()) << "a cancelled job reports nothing";
}

// No chunk is fed after the first file: only the test at every file sees the cancel.
TEST(DirectoryCancel, ACancelAmongEmptyFilesStopsTheJob) {
    TempDirectory temp;
    temp.make("tree\\z.txt", "z");
    for (int i = 0; i < 300; ++i)
        temp.make("tree\\e" + std::to_string(i), "");
    ProgressWatcher watcher([](HWND dialog, int position) {
        if (position == 100)
            clickCancel(dialog);
    });
    MessageBoxCatcher boxes;
    JobOutcome outcome = runJob(makeRequest(SourceDirectory, temp.path() + "\\tree"));
    EXPECT_EQ(outcome.hash, nullptr);
    EXPECT_EQ(outcome.processedBytes, 1u);
    EXPECT_TRUE(boxes.caught().empty());
}

} // namespace
} // namespace kelvane::test
