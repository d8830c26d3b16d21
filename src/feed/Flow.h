#pragma once

namespace kelvane::feed {

// What every stage of reading answers when handed something: go on, or stop
// the reading. Readers, sinks and the digest all say it this one way.
enum class Flow { Go, Stop };

} // namespace kelvane::feed
