#include "Progress.h"

#include "Console.h"
#include "Texts.h"

#include <cstdio>

namespace kelvane::cli {

namespace {

std::string amount(double bytes) {
    const char* const units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int unit = 0;
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
    return text;
}

class SteadyClock : public ProgressClock {
public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }
    bool waitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                   TimePoint deadline, const std::function<bool()>& stop) override {
        return wake.wait_until(lock, deadline, stop);
    }
};

} // namespace

ProgressClock& steadyClock() {
    static SteadyClock clock;
    return clock;
}

ProgressLine::ProgressLine(bool enabled, const Counters& counters, std::uint64_t totalBytes,
                           Console& shownOn, ProgressClock& clock)
    : counters(counters), totalBytes(totalBytes), shownOn(shownOn), clock(clock),
      start(clock.now()) {
    if (enabled)
        thread = std::thread([this] { show(); });
}

ProgressLine::~ProgressLine() {
    if (!thread.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    ended.notify_all();
    thread.join();
}

std::string ProgressLine::text(std::uint64_t bytes, std::uint64_t files, std::uint64_t totalBytes,
                               double seconds) {
    const double rate = seconds > 0 ? static_cast<double>(bytes) / seconds : 0;
    std::string line = amount(static_cast<double>(bytes)) + ", " +
                       sayCount(files, Text::ProgressFile, Text::ProgressFiles) + ", " +
                       amount(rate) + "/s";
    if (totalBytes > 0 && rate > 0 && bytes <= totalBytes) {
        const auto left =
            static_cast<unsigned long long>(static_cast<double>(totalBytes - bytes) / rate + 0.5);
        line += ", " + say(Text::ProgressLeft, {std::to_string(left)});
    }
    return line;
}

void ProgressLine::show() {
    std::unique_lock<std::mutex> lock(mutex);
    const auto stopped = [this] { return done; };
    // Work that ends within a second never shows a line.
    for (auto due = start + FirstShown; !clock.waitUntil(ended, lock, due, stopped);) {
        const auto now = clock.now();
        const std::chrono::duration<double> seconds = now - start;
        shownOn.showStatus(text(counters.bytes, counters.files, totalBytes, seconds.count()));
        due = now + Redrawn;
    }
    shownOn.clearStatus();
}

} // namespace kelvane::cli
