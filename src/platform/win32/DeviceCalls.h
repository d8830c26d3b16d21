#pragma once

#include "Device.h"

#include <windows.h>

#include <string>

namespace kelvane::platform {

// DeviceIoControl, replaceable by tests: Wine answers none of the storage
// queries that tell a disk's seek penalty.
using DeviceIoControlFunction = BOOL(WINAPI*)(HANDLE device, DWORD code, LPVOID in, DWORD inLength,
                                              LPVOID out, DWORD outLength, LPDWORD returned,
                                              LPOVERLAPPED overlapped);
extern DeviceIoControlFunction deviceIoControlCall;

// Opens a volume or a disk for queries, without access to its data;
// replaceable with DeviceIoControl, since Wine opens no disk.
using OpenDeviceFunction = HANDLE (*)(const std::wstring& path);
extern OpenDeviceFunction openDeviceCall;

// The disk under a volume, named by its GUID path without the final
// backslash ("\\?\Volume{...}"); where it is unknown, the device of the
// volume whose serial number is volumeSerial.
Device deviceOfVolume(const std::wstring& volume, DWORD volumeSerial);

} // namespace kelvane::platform
