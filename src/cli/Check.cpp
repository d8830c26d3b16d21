#include "Check.h"

#include "Console.h"
#include "Describe.h"
#include "DigestSet.h"
#include "FeedAhead.h"
#include "FilePipeline.h"
#include "Jobs.h"
#include "Progress.h"
#include "Reader.h"
#include "Sum.h"
#include "SumsAlgorithms.h"
#include "SumsFormat.h"
#include "SumsSource.h"
#include "SystemListing.h"
#include "TextEncoding.h"
#include "Texts.h"
#include "Unlisted.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace kelvane::cli {

namespace {

struct Tally {
    std::size_t formatted = 0;
    std::size_t malformed = 0;
    std::size_t unreadable = 0;
    std::size_t mismatched = 0;
    std::size_t matched = 0;
};

// As coreutils writes verdicts: escaped only when the name holds a line feed.
std::string shownName(const std::string& name) {
    return name.find('\n') != std::string::npos ? "\\" + escapeName(name) : name;
}

// Hands on each line of a stream as soon as its line end arrives; only a line
// that spans reads is copied, so a sums file costs about its longest line. A
// line longer than LongestSumsLine is never held: it is dropped as it streams
// by and handed on as too long once its end arrives.
class LineSplitter {
public:
    explicit LineSplitter(char lineEnd) : lineEnd(lineEnd) {}

    // handle(text, tooLong) is called once per line, text empty when tooLong.
    template <typename Handle> void feed(std::string_view bytes, Handle&& handle) {
        for (std::size_t end = bytes.find(lineEnd); end != std::string_view::npos;
             end = bytes.find(lineEnd)) {
            const std::string_view line = bytes.substr(0, end);
            bytes.remove_prefix(end + 1);
            if (pending.empty() && !tooLong) {
                handle(line.size() > LongestSumsLine ? std::string_view() : line,
                       line.size() > LongestSumsLine);
                continue;
            }
            hold(line);
            finish(handle);
        }
        hold(bytes);
    }

    // The last line, when the stream does not end with a line end.
    template <typename Handle> void finish(Handle&& handle) {
        if (!pending.empty() || tooLong)
            handle(std::string_view(pending), tooLong);
        release();
        tooLong = false;
    }

private:
    void hold(std::string_view part) {
        tooLong = tooLong || pending.size() + part.size() > LongestSumsLine;
        if (tooLong)
            release();
        else
            pending.append(part);
    }

    // A long line's room is given back rather than kept for short ones.
    void release() {
        if (pending.capacity() > LongestSumsLine)
            pending = std::string();
        pending.clear();
    }

