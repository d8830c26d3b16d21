#include "Sum.h"

#include "Console.h"
#include "DigestSet.h"
#include "Progress.h"
#include "SumsFormat.h"
#include "SystemListing.h"
#include "TreeListing.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace kelvane::cli {

namespace {

std::vector<const Algorithm*> chosenAlgorithms(const Options& options) {
    if (!options.algorithms.empty())
        return options.algorithms;
    return {findTag(options.sfv ? "CRC32" : "SHA256")};
}

std::string lineEnd(const Options& options) {
    return std::string(1, options.zero ? '\0' : '\n');
}

std::string upper(std::string hex) {
    std::transform(hex.begin(), hex.end(), hex.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return hex;
}

// NAME HEX..., the digests in rhash's order of algorithms and in upper case,
// as rhash --sfv writes them (without its comment lines, which hold the time).
std::string sfvLine(const std::vector<const Algorithm*>& chosen,
                    const std::vector<std::string>& hex, const std::string& name,
                    const Options& options) {
    const bool escaped = !options.zero && needsEscape(name);
    std::string line = escaped ? "\\" + escapeName(name) : name;
    for (const std::string& tag : rhashOrder()) {
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            if (chosen[i]->tag == tag)
                line += " " + upper(hex[i]);
        }
    }
    return line + lineEnd(options);
}

// The lines of one input's digests, or the verdict of --compare; name is
// written as a listing writes it.
int report(const Options& options, const std::vector<const Algorithm*>& chosen,
           const std::vector<std::string>& hex, const std::string& typed, const char* tagSuffix) {
    const std::string name = writtenName(typed, platform::SystemListing().separator());
    if (options.compareGiven) {
        const bool same = upper(options.compare) == upper(hex.front());
        writeOutput((same ? "OK" : "FAILED") + lineEnd(options));
        return same ? ExitOk : ExitMismatch;
    }
    if (options.sfv) {
        writeOutput(sfvLine(chosen, hex, name, options));
        return ExitOk;
    }
    const bool tagged = options.tag || chosen.size() > 1 || *tagSuffix != '\0';
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        writeOutput(sumLine(std::string(chosen[i]->tag) + tagSuffix,
                            options.uppercase ? upper(hex[i]) : hex[i], name, tagged, options));
    }
    return ExitOk;
}

int runString(const Options& options) {
    const std::vector<const Algorithm*> chosen = chosenAlgorithms(options);
    feed::ThreadBudget budget(jobsBeyond(options, 1));
    DigestSet digests(chosen, budget);
    digests.update(options.text.data(), options.text.size());
    return report(options, chosen, digests.finish(), "(string)", "");
}

bool showProgress(const Options& options) {
    return options.progress && errorIsTerminal();
}

// A progress line for one stream of files on standard error.
class ShownProgress {
public:
    ShownProgress(const Options& options, std::uint64_t totalBytes)
        : line(showProgress(options), counters, totalBytes) {}

    Counters counters;

private:
    const ProgressLine line;
};

int runDirectory(const Options& options) {
    const std::vector<const Algorithm*> chosen = chosenAlgorithms(options);
    feed::ThreadBudget budget(jobsBeyond(options, 1));
    DigestSet digests(chosen, budget);
    ShownProgress progress(options, 0);
    const walk::Outcome outcome =
        feedFolder(options.directory, options.recursive, digests, progress.counters);
    if (!outcome.ok()) {
        complain(outcome);
        return ExitTrouble;
    }
    return report(options, chosen, digests.finish(), options.directory,
                  options.recursive ? "-TREE" : "-DIR");
}

struct FileResult {
    bool done = false;
    walk::Outcome outcome;
    std::vector<std::string> hex;
};

// Files are independent: several are hashed at once, each by one thread,
// and their lines written in the order of the arguments as each is ready.
class ParallelFiles {
public:
    ParallelFiles(const std::vector<std::string>& names,
                  const std::vector<const Algorithm*>& chosen, feed::ThreadBudget& budget,
                  Counters& counters)
        : names(names), chosen(chosen), budget(budget), counters(counters), results(names.size()),
          firstDash(static_cast<std::size_t>(std::find(names.begin(), names.end(), "-") -
                                             names.begin())) {}

    void start(unsigned threads) {
        for (unsigned i = 0; i < threads; ++i)
            workers.emplace_back([this] { work(); });
    }

    // Waits for the result of file index, then hands it over.
    FileResult take(std::size_t index) {
        std::unique_lock<std::mutex> lock(mutex);
        ready.wait(lock, [&] { return results[index].done; });
        return std::move(results[index]);
    }

