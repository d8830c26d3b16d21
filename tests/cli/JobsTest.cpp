// What the options say of the threads that read one disk at once.
#include "Jobs.h"

#include <gtest/gtest.h>

namespace kelvane::cli {
namespace {

TEST(TurnRule, OneOnASpinningDiskUnlessReadersAreGiven) {
    Options options;
    const feed::TurnRule plain = turnRule(options);
    EXPECT_EQ(plain.readers, 1u);
    EXPECT_FALSE(plain.everyDevice);
    EXPECT_EQ(plain.answer, feed::systemAnswer);
    options.readers = 3;
    const feed::TurnRule given = turnRule(options);
    EXPECT_EQ(given.readers, 3u);
    EXPECT_TRUE(given.everyDevice);
}

} // namespace
} // namespace kelvane::cli
