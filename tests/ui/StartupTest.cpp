#include "MainDialogFixture.h"

#include "AlgorithmTable.h"
#include "Hash.h"
#include "HashRegistry.h"
#include "MainDialog.h"
#include "MessageBoxCatcher.h"
#include "Startup.h"
#include "SystemMessage.h"
#include "UiHelpers.h"
#include "resource.h"

#include <memory>
#include <vector>

namespace kelvane::test {
namespace {

bool isMainDialog(HWND window) {
    return isDialogWith(window, IDC_COMPARE_FIELD);
}

class StartupTest : public testing::Test {
protected:
    void SetUp() override { mainDialogState() = MainDialogState{}; }
    void TearDown() override {
        // What the main dialog's end posted, so that no later modal loop ends at once.
        MSG message;
        while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
};

TEST_F(StartupTest, RegistersTheSevenAlgorithmsUnderTheirCommands) {
    constructStaticObjects();
    registerAlgorithms();
    struct Row {
        unsigned command;
        const char* name;
        int size;
    };
    for (const Row& row :
         {Row{IDM_MD5, "MD5", 16}, Row{IDM_SHA256, "Sha256", 32}, Row{IDM_CRC32, "Crc32", 4},
          Row{IDM_RIPEMD160, "RipeMD-160", 20}, Row{IDM_SHA1, "Sha-1", 20},
          Row{IDM_SHA384, "Sha384", 48}, Row{IDM_SHA512, "Sha512", 64}}) {
        const std::unique_ptr<IHashFactory> factory(hashRegistry().lookupFactory(row.command));
        ASSERT_TRUE(factory) << row.command;
        const std::unique_ptr<Hash> digest(factory->create());
        EXPECT_EQ(digest->name, row.name);
        EXPECT_EQ(digest->digestSize, row.size);
    }
    EXPECT_EQ(hashRegistry().lookupFactory(40028), nullptr);
}

TEST_F(StartupTest, AnyArgumentEndsTheRunWithoutAWindow) {
    bool windowSeen = false;
    DialogWatcher watch(isMainDialog, [&windowSeen](HWND) { windowSeen = true; });
    EXPECT_EQ(runProgram(GetModuleHandleA(nullptr), "file.txt"), 0);
    EXPECT_EQ(runProgram(GetModuleHandleA(nullptr), "\"   \""), 0);
    EXPECT_FALSE(windowSeen);
    EXPECT_FALSE(mainDialogState().request.factory);
}

TEST_F(StartupTest, RunsTheDialogUntilItClosesAndEndsWithZero) {
    DialogWatcher close(isMainDialog, [](HWND dialog) { PostMessageA(dialog, WM_CLOSE, 0, 0); });
    EXPECT_EQ(runProgram(GetModuleHandleA(nullptr), ""), 0);
    EXPECT_TRUE(close.acted());
    EXPECT_EQ(shAutoComplete, nullptr); // the shell library is gone again
}

TEST_F(StartupTest, ADialogThatCannotBeCreatedIsReportedAndEndsWithOne) {
    // A module without the dialog's template.
    MessageBoxCatcher boxes;
    EXPECT_EQ(runProgram(GetModuleHandleA("kernel32.dll"), ""), 1);
    const std::vector<CaughtBox> caught = boxes.caught();
    ASSERT_EQ(caught.size(), 1u);
    EXPECT_EQ(caught[0].caption, "Warning");
    EXPECT_TRUE(caught[0].text == systemMessage(ERROR_RESOURCE_TYPE_NOT_FOUND) ||
                caught[0].text == systemMessage(ERROR_RESOURCE_NAME_NOT_FOUND))
        << caught[0].text;
    EXPECT_EQ(caught[0].owner, nullptr);
}

} // namespace
} // namespace kelvane::test
