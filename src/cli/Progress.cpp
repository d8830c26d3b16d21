#include "Progress.h"

#include "Console.h"
#include "Options.h"
#include "Texts.h"

#include <cmath>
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

} // namespace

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
    std::string line = amount(static_cast<double>(bytes)) + ", ";
    // A file counts once it has ended: no count while the first is read,
    // which is all there is to see of a single file.
    if (files > 0)
        line += sayCount(files, Text::ProgressFile, Text::ProgressFiles) + ", ";
    line += amount(rate) + "/s";
    // Rounded up: while anything is left, so is a second.
    if (totalBytes > 0 && rate > 0 && bytes < totalBytes) {
        const auto left = static_cast<unsigned long long>(
            std::ceil(static_cast<double>(totalBytes - bytes) / rate));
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
        const auto allowed =
            shownOn.showStatus(text(counters.bytes, counters.files, totalBytes, seconds.count()));
        due = allowed > now ? allowed : now + Redrawn;
    }
    shownOn.clearStatus();
}

bool progressShown(const Options& options, bool errorTerminal) {
    return errorTerminal && options.progress && !options.status;
}

} // namespace kelvane::cli
