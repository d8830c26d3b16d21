#include "ReadingTurns.h"

#include <algorithm>

namespace kelvane::feed {

platform::Device systemAnswer(const platform::SystemFile& file) {
    return file.device();
}

ReadingTurns::ReadingTurns(TurnRule rule)
    : rule{std::max(rule.readers, 1u), rule.everyDevice, rule.answer} {}

ReadingTurns::Turn::~Turn() {
    if (reading)
        turns.giveBack(identity);
    else if (!told)
        turns.pass(sequence);
}

bool ReadingTurns::Turn::wait(const platform::Device& device) {
    told = true;
    if (!turns.limits(device)) {
        turns.pass(sequence);
        return true;
    }
    identity = device.identity;
    reading = turns.take(sequence, identity, given);
    return reading;
}

bool ReadingTurns::limits(const platform::Device& device) const {
    return device.identified &&
           (rule.everyDevice || device.seekPenalty == platform::SeekPenalty::Yes);
}

platform::Device ReadingTurns::deviceOf(const platform::SystemFile& file) {
    std::uint64_t system = 0;
    if (!file.fileSystem(system))
        return rule.answer(file);
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto found = known.find(system);
        if (found != known.end())
            return found->second;
    }
    // Asked outside the lock: the system may take its time, and two
    // readers that ask at once get the same answer.
    const platform::Device device = rule.answer(file);
    const std::lock_guard<std::mutex> lock(mutex);
    known.emplace(system, device);
    return device;
}

void ReadingTurns::cancel() {
    const std::lock_guard<std::mutex> lock(mutex);
    stopped = true;
    for (const auto& [identity, line] : lines)
        for (const auto& [sequence, waiting] : line.waiting)
            waiting->notify_one();
}

unsigned ReadingTurns::highWater(std::uint64_t identity) const {
    const std::lock_guard<std::mutex> lock(mutex);
    const auto found = lines.find(identity);
    return found == lines.end() ? 0 : found->second.mostReading;
}

void ReadingTurns::tell(std::uint64_t sequence) {
    if (sequence != toldBefore) {
        toldAhead.insert(sequence);
        return;
    }
    ++toldBefore;
    auto next = toldAhead.begin();
    while (next != toldAhead.end() && *next == toldBefore) {
        next = toldAhead.erase(next);
        ++toldBefore;
    }
}

bool ReadingTurns::mayRead(const Line& line) const {
    return !line.waiting.empty() && line.waiting.begin()->first < toldBefore &&
           line.reading < rule.readers;
}

void ReadingTurns::wakeReady() {
    for (const auto& [identity, line] : lines)
        if (mayRead(line))
            line.waiting.begin()->second->notify_one();
}

bool ReadingTurns::take(std::uint64_t sequence, std::uint64_t identity, std::uint64_t& place) {
    std::condition_variable mine;
    std::unique_lock<std::mutex> lock(mutex);
    tell(sequence);
    Line& line = lines[identity];
    line.waiting.emplace(sequence, &mine);
    wakeReady(); // files after this one, or this one
    mine.wait(lock, [&] {
        return stopped || (line.waiting.begin()->first == sequence && mayRead(line));
    });
    line.waiting.erase(sequence);
    if (stopped)
        return false;
    line.mostReading = std::max(line.mostReading, ++line.reading);
    place = line.given++;
    wakeReady(); // the next of the line may read beside it
    return true;
}

void ReadingTurns::pass(std::uint64_t sequence) {
    const std::lock_guard<std::mutex> lock(mutex);
    tell(sequence);
    wakeReady();
}

void ReadingTurns::giveBack(std::uint64_t identity) {
    const std::lock_guard<std::mutex> lock(mutex);
    --lines[identity].reading;
    wakeReady();
}

} // namespace kelvane::feed
