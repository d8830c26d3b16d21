#include "MainDialog.h"

#include "Calculation.h"
#include "Commands.h"
#include "ExtendedPath.h"
#include "FileDrop.h"
#include "Hash.h"
#include "HashDragDrop.h"
#include "HashRegistry.h"
#include "HexEdit.h"
#include "PathEdit.h"
#include "ProgressDialog.h"
#include "UiHelpers.h"
#include "resource.h"

#include <commdlg.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <memory>

namespace kelvane {

AutoCompleteFunction shAutoComplete = nullptr;
OpenDialogFunction showOpenDialog = GetOpenFileNameW;
FolderChooserFunction showFolderChooser = SHBrowseForFolderW;

MainDialogState& mainDialogState() {
    static MainDialogState state;
    return state;
}

namespace {

constexpr DWORD AutoCompleteAtStart = SHACF_FILESYSTEM | SHACF_AUTOSUGGEST_FORCE_ON;
constexpr DWORD AutoCompleteForString = SHACF_AUTOAPPEND_FORCE_OFF;
constexpr DWORD AutoCompleteForPath = SHACF_FILESYSTEM | SHACF_AUTOAPPEND_FORCE_ON;

void autoComplete(HWND dialog, DWORD flags) {
    if (shAutoComplete != nullptr)
        shAutoComplete(GetDlgItem(dialog, IDC_INPUT), flags);
}

void setIcon(HWND dialog, WPARAM which, int size) {
    HANDLE icon = LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_APP), IMAGE_ICON, size,
                             size, LR_DEFAULTCOLOR);
    SendMessageA(dialog, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
}

// The compare field's drop target, sized by a digest object made only for that.
// Without OLE the registration fails and the field takes no drops.
void registerDropTarget(HWND dialog) {
    MainDialogState& state = mainDialogState();
    if (!state.request.factory)
        return;
    const std::unique_ptr<Hash> digest(state.request.factory->create());
    if (!digest)
        return; // memory is exhausted: the field takes no drops
    HWND field = GetDlgItem(dialog, IDC_COMPARE_FIELD);
    state.dragDrop = new HashDragDrop(field, digest->digestSize);
    RegisterDragDrop(field, state.dragDrop);
}

void revokeDropTarget(HWND dialog) {
    MainDialogState& state = mainDialogState();
    RevokeDragDrop(GetDlgItem(dialog, IDC_COMPARE_FIELD));
    // The program's own reference is the last one: this destroys the target.
    if (state.dragDrop != nullptr)
        state.dragDrop->Release();
    state.dragDrop = nullptr;
}

void onInitDialog(HWND dialog) {
    setIcon(dialog, ICON_SMALL, 16);
    setIcon(dialog, ICON_BIG, 32);
    selectAlgorithm(dialog, IDM_MD5);
    MainDialogState& state = mainDialogState();
    // Before the first auto-completion call: the shell's completion subclasses
    // the field as well and must see the keys first, so that Escape closes
    // its list before pathEditProc takes the key.
    state.pathEditOldProc = installPathEdit(GetDlgItem(dialog, IDC_INPUT));
    // Without a limit of its own a multi-line edit keeps only its default
    // (32,767 characters on Windows) of a longer paste, which would then be
    // hashed in place of the text the user meant.
    SendDlgItemMessageW(dialog, IDC_INPUT, EM_SETLIMITTEXT, 0, 0);
    // Through the ordinary command path, radio handling included.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_SOURCE_FILE, 0), 0);
    autoComplete(dialog, AutoCompleteAtStart);
    state.compareEditOldProc = installHexEdit(GetDlgItem(dialog, IDC_COMPARE_FIELD));
    registerDropTarget(dialog);
}

// Marks the algorithm's item. The algorithm items follow one another in the
// Options menu but not in the order of their IDs, so they are found by
// position and marked as one group.
void markAlgorithm(HWND dialog, unsigned commandId) {
    HMENU options = GetSubMenu(GetMenu(dialog), OptionsMenuPosition);
    const int count = GetMenuItemCount(options);
    int first = -1;
    int last = -1;
    int checked = -1;
    for (int position = 0; position < count; ++position) {
        const UINT id = GetMenuItemID(options, position);
        if (id < IDM_MD5 || id > IDM_SHA256)
            continue;
        if (first < 0)
            first = position;
        last = position;
        if (id == commandId)
            checked = position;
    }
    if (checked >= 0)
        CheckMenuRadioItem(options, first, last, checked, MF_BYPOSITION);
}

void onAlgorithmChanged(HWND dialog, const Hash& digest, unsigned commandId) {
    markAlgorithm(dialog, commandId);
    SendDlgItemMessageA(dialog, IDC_COMPARE_FIELD, EM_LIMITTEXT, 2 * digest.digestSize, 0);
    showPlaceholder(dialog);
    if (HashDragDrop* target = mainDialogState().dragDrop)
        target->setDigestSize(digest.digestSize);
    SetDlgItemTextA(dialog, IDC_RESULT_LABEL, digest.name.c_str());
    SetDlgItemTextA(dialog, IDC_SOURCE_LABEL, (digest.name + loadString(IDS_OF_SUFFIX)).c_str());
}

void onInputChanged(HWND dialog) {
    MainDialogState& state = mainDialogState();
    // The change that inserted the cut text comes before the user has been told.
    if (state.inputCut && !state.inputCutShown)
        return;
    state.inputCut = false;
    EnableWindow(GetDlgItem(dialog, IDC_CALCULATE),
                 GetWindowTextLengthW(GetDlgItem(dialog, IDC_INPUT)) != 0);
}

// The field has refused part of an edit: told once the edit is over.
void onInputFull(HWND dialog) {
    MainDialogState& state = mainDialogState();
    EnableWindow(GetDlgItem(dialog, IDC_CALCULATE), FALSE);
    if (state.inputCut && !state.inputCutShown)
        return; // already told to come
    state.inputCut = true;
    state.inputCutShown = false;
    PostMessageW(dialog, WM_INPUT_CUT, 0, 0);
}

void onInputCut() {
    mainDialogState().inputCutShown = true;
    showErrorBox(loadString(IDS_INPUT_CUT), loadString(IDS_WARNING));
}

void onCalculate(HWND dialog) {
    if (!mainDialogState().inputCut)
        calculate(dialog);
}

void onSourceRadio(HWND dialog, int id) {
    // The range holds the check box too, which every source choice clears.
    CheckRadioButton(dialog, IDC_SOURCE_STRING, IDC_SOURCE_DIRECTORY, id);
    selectSource(dialog, id);
}

// Holds any path that the choosers return: the longest that Windows knows.
constexpr DWORD PathCapacity = 32768;

// Both choosers leave path untouched unless they return one.
bool chooseFolder(HWND dialog, std::wstring& path) {
    wchar_t displayName[MAX_PATH] = L"";
    BROWSEINFOW browse{};
    browse.hwndOwner = dialog;
    browse.pszDisplayName = displayName;
    browse.ulFlags = BIF_RETURNONLYFSDIRS;
    PIDLIST_ABSOLUTE chosen = nullptr;
    {
        const KeptCurrentDirectory kept;
        chosen = showFolderChooser(&browse);
    }
    if (chosen == nullptr)
        return false;
    std::wstring folder(PathCapacity, L'\0');
    const bool found = SHGetPathFromIDListEx(chosen, folder.data(), PathCapacity, GPFIDL_DEFAULT);
    CoTaskMemFree(chosen);
    folder.resize(folder.find(L'\0'));
    if (!found || folder.empty())
        return false;
    path = folder;
    return true;
}

bool chooseFile(HWND dialog, std::wstring& path) {
    const std::wstring description = widen(loadString(IDS_ALL_FILES));
    // The closing NUL is the string's.
    const std::wstring filter = description + L'\0' + L"*.*" + L'\0';
    std::wstring file(PathCapacity, L'\0');
    OPENFILENAMEW open{};
    open.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
    open.hwndOwner = dialog;
    open.lpstrFilter = filter.c_str();
    open.lpstrFile = file.data();
    open.nMaxFile = PathCapacity;
    // Windows documents that the open-file dialog ignores OFN_NOCHANGEDIR.
    open.Flags = OFN_NOCHANGEDIR;
    bool chosen = false;
    {
        const KeptCurrentDirectory kept;
        chosen = showOpenDialog(&open) != FALSE;
    }
    if (!chosen)
        return false;
    file.resize(file.find(L'\0'));
    if (file.empty())
        return false;
    path = file;
    return true;
}

void onBrowse(HWND dialog) {
    std::wstring path;
    const bool chosen = mainDialogState().request.kind == SourceDirectory
                            ? chooseFolder(dialog, path)
                            : chooseFile(dialog, path);
    if (!chosen)
        return;
    setInputText(dialog, path);
    EnableWindow(GetDlgItem(dialog, IDC_CALCULATE), TRUE);
}

void onCommand(HWND dialog, unsigned id, unsigned code) {
    if (selectAlgorithm(dialog, id) || runMenuCommand(dialog, id))
        return;
    switch (id) {
    case IDC_INPUT:
        if (code == EN_CHANGE)
            onInputChanged(dialog);
        else if (code == EN_MAXTEXT)
            onInputFull(dialog);
        break;
    case IDC_BROWSE: onBrowse(dialog); break;
    case IDC_CALCULATE: onCalculate(dialog); break;
    case IDC_COMPARE_FIELD:
        if (code == EN_CHANGE)
            updateCompareButton(dialog);
        break;
    case IDC_COMPARE: compare(dialog); break;
    case IDC_SOURCE_STRING:
    case IDC_SOURCE_FILE:
    case IDC_SOURCE_DIRECTORY: onSourceRadio(dialog, static_cast<int>(id)); break;
    default: break; // IDCANCEL among others: Escape does not close the dialog
    }
}

void restoreSubclasses(HWND dialog) {
    MainDialogState& state = mainDialogState();
    // A subclass behind another one (the shell's completion) stays until its
    // field goes, and keeps passing messages on to the procedure before it.
    if (state.pathEditOldProc != nullptr &&
        removePathEdit(GetDlgItem(dialog, IDC_INPUT), state.pathEditOldProc))
        state.pathEditOldProc = nullptr;
    if (state.compareEditOldProc != nullptr &&
        removeHexEdit(GetDlgItem(dialog, IDC_COMPARE_FIELD), state.compareEditOldProc))
        state.compareEditOldProc = nullptr;
}

void onClose(HWND dialog) {
    // A job may run: the close then comes through the progress dialog's loop,
    // and no thread may go on reading once the program ends.
    endRunningJob();
    revokeDropTarget(dialog);
    // The subclasses go before the fields: a field destroyed with its
    // subclass in place would send its last messages to it.
    restoreSubclasses(dialog);
    DestroyWindow(dialog);
}

// How long the end of the session waits for a job's worker. Windows tells the
// user that a program prevents the shutdown once it has taken about 5 s.
constexpr DWORD SessionEndWait = 2000;

// The system may end the process once this returns: close as the user would.
// A worker that does not stop in time (its error box may wait for a user who
// is logging off) is left to the system's end of the process; nothing of a
// job needs saving.
void onEndSession(HWND dialog, bool ending) {
    if (ending && endRunningJob(SessionEndWait))
        onClose(dialog);
}

} // namespace

