#include "AboutDialog.h"
#include "DialogLayout.h"
#include "HyperlinkStatic.h"
#include "MessageBoxCatcher.h"
#include "UiHelpers.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace kelvane {
namespace {

struct FontLook {
    std::string face;
    LONG height;
    LONG weight;
    bool underlined;
};

FontLook lookOf(HFONT font) {
    LOGFONTA description{};
    EXPECT_NE(GetObjectA(font, sizeof description, &description), 0) << "no font";
    return {description.lfFaceName, description.lfHeight, description.lfWeight,
            description.lfUnderline != 0};
}

HFONT fontOf(HWND control) {
    return reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
}

void expectLook(HWND control, const FontLook& expected, const char* what) {
    const FontLook look = lookOf(fontOf(control));
    EXPECT_EQ(look.face, expected.face) << what;
    EXPECT_EQ(look.height, expected.height) << what;
    EXPECT_EQ(look.weight, expected.weight) << what;
    EXPECT_EQ(look.underlined, expected.underlined) << what;
}

bool isAboutDialog(HWND window) {
    return IsWindowVisible(window) && windowClassName(window) == "#32770" &&
           GetDlgItem(window, IDC_MAIL_LINK) != nullptr;
}

BOOL CALLBACK findAbout(HWND window, LPARAM found) {
    if (!isAboutDialog(window))
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

HWND shownAbout() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findAbout, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Runs one step per timer tick on this thread while showAboutDialog's modal
// loop waits, each with the open dialog. The last step should close it; a
// dialog still open afterwards is closed and reported, so no test hangs.
class AboutScript {
public:
    using Step = std::function<void(HWND)>;

    explicit AboutScript(std::vector<Step> steps) : steps(std::move(steps)) {}

    // Shows the dialog and returns once it has closed.
    void run(HWND owner = nullptr) {
        running = this;
        const UINT_PTR timer = SetTimer(nullptr, 0, 20, tick);
        showAboutDialog(owner);
        KillTimer(nullptr, timer);
        running = nullptr;
        EXPECT_EQ(next, steps.size()) << "the dialog closed before its last step";
        EXPECT_FALSE(leftOpen) << "the dialog did not close";
    }

private:
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
        AboutScript* script = running;
        const HWND about = shownAbout();
        if (script == nullptr || about == nullptr)
            return;
        if (script->next < script->steps.size()) {
            script->steps[script->next++](about);
        } else if (++script->ticksAfterLast > 50) {
            script->leftOpen = true;
            SendMessageA(about, WM_CLOSE, 0, 0);
        }
    }

    static AboutScript* running;
    std::vector<Step> steps;
    std::size_t next = 0;
    int ticksAfterLast = 0;
    bool leftOpen = false;
};

AboutScript* AboutScript::running = nullptr;

// What the links asked the shell to open, instead of opening it.
struct OpenedLink {
    HWND owner;
    std::string verb;
    std::string target;
    bool noParameters;
    bool noDirectory;
    INT show;
};
std::vector<OpenedLink> openedLinks;

HINSTANCE WINAPI recordLink(HWND owner, LPCSTR verb, LPCSTR target, LPCSTR parameters,
                            LPCSTR directory, INT show) {
    openedLinks.push_back({owner, verb != nullptr ? verb : "", target != nullptr ? target : "",
                           parameters == nullptr, directory == nullptr, show});
    return reinterpret_cast<HINSTANCE>(33); // what the shell gives for success
}

// The dialog shown modelessly, so that the test thread inspects it directly.
class AboutDialogTest : public testing::Test {
protected:
    void SetUp() override {
        openedLinks.clear();
        shellOpener = openLink;
        openLink = recordLink;
        hyperlinkState().module = GetModuleHandleA(nullptr);
        dialog = CreateDialogParamW(GetModuleHandleA(nullptr), MAKEINTRESOURCEW(IDD_ABOUT), nullptr,
                                    aboutDialogProc, 0);
        ASSERT_NE(dialog, nullptr) << GetLastError();
        ShowWindow(dialog, SW_SHOW);
    }
    void TearDown() override {
        if (IsWindow(dialog)) {
            SendMessageA(dialog, WM_CLOSE, 0, 0);
            DestroyWindow(dialog);
        }
        openLink = shellOpener;
    }

