#include "Calculation.h"

#include "DigestHex.h"
#include "ExtendedPath.h"
#include "Hash.h"
#include "HashThread.h"
#include "MainDialog.h"
#include "UiHelpers.h"
#include "resource.h"

#include <memory>

namespace kelvane {

namespace {

// Fixed English texts, the same in both languages.
constexpr char CalculationErrorText[] = "An error occured during calculation. Please retry";
constexpr char CalculationErrorCaption[] = "Kelvane Error";

void showResult(HWND dialog, const std::string& hex) {
    SetDlgItemTextA(dialog, IDC_RESULT, hex.c_str());
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_COMPARE_FIELD, EN_CHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_COMPARE_FIELD)));
}

} // namespace

bool showsResult(HWND dialog) {
    return windowText(GetDlgItem(dialog, IDC_RESULT)) != loadString(IDS_NO_HASH);
}

void showPlaceholder(HWND dialog) {
    SetDlgItemTextA(dialog, IDC_RESULT, loadString(IDS_NO_HASH).c_str());
    updateCompareButton(dialog);
}

void calculate(HWND dialog) {
    MainDialogState& state = mainDialogState();
    // Where the field's text enters the job: in the code page that the job
    // and the save name take, UTF-8 where the manifest's code page is in effect.
    state.request.text = ansiText(wideWindowText(GetDlgItem(dialog, IDC_INPUT)));
    state.request.includeSubdirectories =
        IsDlgButtonChecked(dialog, IDC_SUBDIRECTORIES) == BST_CHECKED;
    std::unique_ptr<Hash> digest(HashThread(dialog, state.request).run()); // ours now
    try {
        if (!digest) {
            showPlaceholder(dialog);
            return;
        }
        // Throws when nothing at all was fed: an empty string, file or directory.
        const std::string hex = formatDigestHex(digest->digest(), digest->digestSize);
        std::string saveName = state.request.text + '.' + digest->name;
        digest.reset();
        state.defaultSaveName = std::move(saveName);
        showResult(dialog, hex);
    } catch (...) {
        digest.reset();
        MessageBoxA(dialog, CalculationErrorText, CalculationErrorCaption, MB_OK | MB_ICONERROR);
    }
}

void updateCompareButton(HWND dialog) {
    HWND field = GetDlgItem(dialog, IDC_COMPARE_FIELD);
    const auto limit = static_cast<LRESULT>(SendMessageA(field, EM_GETLIMITTEXT, 0, 0));
    // The ANSI length is only an upper bound of a Unicode window's text.
    const bool full = GetWindowTextLengthW(field) == limit;
    EnableWindow(GetDlgItem(dialog, IDC_COMPARE), full && showsResult(dialog));
}

void compare(HWND dialog) {
    const std::string expected = windowText(GetDlgItem(dialog, IDC_COMPARE_FIELD));
    if (expected == windowText(GetDlgItem(dialog, IDC_RESULT))) {
        MessageBoxA(dialog, loadString(IDS_MATCH).c_str(), loadString(IDS_MATCH_CAPTION).c_str(),
                    MB_OK | MB_ICONINFORMATION);
    } else {
        showErrorBox(loadString(IDS_DIFFER), loadString(IDS_WARNING));
    }
}

} // namespace kelvane
