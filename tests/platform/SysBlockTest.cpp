// The disk of a file as sysfs tells it, read from a tree laid out as the
// kernel lays out /sys: real disks, partitions, and devices that are no disk
// of their own.
#include "SysBlock.h"
#include "SystemFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace kelvane::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t Ext4 = 0xef53;
constexpr std::uint64_t Overlay = 0x794c7630;
constexpr std::uint64_t Nfs = 0x6969;
constexpr std::uint64_t Cifs = 0xff534d42;
constexpr std::uint64_t Fuse = 0x65735546;

class FakeSysfs {
public:
    FakeSysfs() {
        char pattern[] = "/tmp/sysfs-test-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            throw std::runtime_error("no temporary folder");
        root = pattern;
        fs::create_directories(root / "dev" / "block");
    }
    ~FakeSysfs() { fs::remove_all(root); }
    FakeSysfs(const FakeSysfs&) = delete;
    FakeSysfs& operator=(const FakeSysfs&) = delete;

    // A disk at devices/<place>/<name>, rotational "" leaving the file out.
    void disk(const std::string& place, const std::string& name, const std::string& number,
              const std::string& rotational) {
        const fs::path folder = root / "devices" / place / name;
        fs::create_directories(folder / "queue");
        write(folder / "dev", number + "\n");
        if (!rotational.empty())
            write(folder / "queue" / "rotational", rotational + "\n");
        link(folder, number);
    }
    void partition(const std::string& place, const std::string& disk, const std::string& name,
                   const std::string& number) {
        const fs::path folder = root / "devices" / place / disk / name;
        fs::create_directories(folder);
        write(folder / "dev", number + "\n");
        write(folder / "partition", "1\n");
        link(folder, number);
    }
    std::string path() const { return root.string(); }

private:
    static void write(const fs::path& file, const std::string& text) {
        std::ofstream(file) << text;
    }
    // As the kernel's: dev/block/MAJ:MIN, relative to the device's folder.
    void link(const fs::path& folder, const std::string& number) {
        fs::create_symlink(fs::path("../..") / fs::relative(folder, root),
                           root / "dev" / "block" / number);
    }
    fs::path root;
};

const char* const Sata = "pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block";
const char* const Nvme = "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0";
const char* const Virtio = "pci0000:00/0000:00:05.0/virtio2/block";

class SysBlock : public ::testing::Test {
protected:
    void SetUp() override {
        sys.disk(Sata, "sda", "8:0", "1");
        sys.partition(Sata, "sda", "sda1", "8:1");
        sys.partition(Sata, "sda", "sda2", "8:2");
        sys.disk(Sata, "sdb", "8:16", "0");
        sys.disk(Sata, "sdc", "8:32", "");
        sys.disk(Nvme, "nvme0n1", "259:0", "0");
        sys.partition(Nvme, "nvme0n1", "nvme0n1p1", "259:1");
        sys.disk("virtual/block", "dm-0", "253:0", "1");
        sys.disk("virtual/block", "loop0", "7:0", "1");
        sys.disk("virtual/block", "md0", "9:0", "1");
        sys.disk("virtual/block", "zram0", "251:0", "1");
        sys.disk(Virtio, "vda", "252:0", "1");
        sys.partition(Virtio, "vda", "vda1", "252:1");
        sys.disk("vbd-51712/block", "xvda", "202:0", "1");
    }
    FakeSysfs sys;
};

struct Case {
    const char* what;
    unsigned major;
    unsigned minor;
    std::uint64_t fileSystem;
    SeekPenalty penalty;
    // The disk's number where the disk is known; else the file's own.
    unsigned diskMajor;
    unsigned diskMinor;
};