    HWND item(int id) const { return GetDlgItem(dialog, id); }
    void pointAt(HWND window) const { SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2)); }

    HWND dialog = nullptr;
    LinkOpener shellOpener = nullptr;
};

// Heights of 21 and 15 pixels at 96 DPI, grown with the display's DPI.
LONG atDisplayDpi(LONG pixelsAt96) {
    return MulDiv(pixelsAt96, displayDpi(), 96);
}
const FontLook TitleLook{"Tahoma", atDisplayDpi(21), 800, false};
const FontLook SiteLook{"Tahoma", atDisplayDpi(15), 999, true};

TEST_F(AboutDialogTest, FontsAtRestAndUnderThePointer) {
    const HFONT dialogFont = fontOf(dialog);
    const FontLook mailAtRest = lookOf(dialogFont);
    EXPECT_EQ(mailAtRest.face, "MS Sans Serif");
    EXPECT_FALSE(mailAtRest.underlined);

    expectLook(item(IDC_ABOUT_TITLE), TitleLook, "title");
    expectLook(item(IDC_WEB_LINK), SiteLook, "site link at rest");
    EXPECT_EQ(fontOf(item(IDC_MAIL_LINK)), dialogFont) << "the mail link keeps its own font";
    const HFONT siteAtRest = fontOf(item(IDC_WEB_LINK));

    pointAt(item(IDC_MAIL_LINK));
    FontLook mailHover = mailAtRest;
    mailHover.underlined = true;
    expectLook(item(IDC_MAIL_LINK), mailHover, "mail link under the pointer");
    EXPECT_EQ(hyperlinkState().hoverWindow, item(IDC_MAIL_LINK));

    pointAt(dialog);
    EXPECT_EQ(fontOf(item(IDC_MAIL_LINK)), dialogFont);
    EXPECT_EQ(hyperlinkState().hoverWindow, dialog);

    pointAt(item(IDC_WEB_LINK));
    EXPECT_NE(fontOf(item(IDC_WEB_LINK)), siteAtRest) << "the hover font is a font of its own";
    expectLook(item(IDC_WEB_LINK), SiteLook, "site link under the pointer");
    pointAt(dialog);
    EXPECT_EQ(fontOf(item(IDC_WEB_LINK)), siteAtRest);
    expectLook(item(IDC_ABOUT_TITLE), TitleLook, "title after the moves");
}

TEST_F(AboutDialogTest, LinksShowTheHandCursorLoadedOnce) {
    const HCURSOR hand = LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_HAND_CURSOR));
    ASSERT_NE(hand, nullptr);
    for (int id : {IDC_WEB_LINK, IDC_MAIL_LINK}) {
        SetCursor(nullptr);
        const HWND link = item(id);
        EXPECT_EQ(SendMessageA(link, WM_SETCURSOR, reinterpret_cast<WPARAM>(link),
                               MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
                  TRUE);
        EXPECT_EQ(GetCursor(), hand) << id;
    }
    EXPECT_EQ(hyperlinkState().cursor, hand);

    // Once loaded, the cursor is not looked up again.
    const HCURSOR kept = LoadCursorA(nullptr, IDC_CROSS);
    hyperlinkState().cursor = kept;
    SendMessageA(item(IDC_WEB_LINK), WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), kept);
    hyperlinkState().cursor = nullptr;
    SendMessageA(item(IDC_WEB_LINK), WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), hand);
}

TEST_F(AboutDialogTest, LinksAreBlueOnButtonFaceAndOtherTextsKeepTheirColours) {
    const HDC context = CreateCompatibleDC(nullptr);
    for (int id : {IDC_WEB_LINK, IDC_MAIL_LINK}) {
        SetTextColor(context, RGB(1, 2, 3));
        SetBkColor(context, RGB(4, 5, 6));
        const INT_PTR brush =
            aboutDialogProc(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(context),
                            reinterpret_cast<LPARAM>(item(id)));
        EXPECT_EQ(brush, reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE))) << id;
        EXPECT_EQ(GetTextColor(context), RGB(0, 0, 255)) << id;
        EXPECT_EQ(GetBkColor(context), GetSysColor(COLOR_BTNFACE)) << id;
    }
    SetTextColor(context, RGB(1, 2, 3));
    EXPECT_EQ(aboutDialogProc(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(context),
                              reinterpret_cast<LPARAM>(item(IDC_ABOUT_TITLE))),
              0);
    EXPECT_EQ(GetTextColor(context), RGB(1, 2, 3));
    DeleteDC(context);
}