    const char lineEnd;
    std::string pending;
    bool tooLong = false;
};

bool isChosen(const Algorithm* algorithm, const Options& options) {
    return options.algorithms.empty() ||
           std::find(options.algorithms.begin(), options.algorithms.end(), algorithm) !=
               options.algorithms.end();
}

// The digests of a line that are checked, each with the algorithms that may
// have made it; none when the line fits no algorithm that was asked for.
struct Expected {
    std::string hex;
    std::vector<const Algorithm*> candidates;
};

std::vector<Expected> expectedDigests(const SumsLine& line, const Options& options) {
    std::vector<std::vector<const Algorithm*>> fitting;
    if (!line.tags.empty()) {
        for (std::size_t i = 0; i < line.tags.size(); ++i) {
            const Algorithm* tagged = findTag(line.tags[i]);
            if (!tagged ||
                static_cast<std::size_t>(tagged->digestSize) * 2 != line.digests[i].size())
                return {};
            fitting.push_back({tagged});
        }
    } else {
        std::vector<std::size_t> lengths;
        for (const std::string& hex : line.digests)
            lengths.push_back(hex.size());
        fitting = algorithmsInOrder(lengths);
    }
    std::vector<Expected> expected;
    for (std::size_t i = 0; i < fitting.size(); ++i) {
        Expected digest{line.digests[i], {}};
        for (const Algorithm* algorithm : fitting[i]) {
            if (isChosen(algorithm, options))
                digest.candidates.push_back(algorithm);
        }
        if (!digest.candidates.empty())
            expected.push_back(std::move(digest));
    }
    return expected;
}

// Every algorithm that one of the digests may come from, each once.
std::vector<const Algorithm*> algorithmsFor(const std::vector<Expected>& expected) {
    std::vector<const Algorithm*> all;
    for (const Expected& digest : expected) {
        for (const Algorithm* algorithm : digest.candidates) {
            if (std::find(all.begin(), all.end(), algorithm) == all.end())
                all.push_back(algorithm);
        }
    }
    return all;
}

// One line of a sums file as it travels through the pipeline: read and
// parsed by the producer, its file or folder hashed by a worker, its
// verdict given by the writer.
struct CheckJob {
    enum class Kind {
        Sum,       // checked
        Malformed, // improperly formatted, or listing nothing that is checked
        Signature, // the armour of a clearsigned message, whose signature is not verified
        Columns,   // rhash's heading: columns of algorithms not offered are not checked
        Utf16,     // the first line of a file that is not read at all
        Records,   // the same: records that end with NUL, read without --zero
    };
    Kind kind = Kind::Malformed;
    std::size_t number = 0; // of the line, from 1
    SumsLine line;          // its name where it is read
    bool lists = false;     // the line names a file or folder, checked or not
    std::vector<Expected> expected;
    feed::FileEntry entry; // a file line's file
    walk::Outcome outcome;
    std::uint64_t bytes = 0; // read of it
    std::vector<const Algorithm*> computed;
    std::vector<std::string> hex;
};

// Reads a sums file on the producer's thread and cuts its lines into jobs,
// in its order.
class SumsReader {
public:
    SumsReader(const Options& options, const std::string& sumsName,
               feed::BatchCutter<CheckJob>& batches)
        : options(options), fromStandardInput(sumsName == "-"), source(sumsName), batches(batches) {
    }

    // When the sums file holds a clearsigned message further on, the lines
    // before its armour are not covered by the signature.
    void lookForSignature() {
        if (source.holdsSignedMessage())
            parser.expectSignature();
    }

    // False once the file turns out to be one that is not read at all, or
    // the pipeline stops.
    bool add(std::string_view text, bool tooLong) {
        CheckJob job;
        job.number = ++number;
        if (tooLong)
            return send(std::move(job));
        job.line = parser.parse(text);
        if (job.line.kind == LineKind::Utf16)
            return refuse(std::move(job), CheckJob::Kind::Utf16);
        if (job.number == 1 && holdsRecords(text))
            return refuse(std::move(job), CheckJob::Kind::Records);
        const LineKind kind = job.line.kind;
        const bool ends =
            kind == LineKind::Sum || kind == LineKind::Malformed || kind == LineKind::Digest;
        if (sidecar && ends && !notSidecar())
            return false;
        switch (kind) {
        case LineKind::Skip: return true;
        case LineKind::Malformed: return malformed(std::move(job));
        case LineKind::Utf16: return false;
        case LineKind::Sum: return sum(std::move(job));
        case LineKind::Digest: return holdDigest(std::move(job));
        case LineKind::Signature:
            sawSignature = true;
            job.kind = CheckJob::Kind::Signature;
            return send(std::move(job));
        case LineKind::Columns: job.kind = CheckJob::Kind::Columns; return send(std::move(job));
        }
        return true;
    }

    // The file has ended: a digest that stood alone checks the file that the
    // sums file is named for.
    bool finish() {
        if (!sidecar)
            return true;
        CheckJob job = std::move(*sidecar);
        sidecar.reset();
        if (!source.sidecarLine(!options.algorithms.empty(), job.line))
            return malformed(std::move(job));
        return sum(std::move(job));
    }

private:
    bool send(CheckJob job) {
        seenLines =
            seenLines || job.kind == CheckJob::Kind::Sum || job.kind == CheckJob::Kind::Malformed;
        const std::string name = job.line.name;
        return feed::addNamed(batches, name, std::move(job));
    }

