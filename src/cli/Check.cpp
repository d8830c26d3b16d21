#include "Console.h"
#include "DigestSet.h"
#include "Sum.h"
#include "SumsAlgorithms.h"
#include "SumsFormat.h"
#include "SumsSource.h"
#include "SystemListing.h"
#include "TextEncoding.h"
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

std::string plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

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

class Checker {
public:
    // listed, where given, collects the names that the lines list.
    Checker(const Options& options, const std::string& sumsName, ListedNames* listed)
        : options(options), fromStandardInput(sumsName == "-"),
          shownSums(fromStandardInput ? "standard input" : sumsName), listed(listed),
          budget(jobsBeyond(options, 1)), source(sumsName) {}

    // When the sums file holds a clearsigned message further on, the lines
    // before its armour are not covered by the signature.
    void lookForSignature() {
        if (source.holdsSignedMessage())
            parser.expectSignature();
    }

    // False once the file turns out to be one that is not read at all.
    bool checkText(std::string_view text, bool tooLong) {
        ++number;
        if (tooLong) {
            malformed();
            return true;
        }
        const SumsLine line = parser.parse(text);
        if (line.kind == LineKind::Utf16) {
            complain(shownSums + ": UTF-16 text without a byte-order mark, which is not read: "
                                 "save the sums file as UTF-8");
            refusal = ExitMismatch;
            return false;
        }
        if (number == 1 && holdsRecords(text)) {
            complain(shownSums + ": records end with NUL; use --check -z");
            refusal = ExitTrouble;
            return false;
        }
        if (sidecar && (line.kind == LineKind::Sum || line.kind == LineKind::Malformed ||
                        line.kind == LineKind::Digest))
            notSidecar();
        switch (line.kind) {
        case LineKind::Skip: return true;
        case LineKind::Malformed: malformed(); return true;
        case LineKind::Utf16: return false;
        case LineKind::Sum: checkLine(line); return true;
        case LineKind::Digest: holdDigest(line); return true;
        case LineKind::Signature: noteSignature(); return true;
        case LineKind::Columns: noteColumns(line.unread); return true;
        }
        return true;
    }

    int finish() {
        if (refusal != ExitOk)
            return refusal;
        if (sidecar)
            checkSidecar();
        if (tally.formatted == 0) {
            complain(shownSums + ": no properly formatted checksum lines found");
            return ExitMismatch;
        }
        if (!options.status) {
            if (tally.malformed)
                warn(plural(tally.malformed, "line is", "lines are") + " improperly formatted");
            if (tally.unreadable)
                warn(plural(tally.unreadable, "listed file", "listed files") +
                     " could not be read");
            if (tally.mismatched)
                warn(plural(tally.mismatched, "computed checksum", "computed checksums") +
                     " did NOT match");
            if (options.ignoreMissing && tally.matched == 0)
                complain(shownSums + ": no file was verified");
        }
        if (tally.unreadable)
            return ExitTrouble;
        if (tally.mismatched || (options.strict && tally.malformed) ||
            (options.ignoreMissing && tally.matched == 0))
            return ExitMismatch;
        return ExitOk;
    }

private:
    // A digest alone is the sums file's whole content or improperly formatted.
    void holdDigest(const SumsLine& line) {
        if (tally.formatted || tally.malformed || sawSignature) {
            malformed();
            return;
        }
        sidecar = line;
        sidecarNumber = number;
    }
    void notSidecar() {
        sidecar.reset();
        malformedAt(sidecarNumber);
    }
    void checkSidecar() {
        SumsLine line = *sidecar;
        sidecar.reset();
        if (source.sidecarLine(!options.algorithms.empty(), line))
            checkLine(line);
        else
            malformedAt(sidecarNumber);
    }

    void noteSignature() {
        if (sawSignature)
            return;
        sawSignature = true;
        if (!options.status)
            complain(shownSums +
                     ": the signature was not verified; verify it with: " + source.verifyCommand());
    }
    void noteColumns(const std::vector<std::string>& unread) {
        if (unread.empty() || notedColumns || options.status)
            return;
        notedColumns = true;
        std::string names;
        for (const std::string& name : unread)
            names += (names.empty() ? "" : ", ") + name;
        complain(shownSums + ": columns of algorithms not offered are not checked: " + names);
    }

