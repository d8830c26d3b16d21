#include "SumsFormat.h"
#include "ListedNames.h"

#include <gtest/gtest.h>

namespace kelvane::cli {
namespace {

struct Case {
    SumsScope scope;
    const char* line; // the name on a sums line
    const char* file; // a walked file's listed name
    bool listed;
};

void expectListing(char separator, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        ListedNames names(separator);
        SumsLine line;
        line.kind = LineKind::Sum;
        line.scope = c.scope;
        line.name = c.line;
        names.add(line);
        EXPECT_EQ(names.lists(c.file), c.listed) << c.line << " / " << c.file;
    }
}

TEST(ListedNames, AFolderLineListsTheFilesThatItDigestsHoweverItsNameEnds) {
    expectListing('/', {
                           {SumsScope::Tree, "photos/", "photos/a", true},
                           {SumsScope::Tree, "./photos//", "photos/sub/a", true},
                           {SumsScope::Tree, "photos", "./photos//sub/a", true},
                           {SumsScope::Tree, "./", "a", true},
                           {SumsScope::Tree, ".", "./sub/a", true},
                           {SumsScope::Tree, "/", "/etc/a", true},
                           {SumsScope::Tree, "/", "etc/a", false},
                           {SumsScope::Tree, "photos", "photos2/a", false},
                           {SumsScope::Tree, "photos", "photos", false},
                           {SumsScope::Directory, "/", "/a", true},
                           {SumsScope::Directory, "/", "/etc/a", false},
                           {SumsScope::Directory, "photos/", "photos/a", true},
                           {SumsScope::Directory, "photos", "photos/sub/a", false},
                           {SumsScope::Directory, "./", "a", true},
                           {SumsScope::Directory, ".", "sub/a", false},
                           {SumsScope::File, "./a//b", "a/b", true},
                           {SumsScope::File, "a/b/", "a/b", true},
                           {SumsScope::File, "a", "b/a", false},
                       });
}

TEST(ListedNames, OnWindowsBackslashesSeparateNames) {
    expectListing('\\', {
                            {SumsScope::Tree, ".\\photos\\", "photos/sub/a", true},
                            {SumsScope::Directory, "photos\\", "photos/a", true},
                            {SumsScope::Directory, "photos\\", "photos/sub/a", false},
                            {SumsScope::File, "C:\\data\\a", "C:/data/a", true},
                        });
}

} // namespace
} // namespace kelvane::cli
