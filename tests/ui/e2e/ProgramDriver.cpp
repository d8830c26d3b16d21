#include "ProgramDriver.h"

#include "Keys.h"
#include "resource.h"

#include <dlgs.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace kelvane::test {

namespace {

constexpr int MessageBoxTextId = 0xFFFF;
constexpr UINT SendTimeout = 10000;

std::string programPath() {
    const char* path = std::getenv("KELVANE_PROGRAM");
    if (path == nullptr)
        throw std::runtime_error("KELVANE_PROGRAM names no program");
    return path;
}

std::string className(HWND window) {
    char buffer[260];
    const int length = GetClassNameA(window, buffer, sizeof buffer);
    return std::string(buffer, length > 0 ? length : 0);
}

std::string textOf(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, SendTimeout,
                             &length))
        return {};
    std::vector<char> buffer(length + 1);
    DWORD_PTR copied = 0;
    SendMessageTimeoutA(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()),
                        SMTO_ABORTIFHUNG, SendTimeout, &copied);
    return std::string(buffer.data(), copied);
}

struct Search {
    DWORD processId;
    bool (*accept)(HWND);
    std::vector<HWND> found;
};

BOOL CALLBACK collect(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId && (search->accept == nullptr || search->accept(window)))
        search->found.push_back(window);
    return TRUE;
}

std::vector<HWND> windowsOf(DWORD processId, bool (*accept)(HWND)) {
    Search search{processId, accept, {}};
    EnumWindows(collect, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool isMainDialog(HWND window) {
    return IsWindowVisible(window) && className(window) == "#32770" &&
           GetDlgItem(window, IDC_COMPARE_FIELD) != nullptr;
}

} // namespace

bool isMessageBox(HWND window) {
    return IsWindowVisible(window) && className(window) == "#32770" &&
           GetDlgItem(window, MessageBoxTextId) != nullptr;
}

bool isProgressDialog(HWND window) {
    return className(window) == "#32770" && GetDlgItem(window, IDC_PROGRESS) != nullptr;
}

bool isSaveDialog(HWND window) {
    return IsWindowVisible(window) && className(window) == "#32770" &&
           GetDlgItem(window, cmb13) != nullptr;
}

Program::Program(const std::string& arguments) {
    std::string commandLine = '"' + programPath() + '"' + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        throw std::runtime_error("cannot start " + commandLine);
}

Program::~Program() {
    if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, 10000);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

HWND Program::waitForMainDialog(DWORD timeoutMilliseconds) {
    waitUntil(
        [this] {
            const std::vector<HWND> found = windowsOf(process.dwProcessId, isMainDialog);
            dialog = found.empty() ? nullptr : found.front();
            return dialog != nullptr;
        },
        timeoutMilliseconds);
    return dialog;
}

DWORD Program::waitForExit(DWORD timeoutMilliseconds) {
    WaitForSingleObject(process.hProcess, timeoutMilliseconds);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process.hProcess, &code);
    return code;
}

bool Program::hasWindow() const {
    return !windowsOf(process.dwProcessId, nullptr).empty();
}

HWND Program::window(bool (*accept)(HWND)) const {
    const std::vector<HWND> found = windowsOf(process.dwProcessId, accept);
    return found.empty() ? nullptr : found.front();
}

HWND Program::progressDialog() const {
    return window(isProgressDialog);
}

std::string Program::text(int id) const {
    return textOf(item(id));
}

void Program::setText(int id, const std::string& text, UINT timeoutMilliseconds) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                        SMTO_ABORTIFHUNG, timeoutMilliseconds, &result);
}

void Program::send(int id) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                        reinterpret_cast<LPARAM>(item(id)), SMTO_ABORTIFHUNG, SendTimeout, &result);
}

void Program::post(int id) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(item(id)));
}

void Program::typeChar(int id, wchar_t character) {
    PostMessageW(item(id), WM_CHAR, character, 1);
}

void Program::pressKey(int id, WORD key) {
    postKey(item(id), key);
}

bool Program::settle(DWORD timeoutMilliseconds) {
    // Posted messages are handled in order: a marker posted behind them shows
    // that they are done, a second one posted once the first has arrived that
    // what they posted (an edit's WM_CLOSE) is done as well. The marker is the
    // read-only result field's text limit, which nothing else uses.
    for (int round = 0; round < 2; ++round) {
        const WPARAM expected = ++marker;
        HWND result = item(IDC_RESULT);
        if (!IsWindow(result) || !PostMessageA(result, EM_LIMITTEXT, expected, 0))
            return false;
        const bool arrived = waitUntil(
            [result, expected] {
                DWORD_PTR limit = 0;
                return SendMessageTimeoutA(result, EM_GETLIMITTEXT, 0, 0, SMTO_ABORTIFHUNG,
                                           SendTimeout, &limit) != 0 &&
                       limit == expected;
            },
            timeoutMilliseconds);
        if (!arrived)
            return false;
    }
    return true;
}

bool Program::closeMessageBox(ProgramBox& box, DWORD timeoutMilliseconds) {
    HWND found = nullptr;
    if (!waitUntil(
            [this, &found] {
                const std::vector<HWND> boxes = windowsOf(process.dwProcessId, isMessageBox);
                found = boxes.empty() ? nullptr : boxes.front();
                return found != nullptr;
            },
            timeoutMilliseconds))
        return false;
    box = {textOf(found), textOf(GetDlgItem(found, MessageBoxTextId)),
           GetWindow(found, GW_OWNER) == dialog};
    const int button = GetDlgItem(found, IDOK) != nullptr ? IDOK : IDCANCEL;
    PostMessageA(found, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(found, button)));
    return waitUntil([found] { return !IsWindow(found); }, timeoutMilliseconds);
}

bool Program::waitForJobEnd(const std::string& placeholder, DWORD timeoutMilliseconds) {
    return waitUntil(
        [&] {
            return window(isMessageBox) != nullptr ||
                   (text(IDC_RESULT) != placeholder && progressDialog() == nullptr);
        },
        timeoutMilliseconds);
}

bool Program::answers(DWORD timeoutMilliseconds) {
    DWORD_PTR reply = 0;
    return SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMilliseconds, &reply) !=
           0;
}

std::string Program::calculate(DWORD timeoutMilliseconds) {
    const std::string placeholder = text(IDC_RESULT);
    post(IDC_CALCULATE);
    waitUntil(
        [this, &placeholder] {
            return text(IDC_RESULT) != placeholder &&
                   windowsOf(process.dwProcessId, isProgressDialog).empty();
        },
        timeoutMilliseconds);
    return text(IDC_RESULT);
}

} // namespace kelvane::test
