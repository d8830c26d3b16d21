#include "DialogLayout.h"

#include "WindowHandles.h"

#include <string>

namespace kelvane {

namespace {

HFONT fontOf(HWND control) {
    const auto font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
    return font != nullptr ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

// The control's text on one line in its own font, as the static control draws it.
SIZE singleLineExtent(HWND control) {
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), length + 1)));
    const WindowContext context(control);
    const SelectedObject font(context.get(), fontOf(control));
    RECT rect{};
    const UINT prefix = (GetWindowLongW(control, GWL_STYLE) & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    DrawTextW(context.get(), text.c_str(), static_cast<int>(text.size()), &rect,
              DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS | prefix);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// The control's rectangle in the dialog's client coordinates.
RECT placeIn(HWND dialog, HWND control) {
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void moveTo(HWND control, const RECT& rect) {
    SetWindowPos(control, nullptr, rect.left, rect.top, rect.right - rect.left,
                 rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Moves every control that starts at or below top down by amount, and grows
// the dialog by as much about its middle, so that a centred dialog stays so.
void openRowsBelow(HWND dialog, LONG top, LONG amount) {
    for (HWND control = GetWindow(dialog, GW_CHILD); control != nullptr;
         control = GetWindow(control, GW_HWNDNEXT)) {
        RECT rect = placeIn(dialog, control);
        if (rect.top < top)
            continue;
        OffsetRect(&rect, 0, amount);
        moveTo(control, rect);
    }
    RECT frame;
    GetWindowRect(dialog, &frame);
    SetWindowPos(dialog, nullptr, frame.left, frame.top - amount / 2, frame.right - frame.left,
                 frame.bottom - frame.top + amount, SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

int displayDpi() {
    const WindowContext screen(nullptr);
    return GetDeviceCaps(screen.get(), LOGPIXELSY);
}

int scaledForDisplay(int pixelsAt96) {
    return MulDiv(pixelsAt96, displayDpi(), 96);
}

void fitLabelAndLink(HWND dialog, HWND label, HWND link) {
    if (displayDpi() <= 96 || label == nullptr || link == nullptr)
        return;
    RECT labelRect = placeIn(dialog, label);
    RECT linkRect = placeIn(dialog, link);
    const SIZE labelText = singleLineExtent(label);
    const SIZE linkText = singleLineExtent(link);
    RECT client;
    GetClientRect(dialog, &client);
    if (labelText.cx <= labelRect.right - labelRect.left &&
        labelRect.left + labelText.cx <= linkRect.left &&
        linkText.cx <= linkRect.right - linkRect.left && linkRect.right <= client.right)
        return;
    // The label's left edge is the dialog's margin on either side.
    const LONG right = client.right - labelRect.left;
    const LONG gap = linkRect.left - labelRect.right > 0 ? linkRect.left - labelRect.right : 0;
    labelRect.right = labelRect.left + labelText.cx;
    if (labelRect.right > right)
        labelRect.right = right;
    const LONG linkHeight = linkRect.bottom - linkRect.top;
    if (labelRect.right + gap + linkText.cx <= right) {
        linkRect = {labelRect.right + gap, linkRect.top, labelRect.right + gap + linkText.cx,
                    linkRect.bottom};
    } else {
        const LONG below = labelRect.bottom;
        openRowsBelow(dialog, below, linkHeight);
        linkRect = {labelRect.left, below, labelRect.left + linkText.cx, below + linkHeight};
    }
    moveTo(label, labelRect);
    moveTo(link, linkRect);
}

} // namespace kelvane
