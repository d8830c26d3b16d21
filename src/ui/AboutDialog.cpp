#include "AboutDialog.h"

#include "DialogLayout.h"
#include "HyperlinkStatic.h"
#include "UiHelpers.h"
#include "resource.h"

namespace kelvane {

namespace {

constexpr COLORREF LinkColour = RGB(0, 0, 255);

// Heights at 100 %; the fonts grow with the display's scaling like the dialog.
constexpr int TitleHeight = 21;
constexpr int SiteHeight = 15;

// The open dialog's controls and the fonts made for it.
struct AboutState {
    HWND title = nullptr;
    HWND siteLink = nullptr;
    HWND mailLink = nullptr;
    OwnedFont titleFont;
    OwnedFont siteFont;
    HFONT mailFont = nullptr; // the mail link's own: not ours to delete
};

AboutState about;

OwnedFont createTahoma(int heightAt96, int weight, bool underlined) {
    return OwnedFont(CreateFontA(scaledForDisplay(heightAt96), 0, 0, 0, weight, FALSE, underlined,
                                 FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                 DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Tahoma"));
}

OwnedFont createSiteFont() {
    return createTahoma(SiteHeight, 999, true);
}

OwnedFont createUnderlined(HFONT font) {
    LOGFONTA description{};
    GetObjectA(font, sizeof description, &description);
    description.lfUnderline = TRUE;
    return OwnedFont(CreateFontIndirectA(&description));
}

void setFont(HWND control, HFONT font) {
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void onInitDialog(HWND dialog) {
    about.title = GetDlgItem(dialog, IDC_ABOUT_TITLE);
    about.siteLink = GetDlgItem(dialog, IDC_WEB_LINK);
    about.mailLink = GetDlgItem(dialog, IDC_MAIL_LINK);
    about.titleFont = createTahoma(TitleHeight, 800, false);
    about.siteFont = createSiteFont();
    setFont(about.siteLink, about.siteFont.get());
    setFont(about.title, about.titleFont.get());
    // The site link looks the same under the pointer: its hover font is a twin.
    installHyperlink(about.siteLink, PublisherSiteTarget, createSiteFont());
    about.mailFont = reinterpret_cast<HFONT>(SendMessageA(about.mailLink, WM_GETFONT, 0, 0));
    if (about.mailFont == nullptr)
        about.mailFont = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    installHyperlink(about.mailLink, DesignerMailTarget, createUnderlined(about.mailFont));
    hyperlinkState().hoverWindow = dialog;
    // The designer's line: its label comes just before the mail link in the template.
    fitLabelAndLink(dialog, GetWindow(about.mailLink, GW_HWNDPREV), about.mailLink);
}

// The links show their resting fonts again once the pointer is back on the dialog.
void onMouseMove(HWND dialog) {
    HyperlinkState& links = hyperlinkState();
    if (links.hoverWindow == dialog)
        return;
    setFont(about.siteLink, about.siteFont.get());
    setFont(about.mailLink, about.mailFont);
    links.hoverWindow = dialog;
}

// In a high-contrast theme the theme's own colour for links, which it keeps
// readable on its button face.
COLORREF linkColour() {
    return highContrastOn() ? GetSysColor(COLOR_HOTLIGHT) : LinkColour;
}

INT_PTR onCtlColorStatic(HDC context, HWND control) {
    if (control != about.siteLink && control != about.mailLink)
        return 0;
    SetTextColor(context, linkColour());
    SetBkColor(context, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
}

void onClose(HWND dialog) {
    // Ended first: the dialog is hidden then, so nothing paints with a deleted font.
    EndDialog(dialog, 0);
    removeHyperlink(about.siteLink);
    removeHyperlink(about.mailLink);
    // Deletes the fonts; a second close before the dialog is gone finds
    // nothing left to free.
    about = AboutState{};
}

bool systemHighContrast() {
    HIGHCONTRASTA contrast{sizeof contrast, 0, nullptr};
    return SystemParametersInfoA(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON);
}

} // namespace

HighContrastQuery highContrastOn = systemHighContrast;

void showAboutDialog(HWND owner) {
    const HINSTANCE module = GetModuleHandleA(nullptr);
    hyperlinkState().module = module;
    if (DialogBoxParamW(module, MAKEINTRESOURCEW(IDD_ABOUT), owner, aboutDialogProc, 0) == -1)
        showErrorBox(loadString(IDS_WARNING), loadString(IDS_WARNING));
}

INT_PTR CALLBACK aboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: onInitDialog(dialog); return TRUE;
    case WM_COMMAND:
        // Close and Enter only; Escape's cancel and the links' clicks are ignored.
        if (LOWORD(wParam) == IDOK)
            SendMessageA(dialog, WM_CLOSE, 0, 0);
        return TRUE;
    case WM_CTLCOLORSTATIC:
        return onCtlColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_MOUSEMOVE: onMouseMove(dialog); return TRUE;
    case WM_CLOSE: onClose(dialog); return TRUE;
    default: return FALSE;
    }
}

} // namespace kelvane
