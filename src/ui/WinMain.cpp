#include "HashRegistry.h"
#include "MainDialog.h"
#include "Startup.h"
#include "UiHelpers.h"
#include "resource.h"

#include <windows.h>

#include <commctrl.h>
#include <ole2.h>

#include <string>

using namespace kelvane;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    constructStaticObjects();
    // A failure leaves drag and drop without effect; everything else works.
    OleInitialize(nullptr);
    registerAlgorithms();
    HMODULE shell = LoadLibraryA("shlwapi.dll");
    const std::string arguments = commandLine != nullptr ? commandLine : "";
    SetThreadAffinityMask(GetCurrentThread(), 1);
    HACCEL accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDR_ACCELERATORS));

    // The run time has already dropped the blanks after the program name.
    if (!arguments.empty()) {
        if (shell != nullptr)
            FreeLibrary(shell);
        OleUninitialize();
        return 0;
    }
    if (shell != nullptr) {
        // Through void*: the looked-up address has a generic function type.
        shAutoComplete = reinterpret_cast<AutoCompleteFunction>(
            reinterpret_cast<void*>(GetProcAddress(shell, "SHAutoComplete")));
    }
    // The progress dialog's bar.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);

    int exitCode = 1;
    HWND dialog = createMainDialog(instance);
    if (dialog != nullptr) {
        exitCode = runMessageLoop(dialog, accelerators);
    } else {
        // Without the dialog nothing would ever end the message loop.
        showSystemError(GetLastError(), loadString(IDS_WARNING));
    }
    shAutoComplete = nullptr;
    if (shell != nullptr)
        FreeLibrary(shell);
    OleUninitialize();
    return exitCode;
}
