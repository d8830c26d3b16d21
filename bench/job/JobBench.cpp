// Times whole hashing jobs over one file, as the program runs them: the
// user-interface thread on the first processor, the worker free, the modal
// progress dialog in between. Rates are in MB/s (10^6 bytes per second).
//
//   job_bench FILE            for each digest: "job <name> <MB/s>", the
//                             digest's own rate in memory and the ratio; and
//                             the rate of plain 1 MiB reads of FILE
//   job_bench --directory DIR for each digest: "directory <name> <MB/s>" of
//                             jobs over the files of DIR
//   job_bench --memory FILE   one MD5 job over FILE, then the process's peaks
#include "AlgorithmTable.h"
#include "FeedLimits.h"
#include "HashRegistry.h"
#include "HashThread.h"
#include "resource.h"

#include <windows.h>

#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using kelvane::Hash;

constexpr int Runs = 3;

double seconds() {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The algorithms as start-up registers them, in menu order.
const std::vector<unsigned>& algorithmIds() {
    static const std::vector<unsigned> ids = {IDM_CRC32,  IDM_MD5,    IDM_RIPEMD160, IDM_SHA1,
                                              IDM_SHA256, IDM_SHA384, IDM_SHA512};
    return ids;
}

kelvane::HashRequest jobRequest(unsigned id, kelvane::SourceKind kind, const std::string& path) {
    kelvane::HashRequest request;
    request.factory.reset(kelvane::hashRegistry().lookupFactory(id));
    request.kind = kind;
    request.text = path;
    return request;
}

// Best of Runs jobs; 0 when a job fails.
double jobRate(unsigned id, kelvane::SourceKind kind, const std::string& path, std::string& name) {
    double best = 0;
    for (int run = 0; run < Runs; ++run) {
        kelvane::HashThread job(nullptr, jobRequest(id, kind, path));
        const double start = seconds();
        std::unique_ptr<Hash> hash(job.run());
        const double took = seconds() - start;
        if (!hash)
            return 0;
        name = hash->name;
        hash->digest();
        best = std::max(best, static_cast<double>(job.processedBytes) / took / 1e6);
    }
    return best;
}

// The digest alone over 64 MiB in memory, in the job's chunks.
double digestRate(unsigned id) {
    const std::size_t size = std::size_t{64} << 20;
    std::vector<char> data(size);
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>(i * 2654435761u >> 13);
    const std::unique_ptr<kelvane::IHashFactory> factory(kelvane::hashRegistry().lookupFactory(id));
    double best = 0;
    for (int run = 0; run < Runs + 2; ++run) {
        std::unique_ptr<Hash> hash(factory->create());
        const double start = seconds();
        for (std::size_t offset = 0; offset < size; offset += kelvane::ChunkSize)
            hash->update(data.data() + offset, kelvane::ChunkSize);
        hash->digest();
        best = std::max(best, static_cast<double>(size) / (seconds() - start) / 1e6);
    }
    return best;
}

// Plain reads of the whole file in blocks as large as the job reads ahead.
double readRate(const std::string& path) {
    std::vector<char> buffer(kelvane::feed::HeadBytesAhead);
    double best = 0;
    for (int run = 0; run < Runs; ++run) {
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return 0;
        const double start = seconds();
        std::uint64_t total = 0;
        DWORD got = 0;
        while (ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) &&
               got > 0)
            total += got;
        const double took = seconds() - start;
        CloseHandle(file);
        best = std::max(best, static_cast<double>(total) / took / 1e6);
    }
    return best;
}

// File jobs next to the digest in memory and plain reads; directory jobs,
// whose many files cost an opening and closing each, on their own.
int timeJobs(kelvane::SourceKind kind, const std::string& path) {
    const bool file = kind == kelvane::SourceFile;
    const char* const word = file ? "job" : "directory";
    const double read = file ? readRate(path) : 0;
    if (file)
        std::printf("read %.0f\n", read);
    for (unsigned id : algorithmIds()) {
        std::string name;
        const double job = jobRate(id, kind, path, name);
        if (job == 0) {
            std::printf("%s %u failed\n", word, id);
            return 1;
        }
        std::printf("%s %s %.0f", word, name.c_str(), job);
        if (file) {
            const double digest = digestRate(id);
            std::printf(" digest %.0f job/digest %.2f job/read %.2f", digest, job / digest,
                        job / read);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}

int measureMemory(const std::string& path) {
    kelvane::HashThread job(nullptr, jobRequest(IDM_MD5, kelvane::SourceFile, path));
    std::unique_ptr<Hash> hash(job.run());
    if (!hash)
        return 1;
    PROCESS_MEMORY_COUNTERS counters;
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    std::printf("memory %llu bytes: peak working set %zu KiB, peak private %zu KiB\n",
                static_cast<unsigned long long>(job.processedBytes),
                counters.PeakWorkingSetSize >> 10, counters.PeakPagefileUsage >> 10);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    // As start-up binds the user-interface thread.
    SetThreadAffinityMask(GetCurrentThread(), 1);
    kelvane::registerAlgorithms();
    if (argc == 3 && std::string(argv[1]) == "--memory")
        return measureMemory(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--directory")
        return timeJobs(kelvane::SourceDirectory, argv[2]);
    if (argc == 2)
        return timeJobs(kelvane::SourceFile, argv[1]);
    std::fprintf(stderr,
                 "usage: job_bench FILE | job_bench --directory DIR | job_bench --memory FILE\n");
    return 2;
}
