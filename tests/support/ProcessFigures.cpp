#include "ProcessFigures.h"

#include <psapi.h>
#include <winternl.h>

#include <map>
#include <memory>
#include <sstream>

namespace kelvane::test {

namespace {

// The system's handle table as NtQuerySystemInformation returns it for
// SystemHandleInformation. Its process ids are 16 bits wide.
constexpr ULONG SystemHandleInformation = 16;
constexpr LONG StatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);

struct HandleEntry {
    USHORT processId;
    USHORT creatorBackTraceIndex;
    UCHAR objectType;
    UCHAR attributes;
    USHORT value;
    void* object;
    ULONG access;
};

struct HandleTable {
    ULONG count;
    HandleEntry entries[1];
};

using QuerySystemInformation = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
using QueryObject = LONG(WINAPI*)(HANDLE, ULONG, void*, ULONG, ULONG*);
constexpr ULONG ObjectNameInformation = 1;
constexpr ULONG ObjectTypeInformation = 2;

template <class Function> Function ntdll(const char* name) {
    // Through void*: the looked-up address has a generic function type.
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), name)));
}

// The type's or the name's text of another process's handle, read through a
// copy of it; empty when it cannot be read.
std::wstring objectText(HANDLE process, USHORT value, ULONG what) {
    static const auto query = ntdll<QueryObject>("NtQueryObject");
    HANDLE copy = nullptr;
    if (query == nullptr ||
        !DuplicateHandle(process, reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(value)),
                         GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return {};
    alignas(UNICODE_STRING) char buffer[2048];
    std::wstring text;
    if (query(copy, what, buffer, sizeof buffer, nullptr) >= 0) {
        const auto* string = reinterpret_cast<const UNICODE_STRING*>(buffer);
        text.assign(string->Buffer, string->Length / sizeof(wchar_t));
    }
    CloseHandle(copy);
    return text;
}

// Wine's save dialog leaves a key of its list of recent folders open after
// every save that the user accepts, in the program's process but not the
// program's doing.
bool isRecentFoldersKey(HANDLE process, USHORT value) {
    const std::wstring Suffix = L"\\ComDlg32\\LastVisitedMRU";
    const std::wstring name = objectText(process, value, ObjectNameInformation);
    return name.size() >= Suffix.size() &&
           name.compare(name.size() - Suffix.size(), Suffix.size(), Suffix) == 0;
}

void countHandles(HANDLE process, DWORD processId, ProcessFigures& figures) {
    static const auto query = ntdll<QuerySystemInformation>("NtQuerySystemInformation");
    if (query == nullptr)
        return;
    ULONG size = 1 << 20;
    std::unique_ptr<char[]> buffer;
    LONG status;
    do {
        size *= 2;
        buffer.reset(new char[size]);
        status = query(SystemHandleInformation, buffer.get(), size, nullptr);
    } while (status == StatusInfoLengthMismatch);
    if (status < 0)
        return;
    const auto* table = reinterpret_cast<const HandleTable*>(buffer.get());
    // Object types by their index in the table: only keys are asked for names,
    // since asking some other kinds (pipes) for theirs can block.
    std::map<UCHAR, bool> isKey;
    for (ULONG i = 0; i < table->count; ++i) {
        const HandleEntry& entry = table->entries[i];
        if (entry.processId != static_cast<USHORT>(processId))
            continue;
        ++figures.handles;
        const auto known = isKey.find(entry.objectType);
        const bool key =
            known != isKey.end()
                ? known->second
                : (isKey[entry.objectType] =
                       objectText(process, entry.value, ObjectTypeInformation) == L"Key");
        if (key && isRecentFoldersKey(process, entry.value))
            ++figures.recentFolderKeys;
    }
}

struct WindowCount {
    DWORD processId;
    std::size_t count;
};

BOOL CALLBACK countChild(HWND, LPARAM data) {
    ++reinterpret_cast<WindowCount*>(data)->count;
    return TRUE;
}

BOOL CALLBACK countTopLevel(HWND window, LPARAM data) {
    auto* counted = reinterpret_cast<WindowCount*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == counted->processId) {
        ++counted->count;
        EnumChildWindows(window, countChild, data);
    }
    return TRUE;
}

} // namespace

ProcessFigures measureProcess(HANDLE process, DWORD processId) {
    // The commit charge: the same as PrivateUsage on Windows, and what Wine
    // fills in, which leaves PrivateUsage 0.
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(process, &memory, sizeof memory);
    WindowCount windows{processId, 0};
    EnumWindows(countTopLevel, reinterpret_cast<LPARAM>(&windows));
    ProcessFigures figures{memory.PagefileUsage, 0, 0, windows.count,
                           GetGuiResources(process, GR_GDIOBJECTS)};
    countHandles(process, processId, figures);
    return figures;
}

std::string describeFigures(const ProcessFigures& before, const ProcessFigures& after) {
    std::ostringstream text;
    text << "private bytes " << before.privateBytes << " -> " << after.privateBytes << ", handles "
         << before.handles << " -> " << after.handles << " (of them keys of the recent folders "
         << before.recentFolderKeys << " -> " << after.recentFolderKeys << "), windows "
         << before.windows << " -> " << after.windows << ", GDI objects " << before.gdiObjects
         << " -> " << after.gdiObjects;
    return text.str();
}

bool underWine() {
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

} // namespace kelvane::test
