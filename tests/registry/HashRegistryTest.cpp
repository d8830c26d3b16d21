#include "HashRegistry.h"

#include <gtest/gtest.h>

TEST(HashRegistry, UnknownIdGivesNull) {
    kelvane::HashRegistry registry;
    EXPECT_EQ(registry.lookupFactory(40010), nullptr);
}
