#include "MessageBoxCatcher.h"

#include "UiHelpers.h"
#include "Waiting.h"

namespace kelvane::test {

namespace {

// The control that holds a message box's text has this ID on Windows and Wine.
constexpr int MessageBoxTextId = 0xFFFF;
constexpr DWORD PollMilliseconds = 5;

bool isMessageBox(HWND window) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // Visible only once its initialisation has set the texts.
    return process == GetCurrentProcessId() && IsWindowVisible(window) &&
           windowClassName(window) == "#32770" && GetDlgItem(window, MessageBoxTextId) != nullptr;
}

BOOL CALLBACK collectMessageBox(HWND window, LPARAM found) {
    if (isMessageBox(window))
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    return TRUE;
}

} // namespace

MessageBoxCatcher::MessageBoxCatcher(int button)
    : button(button), watcher(&MessageBoxCatcher::watch, this) {}

MessageBoxCatcher::~MessageBoxCatcher() {
    stopping = true;
    watcher.join();
}

std::vector<CaughtBox> MessageBoxCatcher::caught() const {
    std::lock_guard<std::mutex> lock(mutex);
    return boxes;
}

bool MessageBoxCatcher::waitFor(std::size_t count, DWORD timeoutMilliseconds) const {
    return waitUntil([this, count] { return caught().size() >= count; }, timeoutMilliseconds);
}

void MessageBoxCatcher::watch() {
    while (!stopping) {
        closeNewBoxes();
        Sleep(PollMilliseconds);
    }
}

void MessageBoxCatcher::closeNewBoxes() {
    std::vector<HWND> found;
    EnumWindows(collectMessageBox, reinterpret_cast<LPARAM>(&found));
    for (auto it = pressed.begin(); it != pressed.end();)
        it = IsWindow(*it) ? std::next(it) : pressed.erase(it);
    for (HWND box : found) {
        if (!pressed.insert(box).second)
            continue;
        DWORD threadId = GetWindowThreadProcessId(box, nullptr);
        // Both reads are answered by the box's own thread, which runs the
        // box's modal loop meanwhile.
        CaughtBox read{windowText(box), windowText(GetDlgItem(box, MessageBoxTextId)),
                       GetWindow(box, GW_OWNER), threadId};
        {
            std::lock_guard<std::mutex> lock(mutex);
            boxes.push_back(read);
        }
        const int pressedId = GetDlgItem(box, button) != nullptr ? button : IDCANCEL;
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(pressedId, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box, pressedId)));
    }
}

} // namespace kelvane::test
