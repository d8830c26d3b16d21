#include "Device.h"

namespace kelvane::platform {

const char* seekPenaltyName(SeekPenalty penalty) {
    switch (penalty) {
    case SeekPenalty::No: return "no";
    case SeekPenalty::Yes: return "yes";
    case SeekPenalty::Unknown: return "unknown";
    }
    return "unknown";
}

} // namespace kelvane::platform
