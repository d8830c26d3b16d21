#include "Sum.h"

#include "Check.h"
#include "Console.h"
#include "Describe.h"
#include "DigestSet.h"
#include "FeedAhead.h"
#include "FilePipeline.h"
#include "FileRules.h"
#include "Jobs.h"
#include "ListedNames.h"
#include "Progress.h"
#include "Reader.h"
#include "SumsFormat.h"
#include "SystemListing.h"
#include "Texts.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>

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
        writeOutput(say(same ? Text::VerdictOk : Text::VerdictFailed) + lineEnd(options));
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

int runDirectory(const Options& options) {
    const std::vector<const Algorithm*> chosen = chosenAlgorithms(options);
    feed::ThreadBudget budget(jobsBeyond(options, 1));
    DigestSet digests(chosen, budget);
    ShownProgress progress(options, 0);
    const walk::Outcome outcome =
        feedFolder(platform::WalkStart(options.directory), options.recursive, turnRule(options),
                   digests, progress.counters);
    if (!outcome.ok()) {
        complain(outcome);
        return ExitTrouble;
    }
    return report(options, chosen, digests.finish(), options.directory,
                  options.recursive ? "-TREE" : "-DIR");
}

// A file that gets digests of its own: FILE..., -r.
struct FileJob {
    explicit FileJob(feed::FileEntry entry) : entry(std::move(entry)) {}

    feed::FileEntry entry;
    std::string name;      // as its line names it
    walk::Outcome outcome; // its path is the name
    std::vector<std::string> hex;
};

// Hashes the files that produce adds on the per-file pipeline and reports
// each in order, a file that fails in its place.
int hashFiles(const Options& options, unsigned threads,
              const std::function<void(feed::BatchCutter<FileJob>&)>& produce, Counters& counters) {
    const std::vector<const Algorithm*> chosen = chosenAlgorithms(options);
    const char separator = platform::SystemListing().separator();
    feed::ThreadBudget budget(jobs(options));
    WorkerReaders readers(threads);
    feed::FilePipeline<FileJob> pipeline(budget, threads, turnRule(options));
    int code = ExitOk;
    pipeline.run(
        produce,
        [&](FileJob& job, unsigned worker, feed::ReadingTurns::Turn& turn) -> std::uint64_t {
            job.name = listedName(job.entry.start, job.entry.shown, separator);
            if (job.entry.origin == feed::Origin::Failed) {
                job.outcome = job.entry.failure;
                job.outcome.path = job.name;
                return 0;
            }
            DigestSet digests(chosen, budget);
            job.outcome = readers.of(worker).hashEntry(job.entry, digests, &counters, &turn);
            job.outcome.path = job.name;
            ++counters.files;
            const std::uint64_t bytes = digests.bytes();
            if (job.outcome.ok())
                job.hex = digests.finish();
            return bytes;
        },
        [&](FileJob& job) {
            if (!job.outcome.ok()) {
                complain(job.outcome);
                code = ExitTrouble;
                return;
            }
            code = std::max(code, report(options, chosen, job.hex, job.name, ""));
        });
    return code;
}

// One file: read on other threads, so the digest's core only digests.
int runOneFile(const Options& options, const std::string& name) {
    const std::vector<const Algorithm*> chosen = chosenAlgorithms(options);
    feed::ThreadBudget budget(jobsBeyond(options, 1));
    DigestSet digests(chosen, budget);
    ShownProgress progress(options, platform::regularFileSize(name));
    const walk::Outcome outcome =
        feedAhead([&](const feed::ReadAhead::Add& add) { return add(name); }, NamedFile,
                  turnRule(options), digests, progress.counters);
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
    ShownProgress progress(options, progressShown(options) ? totalSize(names) : 0);
    const unsigned threads =
        static_cast<unsigned>(std::min<std::size_t>(jobs(options), names.size()));
    return hashFiles(
        options, threads,
        [&](feed::BatchCutter<FileJob>& batches) {
            feed::StandardInput input;
            for (const std::string& name : names) {
                if (!feed::addNamed(batches, name, FileJob(feed::namedEntry(name, name, input))))
                    return;
            }
        },
        progress.counters);
}

// Every file of each DIR and each FILE as itself, one line each in listing
// order; a file that fails is reported in its place and the listing goes on.
int runListing(const Options& options) {
    ShownProgress progress(options, 0);
    return hashFiles(
        options, jobs(options),
        [&](feed::BatchCutter<FileJob>& batches) { feed::addOperands(options.files, batches); },
        progress.counters);
}

} // namespace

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
