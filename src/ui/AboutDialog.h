#pragma once

#include <windows.h>

namespace kelvane {

// Where the About dialog's two links lead.
constexpr const char* PublisherSiteTarget = "https://kelvane.example/";
constexpr const char* DesignerMailTarget = "mailto:design@kelvane.example";

// Whether a high-contrast theme is on: the system's setting
// (SPI_GETHIGHCONTRAST), replaceable for tests.
using HighContrastQuery = bool (*)();
extern HighContrastQuery highContrastOn;

// Shows the About dialog modally over owner and returns when it is closed.
void showAboutDialog(HWND owner);

// The procedure of dialog IDD_ABOUT.
INT_PTR CALLBACK aboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace kelvane