    bool malformed(CheckJob job) {
        job.kind = CheckJob::Kind::Malformed;
        job.line = {}; // nothing of it is needed
        return send(std::move(job));
    }

    // The file is not read at all: its first line says why, in its place.
    bool refuse(CheckJob job, CheckJob::Kind why) {
        job.kind = why;
        send(std::move(job));
        return false;
    }

    // A digest alone is the sums file's whole content or improperly formatted.
    bool holdDigest(CheckJob job) {
        if (seenLines || sawSignature)
            return malformed(std::move(job));
        sidecar = std::move(job);
        return true;
    }
    bool notSidecar() {
        CheckJob held = std::move(*sidecar);
        sidecar.reset();
        return malformed(std::move(held));
    }

    // A line whose first NUL is followed by another sums line: a listing
    // written with --zero, read without it.
    bool holdsRecords(std::string_view text) const {
        const std::size_t end = text.find('\0');
        if (options.zero || end == std::string_view::npos)
            return false;
        std::string_view next = text.substr(end + 1);
        next = next.substr(0, next.find('\0'));
        return SumsParser().parse(next).kind == LineKind::Sum;
    }

    // Which digests a line checks is found by the worker that hashes it, but
    // for "-": standard input is read by the first "-" line that checks it.
    bool sum(CheckJob job) {
        job.line = source.located(std::move(job.line));
        const SumsLine& line = job.line;
        job.lists = true;
        job.kind = CheckJob::Kind::Sum;
        if (line.scope == SumsScope::File && line.name == "-") {
            // Standard input holds this very sums file: "-" cannot name a file in it.
            if (!fromStandardInput)
                job.expected = expectedDigests(line, options);
            if (job.expected.empty())
                job.kind = CheckJob::Kind::Malformed;
            else
                job.entry = feed::namedEntry(line.name, line.name, input);
        }
        return send(std::move(job));
    }

    const Options& options;
    const bool fromStandardInput;
    SumsParser parser;
    SumsSource source;
    feed::BatchCutter<CheckJob>& batches;
    feed::StandardInput input;
    std::size_t number = 0;
    std::optional<CheckJob> sidecar; // the digest alone so far
    bool seenLines = false;          // checked or improperly formatted
    bool sawSignature = false;
};

// The verdicts of one sums file, given in its order on the calling thread.
class Verdicts {
public:
    // listed, where given, collects the names that the lines list.
    Verdicts(const Options& options, const std::string& sumsName, ListedNames* listed,
             bool arriving)
        : options(options), sumsName(sumsName),
          shownSums(sumsName == "-" ? say(Text::StandardInput) : sumsName), listed(listed),
          arriving(arriving) {}

    void give(const CheckJob& job) {
        if (job.lists && listed)
            listed->add(job.line);
        switch (job.kind) {
        case CheckJob::Kind::Malformed: malformed(job.number); break;
        case CheckJob::Kind::Signature: noteSignature(); break;
        case CheckJob::Kind::Columns: noteColumns(job.line.unread); break;
        case CheckJob::Kind::Utf16:
            complain(say(Text::Utf16Refused, {shownSums}));
            refusal = ExitMismatch;
            break;
        case CheckJob::Kind::Records:
            complain(say(Text::RecordsEndWithNul, {shownSums}));
            refusal = ExitTrouble;
            break;
        case CheckJob::Kind::Sum: verdict(job); break;
        }
        // A sums file that is still being written (a pipe): each verdict is
        // shown before waiting for its next lines.
        if (arriving)
            flushOutput();
    }

