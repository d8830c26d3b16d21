#include "Jobs.h"

#include <algorithm>
#include <thread>

namespace kelvane::cli {

// Asked once: the library reads it from the system at every call, which
// would cost each small file a file of its own.
unsigned processors() {
    static const unsigned count = std::max(1u, std::thread::hardware_concurrency());
    return count;
}

unsigned jobs(const Options& options) {
    return options.jobs > 0 ? options.jobs : processors();
}

unsigned jobsBeyond(const Options& options, unsigned running) {
    return jobs(options) - std::min(jobs(options), running);
}

feed::TurnRule turnRule(const Options& options) {
    feed::TurnRule rule;
    if (options.readers > 0) {
        rule.readers = options.readers;
        rule.everyDevice = true;
    }
    return rule;
}

} // namespace kelvane::cli
