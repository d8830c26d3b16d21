#pragma once

#include "ReadingTurns.h"

namespace kelvane::feed::test {

// Every file on one disk that spins, whatever disk the machine has.
constexpr std::uint64_t SpinningDisk = 7;
inline platform::Device spinningDisk(const platform::SystemFile&) {
    return {true, SpinningDisk, platform::SeekPenalty::Yes};
}
inline const TurnRule OnASpinningDisk{1, false, spinningDisk};

} // namespace kelvane::feed::test
