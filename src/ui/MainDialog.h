#pragma once

#include "HashRequest.h"

#include <windows.h>

#include <commdlg.h>
#include <shlobj.h>

#include <string>

namespace kelvane {

class Hash;
class HashDragDrop;

// To the main dialog only, sent by selectAlgorithm: wParam is a fresh digest
// object of the new algorithm (the sender's, valid while the message is
// handled), lParam the algorithm's command ID. The progress dialog's
// WM_HASH_PROGRESS has the same number; the two go to different windows.
constexpr UINT WM_ALGORITHM_CHANGED = WM_USER + 16;

// To the main dialog only, posted when the input field has refused text: the
// edit that cut it is over when it arrives.
constexpr UINT WM_INPUT_CUT = WM_USER + 18;

// The pop-up menus of the main dialog's menu bar, by position.
constexpr int FileMenuPosition = 0;
constexpr int EditMenuPosition = 1;
constexpr int OptionsMenuPosition = 2;

// The main dialog's state. There is one main dialog per process, so there is
// one such state, living from its first use to process exit.
struct MainDialogState {
    HashRequest request;         // owns the current algorithm's factory
    std::string defaultSaveName; // input text, '.', digest name of the last success
    WNDPROC pathEditOldProc = nullptr;
    WNDPROC compareEditOldProc = nullptr; // a Unicode procedure value (HexEdit)
    HashDragDrop* dragDrop = nullptr;     // owned; the compare field's drop target
    // The input field refused text (EN_MAXTEXT): what it holds is not what the
    // user entered, so nothing is calculated until the user changes it.
    bool inputCut = false;
    bool inputCutShown = false; // the user has been told; a change now ends it
};

MainDialogState& mainDialogState();

// The shell's SHAutoComplete, set by start-up when the shell library has it.
using AutoCompleteFunction = HRESULT(WINAPI*)(HWND edit, DWORD flags);
extern AutoCompleteFunction shAutoComplete;

// The choosers that Browse shows, GetOpenFileNameW and SHBrowseForFolderW,
// replaceable by tests: Wine's cannot return every path that Windows' return.
using OpenDialogFunction = BOOL(WINAPI*)(LPOPENFILENAMEW chooser);
extern OpenDialogFunction showOpenDialog;
using FolderChooserFunction = PIDLIST_ABSOLUTE(WINAPI*)(LPBROWSEINFOW chooser);
extern FolderChooserFunction showFolderChooser;

// The procedure of dialog IDD_MAIN; answers 0 to every message.
INT_PTR CALLBACK mainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Makes the registry's algorithm under commandId the current one; false when
// commandId names no algorithm.
bool selectAlgorithm(HWND dialog, unsigned commandId);

// Replaces the input field's text, as Browse, a drop or Delete all do: the
// field then holds what the program put there, nothing cut.
void setInputText(HWND dialog, const std::wstring& text);

// Makes kind the source; false when kind is not one of the three source radios.
bool selectSource(HWND dialog, SourceKind kind);

} // namespace kelvane
