// The native benchmark (the host's build; Google Benchmark, OpenSSL and zlib
// are the host's): each digest next to its reference (OpenSSL's EVP digest,
// zlib's crc32) on the same buffer, in updates of ChunkSize bytes. Runs of ours and of the
// reference alternate, so that the machine's drifting load falls on both; the result per digest is
// the median of the speed ratios of the pairs.
#include "Digests.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t bufferSize = std::size_t(256) << 20;
constexpr int pairs = 9;

const std::vector<char>& buffer() {
    static const std::vector<char> data = [] {
        std::vector<char> bytes(bufferSize);
        std::mt19937 random(7);
        for (char& b : bytes)
            b = static_cast<char>(random());
        return bytes;
    }();
    return data;
}

void ours(benchmark::State& state, const bench::TestedAlgorithm& algorithm) {
    const std::vector<char>& data = buffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::digestInChunks(algorithm, data.data(), data.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}

void openSsl(benchmark::State& state, const EVP_MD* md) {
    const std::vector<char>& data = buffer();
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    for (auto _ : state) {
        EVP_DigestInit_ex(context, md, nullptr);
        for (std::size_t done = 0; done < data.size(); done += bench::ChunkSize)
            EVP_DigestUpdate(context, data.data() + done,
                             std::min(bench::ChunkSize, data.size() - done));
        EVP_DigestFinal_ex(context, out, &length);
        benchmark::DoNotOptimize(out[0]);
    }
    EVP_MD_CTX_free(context);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}

void zlibCrc32(benchmark::State& state) {
    const std::vector<char>& data = buffer();
    for (auto _ : state) {
        uLong crc = crc32(0, Z_NULL, 0);
        for (std::size_t done = 0; done < data.size(); done += bench::ChunkSize)
            crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data() + done),
                        static_cast<uInt>(std::min(bench::ChunkSize, data.size() - done)));
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}

// The reference of a digest, by its name.
void reference(benchmark::State& state, const std::string& name) {
    static const std::map<std::string, const char*> openSslNames = {
        {"MD5", "MD5"},       {"Sha-1", "SHA1"},    {"Sha256", "SHA256"},
        {"Sha384", "SHA384"}, {"Sha512", "SHA512"}, {"RipeMD-160", "RIPEMD160"},
    };
    if (name == "Crc32") {
        zlibCrc32(state);
        return;
    }
    EVP_MD* md = EVP_MD_fetch(nullptr, openSslNames.at(name), nullptr);
    if (!md) {
        state.SkipWithError("OpenSSL lacks this digest");
        return;
    }
    openSsl(state, md);
    EVP_MD_free(md);
}

// Keeps every run's CPU time per iteration besides printing it.
class Collector : public benchmark::ConsoleReporter {
public:
    Collector() : ConsoleReporter(OO_Tabular) {} // plain text: the output is read by scripts
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred)
                times[run.run_name.function_name] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

std::string runName(const std::string& digest, const char* side, int pair) {
    return digest + "/" + side + "/" + std::to_string(pair);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::vector<std::string> names;
    for (const bench::TestedAlgorithm& algorithm : kelvane::digests::testedAlgorithms())
        names.push_back(algorithm.name);
    for (int pair = 0; pair < pairs; ++pair) {
        for (const bench::TestedAlgorithm& algorithm : kelvane::digests::testedAlgorithms()) {
            const std::string name = algorithm.name;
            benchmark::RegisterBenchmark(runName(name, "ours", pair).c_str(),
                                         [algorithm](benchmark::State& s) { ours(s, algorithm); })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(runName(name, "reference", pair).c_str(),
                                         [name](benchmark::State& s) { reference(s, name); })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    }
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    for (const std::string& name : names) {
        std::vector<double> ratios;
        for (int pair = 0; pair < pairs; ++pair) {
            const auto ourTime = collector.times.find(runName(name, "ours", pair));
            const auto theirTime = collector.times.find(runName(name, "reference", pair));
            if (ourTime != collector.times.end() && theirTime != collector.times.end())
                ratios.push_back(theirTime->second / ourTime->second);
        }
        if (ratios.empty())
            continue;
        std::sort(ratios.begin(), ratios.end());
        std::printf("ratio %s %.3f\n", name.c_str(), ratios[ratios.size() / 2]);
    }
    return 0;
}