    int finish() {
        if (refusal != ExitOk)
            return refusal;
        if (tally.formatted == 0) {
            complain(say(Text::NoProperLines, {shownSums}));
            return ExitMismatch;
        }
        if (!options.status) {
            if (tally.malformed)
                warn(sayCount(tally.malformed, Text::LineImproper, Text::LinesImproper));
            if (tally.unreadable)
                warn(sayCount(tally.unreadable, Text::FileUnread, Text::FilesUnread));
            if (tally.mismatched)
                warn(sayCount(tally.mismatched, Text::ChecksumMismatch, Text::ChecksumsMismatch));
            if (options.ignoreMissing && tally.matched == 0)
                complain(say(Text::NothingVerified, {shownSums}));
        }
        if (tally.unreadable)
            return ExitTrouble;
        if (tally.mismatched || (options.strict && tally.malformed) ||
            (options.ignoreMissing && tally.matched == 0))
            return ExitMismatch;
        return ExitOk;
    }

private:
    void verdict(const CheckJob& job) {
        ++tally.formatted;
        const SumsLine& line = job.line;
        if (!job.outcome.ok()) {
            if (options.ignoreMissing && isMissing(job.outcome))
                return;
            complain(job.outcome);
            ++tally.unreadable;
            tell(line.name, Text::VerdictUnread, true);
            return;
        }
        if (matches(job.expected, job.computed, job.hex) &&
            (!line.sized || job.bytes == line.size)) {
            ++tally.matched;
            tell(line.name, Text::VerdictOk, !options.quiet);
        } else {
            ++tally.mismatched;
            tell(line.name, Text::VerdictFailed, true);
        }
    }

    static bool matches(const std::vector<Expected>& expected,
                        const std::vector<const Algorithm*>& computed,
                        const std::vector<std::string>& hex) {
        for (const Expected& digest : expected) {
            bool any = false;
            for (std::size_t i = 0; i < computed.size(); ++i) {
                any = any || (hex[i] == digest.hex &&
                              std::find(digest.candidates.begin(), digest.candidates.end(),
                                        computed[i]) != digest.candidates.end());
            }
            if (!any)
                return false;
        }
        return true;
    }

    void noteSignature() {
        if (sawSignature)
            return;
        sawSignature = true;
        if (!options.status)
            complain(
                say(Text::SignatureNotVerified, {shownSums, SumsSource(sumsName).verifyCommand()}));
    }
    void noteColumns(const std::vector<std::string>& unread) {
        if (unread.empty() || notedColumns || options.status)
            return;
        notedColumns = true;
        std::string names;
        for (const std::string& name : unread)
            names += (names.empty() ? "" : ", ") + name;
        complain(say(Text::ColumnsNotChecked, {shownSums, names}));
    }

    void malformed(std::size_t number) {
        ++tally.malformed;
        if (options.warn)
            complain(say(Text::ImproperLine, {shownSums, std::to_string(number)}));
    }

    void tell(const std::string& name, Text verdict, bool wanted) {
        if (wanted && !options.status)
            writeOutput(shownName(name) + ": " + say(verdict) + "\n");
    }
    void warn(const std::string& text) { complain(say(Text::Warning, {text})); }

