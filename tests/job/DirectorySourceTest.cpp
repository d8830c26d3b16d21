// Directory jobs: the order in which files reach the one digest, and the
// trees that must fail rather than give a digest of part of them.
#include "HoldFile.h"
#include "JobTesting.h"
#include "MessageBoxCatcher.h"

#include "DirectorySource.h"
#include "HashThread.h"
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
        OrderCase{"HighBytesAboveLetters", {"z", "\xE8"}, false, {"\xE8", "z"}, ""},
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

TEST(DirectoryFailure, ListedFileThatCannotBeOpenedStopsTheJob) {
    TempDirectory temp;
    temp.make("tree\\c.txt", contentOf("c.txt"));
    const std::string locked = temp.make("tree\\b.txt", contentOf("b.txt"));
    temp.make("tree\\a.txt", contentOf("a.txt"));
    FileHolder holder(locked);
    ASSERT_TRUE(holder.holding());
    MessageBoxCatcher boxes;
    JobOutcome outcome = runJob(makeRequest(SourceDirectory, temp.path() + "\\tree"));
    EXPECT_EQ(outcome.hash, nullptr);
    EXPECT_EQ(outcome.processedBytes, contentOf("c.txt").size()); // a.txt was never opened
    const std::vector<CaughtBox> caught = boxes.caught();
    ASSERT_EQ(caught.size(), 1u);
    EXPECT_EQ(caught[0].caption, "Warning");
    EXPECT_EQ(caught[0].text, systemErrorText(ERROR_SHARING_VIOLATION));
}

// A sub-directory whose search pattern is longer than the ANSI functions
// take cannot be listed, on Windows as under Wine.
TEST(DirectoryFailure, SubDirectoryThatCannotBeListedFailsTheJob) {
    TempDirectory temp;
    temp.make("tree\\a.txt", contentOf("a.txt"));
    const std::string deep = temp.path() + "\\tree\\" + std::string(MAX_PATH - 10, 'd');
    ASSERT_TRUE(CreateDirectoryW(longPath(deep).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(longPath(deep + "\\inside").c_str(), nullptr));
    WIN32_FIND_DATAA found;
    ASSERT_EQ(FindFirstFileA((deep + "\\*.*").c_str(), &found), INVALID_HANDLE_VALUE);
    const DWORD error = GetLastError();

    MessageBoxCatcher boxes;
    JobOutcome outcome = runJob(makeRequest(SourceDirectory, temp.path() + "\\tree", true));
    EXPECT_EQ(outcome.hash, nullptr);
    EXPECT_EQ(outcome.processedBytes, 0u); // nothing is fed before the whole tree is listed
    const std::vector<CaughtBox> caught = boxes.caught();
    ASSERT_EQ(caught.size(), 1u);
    EXPECT_EQ(caught[0].caption, "Warning");
    EXPECT_EQ(caught[0].text, systemErrorText(error));
}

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
} // namespace kelvane::test