TEST_F(SysBlock, TellsEachKindOfDevice) {
    const Case cases[] = {
        {"a spinning disk's partition, through its disk", 8, 1, Ext4, SeekPenalty::Yes, 8, 0},
        {"another partition of it: the same disk", 8, 2, Ext4, SeekPenalty::Yes, 8, 0},
        {"a file system on the whole spinning disk", 8, 0, Ext4, SeekPenalty::Yes, 8, 0},
        {"a solid-state SATA disk", 8, 16, Ext4, SeekPenalty::No, 8, 16},
        {"a disk that does not say", 8, 32, Ext4, SeekPenalty::Unknown, 8, 32},
        {"an NVMe partition", 259, 1, Ext4, SeekPenalty::No, 259, 0},
        {"device mapper, rotational or not", 253, 0, Ext4, SeekPenalty::Unknown, 253, 0},
        {"a loop file", 7, 0, Ext4, SeekPenalty::Unknown, 7, 0},
        {"software RAID", 9, 0, Ext4, SeekPenalty::Unknown, 9, 0},
        {"a RAM disk under devices/virtual", 251, 0, Ext4, SeekPenalty::Unknown, 251, 0},
        {"a virtio partition", 252, 1, Ext4, SeekPenalty::Unknown, 252, 1},
        {"a Xen disk", 202, 0, Ext4, SeekPenalty::Unknown, 202, 0},
        {"overlay over the spinning disk", 8, 1, Overlay, SeekPenalty::Unknown, 8, 1},
        {"NFS", 8, 1, Nfs, SeekPenalty::Unknown, 8, 1},
        {"CIFS", 8, 1, Cifs, SeekPenalty::Unknown, 8, 1},
        {"FUSE", 8, 1, Fuse, SeekPenalty::Unknown, 8, 1},
        {"several devices or none (major 0)", 0, 45, Ext4, SeekPenalty::Unknown, 0, 45},
        {"a number sysfs does not list", 8, 48, Ext4, SeekPenalty::Unknown, 8, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Device device = blockDeviceOf(makedev(c.major, c.minor), c.fileSystem, sys.path());
        EXPECT_TRUE(device.identified);
        EXPECT_EQ(seekPenaltyName(device.seekPenalty), seekPenaltyName(c.penalty));
        EXPECT_EQ(device.identity, makedev(c.diskMajor, c.diskMinor));
    }
}

TEST_F(SysBlock, UnknownWithoutSysfs) {
    const Device device = blockDeviceOf(makedev(8, 1), Ext4, sys.path() + "/nothing");
    EXPECT_EQ(device.seekPenalty, SeekPenalty::Unknown);
    EXPECT_EQ(device.identity, makedev(8, 1));
}

TEST(SysBlockText, RotationalOtherThanZeroOrOneIsUnknown) {
    FakeSysfs sys;
    sys.disk(Sata, "sda", "8:0", "2");
    sys.disk(Sata, "sdb", "8:16", "yes");
    for (const unsigned minor : {0u, 16u})
        EXPECT_EQ(blockDeviceOf(makedev(8, minor), Ext4, sys.path()).seekPenalty,
                  SeekPenalty::Unknown);
}

// The machine's own answer for a file here, whichever it is, names the
// file's disk: identified, the same for two files of one folder.
TEST(SystemFileDevice, TwoFilesOfOneFolderShareTheirDisk) {
    char pattern[] = "/tmp/device-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    std::ofstream(folder + "/a") << "a";
    std::ofstream(folder + "/b") << "b";
    SystemFile a;
    SystemFile b;
    ASSERT_EQ(a.open(folder + "/a", Opening::Named), 0);
    ASSERT_EQ(b.open(folder + "/b", Opening::Named), 0);
    const Device first = a.device();
    const Device second = b.device();
    fs::remove_all(folder);
    EXPECT_TRUE(first.identified);
    EXPECT_EQ(first.identity, second.identity);
    EXPECT_EQ(first.seekPenalty, second.seekPenalty);
}

TEST(SystemFileDevice, AFifoAndAnUnopenedFileHaveNone) {
    char pattern[] = "/tmp/device-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string fifo = std::string(pattern) + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    SystemFile file;
    const int opened = file.open(fifo, Opening::Walked);
    const Device device = file.device();
    fs::remove_all(pattern);
    ASSERT_EQ(opened, 0);
    EXPECT_FALSE(device.identified);
    EXPECT_FALSE(SystemFile().device().identified);
}

} // namespace
} // namespace kelvane::platform
