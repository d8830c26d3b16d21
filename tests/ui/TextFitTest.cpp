// Every text of every dialog is whole at the display's DPI and in the user's
// language: measured in the control's own font, it fits the room that the
// control gives it, lies inside the dialog and clear of every other text.
// scripts/test runs these tests again at 96, 144 and 192 DPI (tests/ui/dpi-test).
#include "AboutDialog.h"
#include "DialogLayout.h"
#include "HyperlinkStatic.h"
#include "MainDialogFixture.h"
#include "UiHelpers.h"
#include "WindowHandles.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace kelvane::test {
namespace {

constexpr LANGID Italian = MAKELANGID(LANG_ITALIAN, SUBLANG_ITALIAN);

// Where one control's text lies, in the dialog's client coordinates.
struct PlacedText {
    std::string what; // the control, for the report
    RECT room;        // where the control draws its text
    RECT drawn;       // the measured text, placed in that room as the control places it
};

std::wstring textOf(HWND control) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

HFONT fontOf(HWND control) {
    const auto font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
    return font != nullptr ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

RECT clientRectIn(HWND dialog, HWND control) {
    RECT rect;
    GetClientRect(control, &rect);
    MapWindowPoints(control, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

LONG widthOf(const RECT& rect) {
    return rect.right - rect.left;
}

LONG heightOf(const RECT& rect) {
    return rect.bottom - rect.top;
}

// The text's size as DrawText lays it out in the control's font within width.
SIZE measure(HWND control, const std::wstring& text, LONG width, UINT flags) {
    const WindowContext context(control);
    const SelectedObject font(context.get(), fontOf(control));
    RECT rect{0, 0, width, 0};
    DrawTextW(context.get(), text.c_str(), -1, &rect, flags | DT_CALCRECT);
    return {widthOf(rect), heightOf(rect)};
}

LONG averageCharWidth(HWND control) {
    const WindowContext context(control);
    const SelectedObject font(context.get(), fontOf(control));
    TEXTMETRICW metrics{};
    GetTextMetricsW(context.get(), &metrics);
    return metrics.tmAveCharWidth;
}

// The text of size within room, aligned as the flags say.
RECT place(const RECT& room, SIZE size, UINT flags) {
    RECT drawn{room.left, room.top, room.left + size.cx, room.top + size.cy};
    if (flags & DT_CENTER)
        OffsetRect(&drawn, (widthOf(room) - size.cx) / 2, 0);
    else if (flags & DT_RIGHT)
        OffsetRect(&drawn, widthOf(room) - size.cx, 0);
    if (flags & DT_VCENTER)
        OffsetRect(&drawn, 0, (heightOf(room) - size.cy) / 2);
    return drawn;
}

// A button's text alignment: its style's, or the kind's own.
UINT buttonAlignment(DWORD style, UINT kindsOwn) {
    switch (style & BS_CENTER) {
    case BS_LEFT: return DT_LEFT;
    case BS_RIGHT: return DT_RIGHT;
    case BS_CENTER: return DT_CENTER;
    default: return kindsOwn;
    }
}

// The drawing flags of a static text control; false for an icon or a picture.
bool staticTextFlags(HWND control, UINT& flags) {
    const DWORD style = static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE));
    const DWORD type = style & SS_TYPEMASK;
    flags = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    switch (type) {
    case SS_LEFT: flags |= DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS; break;
    case SS_CENTER: flags |= DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS; break;
    case SS_RIGHT: flags |= DT_RIGHT | DT_WORDBREAK | DT_EXPANDTABS; break;
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP: flags |= DT_LEFT | DT_SINGLELINE | DT_EXPANDTABS; break;
    default: return false;
    }
    return true;
}

// The width that a check box or radio button takes for its box and the gap
// before its text: what it reports beyond its text for its ideal size, and
// never less than the box that the system draws.
LONG boxRoom(HWND control) {
    SIZE ideal{};
    const LONG text = measure(control, textOf(control), 0, DT_SINGLELINE).cx;
    const LONG box = GetSystemMetrics(SM_CXMENUCHECK);
    if (!SendMessageW(control, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)))
        return box + averageCharWidth(control);
    return ideal.cx - text > box ? ideal.cx - text : box;
}

// The room of a button's text: inside a push button's border and focus
// frame, beside a check box's or radio button's box, within a group box's
// top line. False for buttons that draw no text of the kind measured here.
bool buttonTextRoom(HWND control, RECT& room, UINT& flags) {
    const DWORD style = static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE));
    const DWORD type = style & BS_TYPEMASK;
    flags = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
    const LONG edge = GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXFOCUSBORDER);
    switch (type) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
        InflateRect(&room, -edge,
                    -(GetSystemMetrics(SM_CYEDGE) + GetSystemMetrics(SM_CYFOCUSBORDER)));
        flags |= buttonAlignment(style, DT_CENTER) | DT_VCENTER;
        return true;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
        const LONG box = boxRoom(control);
        if (style & BS_LEFTTEXT)
            room.right -= box;
        else
            room.left += box;
        flags |= buttonAlignment(style, DT_LEFT) | DT_VCENTER;
        return true;
    }
    case BS_GROUPBOX: {
        // The caption interrupts the frame's top line, an indent from either corner.
        const LONG indent = averageCharWidth(control);
        room.left += indent;
        room.right -= indent;
        flags |= DT_LEFT;
        return true;
    }
    default: return false;
    }
}

