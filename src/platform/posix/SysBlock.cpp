#include "SysBlock.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/sysmacros.h>

namespace kelvane::platform {

namespace {

namespace fs = std::filesystem;

// File systems whose files lie on another machine, or on other file systems.
constexpr std::uint64_t RemoteOrLayered[] = {
    0x6969,     // nfs
    0x517b,     // smb
    0xff534d42, // cifs
    0xfe534d42, // smb2
    0x73757245, // coda
    0x5346414f, // afs
    0x6b414653, // kafs
    0x01021997, // 9p
    0x00c36400, // ceph
    0x0bd00bd0, // lustre
    0x65735546, // fuse, sshfs among them
    0x794c7630, // overlay
    0x61756673, // aufs
};

// Block devices that are no disk of their own: device mapper, software
// RAID, loop files, the disks of virtio, Xen and the network. Each may say
// that it spins whatever lies below it.
constexpr const char* VirtualPrefixes[] = {"dm-", "md", "loop", "vd", "xvd", "nbd", "rbd"};

bool isRemoteOrLayered(std::uint64_t fileSystemType) {
    return std::find(std::begin(RemoteOrLayered), std::end(RemoteOrLayered), fileSystemType) !=
           std::end(RemoteOrLayered);
}

bool isVirtual(const fs::path& disk) {
    const std::string name = disk.filename().string();
    for (const char* prefix : VirtualPrefixes)
        if (name.rfind(prefix, 0) == 0)
            return true;
    return disk.generic_string().find("/devices/virtual/") != std::string::npos;
}

std::string firstLine(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// A device number as sysfs writes it, "8:0"; false unless it is one.
bool parseDeviceNumber(const std::string& text, std::uint64_t& number) {
    unsigned high = 0;
    unsigned low = 0;
    char colon = 0;
    char extra = 0;
    if (std::sscanf(text.c_str(), "%u%c%u%c", &high, &colon, &low, &extra) != 3 || colon != ':')
        return false;
    number = makedev(high, low);
    return true;
}

SeekPenalty penaltyOf(const fs::path& disk) {
    const std::string rotational = firstLine(disk / "queue" / "rotational");
    if (rotational == "1")
        return SeekPenalty::Yes;
    if (rotational == "0")
        return SeekPenalty::No;
    return SeekPenalty::Unknown;
}

} // namespace

Device blockDeviceOf(std::uint64_t fileDevice, std::uint64_t fileSystemType,
                     const std::string& sysRoot) {
    const Device unknown{true, fileDevice, SeekPenalty::Unknown};
    // Major 0 is no block device: a file system over several devices
    // (btrfs, ZFS) or none (tmpfs, and most of the remote ones).
    if (isRemoteOrLayered(fileSystemType) || major(fileDevice) == 0)
        return unknown;
    const std::string number =
        std::to_string(major(fileDevice)) + ":" + std::to_string(minor(fileDevice));
    std::error_code error;
    fs::path disk = fs::canonical(fs::path(sysRoot) / "dev" / "block" / number, error);
    if (error)
        return unknown;
    // A partition's queue is its disk's, one folder up.
    if (fs::exists(disk / "partition", error))
        disk = disk.parent_path();
    std::uint64_t identity = 0;
    if (isVirtual(disk) || !parseDeviceNumber(firstLine(disk / "dev"), identity))
        return unknown;
    return {true, identity, penaltyOf(disk)};
}

} // namespace kelvane::platform
