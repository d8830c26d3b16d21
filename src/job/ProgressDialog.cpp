#include "ProgressDialog.h"

#include "HashThread.h"

namespace kelvane {

int progressPosition(std::uint64_t processed, std::uint64_t total) {
    if (total == 0)
        return 0;
    const double position = static_cast<double>(processed) * 100.0 / static_cast<double>(total);
    return position >= 100.0 ? 100 : static_cast<int>(position);
}

std::map<HWND, HashThread*>& progressWindows() {
    // Constructed on first use, so it exists before any static object needs it.
    static std::map<HWND, HashThread*> windows;
    return windows;
}

bool endRunningJob(DWORD timeoutMilliseconds) {
    const std::map<HWND, HashThread*>& windows = progressWindows();
    // Once abandoned, the job has removed its entry.
    return windows.empty() || windows.begin()->second->abandon(timeoutMilliseconds);
}

INT_PTR CALLBACK progressDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::map<HWND, HashThread*>& windows = progressWindows();
    if (message == WM_INITDIALOG) {
        HashThread* job = reinterpret_cast<HashThread*>(lParam);
        windows[window] = job;
        job->dialog = window;
    }
    const auto found = windows.find(window);
    if (found == windows.end())
        return 0;
    return found->second->handleMessage(message, wParam, lParam);
}

} // namespace kelvane
