// The owners of device contexts, selected objects, fonts and the clipboard.
#include "WindowHandles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <utility>

namespace kelvane {
namespace {

HFONT newFont() {
    return CreateFontA(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       VARIABLE_PITCH | FF_SWISS, "Tahoma");
}

bool exists(HGDIOBJ object) {
    return GetObjectType(object) != 0;
}

TEST(WindowHandles, AnOwnedFontIsDeletedOnceByItsLastOwner) {
    const HFONT first = newFont();
    const HFONT second = newFont();
    {
        OwnedFont owner(first);
        OwnedFont taker(std::move(owner));
        EXPECT_EQ(owner.get(), nullptr);
        EXPECT_TRUE(exists(first));
        taker = OwnedFont(second); // the first goes, the second stays
        EXPECT_FALSE(exists(first));
        EXPECT_TRUE(exists(second));
    }
    EXPECT_FALSE(exists(second));
}

TEST(WindowHandles, ASelectedFontMakesWayForThePreviousOne) {
    const WindowContext screen(nullptr);
    ASSERT_NE(screen.get(), nullptr);
    const HGDIOBJ before = GetCurrentObject(screen.get(), OBJ_FONT);
    const OwnedFont font(newFont());
    {
        const SelectedObject selected(screen.get(), font.get());
        EXPECT_EQ(GetCurrentObject(screen.get(), OBJ_FONT), font.get());
    }
    EXPECT_EQ(GetCurrentObject(screen.get(), OBJ_FONT), before);
}

TEST(WindowHandles, TheClipboardIsClosedWhenItsScopeEnds) {
    {
        const OpenClipboardScope clipboard;
        ASSERT_TRUE(clipboard.opened);
    }
    // Closing a clipboard that is not open fails.
    EXPECT_FALSE(CloseClipboard()) << "the scope left it open";
}

} // namespace
} // namespace kelvane
