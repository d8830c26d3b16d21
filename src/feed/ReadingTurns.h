#pragma once

#include "Device.h"
#include "SystemFile.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>

namespace kelvane::feed {

// How the device of an opened file is learnt: the system's answer
// (systemAnswer), or a test's for a device that it has not got.
using DeviceAnswer = platform::Device (*)(const platform::SystemFile& file);
platform::Device systemAnswer(const platform::SystemFile& file);

// How many readers may read from one device at once.
struct TurnRule {
    // On a device with a seek penalty; 1 reads its files one after another.
    unsigned readers = 1;
    // The count holds on every device, whatever it tells (kelvane-sum's
    // --readers); a file on no device (a pipe) is never held back.
    bool everyDevice = false;
    DeviceAnswer answer = systemAnswer;
};

// Turns at reading a device, so that a spinning disk reads its files one
// after another in the mode's order instead of seeking between them.
//
// Every file to be read has a sequence number, 0, 1, 2, ... without gaps, in
// the mode's order, and takes one Turn. Its reader tells through the Turn
// which device holds the file once it has opened it, and waits there until it
// may read; a Turn that ends without telling (the file did not open) tells
// that the file needs none. A device's turn goes to a file once every file
// before it has told its device and every earlier file of that device has had
// its turn, while fewer than the rule's readers read from the device. Files
// of a device that the rule does not limit never wait, and no device waits
// for another's readers.
//
// Whether a reader may go on hangs on three things at once: which files have
// told their device, each device's line of files, and how many read from it.
// The queue, the ordered window and the thread budget each hold one of these
// alone, so this part keeps its own lock. Each waiting reader waits on a
// condition of its own, woken only once it may read: a walk of small files
// hands the turn on at every file, and waking every reader each time would
// cost more than the reading.
class ReadingTurns {
public:
    explicit ReadingTurns(TurnRule rule);
    ReadingTurns(const ReadingTurns&) = delete;
    ReadingTurns& operator=(const ReadingTurns&) = delete;

    // One file's place in the order; ending it ends the file's turn.
    class Turn {
    public:
        Turn(ReadingTurns& turns, std::uint64_t sequence) : turns(turns), sequence(sequence) {}
        ~Turn();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

        // Tells the device of the opened file and waits until it may be
        // read; false once the turns are cancelled. Called at most once.
        bool wait(const platform::Device& device);
        bool wait(const platform::SystemFile& file) { return wait(turns.deviceOf(file)); }
        // Which of its device's turns it had: 0, 1, 2, ... in the order
        // given. What a test of the order reads.
        std::uint64_t place() const { return given; }

    private:
        ReadingTurns& turns;
        const std::uint64_t sequence;
        bool told = false;
        bool reading = false; // holds a turn of the device identity
        std::uint64_t identity = 0;
        std::uint64_t given = 0;
    };

    // Whether the rule holds back the readers of device.
    bool limits(const platform::Device& device) const;

    // The device of an opened file: the answer for the first file of each
    // file system, kept for the others, so that a walk of many small files
    // asks the system once.
    platform::Device deviceOf(const platform::SystemFile& file);

    // Every waiting reader goes on at once, told that it may not read.
    void cancel();

    // The most readers that read from a limited device at once: what a test
    // of the bound reads.
    unsigned highWater(std::uint64_t identity) const;

private:
    struct Line {
        // By sequence, each with the condition that its reader waits on.
        std::map<std::uint64_t, std::condition_variable*> waiting;
        unsigned reading = 0;
        unsigned mostReading = 0;
        std::uint64_t given = 0; // turns
    };

    // Waits for a turn of the device identity, and tells which it was;
    // false once cancelled.
    bool take(std::uint64_t sequence, std::uint64_t identity, std::uint64_t& place);
    // The file needs no turn.
    void pass(std::uint64_t sequence);
    void giveBack(std::uint64_t identity);
    // These with the lock held.
    void tell(std::uint64_t sequence);
    // Whether the first of the line may read.
    bool mayRead(const Line& line) const;
    // Wakes the first of every line that may read now.
    void wakeReady();

    const TurnRule rule;
    mutable std::mutex mutex;
    std::uint64_t toldBefore = 0; // every file before it has told
    std::set<std::uint64_t> toldAhead;
    std::map<std::uint64_t, Line> lines;             // by device
    std::map<std::uint64_t, platform::Device> known; // by file system
    bool stopped = false;
};

} // namespace kelvane::feed
