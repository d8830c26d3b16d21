#include "HyperlinkStatic.h"

#include "UiHelpers.h"
#include "resource.h"

#include <shellapi.h>

#include <utility>

namespace kelvane {

LinkOpener openLink = ShellExecuteA;

HyperlinkState& hyperlinkState() {
    static HyperlinkState state;
    return state;
}

namespace {

// One per link, in the control's user data from installation to clean-up.
struct LinkData {
    WNDPROC previous;
    const char* target;
    OwnedFont hoverFont;
};

LinkData* linkData(HWND control) {
    return reinterpret_cast<LinkData*>(GetWindowLongPtrA(control, GWLP_USERDATA));
}

LRESULT CALLBACK hyperlinkStaticProc(HWND link, UINT message, WPARAM wParam, LPARAM lParam) {
    LinkData* data = linkData(link);
    HyperlinkState& state = hyperlinkState();
    if (state.cursor == nullptr)
        state.cursor = LoadCursorA(state.module, MAKEINTRESOURCEA(IDR_HAND_CURSOR));
    switch (message) {
    case WM_SETCURSOR:
        if (state.cursor == nullptr)
            break; // the arrow rather than no pointer at all
        SetCursor(state.cursor);
        return TRUE;
    case WM_MOUSEMOVE:
        if (state.hoverWindow != link) {
            SendMessageA(link, WM_SETFONT, reinterpret_cast<WPARAM>(data->hoverFont.get()), TRUE);
            state.hoverWindow = link;
        }
        break;
    case WM_LBUTTONDOWN: openLink(nullptr, "open", data->target, nullptr, nullptr, SW_SHOW); break;
    case WM_LINK_CLEANUP:
        delete data; // and with it the hover font
        SetWindowLongPtrA(link, GWLP_USERDATA, 0);
        return 0;
    default: break;
    }
    return callPrevious(data->previous, link, message, wParam, lParam);
}

} // namespace

void installHyperlink(HWND control, const char* target, OwnedFont hoverFont) {
    auto* data = new LinkData{nullptr, target, std::move(hoverFont)};
    // The record is in place before the first message reaches the new procedure.
    SetWindowLongPtrA(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data));
    data->previous = subclassWindow(control, hyperlinkStaticProc);
}

void removeHyperlink(HWND control) {
    const LinkData* data = linkData(control);
    if (data == nullptr)
        return;
    const WNDPROC previous = data->previous;
    SendMessageA(control, WM_LINK_CLEANUP, 0, 0);
    subclassWindow(control, previous);
}

} // namespace kelvane
