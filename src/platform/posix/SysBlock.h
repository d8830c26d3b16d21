#pragma once

#include "Device.h"

#include <cstdint>
#include <string>

namespace kelvane::platform {

// The disk that holds a file whose stat gives fileDevice (st_dev), on a file
// system of fileSystemType (fstatfs's f_type), as the block devices under
// sysRoot/dev/block tell it: "/sys" but in tests.
Device blockDeviceOf(std::uint64_t fileDevice, std::uint64_t fileSystemType,
                     const std::string& sysRoot);

} // namespace kelvane::platform
