#include "Walk.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kelvane::walk {
namespace {

std::vector<std::string> walkOrder(std::vector<std::string> names) {
    std::vector<Entry> entries;
    for (const std::string& name : names)
        entries.push_back({name, EntryKind::File, 0});
    orderForWalk(entries);
    std::vector<std::string> ordered;
    for (const Entry& entry : entries)
        ordered.push_back(entry.name);
    return ordered;
}

TEST(WalkOrder, DescendingByBytes) {
    const struct {
        std::vector<std::string> names;
        std::vector<std::string> expected;
    } cases[] = {
        {{"A.txt", "b.txt", "B.txt", "a.txt"}, {"b.txt", "a.txt", "B.txt", "A.txt"}},
        {{"a", "ab"}, {"ab", "a"}},
        {{"10.txt", "9.txt"}, {"9.txt", "10.txt"}},
        // UTF-8 lead bytes lie above every ASCII byte: compared unsigned.
        {{"z", "\xc3\xa9", "\xe4\xb8\xad", "Z"}, {"\xe4\xb8\xad", "\xc3\xa9", "z", "Z"}},
        {{".hidden", "_", "-"}, {"_", ".hidden", "-"}},
        {{"a b", "a", "a\tb"}, {"a b", "a\tb", "a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(walkOrder(c.names), c.expected) << c.names.front();
}

TEST(WalkOrder, JoinAddsOneSeparator) {
    EXPECT_EQ(joinPath("d", "x", '/'), "d/x");
    EXPECT_EQ(joinPath("d/", "x", '/'), "d/x");
    EXPECT_EQ(joinPath("/", "x", '/'), "/x");
    EXPECT_EQ(joinPath("C:\\", "x", '\\'), "C:\\x");
    EXPECT_EQ(joinPath("d/", "x", '\\'), "d/\\x");
}

TEST(WalkSteps, EachKind) {
    const struct {
        EntryKind kind;
        bool recursive;
        bool leadsBack;
        Step expected;
    } cases[] = {
        {EntryKind::File, false, false, Step::Read},
        {EntryKind::File, true, false, Step::Read},
        {EntryKind::LinkToFile, false, false, Step::Read},
        {EntryKind::Directory, false, false, Step::Skip},
        {EntryKind::Directory, true, false, Step::Descend},
        {EntryKind::LinkToDirectory, false, false, Step::Skip},
        {EntryKind::LinkToDirectory, true, false, Step::Descend},
        {EntryKind::LinkToDirectory, true, true, Step::Skip},
        {EntryKind::DanglingLink, false, false, Step::Fail},
        {EntryKind::DanglingLink, true, false, Step::Fail},
        {EntryKind::Special, false, false, Step::Fail},
        {EntryKind::Special, true, false, Step::Fail},
        {EntryKind::HiddenSystemLink, false, false, Step::Skip},
        {EntryKind::HiddenSystemLink, true, false, Step::Skip},
        {EntryKind::Unopenable, false, false, Step::Fail},
        {EntryKind::Unopenable, true, false, Step::Fail},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stepFor(c.kind, c.recursive, c.leadsBack), c.expected)
            << static_cast<int>(c.kind) << " " << c.recursive << " " << c.leadsBack;
    EXPECT_EQ(failureOf(EntryKind::DanglingLink), Failure::DanglingLink);
    EXPECT_EQ(failureOf(EntryKind::Special), Failure::NotAFile);
    EXPECT_EQ(failureOf(EntryKind::Unopenable), Failure::CannotOpen);
}

// A tree in memory: directories by path, links resolved to the directory
// they lead to.
class FakeListing : public Listing {
public:
    static constexpr int NotAFolderError = 20;

    std::map<std::string, std::vector<Entry>> directories;
    std::map<std::string, std::string> links; // link path -> directory path
    std::map<std::string, int> unlistable;
    int identifications = 0;

    std::string resolve(const std::string& path) const {
        const auto link = links.find(path);
        return link == links.end() ? path : link->second;
    }
    bool isDirectory(const std::string& path) override {
        return directories.count(resolve(path)) != 0;
    }
    int list(const std::string& directory, std::vector<Entry>& entries) override {
        if (unlistable.count(directory))
            return unlistable[directory];
        if (!isDirectory(directory))
            return NotAFolderError;
        const auto& found = directories.at(resolve(directory));
        entries.insert(entries.end(), found.begin(), found.end());
        return 0;
    }
    bool identify(const std::string& path, DirectoryId& id) override {
        ++identifications;
        const std::string target = resolve(path);
        if (!directories.count(target))
            return false;
        id = {7, std::hash<std::string>()(target)};
        return true;
    }
    char separator() const override { return '/'; }
};

struct Visited {
    std::vector<std::string> paths;
    FileVisitor visitor() {
        return [this](const std::string& path, std::uint64_t) {
            paths.push_back(path);
            return Outcome{};
        };
    }
};

FakeListing nestedTree() {
    FakeListing tree;
    tree.directories["d"] = {{"a.txt", EntryKind::File, 1},
                             {"sub", EntryKind::Directory, 0},
                             {"z.txt", EntryKind::File, 1}};
    tree.directories["d/sub"] = {{"x.bin", EntryKind::File, 1},
                                 {"y.bin", EntryKind::File, 1},
                                 {"deeper", EntryKind::Directory, 0}};
    tree.directories["d/sub/deeper"] = {};
    return tree;
}

TEST(WalkDirectory, DepthFirstInDescendingOrder) {
    const struct {
        bool recursive;
        std::vector<std::string> expected;
    } cases[] = {
        {true, {"d/z.txt", "d/sub/y.bin", "d/sub/x.bin", "d/a.txt"}},
        {false, {"d/z.txt", "d/a.txt"}},
    };
    for (const auto& c : cases) {
        FakeListing tree = nestedTree();
        Visited visited;
        EXPECT_TRUE(walkDirectory(tree, "d", c.recursive, visited.visitor()).ok());
        EXPECT_EQ(visited.paths, c.expected) << c.recursive;
        EXPECT_EQ(tree.identifications, 0); // no link, no identity asked
    }
}

TEST(WalkDirectory, LinksBackUpTheWayAreLeftOutAndOthersFollowed) {
    FakeListing tree;
    tree.directories["t"] = {{"f", EntryKind::File, 0}, {"sub", EntryKind::Directory, 0}};
    tree.directories["t/sub"] = {{"up", EntryKind::LinkToDirectory, 0},
                                 {"self", EntryKind::LinkToDirectory, 0},
                                 {"side", EntryKind::LinkToDirectory, 0},
                                 {"g", EntryKind::File, 0}};
    tree.directories["o"] = {{"h", EntryKind::File, 0}};
    tree.links = {{"t/sub/up", "t"}, {"t/sub/self", "t/sub"}, {"t/sub/side", "o"}};
    Visited visited;
    EXPECT_TRUE(walkDirectory(tree, "t", true, visited.visitor()).ok());
    EXPECT_EQ(visited.paths, (std::vector<std::string>{"t/sub/side/h", "t/sub/g", "t/f"}));
}

// The junctions that Windows keeps for older programs deny their listing:
// the walk neither lists nor identifies them, and the folder's digest is that
// of its other entries.
TEST(WalkDirectory, HiddenSystemLinksAreLeftOut) {
    for (const bool recursive : {true, false}) {
        FakeListing tree;
        tree.directories["Documents"] = {{"z", EntryKind::File, 0},
                                         {"My Music", EntryKind::HiddenSystemLink, 0},
                                         {"a", EntryKind::File, 0}};
        tree.directories["Music"] = {{"m", EntryKind::File, 0}};
        tree.links = {{"Documents/My Music", "Music"}};
        tree.unlistable["Documents/My Music"] = 5;
        Visited visited;
        EXPECT_TRUE(walkDirectory(tree, "Documents", recursive, visited.visitor()).ok());
        EXPECT_EQ(visited.paths, (std::vector<std::string>{"Documents/z", "Documents/a"}));
        EXPECT_EQ(tree.identifications, 0);
    }
}

TEST(WalkDirectory, TheSameDirectoryTwiceSideBySideIsWalkedTwice) {
    FakeListing tree;
    tree.directories["t"] = {{"b", EntryKind::LinkToDirectory, 0},
                             {"a", EntryKind::LinkToDirectory, 0}};
    tree.directories["o"] = {{"h", EntryKind::File, 0}};
    tree.links = {{"t/a", "o"}, {"t/b", "o"}};
    Visited visited;
    EXPECT_TRUE(walkDirectory(tree, "t", true, visited.visitor()).ok());
    EXPECT_EQ(visited.paths, (std::vector<std::string>{"t/b/h", "t/a/h"}));
}

TEST(WalkDirectory, FailuresNameTheirPath) {
    const struct {
        const char* what;
        EntryKind kind;
        bool recursive;
        Failure failure;
        int error;
    } cases[] = {
        {"dangling link", EntryKind::DanglingLink, false, Failure::DanglingLink, 0},
        {"FIFO", EntryKind::Special, true, Failure::NotAFile, 0},
        {"sub-directory", EntryKind::Directory, true, Failure::CannotList, 13},
        {"link that cannot be opened", EntryKind::Unopenable, false, Failure::CannotOpen, 5},
    };
    for (const auto& c : cases) {
        FakeListing tree;
        const int opening = c.kind == EntryKind::Unopenable ? c.error : 0;
        tree.directories["r"] = {
            {"z", EntryKind::File, 0}, {"m", c.kind, 0, opening}, {"a", EntryKind::File, 0}};
        tree.unlistable["r/m"] = 13;
        Visited visited;
        const Outcome outcome = walkDirectory(tree, "r", c.recursive, visited.visitor());
        EXPECT_EQ(outcome.failure, c.failure) << c.what;
        EXPECT_EQ(outcome.path, "r/m") << c.what;
        EXPECT_EQ(outcome.error, c.error) << c.what;
        // Files before it were visited, those after it never opened.
        EXPECT_EQ(visited.paths, std::vector<std::string>{"r/z"}) << c.what;
    }
}

TEST(WalkDirectory, AFailureHandlerThatGoesOnSeesEachFailureOnceInPlace) {
    FakeListing tree;
    tree.directories["r"] = {{"z", EntryKind::File, 0},      {"y", EntryKind::DanglingLink, 0},
                             {"x", EntryKind::Directory, 0}, {"w", EntryKind::Special, 0},
                             {"v", EntryKind::Directory, 0}, {"a", EntryKind::File, 0}};
    tree.directories["r/v"] = {{"u", EntryKind::File, 0}, {"t", EntryKind::File, 0}};
    tree.unlistable["r/x"] = 13;
    std::vector<std::string> seen;
    const Outcome outcome = walkDirectory(
        tree, "r", true,
        [&](const std::string& path, std::uint64_t) {
            seen.push_back(path);
            return path == "r/v/u" ? Outcome{Failure::CannotOpen, path, 2} : Outcome{};
        },
        [&](const Outcome& failure) {
            seen.push_back("failed " + failure.path + " " +
                           std::to_string(static_cast<int>(failure.failure)));
            return true;
        });
    EXPECT_TRUE(outcome.ok());
    const auto failed = [](const char* path, Failure failure) {
        return std::string("failed ") + path + " " + std::to_string(static_cast<int>(failure));
    };
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "r/z", failed("r/y", Failure::DanglingLink),
                        failed("r/x", Failure::CannotList), failed("r/w", Failure::NotAFile),
                        "r/v/u", failed("r/v/u", Failure::CannotOpen), "r/v/t", "r/a"}));
}

TEST(WalkDirectory, AFailureHandlerThatStopsOrAStoppedVisitEndsTheWalk) {
    for (const bool goOn : {false, true}) {
        FakeListing tree = nestedTree();
        std::vector<std::string> paths;
        int handled = 0;
        const Outcome outcome = walkDirectory(
            tree, "d", true,
            [&](const std::string& path, std::uint64_t) {
                paths.push_back(path);
                if (paths.size() < 2)
                    return Outcome{};
                return goOn ? Outcome{Failure::Stopped, path, 0}
                            : Outcome{Failure::CannotRead, path, 5};
            },
            [&](const Outcome&) {
                ++handled;
                return goOn;
            });
        EXPECT_EQ(outcome.failure, goOn ? Failure::Stopped : Failure::CannotRead) << goOn;
        EXPECT_EQ(outcome.path, "d/sub/y.bin") << goOn;
        EXPECT_EQ(handled, goOn ? 0 : 1) << goOn;
        EXPECT_EQ(paths.size(), 2u) << goOn;
    }
}

TEST(WalkDirectory, AnUnwalkedSubDirectoryIsNeverListed) {
    FakeListing tree;
    tree.directories["r"] = {{"m", EntryKind::Directory, 0}, {"a", EntryKind::File, 0}};
    tree.unlistable["r/m"] = 13;
    Visited visited;
    EXPECT_TRUE(walkDirectory(tree, "r", false, visited.visitor()).ok());
}

TEST(WalkDirectory, StartPathMustBeADirectory) {
    FakeListing tree = nestedTree();
    Visited visited;
    const Outcome outcome = walkDirectory(tree, "d/a.txt", true, visited.visitor());
    EXPECT_EQ(outcome.failure, Failure::NotADirectory);
    EXPECT_EQ(outcome.path, "d/a.txt");
    // The listing's error tells why: a file, or a start that is not there.
    EXPECT_EQ(outcome.error, FakeListing::NotAFolderError);
    tree.unlistable["gone"] = 2;
    const Outcome gone = walkDirectory(tree, "gone", true, visited.visitor());
    EXPECT_EQ(gone.failure, Failure::NotADirectory);
    EXPECT_EQ(gone.error, 2);
    tree.unlistable["d"] = 5;
    EXPECT_EQ(walkDirectory(tree, "d", true, visited.visitor()).failure, Failure::CannotList);
    EXPECT_TRUE(visited.paths.empty());
}

TEST(WalkDirectory, AVisitorFailureEndsTheWalk) {
    FakeListing tree = nestedTree();
    std::vector<std::string> paths;
    const Outcome outcome =
        walkDirectory(tree, "d", true, [&](const std::string& path, std::uint64_t) {
            paths.push_back(path);
            return paths.size() == 2 ? Outcome{Failure::CannotOpen, path, 2} : Outcome{};
        });
    EXPECT_EQ(outcome.failure, Failure::CannotOpen);
    EXPECT_EQ(outcome.path, "d/sub/y.bin");
    EXPECT_EQ(paths, (std::vector<std::string>{"d/z.txt", "d/sub/y.bin"}));
}

} // namespace
} // namespace kelvane::walk
