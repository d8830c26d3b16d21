// The disk under a volume as Windows' storage queries tell it. Wine answers
// none of them and opens no disk, so the calls are replaced by ones that
// answer as Microsoft documents the structures; the real calls are tried on
// a real file.
#include "DeviceCalls.h"
#include "SystemFile.h"
#include "TemporaryFiles.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace kelvane::platform {
namespace {

// What the fake disk answers.
struct Answers {
    DWORD extents = 1;
    DWORD diskNumber = 2;
    bool diskOpens = true;
    bool describesDevice = true;
    STORAGE_BUS_TYPE bus = BusTypeSata;
    bool knowsSeekPenalty = true;
    BOOLEAN seekPenalty = TRUE;
};

Answers answers;
std::vector<std::wstring> opened;

HANDLE fakeOpen(const std::wstring& path) {
    opened.push_back(path);
    if (path.rfind(L"\\\\.\\PhysicalDrive", 0) == 0 && !answers.diskOpens)
        return INVALID_HANDLE_VALUE;
    // A real handle, so that its owner closes it as it closes a device's.
    return CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// A descriptor as the storage drivers give it: its Version and Size set,
// copied whole or not at all.
template <class Descriptor>
BOOL answer(Descriptor descriptor, LPVOID out, DWORD outLength, LPDWORD returned) {
    descriptor.Version = descriptor.Size = sizeof descriptor;
    if (outLength < sizeof descriptor)
        return fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(out, &descriptor, sizeof descriptor);
    *returned = sizeof descriptor;
    return TRUE;
}

BOOL queryProperty(const STORAGE_PROPERTY_QUERY& query, LPVOID out, DWORD outLength,
                   LPDWORD returned) {
    if (query.QueryType != PropertyStandardQuery)
        return fail(ERROR_INVALID_PARAMETER);
    if (query.PropertyId == StorageDeviceProperty && answers.describesDevice) {
        STORAGE_DEVICE_DESCRIPTOR descriptor{};
        descriptor.BusType = answers.bus;
        return answer(descriptor, out, outLength, returned);
    }
    if (query.PropertyId == StorageDeviceSeekPenaltyProperty && answers.knowsSeekPenalty) {
        DEVICE_SEEK_PENALTY_DESCRIPTOR seek{};
        seek.IncursSeekPenalty = answers.seekPenalty;
        return answer(seek, out, outLength, returned);
    }
    return fail(ERROR_INVALID_FUNCTION);
}

BOOL WINAPI fakeDeviceIoControl(HANDLE, DWORD code, LPVOID in, DWORD inLength, LPVOID out,
                                DWORD outLength, LPDWORD returned, LPOVERLAPPED) {
    *returned = 0;
    if (code == IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS) {
        if (outLength < sizeof(VOLUME_DISK_EXTENTS))
            return fail(ERROR_INSUFFICIENT_BUFFER);
        auto& extents = *static_cast<VOLUME_DISK_EXTENTS*>(out);
        extents.NumberOfDiskExtents = answers.extents;
        extents.Extents[0].DiskNumber = answers.diskNumber;
        *returned = sizeof extents;
        // As documented: more than one extent than the buffer holds.
        return answers.extents > 1 ? fail(ERROR_MORE_DATA) : TRUE;
    }
    if (code == IOCTL_STORAGE_QUERY_PROPERTY && inLength >= sizeof(STORAGE_PROPERTY_QUERY))
        return queryProperty(*static_cast<const STORAGE_PROPERTY_QUERY*>(in), out, outLength,
                             returned);
    return fail(ERROR_INVALID_FUNCTION);
}

class Win32Device : public ::testing::Test {
protected:
    void SetUp() override {
        answers = {};
        opened.clear();
        deviceIoControlCall = fakeDeviceIoControl;
        openDeviceCall = fakeOpen;
    }
    void TearDown() override {
        deviceIoControlCall = savedControl;
        openDeviceCall = savedOpen;
    }
    static Device ofVolume() { return deviceOfVolume(Volume, Serial); }

    static constexpr const wchar_t* Volume = L"\\\\?\\Volume{6f2c4d1e-0000-0000-0000-100000000000}";
    static constexpr DWORD Serial = 0x1234abcd;
    const DeviceIoControlFunction savedControl = deviceIoControlCall;
    const OpenDeviceFunction savedOpen = openDeviceCall;
};

TEST_F(Win32Device, ASpinningDiskUnderOneExtent) {
    const Device device = ofVolume();
    EXPECT_EQ(device.seekPenalty, SeekPenalty::Yes);
    EXPECT_TRUE(device.identified);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], Volume);
    EXPECT_EQ(opened[1], L"\\\\.\\PhysicalDrive2");
}

