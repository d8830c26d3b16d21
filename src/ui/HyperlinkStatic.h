#pragma once

#include "WindowHandles.h"

#include <windows.h>

namespace kelvane {

// Sent by the About dialog to each link before it closes: the link frees its
// record and hover font.
constexpr UINT WM_LINK_CLEANUP = WM_USER + 2;

// What a click calls to open a link's target; the shell's ShellExecuteA.
using LinkOpener = HINSTANCE(WINAPI*)(HWND owner, LPCSTR verb, LPCSTR target, LPCSTR parameters,
                                      LPCSTR directory, INT show);
extern LinkOpener openLink;

// State that the About dialog and its links share; one About dialog at most.
struct HyperlinkState {
    HINSTANCE module = nullptr; // where the hand cursor comes from
    HCURSOR cursor = nullptr;   // loaded on first use, kept for the process
    HWND hoverWindow = nullptr; // the dialog, or the link under the pointer
};

HyperlinkState& hyperlinkState();

// Makes the static control a link to target, shown in hoverFont (the link's
// from now on) while the pointer is over it. The control needs SS_NOTIFY.
void installHyperlink(HWND control, const char* target, OwnedFont hoverFont);

// Frees the link's record and hover font and gives the control its own
// procedure back; does nothing for a control that is no link.
void removeHyperlink(HWND control);

} // namespace kelvane
