// The Windows build's benchmark, run under Wine (scripts/bench): the speed of
// each digest in updates of ChunkSize bytes, timed by the program itself, as
// that build has no Google Benchmark nor the references of DigestBench.cpp,
// the native one. Prints the best of several runs in MB/s (10^6 bytes per
// second).
#include "Digests.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

int main() {
    constexpr std::size_t bufferSize = std::size_t(64) << 20;
    constexpr int runs = 5;
    std::vector<char> data(bufferSize);
    std::mt19937 random(7);
    for (char& b : data)
        b = static_cast<char>(random());

    unsigned sink = 0;
    for (const bench::TestedAlgorithm& algorithm : kelvane::digests::testedAlgorithms()) {
        double best = 0;
        for (int run = 0; run < runs; ++run) {
            const auto start = std::chrono::steady_clock::now();
            sink += bench::digestInChunks(algorithm, data.data(), data.size());
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            best = std::max(best, static_cast<double>(bufferSize) / took.count() / 1e6);
        }
        std::printf("%-10s %8.0f MB/s\n", algorithm.name, best);
    }
    return sink == 0xffffffffu ? 1 : 0; // keeps the digests from being optimised away
}