// Wine cannot switch a high-contrast theme on (SPI_SETHIGHCONTRAST fails),
// so the test answers the program's query itself.
TEST_F(AboutDialogTest, InAHighContrastThemeLinksTakeTheThemesLinkColour) {
    const HighContrastQuery systemQuery = highContrastOn;
    highContrastOn = [] { return true; };
    const HDC context = CreateCompatibleDC(nullptr);
    for (int id : {IDC_WEB_LINK, IDC_MAIL_LINK}) {
        SetTextColor(context, RGB(1, 2, 3));
        const INT_PTR brush =
            aboutDialogProc(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(context),
                            reinterpret_cast<LPARAM>(item(id)));
        EXPECT_EQ(brush, reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE))) << id;
        EXPECT_EQ(GetTextColor(context), GetSysColor(COLOR_HOTLIGHT)) << id;
    }
    DeleteDC(context);
    highContrastOn = systemQuery;
    EXPECT_NE(GetSysColor(COLOR_HOTLIGHT), RGB(0, 0, 255))
        << "the two colours cannot be told apart";
}

TEST_F(AboutDialogTest, AClickOpensTheTargetWithTheShellAndTheDialogStays) {
    SendMessageA(item(IDC_WEB_LINK), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageA(item(IDC_WEB_LINK), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    SendMessageA(item(IDC_MAIL_LINK), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageA(item(IDC_MAIL_LINK), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    ASSERT_EQ(openedLinks.size(), 2u);
    const char* targets[] = {"https://kelvane.example/", "mailto:design@kelvane.example"};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(openedLinks[i].owner, nullptr);
        EXPECT_EQ(openedLinks[i].verb, "open");
        EXPECT_EQ(openedLinks[i].target, targets[i]);
        EXPECT_TRUE(openedLinks[i].noParameters);
        EXPECT_TRUE(openedLinks[i].noDirectory);
        EXPECT_EQ(openedLinks[i].show, SW_SHOW);
    }
    EXPECT_TRUE(IsWindowVisible(dialog));
}

TEST_F(AboutDialogTest, TextsOfBothLinksAndTheDesigner) {
    EXPECT_EQ(windowText(item(IDC_WEB_LINK)), "!Tovarin");
    EXPECT_EQ(windowText(item(IDC_MAIL_LINK)), "Kelvane team");
}

TEST_F(AboutDialogTest, ClosingFreesItsFontsAndGivesTheLinksBack) {
    pointAt(item(IDC_MAIL_LINK));
    pointAt(item(IDC_WEB_LINK));
    const HFONT made[] = {fontOf(item(IDC_ABOUT_TITLE)), fontOf(item(IDC_WEB_LINK)),
                          fontOf(item(IDC_MAIL_LINK))};
    pointAt(dialog);
    const HFONT siteFont = fontOf(item(IDC_WEB_LINK));
    const HFONT dialogFont = fontOf(dialog);
    const LONG_PTR staticProcedure = GetWindowLongPtrA(item(IDC_ABOUT_TITLE), GWLP_WNDPROC);
    ASSERT_NE(GetWindowLongPtrA(item(IDC_WEB_LINK), GWLP_WNDPROC), staticProcedure);

    SendMessageA(dialog, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindowVisible(dialog));
    for (HFONT font : made)
        EXPECT_EQ(GetObjectType(font), 0u) << "font left behind";
    EXPECT_EQ(GetObjectType(siteFont), 0u);
    EXPECT_EQ(GetObjectType(dialogFont), static_cast<DWORD>(OBJ_FONT))
        << "not the dialog's to free";
    for (int id : {IDC_WEB_LINK, IDC_MAIL_LINK}) {
        EXPECT_EQ(GetWindowLongPtrA(item(id), GWLP_WNDPROC), staticProcedure) << id;
        EXPECT_EQ(GetWindowLongPtrA(item(id), GWLP_USERDATA), 0) << id;
    }
    // A second close finds nothing left to free.
    SendMessageA(dialog, WM_CLOSE, 0, 0);
}

TEST(AboutDialogModal, CloseButtonEnterAndCloseBoxCloseItEscapeDoesNot) {
    struct Case {
        const char* how;
        AboutScript::Step close;
    };
    const Case cases[] = {
        {"Close button", [](HWND about) { SendMessageA(GetDlgItem(about, IDOK), BM_CLICK, 0, 0); }},
        {"Enter",
         [](HWND about) { PostMessageA(GetDlgItem(about, IDOK), WM_KEYDOWN, VK_RETURN, 0); }},
        {"close box", [](HWND about) { PostMessageA(about, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        bool stayedAfterEscape = false;
        AboutScript(
            {
                [](HWND about) {
                    PostMessageA(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
                    PostMessageA(GetFocus(), WM_KEYUP, VK_ESCAPE, 0);
                    (void)about;
                },
                [&stayedAfterEscape](HWND about) { stayedAfterEscape = IsWindowVisible(about); },
                c.close,
            })
            .run();
        EXPECT_TRUE(stayedAfterEscape);
        EXPECT_EQ(shownAbout(), nullptr);
    }
}

TEST(AboutDialogModal, OpenedTwiceItLooksAndBehavesTheSame) {
    openedLinks.clear();
    const LinkOpener shellOpener = openLink;
    openLink = recordLink;
    HWND owner = CreateWindowA("Static", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                               nullptr, nullptr, nullptr);
    std::vector<HCURSOR> cursors;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        AboutScript({
                        [owner](HWND about) {
                            EXPECT_EQ(GetWindow(about, GW_OWNER), owner);
                            EXPECT_FALSE(IsWindowEnabled(owner)) << "modal over its owner";
                            expectLook(GetDlgItem(about, IDC_ABOUT_TITLE), TitleLook, "title");
                            expectLook(GetDlgItem(about, IDC_WEB_LINK), SiteLook, "site link");
                            HWND mail = GetDlgItem(about, IDC_MAIL_LINK);
                            SendMessageA(mail, WM_MOUSEMOVE, 0, 0);
                            EXPECT_TRUE(lookOf(fontOf(mail)).underlined);
                            SendMessageA(mail, WM_LBUTTONDOWN, MK_LBUTTON, 0);
                        },
                        [&cursors](HWND about) {
                            cursors.push_back(hyperlinkState().cursor);
                            SendMessageA(GetDlgItem(about, IDOK), BM_CLICK, 0, 0);
                        },
                    })
            .run(owner);
        EXPECT_TRUE(IsWindowEnabled(owner));
    }
    ASSERT_EQ(cursors.size(), 2u);
    EXPECT_NE(cursors[0], nullptr);
    EXPECT_EQ(cursors[0], cursors[1]);
    ASSERT_EQ(openedLinks.size(), 2u);
    EXPECT_EQ(openedLinks[1].target, DesignerMailTarget);
    openLink = shellOpener;
    DestroyWindow(owner);
}

// Refuses the first window created after it is set, and lets the rest be.
bool refusedOne = false;
LRESULT CALLBACK refuseFirstWindow(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && !refusedOne) {
        refusedOne = true;
        return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(AboutDialogModal, ADialogThatCannotBeCreatedIsReported) {
    test::MessageBoxCatcher boxes;
    refusedOne = false;
    const HHOOK hook = SetWindowsHookExA(WH_CBT, refuseFirstWindow, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    showAboutDialog(nullptr);
    UnhookWindowsHookEx(hook);
    ASSERT_TRUE(boxes.waitFor(1));
    const test::CaughtBox box = boxes.caught()[0];
    EXPECT_EQ(box.text, "Warning");
    EXPECT_EQ(box.caption, "Warning");
    EXPECT_EQ(box.owner, nullptr);
}

} // namespace
} // namespace kelvane
