#include "MainDialogFixture.h"

#include "AlgorithmTable.h"
#include "HashRegistry.h"
#include "MainDialog.h"
#include "Startup.h"
#include "UiHelpers.h"
#include "Waiting.h"
#include "resource.h"

#include <cstring>

namespace kelvane::test {

void MainDialogFixture::SetUp() {
    constructStaticObjects();
    registerAlgorithms(); // the first registration under an ID stays
    mainDialogState() = MainDialogState{};
    dialog = createMainDialog(GetModuleHandleA(nullptr));
    ASSERT_NE(dialog, nullptr) << GetLastError();
}

void MainDialogFixture::TearDown() {
    if (IsWindow(dialog))
        SendMessageA(dialog, WM_CLOSE, 0, 0);
    // The quit message that the dialog's end posts would end the next modal loop.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

std::wstring MainDialogFixture::unicodeText(int id) const {
    return wideWindowText(item(id));
}

std::string MainDialogFixture::text(int id) const {
    return windowText(item(id));
}

void MainDialogFixture::command(int id, int code) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(item(id)));
}

void MainDialogFixture::type(int id, const std::wstring& characters) {
    for (wchar_t c : characters)
        SendMessageW(item(id), WM_CHAR, c, 1);
}

void MainDialogFixture::pump() {
    // Posted messages only: painting would come back for as long as it is not done.
    MSG message;
    for (int count = 0;
         count < 1000 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE);
         ++count) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void MainDialogFixture::calculateString(const std::string& source) {
    command(IDC_SOURCE_STRING);
    SetDlgItemTextA(dialog, IDC_INPUT, source.c_str());
    command(IDC_CALCULATE);
}

namespace {

constexpr DWORD DialogTimeoutMilliseconds = 10000;

struct Search {
    const std::function<bool(HWND)>& accept;
    HWND found;
};

BOOL CALLBACK findAccepted(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(window) && search->accept(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

DialogWatcher::DialogWatcher(std::function<bool(HWND)> accept, std::function<void(HWND)> act)
    : watcher([this, accept, act] {
          Search search{accept, nullptr};
          waitUntil(
              [this, &search] {
                  EnumWindows(findAccepted, reinterpret_cast<LPARAM>(&search));
                  return stopping || search.found != nullptr;
              },
              DialogTimeoutMilliseconds);
          if (search.found != nullptr) {
              act(search.found);
              done = true;
          }
      }) {}

DialogWatcher::~DialogWatcher() {
    stopping = true;
    watcher.join();
}

bool isDialogWith(HWND window, int childId) {
    return windowClassName(window) == "#32770" && GetDlgItem(window, childId) != nullptr;
}

} // namespace kelvane::test
