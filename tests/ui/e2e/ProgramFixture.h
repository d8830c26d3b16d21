#pragma once

#include "ProgramDriver.h"

#include "resource.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvane::test {

// The program started for a test and closed after it, as the close box
// closes it, which must end it with exit code 0.
class ProgramTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(program.waitForMainDialog(), nullptr);
        placeholder = program.text(IDC_RESULT);
    }
    void TearDown() override {
        if (program.dialog != nullptr)
            PostMessageA(program.dialog, WM_CLOSE, 0, 0);
        EXPECT_EQ(program.waitForExit(), 0u);
    }

    Program program;
    std::string placeholder; // the result field's text before any result
};

} // namespace kelvane::test