bool selectAlgorithm(HWND dialog, unsigned commandId) {
    std::unique_ptr<IHashFactory> candidate(hashRegistry().lookupFactory(commandId));
    if (!candidate)
        return false;
    HashRequest& request = mainDialogState().request;
    if (request.factory && candidate->sameKind(*request.factory))
        return true;
    request.factory = std::move(candidate);
    const std::unique_ptr<Hash> digest(request.factory->create());
    if (digest) {
        SendMessageA(dialog, WM_ALGORITHM_CHANGED, reinterpret_cast<WPARAM>(digest.get()),
                     static_cast<LPARAM>(commandId));
    }
    return true;
}

void setInputText(HWND dialog, const std::wstring& text) {
    SetDlgItemTextW(dialog, IDC_INPUT, text.c_str());
    mainDialogState().inputCut = false;
}

bool selectSource(HWND dialog, SourceKind kind) {
    if (kind != SourceString && kind != SourceFile && kind != SourceDirectory)
        return false;
    autoComplete(dialog, kind == SourceString ? AutoCompleteForString : AutoCompleteForPath);
    showPlaceholder(dialog);
    EnableWindow(GetDlgItem(dialog, IDC_SUBDIRECTORIES), kind == SourceDirectory);
    EnableWindow(GetDlgItem(dialog, IDC_BROWSE), kind != SourceString);
    mainDialogState().request.kind = kind;
    return true;
}

INT_PTR CALLBACK mainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: onInitDialog(dialog); break;
    case WM_COMMAND: onCommand(dialog, LOWORD(wParam), HIWORD(wParam)); break;
    case WM_ALGORITHM_CHANGED:
        onAlgorithmChanged(dialog, *reinterpret_cast<const Hash*>(wParam),
                           static_cast<unsigned>(lParam));
        break;
    case WM_INITMENUPOPUP: onInitMenuPopup(dialog, reinterpret_cast<HMENU>(wParam), lParam); break;
    case WM_DROPFILES: onDropFiles(dialog, reinterpret_cast<HDROP>(wParam)); break;
    case WM_INPUT_CUT: onInputCut(); break;
    case WM_CLOSE: onClose(dialog); break;
    case WM_ENDSESSION: onEndSession(dialog, wParam != FALSE); break;
    case WM_DESTROY: PostQuitMessage(0); break;
    default: break;
    }
    return FALSE;
}

} // namespace kelvane
