#include "SystemError.h"

#include <cstring>

namespace kelvane::platform {

std::string systemErrorText(int error) {
    return std::strerror(error);
}

} // namespace kelvane::platform