// Each text of the dialog where it lies; edit fields, progress bars and icons have none.
std::vector<PlacedText> placedTexts(HWND dialog) {
    std::vector<PlacedText> texts;
    for (HWND control = GetWindow(dialog, GW_CHILD); control != nullptr;
         control = GetWindow(control, GW_HWNDNEXT)) {
        const std::string className = windowClassName(control);
        RECT room = clientRectIn(dialog, control);
        UINT flags = 0;
        const bool hasText = (className == "Static" && staticTextFlags(control, flags)) ||
                             (className == "Button" && buttonTextRoom(control, room, flags));
        const std::wstring text = textOf(control);
        if (!hasText || text.empty())
            continue;
        const SIZE size = measure(control, text, widthOf(room), flags & ~DT_VCENTER);
        texts.push_back({className + " " + std::to_string(GetDlgCtrlID(control)) + " \"" +
                             windowText(control) + "\"",
                         room, place(room, size, flags)});
    }
    return texts;
}

std::string describe(const RECT& rect) {
    return std::to_string(widthOf(rect)) + "x" + std::to_string(heightOf(rect)) + " at " +
           std::to_string(rect.left) + "," + std::to_string(rect.top);
}

bool contains(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Every text cut in the dialog, one line each.
std::vector<std::string> cutTexts(HWND dialog) {
    std::vector<std::string> cuts;
    RECT client;
    GetClientRect(dialog, &client);
    const std::vector<PlacedText> texts = placedTexts(dialog);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const PlacedText& text = texts[i];
        if (!contains(text.room, text.drawn))
            cuts.push_back(text.what + ": needs " + describe(text.drawn) + ", has " +
                           describe(text.room));
        else if (!contains(client, text.drawn))
            cuts.push_back(text.what + ": " + describe(text.drawn) +
                           " reaches beyond the dialog's " + describe(client));
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            RECT common;
            if (IntersectRect(&common, &text.drawn, &texts[j].drawn))
                cuts.push_back(text.what + " and " + texts[j].what + " overlap at " +
                               describe(common));
        }
    }
    return cuts;
}

void expectWhole(HWND dialog, const std::string& scene) {
    ASSERT_NE(dialog, nullptr) << scene;
    const int dpi = displayDpi();
    for (const std::string& cut : cutTexts(dialog))
        ADD_FAILURE() << scene << " at " << dpi << " DPI: " << cut;
}

INT_PTR CALLBACK templateOnly(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG;
}