    void checkLine(const SumsLine& parsed) {
        const SumsLine line = source.located(parsed);
        if (listed)
            listed->add(line);
        // Standard input holds this very sums file: "-" cannot name a file in it.
        const bool consumed =
            fromStandardInput && line.scope == SumsScope::File && line.name == "-";
        const std::vector<Expected> expected =
            consumed ? std::vector<Expected>{} : expectedDigests(line, options);
        if (expected.empty()) {
            malformed();
            return;
        }
        ++tally.formatted;
        DigestSet digests(algorithmsFor(expected), budget);
        Counters counted;
        const walk::Outcome outcome =
            line.scope == SumsScope::File
                ? reader.hashNamedFile(line.name, digests, &counted)
                : reader.hashFolder(line.name, line.scope == SumsScope::Tree, digests);
        if (!outcome.ok()) {
            if (options.ignoreMissing && isMissing(outcome))
                return;
            complain(outcome);
            ++tally.unreadable;
            say(line.name, "FAILED open or read", true);
            return;
        }
        if (matches(expected, digests.chosen(), digests.finish()) &&
            (!line.sized || counted.bytes == line.size)) {
            ++tally.matched;
            say(line.name, "OK", !options.quiet);
        } else {
            ++tally.mismatched;
            say(line.name, "FAILED", true);
        }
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

    void malformed() { malformedAt(number); }
    void malformedAt(std::size_t lineNumber) {
        ++tally.malformed;
        if (options.warn)
            complain(shownSums + ": " + std::to_string(lineNumber) +
                     ": improperly formatted checksum line");
    }

    void say(const std::string& name, const char* verdict, bool wanted) {
        if (wanted && !options.status)
            writeOutput(shownName(name) + ": " + verdict + "\n");
    }
    void warn(const std::string& text) { complain("WARNING: " + text); }

    const Options& options;
    const bool fromStandardInput;
    const std::string shownSums;
    ListedNames* const listed;
    feed::ThreadBudget budget;
    SumsParser parser;
    SumsSource source;
    Reader reader;
    Tally tally;
    std::size_t number = 0;          // of the line being checked
    int refusal = ExitOk;            // the exit code of a file that is not read at all
    std::optional<SumsLine> sidecar; // the digest alone so far, and its line
    std::size_t sidecarNumber = 0;
    bool sawSignature = false;
    bool notedColumns = false;
};

int checkSumsFile(const std::string& name, const Options& options, ListedNames* listed) {
    platform::SystemFile file;
    if (name == "-") {
        file.openStandardInput();
    } else if (const int error = file.open(name, platform::Opening::Named)) {
        complain(describe({walk::Failure::CannotOpen, name, error}));
        return ExitTrouble;
    }
    // A sums file that is still being written (a pipe): its verdicts are shown
    // before waiting for its next lines.
    const bool arriving = !file.isRegular();
    Checker checker(options, name, listed);
    if (!arriving)
        checker.lookForSignature();
    TextDecoder decoder;
    LineSplitter lines(options.zero ? '\0' : '\n');
    bool reading = true;
    const auto checkText = [&](std::string_view text, bool tooLong) {
        reading = reading && checker.checkText(text, tooLong);
    };
    feed::DirectReader reader;
    const walk::Outcome outcome =
        reader.read(file, name, feed::Reading::ToEnd, [&](const feed::Piece& piece) {
            lines.feed(decoder.feed({piece.data, piece.length}), checkText);
            if (arriving)
                flushOutput();
            return reading ? feed::Flow::Go : feed::Flow::Stop;
        });
    if (outcome.failure != walk::Failure::Stopped && !outcome.ok()) {
        complain(outcome);
        return ExitTrouble;
    }
    if (reading) {
        lines.feed(decoder.finish(), checkText);
        lines.finish(checkText);
    }
    return checker.finish();
}

// --unlisted: each file under the folder that no line listed, as NAME: NEW.
int reportUnlisted(const Options& options, const ListedNames& listed,
                   const std::vector<std::string>& sumsFiles) {
    const Unlisted unlisted =
        findUnlisted(options.unlisted, listed, sumsFiles, [&](const std::string& name) {
            if (!options.status)
                writeOutput(shownName(name) + ": NEW\n");
        });
    if (unlisted.count && !options.status)
        complain("WARNING: " + plural(unlisted.count, "file is", "files are") + " not listed");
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
    int code = ExitOk;
    for (const std::string& name : names)
        code = std::max(code, checkSumsFile(name, options, listing));
    if (options.unlistedGiven)
        code = std::max(code, reportUnlisted(options, listed, names));
    return code;
}

} // namespace kelvane::cli
