// The one text of a system error that the dialog's boxes and kelvane-sum show.
#include "SystemError.h"

#include "SystemMessage.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace kelvane::platform {
namespace {

TEST(SystemError, SystemErrorTextIsTheSystemsMessageWithoutItsLineBreak) {
    for (const DWORD error : {DWORD{ERROR_FILE_NOT_FOUND}, DWORD{ERROR_ACCESS_DENIED}}) {
        SCOPED_TRACE(error);
        const std::string text = systemErrorText(static_cast<int>(error));
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
        EXPECT_NE(text, "System error " + std::to_string(error));
        EXPECT_EQ(text, kelvane::test::systemMessage(error));
    }
    EXPECT_NE(systemErrorText(ERROR_FILE_NOT_FOUND), systemErrorText(ERROR_ACCESS_DENIED));
}

TEST(SystemError, SystemErrorTextNamesACodeThatHasNoMessage) {
    EXPECT_EQ(systemErrorText(0x2000ABCD), "System error 536914893");
}

} // namespace
} // namespace kelvane::platform
