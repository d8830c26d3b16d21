#include "SysBlock.h"
#include "SystemFile.h"

#include <sys/stat.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif

namespace kelvane::platform {

bool SystemFile::fileSystem(std::uint64_t& number) const {
    struct stat status;
    if (descriptor < 0 || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    number = static_cast<std::uint64_t>(status.st_dev);
    return true;
}

Device SystemFile::device() const {
    std::uint64_t fileDevice = 0;
    if (!fileSystem(fileDevice))
        return {};
#ifdef __linux__
    struct statfs system;
    if (fstatfs(descriptor, &system) != 0)
        return {true, fileDevice, SeekPenalty::Unknown};
    const auto type = static_cast<std::uint64_t>(system.f_type) & 0xffffffffU;
    return blockDeviceOf(fileDevice, type, "/sys");
#else
    return {true, fileDevice, SeekPenalty::Unknown};
#endif
}

} // namespace kelvane::platform