    const Options& options;
    const std::string sumsName;
    const std::string shownSums;
    ListedNames* const listed;
    const bool arriving;
    Tally tally;
    int refusal = ExitOk; // the exit code of a file that is not read at all
    bool sawSignature = false;
    bool notedColumns = false;
};

// The digests that a line checks and the file that it names, opened
// literally; false when it checks none that was asked for.
bool prepare(CheckJob& job, const Options& options) {
    if (job.expected.empty())
        job.expected = expectedDigests(job.line, options);
    if (job.expected.empty())
        return false;
    const std::string& name = job.line.name;
    if (job.line.scope == SumsScope::File && job.entry.path.empty())
        job.entry = {platform::literalPath(name), name, name, feed::Origin::Named, {}};
    return true;
}

// A line's file or folder into the digests that it lists, on a worker,
// counted as it is read; returns the bytes read.
std::uint64_t hashLine(CheckJob& job, const Options& options, feed::ThreadBudget& budget,
                       Reader& reader, Counters& counters, feed::ReadingTurns::Turn& turn) {
    if (job.kind != CheckJob::Kind::Sum)
        return 0;
    if (!prepare(job, options)) {
        job.kind = CheckJob::Kind::Malformed;
        return 0;
    }
    DigestSet digests(algorithmsFor(job.expected), budget);
    const SumsLine& line = job.line;
    if (line.scope == SumsScope::File) {
        job.outcome = reader.hashEntry(job.entry, digests, &counters, &turn);
        job.outcome.path = line.name;
        ++counters.files;
    } else {
        job.outcome =
            feedFolder(platform::WalkStart::listed(line.name), line.scope == SumsScope::Tree,
                       turnRule(options), digests, counters);
    }
    job.bytes = digests.bytes();
    if (job.outcome.ok()) {
        job.computed = digests.chosen();
        job.hex = digests.finish();
    }
    return job.bytes;
}

int checkSumsFile(const std::string& name, const Options& options, ListedNames* listed,
                  Counters& counters) {
    platform::SystemFile file;
    if (name == "-") {
        file.openStandardInput();
    } else if (const int error = file.open(name, platform::Opening::Named)) {
        complain(describe({walk::Failure::CannotOpen, name, error}));
        return ExitTrouble;
    }
    const bool arriving = !file.isRegular();
    Verdicts verdicts(options, name, listed, arriving);
    walk::Outcome readOutcome;
    const unsigned threads = jobs(options);
    feed::ThreadBudget budget(threads);
    WorkerReaders readers(threads);
    feed::FilePipeline<CheckJob> pipeline(budget, threads, turnRule(options));
    pipeline.run(
        [&](feed::BatchCutter<CheckJob>& batches) {
            SumsReader sums(options, name, batches);
            if (!arriving)
                sums.lookForSignature();
            TextDecoder decoder;
            LineSplitter lines(options.zero ? '\0' : '\n');
            bool reading = true;
            const auto add = [&](std::string_view text, bool tooLong) {
                reading = reading && sums.add(text, tooLong);
            };
            feed::DirectReader reader;
            readOutcome =
                reader.read(file, name, feed::Reading::ToEnd, [&](const feed::Piece& piece) {
                    lines.feed(decoder.feed({piece.data, piece.length}), add);
                    // Its later lines may be long in coming.
                    if (arriving && reading)
                        reading = batches.flush();
                    return reading ? feed::Flow::Go : feed::Flow::Stop;
                });
            if (reading && readOutcome.ok()) {
                lines.feed(decoder.finish(), add);
                lines.finish(add);
                if (reading)
                    sums.finish();
            }
        },
        [&](CheckJob& job, unsigned worker, feed::ReadingTurns::Turn& turn) {
            return hashLine(job, options, budget, readers.of(worker), counters, turn);
        },
        [&](CheckJob& job) { verdicts.give(job); });
    if (readOutcome.failure != walk::Failure::Stopped && !readOutcome.ok()) {
        complain(readOutcome);
        return ExitTrouble;
    }
    return verdicts.finish();
}

// --unlisted: each file under the folder that no line listed, as NAME: NEW.
int reportUnlisted(const Options& options, const ListedNames& listed,
                   const std::vector<std::string>& sumsFiles) {
    const Unlisted unlisted = findUnlisted(
        options.unlisted, listed, sumsFiles, jobs(options), [&](const std::string& name) {
            if (!options.status)
                writeOutput(shownName(name) + ": " + say(Text::VerdictNew) + "\n");
        });
    if (unlisted.count && !options.status)
        complain(say(Text::Warning,
                     {sayCount(unlisted.count, Text::FileNotListed, Text::FilesNotListed)}));
    if (unlisted.trouble)
        return ExitTrouble;
    return unlisted.count ? ExitMismatch : ExitOk;
}

} // namespace

int runCheck(const Options& options) {
    const std::vector<std::string> names =
        options.files.empty() ? std::vector<std::string>{"-"} : options.files;
    ListedNames listed(platform::SystemListing().separator());
    ListedNames* const listing = options.unlistedGiven ? &listed : nullptr;
    ShownProgress progress(options, 0);
    int code = ExitOk;
    for (const std::string& name : names)
        code = std::max(code, checkSumsFile(name, options, listing, progress.counters));
    if (options.unlistedGiven)
        code = std::max(code, reportUnlisted(options, listed, names));
    return code;
}

} // namespace kelvane::cli
