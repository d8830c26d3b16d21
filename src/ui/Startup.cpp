#include "Startup.h"

#include "AlgorithmTable.h"
#include "HashRegistry.h"
#include "MainDialog.h"
#include "ProgressDialog.h"
#include "UiHelpers.h"
#include "resource.h"

#include <commctrl.h>
#include <ole2.h>

#include <string>

namespace kelvane {

namespace {

// OLE and the shell library for the length of a run: every way out of
// runProgram gives both back, the auto-completion function with the library.
class ProgramScope {
public:
    // A failure of OleInitialize leaves drag and drop without effect;
    // everything else works.
    ProgramScope() {
        OleInitialize(nullptr);
        shell_ = LoadLibraryA("shlwapi.dll");
    }
    ~ProgramScope() {
        shAutoComplete = nullptr;
        if (shell_ != nullptr)
            FreeLibrary(shell_);
        OleUninitialize();
    }
    ProgramScope(const ProgramScope&) = delete;
    ProgramScope& operator=(const ProgramScope&) = delete;

    void lookUpAutoComplete() const {
        if (shell_ == nullptr)
            return;
        // Through void*: the looked-up address has a generic function type.
        shAutoComplete = reinterpret_cast<AutoCompleteFunction>(
            reinterpret_cast<void*>(GetProcAddress(shell_, "SHAutoComplete")));
    }

private:
    HMODULE shell_ = nullptr;
};

} // namespace

void constructStaticObjects() {
    hashRegistry();
    progressWindows();
    mainDialogState();
}

HWND createMainDialog(HINSTANCE instance) {
    // A Unicode dialog: its edit controls keep UTF-16 text, which they move
    // through, select and paste by whole characters in every code page.
    return CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_MAIN), nullptr, mainDialogProc, 0);
}

int runMessageLoop(HWND dialog, HACCEL accelerators) {
    // The Unicode forms keep typed characters whole on their way to the
    // compare field: an ANSI queue would turn U+0101 into a plain 'a'.
    MSG message;
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
        if (TranslateAcceleratorW(dialog, accelerators, &message) ||
            IsDialogMessageW(dialog, &message)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // GetMessageW fails (-1) only for an invalid argument; end rather than spin.
    return got == 0 ? static_cast<int>(message.wParam) : 1;
}

int runProgram(HINSTANCE instance, const char* commandLine) {
    constructStaticObjects();
    const ProgramScope scope;
    registerAlgorithms();
    const std::string arguments = commandLine != nullptr ? commandLine : "";
    SetThreadAffinityMask(GetCurrentThread(), 1);
    HACCEL accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDR_ACCELERATORS));

    // The run time has already dropped the blanks after the program name.
    if (!arguments.empty())
        return 0;
    scope.lookUpAutoComplete();
    // The progress dialog's bar.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);

    HWND dialog = createMainDialog(instance);
    if (dialog == nullptr) {
        // Without the dialog nothing would ever end the message loop.
        showSystemError(GetLastError(), loadString(IDS_WARNING));
        return 1;
    }
    return runMessageLoop(dialog, accelerators);
}

} // namespace kelvane