    ~ParallelFiles() {
        for (std::thread& worker : workers)
            worker.join();
    }

private:
    void work() {
        Reader reader;
        for (;;) {
            const std::size_t index = next++;
            if (index >= names.size())
                return;
            FileResult result;
            DigestSet digests(chosen, budget);
            // Standard input is read once, by the first "-": the ones after
            // it find it at its end.
            if (names[index] != "-" || index == firstDash)
                result.outcome = reader.hashNamedFile(names[index], digests, &counters);
            if (result.outcome.ok())
                result.hex = digests.finish();
            ++counters.files;
            result.done = true;
            {
                const std::lock_guard<std::mutex> lock(mutex);
                results[index] = std::move(result);
            }
            ready.notify_all();
        }
    }

    const std::vector<std::string>& names;
    const std::vector<const Algorithm*>& chosen;
    feed::ThreadBudget& budget;
    Counters& counters;
    std::vector<FileResult> results;
    const std::size_t firstDash;
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<std::thread> workers;
};

unsigned threadsFor(const Options& options, std::size_t files) {
    return static_cast<unsigned>(std::min<std::size_t>(jobs(options), files));
}

// One file: read on other threads, so the digest's core only digests.
int runOneFile(const Options& options, const std::string& name) {
    const std::vector<const Algorithm*> chosen = chosenAlgorithms(options);
    feed::ThreadBudget budget(jobsBeyond(options, 1));
    DigestSet digests(chosen, budget);
    ShownProgress progress(options, platform::regularFileSize(name));
    const walk::Outcome outcome =
        feedAhead([&](const feed::ReadAhead::Add& add) { return add(name); }, NamedFile, digests,
                  progress.counters);
    if (!outcome.ok()) {
        complain(outcome);
        return ExitTrouble;
    }
    return report(options, chosen, digests.finish(), name, "");
}

std::uint64_t totalSize(const std::vector<std::string>& names) {
    std::uint64_t total = 0;
    for (const std::string& name : names)
        total += platform::regularFileSize(name);
    return total;
}

int runFiles(const Options& options) {
    const std::vector<std::string> names =
        options.files.empty() ? std::vector<std::string>{"-"} : options.files;
    if (names.size() == 1 && names.front() != "-")
        return runOneFile(options, names.front());
    const std::vector<const Algorithm*> chosen = chosenAlgorithms(options);
    ShownProgress progress(options, showProgress(options) ? totalSize(names) : 0);
    const unsigned threads = threadsFor(options, names.size());
    feed::ThreadBudget budget(jobsBeyond(options, threads));
    ParallelFiles files(names, chosen, budget, progress.counters);
    files.start(threads);
    int code = ExitOk;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const FileResult result = files.take(i);
        if (!result.outcome.ok()) {
            complain(result.outcome);
            code = ExitTrouble;
            continue;
        }
        code = std::max(code, report(options, chosen, result.hex, names[i], ""));
    }
    return code;
}

// Every file of each DIR and each FILE as itself, one line each in listing
// order; a file that fails is reported in its place and the listing goes on.
int runListing(const Options& options) {
    const std::vector<const Algorithm*> chosen = chosenAlgorithms(options);
    ShownProgress progress(options, 0);
    const unsigned threads = jobs(options);
    feed::ThreadBudget budget(jobsBeyond(options, threads));
    TreeListing listing(chosen, threads, budget, progress.counters);
    int code = ExitOk;
    listing.run(options.files, [&](const ListedFile& file) {
        if (!file.outcome.ok()) {
            complain(file.outcome);
            code = ExitTrouble;
            return;
        }
        code = std::max(code, report(options, chosen, file.hex, file.name, ""));
    });
    return code;
}

} // namespace

unsigned jobs(const Options& options) {
    return options.jobs > 0 ? options.jobs : processors();
}

unsigned jobsBeyond(const Options& options, unsigned running) {
    return jobs(options) - std::min(jobs(options), running);
}

std::string sumLine(const std::string& tag, const std::string& hex, const std::string& name,
                    bool tagged, const Options& options) {
    const bool escaped = !options.zero && needsEscape(name);
    const std::string shown = escaped ? escapeName(name) : name;
    const std::string start = escaped ? "\\" : "";
    if (tagged)
        return start + tag + " (" + shown + ") = " + hex + lineEnd(options);
    return start + hex + (options.binary ? " *" : "  ") + shown + lineEnd(options);
}

void complain(const std::string& message) {
    writeError("kelvane-sum: " + message + "\n");
}

void complain(const walk::Outcome& outcome) {
    complain(describe(outcome));
}

int run(const Options& options) {
    if (options.check)
        return runCheck(options);
    if (options.stringGiven)
        return runString(options);
    if (options.listing)
        return runListing(options);
    if (options.directoryGiven)
        return runDirectory(options);
    return runFiles(options);
}

} // namespace kelvane::cli