class TextFitTest : public MainDialogFixture {
protected:
    // The main dialog with each algorithm's name in its labels, the About
    // dialog, and the progress dialog's template (its procedure needs a job
    // and changes nothing of its layout).
    void expectEveryTextWhole() {
        const struct {
            unsigned command;
            const char* name;
        } algorithms[] = {{IDM_CRC32, "CRC-32"},         {IDM_MD5, "MD5"},
                          {IDM_RIPEMD160, "RIPEMD-160"}, {IDM_SHA1, "SHA-1"},
                          {IDM_SHA256, "SHA-256"},       {IDM_SHA384, "SHA-384"},
                          {IDM_SHA512, "SHA-512"}};
        for (const auto& algorithm : algorithms) {
            command(static_cast<int>(algorithm.command));
            expectWhole(dialog, std::string("main dialog with ") + algorithm.name);
        }

        hyperlinkState().module = GetModuleHandleA(nullptr);
        const HWND about = CreateDialogParamW(
            GetModuleHandleA(nullptr), MAKEINTRESOURCEW(IDD_ABOUT), nullptr, aboutDialogProc, 0);
        expectWhole(about, "About dialog");
        if (about != nullptr) {
            SendMessageA(about, WM_CLOSE, 0, 0);
            DestroyWindow(about);
        }

        const HWND progress = CreateDialogParamW(
            GetModuleHandleA(nullptr), MAKEINTRESOURCEW(IDD_PROGRESS), nullptr, templateOnly, 0);
        expectWhole(progress, "progress dialog");
        DestroyWindow(progress);
    }
};

TEST_F(TextFitTest, EveryTextWholeForAnEnglishUser) {
    expectEveryTextWhole();
}

TEST_F(TextFitTest, EveryTextWholeForAnItalianUser) {
    ASSERT_EQ(GetUserDefaultUILanguage(), Italian);
    expectEveryTextWhole();
}

// A DPI counts as set only where the dialogs lay out at it: a rectangle in
// dialog units grows by DPI/96 against 96 DPI, where 8-point MS Sans Serif
// has dialog base units of 6 by 13 pixels. KELVANE_DPI, when set, names the
// DPI that the display must have.
TEST(TextFit, DialogsLayOutAtTheDisplaysDpi) {
    const int dpi = displayDpi();
    if (const char* wanted = std::getenv("KELVANE_DPI")) {
        ASSERT_EQ(dpi, std::atoi(wanted)) << "the display is not at the DPI asked for";
    }

    const HWND dialog = CreateDialogParamW(GetModuleHandleA(nullptr), MAKEINTRESOURCEW(IDD_ABOUT),
                                           nullptr, templateOnly, 0);
    ASSERT_NE(dialog, nullptr);
    RECT units{0, 0, 400, 800};
    MapDialogRect(dialog, &units);
    DestroyWindow(dialog);
    const double scale = dpi / 96.0;
    const double across = units.right / (400 * 6 / 4.0);
    const double down = units.bottom / (800 * 13 / 8.0);
    EXPECT_NEAR(across, scale, 0.05 * scale) << "horizontal: " << units.right << " pixels";
    EXPECT_NEAR(down, scale, 0.05 * scale) << "vertical: " << units.bottom << " pixels";
}

// The dialog's size and each control's place, in the dialog's client coordinates.
std::vector<std::string> layoutOf(HWND dialog) {
    RECT frame;
    GetWindowRect(dialog, &frame);
    std::vector<std::string> places{describe({0, 0, widthOf(frame), heightOf(frame)})};
    for (HWND control = GetWindow(dialog, GW_CHILD); control != nullptr;
         control = GetWindow(control, GW_HWNDNEXT)) {
        RECT rect;
        GetWindowRect(control, &rect);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
        places.push_back(describe(rect));
    }
    return places;
}

TEST(TextFit, AtOneHundredPercentTheAboutDialogKeepsItsTemplate) {
    if (displayDpi() != 96)
        GTEST_SKIP() << "the display is not at 96 DPI";
    hyperlinkState().module = GetModuleHandleA(nullptr);
    const HWND about = CreateDialogParamW(GetModuleHandleA(nullptr), MAKEINTRESOURCEW(IDD_ABOUT),
                                          nullptr, aboutDialogProc, 0);
    const HWND plain = CreateDialogParamW(GetModuleHandleA(nullptr), MAKEINTRESOURCEW(IDD_ABOUT),
                                          nullptr, templateOnly, 0);
    ASSERT_NE(about, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(layoutOf(about), layoutOf(plain));
    SendMessageA(about, WM_CLOSE, 0, 0);
    DestroyWindow(about);
    DestroyWindow(plain);
}

} // namespace
} // namespace kelvane::test
