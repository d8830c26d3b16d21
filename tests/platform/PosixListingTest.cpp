#include "SystemFile.h"
#include "SystemListing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kelvane::platform {
namespace {

using walk::DirectoryId;
using walk::Entry;
using walk::EntryKind;
using walk::Outcome;
using walk::walkDirectory;

class PosixTree : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/walk-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override { ASSERT_EQ(std::system(("rm -rf '" + root + "'").c_str()), 0); }
    void file(const std::string& name, const std::string& content) {
        std::ofstream(root + "/" + name, std::ios::binary) << content;
    }
    void directory(const std::string& name) {
        ASSERT_EQ(mkdir((root + "/" + name).c_str(), 0755), 0);
    }
    void link(const std::string& target, const std::string& name) {
        ASSERT_EQ(symlink(target.c_str(), (root + "/" + name).c_str()), 0);
    }
    std::string root;
};

TEST_F(PosixTree, ListingTellsEachKind) {
    file("plain", "x");
    directory("dir");
    link("plain", "to-file");
    link("dir", "to-dir");
    link("nowhere", "dangling");
    link("loop-b", "loop-a");
    link("loop-a", "loop-b");
    ASSERT_EQ(mkfifo((root + "/fifo").c_str(), 0644), 0);
    SystemListing listing;
    std::vector<Entry> entries;
    ASSERT_EQ(listing.list(root, entries), 0);
    std::map<std::string, EntryKind> kinds;
    for (const Entry& entry : entries)
        kinds[entry.name] = entry.kind;
    const std::map<std::string, EntryKind> expected = {
        {"plain", EntryKind::File},
        {"dir", EntryKind::Directory},
        {"to-file", EntryKind::LinkToFile},
        {"to-dir", EntryKind::LinkToDirectory},
        {"dangling", EntryKind::DanglingLink},
        {"loop-a", EntryKind::DanglingLink},
        {"loop-b", EntryKind::DanglingLink},
        {"fifo", EntryKind::Special},
    };
    EXPECT_EQ(kinds, expected);
}

TEST_F(PosixTree, IdentityFollowsLinks) {
    directory("dir");
    link("dir", "to-dir");
    SystemListing listing;
    DirectoryId direct{}, linked{}, top{};
    ASSERT_TRUE(listing.identify(root + "/dir", direct));
    ASSERT_TRUE(listing.identify(root + "/to-dir", linked));
    ASSERT_TRUE(listing.identify(root, top));
    EXPECT_EQ(direct, linked);
    EXPECT_FALSE(direct == top);
    EXPECT_FALSE(listing.identify(root + "/missing", top));
    EXPECT_TRUE(listing.isDirectory(root + "/to-dir"));
    EXPECT_FALSE(listing.isDirectory(root + "/missing"));
}

TEST_F(PosixTree, ALinkCycleIsWalkedOnce) {
    directory("top");
    directory("top/sub");
    file("top/sub/f", "1");
    link("..", "top/sub/up");
    link(".", "top/sub/self");
    SystemListing listing;
    std::vector<std::string> paths;
    const Outcome outcome =
        walkDirectory(listing, root + "/top", true, [&](const std::string& path, std::uint64_t) {
            paths.push_back(path);
            return Outcome{};
        });
    EXPECT_TRUE(outcome.ok());
    EXPECT_EQ(paths, std::vector<std::string>{root + "/top/sub/f"});
}

TEST_F(PosixTree, OpeningAWalkedFifoDoesNotWait) {
    ASSERT_EQ(mkfifo((root + "/fifo").c_str(), 0644), 0);
    file("plain", "hello");
    SystemFile fifo;
    ASSERT_EQ(fifo.open(root + "/fifo", Opening::Walked), 0);
    EXPECT_FALSE(fifo.isRegular());
    SystemFile plain;
    ASSERT_EQ(plain.open(root + "/plain", Opening::Walked), 0);
    EXPECT_TRUE(plain.isRegular());
    EXPECT_EQ(plain.size(), 5u);
    SystemFile missing;
    EXPECT_TRUE(isNotFound(missing.open(root + "/missing", Opening::Walked)));
}

// A FIFO that the user names is read as coreutils reads it: opening waits
// for a writer, however late it comes, and every byte it writes is read.
TEST_F(PosixTree, ANamedFifoWaitsForItsWriter) {
    const std::string fifo = root + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::atomic<bool> done{false};
    int error = -1;
    std::string bytes;
    std::thread reader([&] {
        SystemFile file;
        error = file.open(fifo, Opening::Named);
        char buffer[16];
        std::size_t got = 0;
        while (error == 0 && (error = file.read(buffer, sizeof buffer, got)) == 0 && got > 0)
            bytes.append(buffer, got);
        done = true;
    });
    // A writer that does not wait gets in only once the reader has the FIFO
    // open (or is waiting in open for a writer).
    int writer = -1;
    while (!done && (writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
           errno == ENXIO)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (writer >= 0) {
        EXPECT_EQ(write(writer, "abc", 3), 3);
        ::close(writer);
    }
    reader.join();
    EXPECT_EQ(error, 0);
    EXPECT_EQ(bytes, "abc");
}

TEST_F(PosixTree, ADirectoryOpensAsNoFile) {
    directory("dir");
    for (const Opening how : {Opening::Named, Opening::Walked}) {
        SystemFile file;
        EXPECT_TRUE(isADirectory(file.open(root + "/dir", how)));
    }
    SystemFile plain;
    file("plain", "x");
    EXPECT_FALSE(isADirectory(plain.open(root + "/plain", Opening::Named)));
}

} // namespace
} // namespace kelvane::platform