// Two volumes of one disk are one device; another disk is another.
TEST_F(Win32Device, TheDiskNumberIsTheIdentity) {
    const Device first = ofVolume();
    const Device second = ofVolume();
    answers.diskNumber = 3;
    const Device other = ofVolume();
    EXPECT_EQ(first.identity, second.identity);
    EXPECT_NE(first.identity, other.identity);
    EXPECT_NE(first.identity, Serial);
}

TEST_F(Win32Device, EachAnswer) {
    struct Case {
        const char* what;
        void (*set)(Answers&);
        SeekPenalty penalty;
        bool byDisk; // identified by the disk rather than the volume's serial
    };
    const Case cases[] = {
        {"a solid-state disk", [](Answers& a) { a.seekPenalty = FALSE; }, SeekPenalty::No, true},
        {"a volume over two extents", [](Answers& a) { a.extents = 2; }, SeekPenalty::Unknown,
         false},
        {"a volume on no disk", [](Answers& a) { a.extents = 0; }, SeekPenalty::Unknown, false},
        {"a disk that cannot be opened", [](Answers& a) { a.diskOpens = false; },
         SeekPenalty::Unknown, false},
        {"a disk that does not describe itself", [](Answers& a) { a.describesDevice = false; },
         SeekPenalty::Unknown, true},
        {"a disk that does not know its seek penalty",
         [](Answers& a) { a.knowsSeekPenalty = false; }, SeekPenalty::Unknown, true},
        {"a virtual machine's disk", [](Answers& a) { a.bus = BusTypeVirtual; },
         SeekPenalty::Unknown, true},
        {"a mounted disk image", [](Answers& a) { a.bus = BusTypeFileBackedVirtual; },
         SeekPenalty::Unknown, true},
        {"storage spaces", [](Answers& a) { a.bus = BusTypeSpaces; }, SeekPenalty::Unknown, true},
        {"a RAID set", [](Answers& a) { a.bus = BusTypeRAID; }, SeekPenalty::Unknown, true},
        {"an iSCSI disk", [](Answers& a) { a.bus = BusTypeiScsi; }, SeekPenalty::Unknown, true},
        {"a USB disk that spins", [](Answers& a) { a.bus = BusTypeUsb; }, SeekPenalty::Yes, true},
        {"an NVMe disk",
         [](Answers& a) {
             a.bus = BusTypeNvme;
             a.seekPenalty = FALSE;
         },
         SeekPenalty::No, true},
    };
    const std::uint64_t disk = ofVolume().identity;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answers = {};
        c.set(answers);
        const Device device = ofVolume();
        EXPECT_TRUE(device.identified);
        EXPECT_EQ(seekPenaltyName(device.seekPenalty), seekPenaltyName(c.penalty));
        EXPECT_EQ(device.identity, c.byDisk ? disk : Serial);
    }
}

TEST_F(Win32Device, AVolumeThatCannotBeOpenedIsUnknown) {
    openDeviceCall = [](const std::wstring&) { return INVALID_HANDLE_VALUE; };
    const Device device = ofVolume();
    EXPECT_EQ(device.seekPenalty, SeekPenalty::Unknown);
    EXPECT_EQ(device.identity, Serial);
}

// The real calls on a real file: what Wine tells is no disk's answer, but
// the file is identified, both files of one folder alike; the console's
// input is no file on a disk.
TEST(Win32SystemFileDevice, TwoFilesOfOneFolderShareTheirDevice) {
    test::TempDirectory temp;
    std::ofstream(temp.file("a")) << "a";
    std::ofstream(temp.file("b")) << "b";
    SystemFile a;
    SystemFile b;
    ASSERT_EQ(a.open(temp.file("a"), Opening::Named), 0);
    ASSERT_EQ(b.open(temp.file("b"), Opening::Named), 0);
    const Device first = a.device();
    const Device second = b.device();
    EXPECT_TRUE(first.identified);
    EXPECT_EQ(first.identity, second.identity);
    EXPECT_EQ(first.seekPenalty, second.seekPenalty);
    SystemFile unopened;
    EXPECT_FALSE(unopened.device().identified);
}

} // namespace
} // namespace kelvane::platform
