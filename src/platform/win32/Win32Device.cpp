#include "DeviceCalls.h"
#include "SystemFile.h"

#include "Handles.h"

#include <winioctl.h>

#include <cstddef>

namespace kelvane::platform {

namespace {

HANDLE openForQueries(const std::wstring& path) {
    return CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

// A disk's identity lies apart from every volume's serial number.
constexpr std::uint64_t DiskIdentity = std::uint64_t{1} << 32;

// The volume of an open file ("\\?\Volume{...}", no final backslash); empty
// for a file on a network share, which has no volume here.
std::wstring volumeOf(HANDLE file) {
    const DWORD needed = GetFinalPathNameByHandleW(file, nullptr, 0, VOLUME_NAME_GUID);
    if (needed == 0)
        return {};
    std::wstring path(needed, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(file, path.data(), needed, VOLUME_NAME_GUID);
    if (length == 0 || length >= needed)
        return {};
    path.resize(length);
    static const std::wstring prefix = L"\\\\?\\Volume{";
    if (path.compare(0, prefix.size(), prefix) != 0)
        return {};
    return path.substr(0, path.find(L'\\', prefix.size()));
}

bool queryProperty(HANDLE device, STORAGE_PROPERTY_ID property, void* out, DWORD size,
                   DWORD& returned) {
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = property;
    query.QueryType = PropertyStandardQuery;
    returned = 0;
    return deviceIoControlCall(device, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, out,
                               size, &returned, nullptr) != 0;
}

// Buses of disks that are no disk of their own: a virtual machine's, a
// mounted disk image, and sets over several disks. Each may say that it
// incurs a seek penalty whatever lies below it.
bool isVirtualBus(STORAGE_BUS_TYPE bus) {
    return bus == BusTypeVirtual || bus == BusTypeFileBackedVirtual || bus == BusTypeSpaces ||
           bus == BusTypeRAID || bus == BusTypeiScsi;
}

SeekPenalty penaltyOf(HANDLE disk) {
    // The descriptor's strings follow it; only its fixed part is read.
    union {
        STORAGE_DEVICE_DESCRIPTOR descriptor;
        BYTE room[512];
    } device{};
    DWORD returned = 0;
    if (!queryProperty(disk, StorageDeviceProperty, &device, sizeof device, returned) ||
        returned < offsetof(STORAGE_DEVICE_DESCRIPTOR, BusType) + sizeof(STORAGE_BUS_TYPE) ||
        isVirtualBus(device.descriptor.BusType))
        return SeekPenalty::Unknown;
    DEVICE_SEEK_PENALTY_DESCRIPTOR seek{};
    if (!queryProperty(disk, StorageDeviceSeekPenaltyProperty, &seek, sizeof seek, returned) ||
        returned < offsetof(DEVICE_SEEK_PENALTY_DESCRIPTOR, IncursSeekPenalty) + 1)
        return SeekPenalty::Unknown;
    return seek.IncursSeekPenalty ? SeekPenalty::Yes : SeekPenalty::No;
}

// The one disk that holds all of a volume; false for a volume over several
// extents (ERROR_MORE_DATA), which the one we ask for cannot hold.
bool diskOf(HANDLE volume, DWORD& number) {
    VOLUME_DISK_EXTENTS extents{};
    DWORD returned = 0;
    if (!deviceIoControlCall(volume, IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0, &extents,
                             sizeof extents, &returned, nullptr) ||
        returned < sizeof extents || extents.NumberOfDiskExtents != 1)
        return false;
    number = extents.Extents[0].DiskNumber;
    return true;
}

} // namespace

DeviceIoControlFunction deviceIoControlCall = DeviceIoControl;
OpenDeviceFunction openDeviceCall = openForQueries;

Device deviceOfVolume(const std::wstring& volume, DWORD volumeSerial) {
    const Device unknown{true, volumeSerial, SeekPenalty::Unknown};
    DWORD number = 0;
    {
        const FileHandle opened(openDeviceCall(volume));
        if (!opened.valid() || !diskOf(opened.get(), number))
            return unknown;
    }
    const FileHandle disk(openDeviceCall(L"\\\\.\\PhysicalDrive" + std::to_wstring(number)));
    if (!disk.valid())
        return unknown;
    return {true, DiskIdentity + number, penaltyOf(disk.get())};
}

bool SystemFile::fileSystem(std::uint64_t& number) const {
    BY_HANDLE_FILE_INFORMATION information;
    if (!regular || !GetFileInformationByHandle(handle, &information))
        return false;
    number = information.dwVolumeSerialNumber;
    return true;
}

Device SystemFile::device() const {
    std::uint64_t serial = 0;
    if (!fileSystem(serial))
        return {};
    const Device unknown{true, serial, SeekPenalty::Unknown};
    const std::wstring volume = volumeOf(handle);
    if (volume.empty())
        return unknown;
    // Only a fixed or removable disk is asked: a network drive, an optical
    // one or a RAM disk is read as any other file.
    const UINT type = GetDriveTypeW((volume + L"\\").c_str());
    if (type != DRIVE_FIXED && type != DRIVE_REMOVABLE)
        return unknown;
    return deviceOfVolume(volume, static_cast<DWORD>(serial));
}

} // namespace kelvane::platform
