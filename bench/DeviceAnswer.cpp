// Tells, for each file named, what the reading code learns of the disk that
// holds it: whether it has a seek penalty, and so whether its files are read
// one at a time. A benchmark of reading prints it beside its figures.
#include "SystemError.h"
#include "SystemFile.h"

#include <cstdio>

int main(int argc, char** argv) {
    using namespace kelvane::platform;
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        SystemFile file;
        if (const int error = file.open(argv[i], Opening::Named)) {
            std::fprintf(stderr, "%s: %s\n", argv[i], systemErrorText(error).c_str());
            status = 2;
            continue;
        }
        const Device device = file.device();
        std::printf("disk of %s: seek penalty %s", argv[i], seekPenaltyName(device.seekPenalty));
        if (device.identified)
            std::printf(" (device %#llx)", static_cast<unsigned long long>(device.identity));
        std::printf("\n");
    }
    return status;
}
