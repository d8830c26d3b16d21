#include "HoldFile.h"

namespace kelvane::test {

namespace {

constexpr DWORD HoldTimeoutMilliseconds = 60000;

// The events by which a holder and its test talk, named after the holder.
std::string eventName(DWORD holder, const char* what) {
    return "kelvane-test-hold-" + std::to_string(holder) + "-" + what;
}

} // namespace

int holdFile(const char* path) {
    const DWORD self = GetCurrentProcessId();
    HANDLE opened = OpenEventA(EVENT_MODIFY_STATE, FALSE, eventName(self, "opened").c_str());
    HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, eventName(self, "release").c_str());
    HANDLE file =
        CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (!opened || !release || file == INVALID_HANDLE_VALUE)
        return 1;
    SetEvent(opened);
    WaitForSingleObject(release, HoldTimeoutMilliseconds);
    CloseHandle(file);
    return 0;
}

FileHolder::FileHolder(const std::string& path) {
    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    std::string commandLine =
        std::string("\"") + program + "\" " + HoldFileOption + " \"" + path + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // Suspended until the events that carry its process ID exist.
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                        nullptr, nullptr, &startup, &child))
        return;
    opened = CreateEventA(nullptr, TRUE, FALSE, eventName(child.dwProcessId, "opened").c_str());
    release = CreateEventA(nullptr, TRUE, FALSE, eventName(child.dwProcessId, "release").c_str());
    ResumeThread(child.hThread);
    HANDLE either[] = {opened, child.hProcess};
    held = WaitForMultipleObjects(2, either, FALSE, HoldTimeoutMilliseconds) == WAIT_OBJECT_0;
}

FileHolder::~FileHolder() {
    if (!child.hProcess)
        return;
    SetEvent(release);
    WaitForSingleObject(child.hProcess, HoldTimeoutMilliseconds);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    CloseHandle(opened);
    CloseHandle(release);
}

HeldOpen::HeldOpen(const std::wstring& path)
    : handle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}

HeldOpen::~HeldOpen() {
    if (open())
        CloseHandle(handle);
}

} // namespace kelvane::test
