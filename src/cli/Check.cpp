#include "Console.h"
#include "DigestSet.h"
#include "Sum.h"
#include "SumsFormat.h"

#include <algorithm>
#include <string_view>

namespace kelvane::cli {

namespace {

struct Tally {
    std::size_t formatted = 0;
    std::size_t malformed = 0;
    std::size_t unreadable = 0;
    std::size_t mismatched = 0;
    std::size_t verified = 0;
};

std::string plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// As coreutils writes verdicts: escaped only when the name holds a line feed.
std::string shownName(const std::string& name) {
    return name.find('\n') != std::string::npos ? "\\" + escapeName(name) : name;
}

// Hands on each line of a stream as soon as its line end arrives; only a line
// that spans reads is copied, so a sums file costs about its longest line.
class LineSplitter {
public:
    template <typename Handle> void feed(std::string_view bytes, Handle&& handle) {
        for (std::size_t end = bytes.find('\n'); end != std::string_view::npos;
             end = bytes.find('\n')) {
            const std::string_view line = bytes.substr(0, end);
            bytes.remove_prefix(end + 1);
            if (pending.empty()) {
                handle(line);
                continue;
            }
            pending.append(line);
            handle(std::string_view(pending));
            release();
        }
        pending.append(bytes);
    }

    // The last line, when the stream does not end with a line end.
    template <typename Handle> void finish(Handle&& handle) {
        if (!pending.empty())
            handle(std::string_view(pending));
        release();
    }

private:
    // A long line's room is given back rather than kept for short ones.
    void release() {
        if (pending.capacity() > (1u << 20))
            pending = std::string();
        pending.clear();
    }

    std::string pending;
};

// The algorithms that may have made the line's digest, none when it fits no
// algorithm that was asked for.
std::vector<const Algorithm*> candidatesFor(const SumsLine& line, const Options& options) {
    std::vector<const Algorithm*> fitting;
    if (!line.tag.empty()) {
        if (const Algorithm* tagged = findTag(line.tag))
            fitting.push_back(tagged);
    } else {
        fitting = algorithmsOfLength(line.hex.size());
    }
    if (!options.algorithms.empty()) {
        fitting.erase(std::remove_if(fitting.begin(), fitting.end(),
                                     [&](const Algorithm* a) {
                                         return std::find(options.algorithms.begin(),
                                                          options.algorithms.end(),
                                                          a) == options.algorithms.end();
                                     }),
                      fitting.end());
    }
    fitting.erase(std::remove_if(fitting.begin(), fitting.end(),
                                 [&](const Algorithm* a) {
                                     return static_cast<std::size_t>(a->digestSize) * 2 !=
                                            line.hex.size();
                                 }),
                  fitting.end());
    return fitting;
}

class Checker {
public:
    explicit Checker(const Options& options) : options(options) {}

    void checkLine(const SumsLine& line) {
        const std::vector<const Algorithm*> candidates = candidatesFor(line, options);
        if (candidates.empty()) {
            ++tally.malformed;
            return;
        }
        ++tally.formatted;
        DigestSet digests(candidates);
        const walk::Outcome outcome =
            line.scope == SumsScope::File
                ? reader.hashNamedFile(line.name, digests)
                : reader.hashFolder(line.name, line.scope == SumsScope::Tree, digests);
        if (!outcome.ok()) {
            if (options.ignoreMissing && isMissing(outcome))
                return;
            complain(outcome);
            ++tally.unreadable;
            say(line.name, "FAILED open or read", true);
            return;
        }
        ++tally.verified;
        const std::vector<std::string> hex = digests.finish();
        if (std::find(hex.begin(), hex.end(), line.hex) != hex.end()) {
            say(line.name, "OK", !options.quiet);
        } else {
            ++tally.mismatched;
            say(line.name, "FAILED", true);
        }
    }

    int finish(const std::string& sumsName) {
        const std::string shown = sumsName == "-" ? "standard input" : sumsName;
        if (tally.formatted == 0) {
            complain(shown + ": no properly formatted checksum lines found");
            return ExitTrouble;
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
        }
        if (options.ignoreMissing && tally.verified == 0) {
            complain(shown + ": no file was verified");
            return tally.unreadable ? ExitTrouble : ExitMismatch;
        }
        if (tally.unreadable || (options.strict && tally.malformed))
            return ExitTrouble;
        return tally.mismatched ? ExitMismatch : ExitOk;
    }

    Tally tally;

private:
    void say(const std::string& name, const char* verdict, bool wanted) {
        if (wanted && !options.status)
            writeOutput(shownName(name) + ": " + verdict + "\n");
    }
    void warn(const std::string& text) { complain("WARNING: " + text); }

    const Options& options;
    Reader reader;
};

int checkSumsFile(const std::string& name, const Options& options) {
    walk::SystemFile file;
    if (name == "-") {
        file.openStandardInput();
    } else if (const int error = file.open(name)) {
        complain(describe({walk::Failure::CannotOpen, name, error}));
        return ExitTrouble;
    }
    // A sums file that is still being written (a pipe): its verdicts are shown
    // before waiting for its next lines.
    const bool arriving = !file.isRegular();
    Checker checker(options);
    LineSplitter lines;
    const auto checkText = [&](std::string_view text) {
        const SumsLine line = parseSumsLine(text);
        if (line.kind == LineKind::Sum)
            checker.checkLine(line);
        else if (line.kind == LineKind::Malformed)
            ++checker.tally.malformed;
    };
    char buffer[1 << 16];
    const walk::Outcome outcome = walk::readFile(file, name, 0, true, buffer, sizeof buffer,
                                                 [&](const char* data, std::size_t length) {
                                                     lines.feed({data, length}, checkText);
                                                     if (arriving)
                                                         flushOutput();
                                                     return true;
                                                 });
    if (!outcome.ok()) {
        complain(outcome);
        return ExitTrouble;
    }
    lines.finish(checkText);
    return checker.finish(name);
}

} // namespace

int runCheck(const Options& options) {
    const std::vector<std::string> names =
        options.files.empty() ? std::vector<std::string>{"-"} : options.files;
    int code = ExitOk;
    for (const std::string& name : names)
        code = std::max(code, checkSumsFile(name, options));
    return code;
}

} // namespace kelvane::cli
