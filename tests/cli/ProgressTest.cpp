#include "Progress.h"

#include <gtest/gtest.h>

namespace kelvane::cli {
namespace {

TEST(ProgressLine, Text) {
    const struct {
        std::uint64_t bytes;
        std::uint64_t files;
        std::uint64_t total;
        double seconds;
        std::string expected;
    } cases[] = {
        {0, 0, 0, 1.0, "0 B, 0 files, 0 B/s"},
        {512, 1, 0, 1.0, "512 B, 1 file, 512 B/s"},
        {3 << 20, 7, 0, 2.0, "3.0 MiB, 7 files, 1.5 MiB/s"},
        {1 << 30, 2, 3u << 30, 4.0, "1.0 GiB, 2 files, 256.0 MiB/s, 8 s left"},
        {5, 1, 5, 1.0, "5 B, 1 file, 5 B/s, 0 s left"},
        // A file that grew past the total at opening: no time left to tell.
        {9, 1, 5, 1.0, "9 B, 1 file, 9 B/s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgressLine::text(c.bytes, c.files, c.total, c.seconds), c.expected);
}

} // namespace
} // namespace kelvane::cli
