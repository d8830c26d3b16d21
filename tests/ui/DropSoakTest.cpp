// A hundred drops onto each of the main dialog's two drop places, in this
// process as the other drop tests drop: the shell's file drop onto the input
// field and the OLE drop target of the compare field. Whatever the drops
// leave behind shows in this process's figures.
#include "MainDialogFixture.h"

#include "DragData.h"
#include "MainDialog.h"
#include "ProcessFigures.h"
#include "resource.h"

#include <iostream>
#include <string>
#include <vector>

namespace kelvane::test {
namespace {

constexpr int DropsPerField = 100;
constexpr int BaselineDrops = 50;
constexpr std::size_t PrivateBytesGrowth = 4 << 20;
constexpr std::size_t HandleGrowth = 8;

const std::string Md5OfAbc = "900150983cd24fb0d6963f7d28e17f72";

class DropSoak : public MainDialogFixture {
protected:
    ProcessFigures figures() const {
        return measureProcess(GetCurrentProcess(), GetCurrentProcessId());
    }
};

TEST_F(DropSoak, AHundredDropsOntoEachFieldLeakNothing) {
    TemporaryFile source("abc", "kelvane-drop-soak-source.txt");
    TemporaryFile saved(Md5OfAbc, "kelvane-drop-soak-saved.MD5");
    const std::string folder = temporaryDirectory() + "kelvane-drop-soak-folder";
    CreateDirectoryA(folder.c_str(), nullptr);
    HashDragDrop& target = *mainDialogState().dragDrop;

    ProcessFigures baseline{};
    for (int n = 0; n < 2 * DropsPerField; ++n) {
        SCOPED_TRACE("drop " + std::to_string(n));
        if (n % 2 == 0) {
            // A file or a folder onto the input field, as the shell drops it.
            const bool directory = n % 4 == 0;
            command(directory ? IDC_SOURCE_DIRECTORY : IDC_SOURCE_FILE);
            const std::string& path = directory ? folder : source.path;
            SendMessageA(item(IDC_INPUT), WM_DROPFILES,
                         reinterpret_cast<WPARAM>(makeFileList({path})), 0);
            ASSERT_EQ(text(IDC_INPUT), path);
        } else {
            // A saved hash file or dragged text onto the compare field.
            SetDlgItemTextA(dialog, IDC_COMPARE_FIELD, "");
            TestData data = n % 4 == 1
                                ? TestData(std::vector<std::string>{saved.path}, std::nullopt)
                                : TestData(std::nullopt, Md5OfAbc);
            ASSERT_EQ(dragOnto(target, item(IDC_COMPARE_FIELD), data).text, Md5OfAbc);
        }
        if (n + 1 == BaselineDrops)
            baseline = figures();
    }
    const ProcessFigures after = figures();
    RemoveDirectoryA(folder.c_str());
    std::cout << 2 * DropsPerField << " drops: " << describeFigures(baseline, after) << '\n';
    EXPECT_LE(after.privateBytes, baseline.privateBytes + PrivateBytesGrowth)
        << describeFigures(baseline, after);
    EXPECT_LE(ownHandles(after), ownHandles(baseline) + HandleGrowth)
        << describeFigures(baseline, after);
    EXPECT_LE(after.windows, baseline.windows) << describeFigures(baseline, after);
    if (!underWine()) { // where GetGuiResources counts
        EXPECT_LE(after.gdiObjects, baseline.gdiObjects) << describeFigures(baseline, after);
    }
}

} // namespace
} // namespace kelvane::test
