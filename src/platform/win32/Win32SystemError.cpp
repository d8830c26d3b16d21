#include "SystemError.h"

#include "ExtendedPath.h"

#include <windows.h>

namespace kelvane::platform {

std::string systemErrorText(int error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = text ? utf8Text(std::wstring(text, length)) : std::string();
    LocalFree(text);
    while (!message.empty() &&
           (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    // A code without a message still tells which failure it was.
    return message.empty() ? "System error " + std::to_string(error) : message;
}

} // namespace kelvane::platform
