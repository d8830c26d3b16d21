#include "Options.h"

#include "Console.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <initializer_list>

namespace kelvane::cli {

namespace {

const std::string Program = "kelvane-sum";

const char* const Description =
    R"(Compute and check MD5, SHA-1, SHA-2, RIPEMD-160 and CRC-32 digests of files,
folders and strings.

With no FILE, or when FILE is -, read standard input.

Mandatory arguments to long options are mandatory for short options too.)";

const char* const Footer =
    R"(Algorithms: MD5, SHA-1, SHA-256 (the default), SHA-384, SHA-512, RIPEMD-160
(also RMD160) and CRC-32, in any letter case, with or without the hyphen.
Several at once (-a md5,sha256) are computed in one read, one line each,
each on a thread of its own from 1 MiB of a file on.
Not offered: BLAKE2, SHA-3, SM3, SHA-224, --length, --base64, ed2k and
magnet links.

A folder digest is the digest of its files' bytes, one after another, in
descending byte order of their names within each folder, sub-folders walked
in their place; names do not enter it. Its definition is folder-digest.md,
beside the program in the release archives, and in /usr/share/doc/kelvane-sum
when installed from the Debian package.
-r DIR... lists each of DIR's files in that order, one line each, its name
DIR/NAME with '/' on every system (on Windows DIR's part too: .\tree is
written ./tree): the listing shows which file changed a folder digest.
Write it outside the tree, or it lists itself.

--check reads these lines, blanks before them ignored:
  900150983cd24fb0d6963f7d28e17f72  a           md5sum, sha*sum, rhash
  900150983cd24fb0d6963f7d28e17f72 *a           the same with -b
  900150983cd24fb0d6963f7d28e17f72 a            one blank (when the file's
                                                first such line has one)
  MD5 (a) = 900150983cd24fb0d6963f7d28e17f72    --tag, rhash --bsd
  MD5(a)= 900150983cd24fb0d6963f7d28e17f72      openssl dgst (also its tags
                                                SHA2-256, RIPEMD-160, ...)
  a 352441C2 900150983CD24FB0D6963F7D28E17F72   rhash --sfv
  a  352441c2  900150983cd24fb0d6963f7d28e17f72  rhash, several algorithms
  MD5-DIR (d) = HEX, MD5-TREE (d) = HEX         kelvane-sum --directory
  900150983cd24fb0d6963f7d28e17f72 alone        a sidecar a.md5: checks a
                                                beside it (.sha256 and so on)
  %%%% HASHDEEP-1.0 and its columns             hashdeep
  SHA256 hash of a:, then the digest            certutil -hashfile (English)
  Algorithm Hash Path, or Algorithm : lines     Get-FileHash
  any of these clearsigned                      gpg --clearsign (the signature
                                                is not verified: gpg --verify)
Digests in either letter case. Untagged, the algorithm comes from -a or from
the digest's length (40 digits: SHA-1 or RIPEMD-160; 128: SHA-512); several
digests on a line stand in rhash's order (CRC-32, MD5, SHA-1, RIPEMD-160,
SHA-256, SHA-384, SHA-512), each checked. A UTF-8 byte-order mark is
skipped, UTF-16 read after its byte-order mark, refused without one. An
absolute path that does not exist is looked for beside the sums file, its
longest tail that exists there. A name - is standard input, except in a
sums file read from it. Of --quiet, --status and --warn the last one holds.
With --unlisted DIR, each file under DIR that no line lists is reported as
NAME: NEW (exit status 1 at least): a listing made by -r then checks a whole
tree, changed, removed and added files; what the walk cannot read is
reported as -r reports it (exit status 2), never as NEW. Names are compared
as -r writes them, ./ parts, doubled and trailing separators left out.

Exit status:
  0  all well
  1  a digest did not match; a sums file without a properly formatted line,
     with an improperly formatted one under --strict, or of which nothing
     was verified under --ignore-missing
  2  a usage error, an input that could not be read, or output that could
     not be written; 2 wins when both happen (coreutils gives 1 for all))";

// The heading of the options that only --check uses; the others have none.
const char* const CheckGroup = "The following options are useful only when verifying checksums:";

// A usage error as the words that follow the program's name, whole: CLI11
// would put an option's name before the message of its validator.
class UsageError : public CLI::ParseError {
public:
    explicit UsageError(const std::string& message)
        : CLI::ParseError("UsageError", message, ExitTrouble) {}
};

std::string inQuotes(const std::string& text) {
    return "'" + text + "'";
}

bool takesValue(const CLI::Option& option) {
    return option.get_items_expected_max() != 0;
}

// Reads the arguments as getopt_long reads them, which CLI11 does not: a long
// option may be shortened to a prefix that only its name begins with, and a
// value stands after '=' or in the next argument, whatever it looks like.
// Gives them back as CLI11 reads them alike (long names whole, each value an
// argument of its own), or throws getopt's errors in its words.
class GetoptReading {
public:
    GetoptReading(const CLI::App& app, const std::vector<std::string>& arguments)
        : options_(
              app.get_options([](const CLI::Option* option) { return option->nonpositional(); })),
          arguments_(arguments) {}

    std::vector<std::string> read() {
        read_.push_back(arguments_.front());
        for (next_ = 1; next_ < arguments_.size() && arguments_[next_] != "--"; ++next_) {
            const std::string& argument = arguments_[next_];
            if (argument.size() < 2 || argument[0] != '-')
                read_.push_back(argument);
            else if (argument[1] == '-')
                readLong(argument);
            else
                readShort(argument);
        }
        read_.insert(read_.end(), arguments_.begin() + static_cast<std::ptrdiff_t>(next_),
                     arguments_.end());
        return read_;
    }

private:
    void readLong(const std::string& argument) {
        const std::size_t equals = argument.find('=');
        const CLI::Option& option = longOption(argument, argument.substr(2, equals - 2));
        const std::string name = "--" + option.get_lnames().front();
        read_.push_back(name);
        if (!takesValue(option)) {
            if (equals != std::string::npos)
                throw UsageError("option " + inQuotes(name) + " doesn't allow an argument");
        } else if (equals != std::string::npos) {
            read_.push_back(argument.substr(equals + 1));
        } else {
            takeNextArgument("option " + inQuotes(name) + " requires an argument");
        }
    }

    // A cluster of short options, of which one that takes a value ends it.
    void readShort(const std::string& argument) {
        read_.push_back(argument);
        for (std::size_t i = 1; i < argument.size(); ++i) {
            const std::string letter(1, argument[i]);
            const CLI::Option& option = shortOption(letter);
            if (takesValue(option)) {
                if (i + 1 == argument.size())
                    takeNextArgument("option requires an argument -- " + inQuotes(letter));
                return;
            }
        }
    }

    void takeNextArgument(const std::string& missing) {
        if (next_ + 1 == arguments_.size())
            throw UsageError(missing);
        read_.push_back(arguments_[++next_]);
    }

    const CLI::Option& longOption(const std::string& argument, const std::string& name) const {
        std::vector<const CLI::Option*> begun;
        for (const CLI::Option* option : options_) {
            for (const std::string& full : option->get_lnames()) {
                if (full == name)
                    return *option;
                if (full.compare(0, name.size(), name) == 0)
                    begun.push_back(option);
            }
        }
        if (begun.size() == 1)
            return *begun.front();
        if (begun.empty())
            throw UsageError("unrecognized option " + inQuotes(argument));
        std::string possibilities;
        for (const CLI::Option* option : begun)
            possibilities += " " + inQuotes("--" + option->get_lnames().front());
        throw UsageError("option " + inQuotes(argument) +
                         " is ambiguous; possibilities:" + possibilities);
    }

    const CLI::Option& shortOption(const std::string& letter) const {
        for (const CLI::Option* option : options_) {
            const std::vector<std::string>& names = option->get_snames();
            if (std::find(names.begin(), names.end(), letter) != names.end())
                return *option;
        }
        throw UsageError("invalid option -- " + inQuotes(letter));
    }

    const std::vector<const CLI::Option*> options_;
    const std::vector<std::string>& arguments_;
    std::size_t next_ = 0;
    std::vector<std::string> read_;
};

// The first option given, in the order of declaration, with a partner (one
// of its needs or excludes) for which isPartner holds; nulls when none has.
template <class Partners, class IsPartner>
std::pair<const CLI::Option*, const CLI::Option*> firstPair(const CLI::App& app, Partners partners,
                                                            IsPartner isPartner) {
    for (const CLI::Option* option : app.get_options()) {
        if (option->count() == 0)
            continue;
        for (const CLI::Option* partner : (option->*partners)()) {
            if (isPartner(*partner))
                return {option, partner};
        }
    }
    return {nullptr, nullptr};
}

// CLI11's errors of needs() and excludes() in coreutils' words. Every option
// that needs another needs --check.
std::string usageText(const CLI::App& app, const CLI::Error& error) {
    if (dynamic_cast<const CLI::RequiresError*>(&error)) {
        const auto needing = firstPair(app, &CLI::Option::get_needs, [](const CLI::Option& needed) {
            return needed.count() == 0;
        });
        return "the " + needing.first->get_name() +
               " option is meaningful only when verifying checksums";
    }
    if (dynamic_cast<const CLI::ExcludesError*>(&error)) {
        const auto both =
            firstPair(app, &CLI::Option::get_excludes,
                      [](const CLI::Option& excluded) { return excluded.count() > 0; });
        const CLI::Option* check = app.get_option("--check");
        if (both.first == check || both.second == check) {
            const CLI::Option* other = both.first == check ? both.second : both.first;
            return "the " + other->get_name() + " option is meaningless when verifying checksums";
        }
        return "options " + both.first->get_name() + " and " + both.second->get_name() +
               " are mutually exclusive";
    }
    return error.what();
}

// Every usage error as coreutils' programs report theirs.
std::string usageFailure(const CLI::App* app, const CLI::Error& error) {
    return Program + ": " + usageText(*app, error) + "\nTry '" + Program +
           " --help' for more information.\n";
}

// -a's list in the form of coreutils' refusal of an unknown cksum -a.
void chooseAlgorithms(const std::string& list, Options& options) {
    options.algorithms.clear();
    std::string unknown;
    if (parseAlgorithmList(list, options.algorithms, unknown))
        return;
    std::string valid;
    for (const Algorithm& algorithm : algorithms())
        valid += "\n  - " + inQuotes(algorithm.shown);
    throw UsageError("invalid argument " + inQuotes(list) +
                     " for '--algorithm'\nValid arguments are:" + valid);
}

// -j N, --readers N: 1 to 256 in decimal digits, as getopt's programs read
// numbers (CLI11's conversion would read a leading 0 as octal); what names
// the count in the refusal.
unsigned chooseCount(const std::string& text, const char* what) {
    const bool digits =
        !text.empty() && text.size() <= 9 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const unsigned count = digits ? static_cast<unsigned>(std::stoul(text)) : 0;
    if (count < 1 || count > 256)
        throw UsageError(std::string("invalid number of ") + what + ": " + inQuotes(text));
    return count;
}

// --help as coreutils writes it: usage, what the program does, then the
// options, a blank before -h, --help: descriptions in a column, long-only
// options aligned with the long names of the others, a value after '='.
class Formatter : public CLI::Formatter {
public:
    Formatter() { column_width(24); }

    std::string make_help(const CLI::App* app, std::string name,
                          CLI::AppFormatMode) const override {
        const CLI::Option* last[] = {app->get_help_ptr(), app->get_version_ptr()};
        std::string help = make_usage(app, name) + make_description(app);
        for (const std::string& group : app->get_groups()) {
            help += make_group(group, false, app->get_options([&](const CLI::Option* option) {
                return option->get_group() == group && option->nonpositional() &&
                       std::find(std::begin(last), std::end(last), option) == std::end(last);
            }));
        }
        help += "\n";
        for (const CLI::Option* option : last)
            help += make_option(option, false);
        return help + "\n" + make_footer(app);
    }
    std::string make_usage(const CLI::App*, std::string name) const override {
        return "Usage: " + name + " [OPTION]... [FILE]...\n" + "  or:  " + name +
               " [-a ALGORITHM] --directory DIR [--recursive]\n" + "  or:  " + name +
               " [OPTION]... -r DIR|FILE...\n" + "  or:  " + name +
               " [-a ALGORITHM] --string TEXT\n" + "  or:  " + name +
               " --check [OPTION]... [--unlisted DIR] [SUMSFILE]...\n";
    }
    std::string make_group(std::string group, bool,
                           std::vector<const CLI::Option*> options) const override {
        std::string text = group == CheckGroup ? "\n" + group + "\n" : "";
        for (const CLI::Option* option : options)
            text += make_option(option, false);
        return text;
    }
    std::string make_option_name(const CLI::Option* option, bool) const override {
        const std::vector<std::string>& letters = option->get_snames();
        return (letters.empty() ? "    " : "-" + letters.front() + ", ") + "--" +
               option->get_lnames().front();
    }
    std::string make_option_opts(const CLI::Option* option) const override {
        return takesValue(*option) ? "=" + option->get_type_name() : "";
    }
};

// The option of those given last on the command line, null when none is.
const CLI::Option* lastGiven(const CLI::App& app, std::initializer_list<const CLI::Option*> among) {
    const CLI::Option* last = nullptr;
    for (const CLI::Option* given : app.parse_order()) {
        if (std::find(among.begin(), among.end(), given) != among.end())
            last = given;
    }
    return last;
}

void addOptions(CLI::App& app, Options& options) {
    app.set_help_flag("-h,--help", "display this help and exit");
    app.set_version_flag("--version", Program + " 2.1.0", "output version information and exit");
    app.add_option("FILE", options.files);
    app.add_option("-a,--algorithm", "use ALGORITHM, or several separated by commas")
        ->each([&options](const std::string& list) { chooseAlgorithms(list, options); })
        ->type_name("ALGORITHM")
        ->take_last();
    auto* tag = app.add_flag("--tag", options.tag, "create a BSD-style line: SHA256 (NAME) = HEX");
    auto* binary = app.add_flag("-b,--binary", "mark lines as binary: HEX *NAME");
    auto* text = app.add_flag("-t,--text", "mark lines as text: HEX  NAME (the default)");
    app.add_flag("-z,--zero", options.zero,
                 "end each output line with NUL, not newline,\n  and disable file name escaping; "
                 "with --check,\n  read records that end with NUL");
    auto* sfv =
        app.add_flag("--sfv", options.sfv,
                     "write NAME HEX lines as rhash --sfv does\n  (CRC-32 unless -a names others)");
    auto* uppercase =
        app.add_flag("--uppercase", options.uppercase, "write hex digits in upper case");
    auto* string = app.add_option("--string", options.text, "hash TEXT's UTF-8 bytes")
                       ->type_name("TEXT")
                       ->take_last();
    auto* directory =
        app.add_option("--directory", options.directory, "compute one digest of DIR's files")
            ->type_name("DIR")
            ->take_last();
    auto* recursive = app.add_flag("-r,--recursive", options.recursive,
                                   "with --directory, take sub-folders too;\n  without it, list "
                                   "every file of each DIR");
    auto* check =
        app.add_flag("-c,--check", options.check, "read checksums from the FILEs and check them");
    auto* compare = app.add_option("--compare", options.compare,
                                   "compare the one digest with HEX:\n  print OK or FAILED")
                        ->type_name("HEX")
                        ->take_last();
    app.add_option("-j,--jobs", "set the number of threads that digest at once,\n  lanes and "
                                "files together (default the\n  processor count)")
        ->each([&options](const std::string& jobs) { options.jobs = chooseCount(jobs, "jobs"); })
        ->type_name("N")
        ->take_last();
    app.add_option("--readers", "set the number of readers of one disk at once,\n  on every "
                                "disk (default 1 where it spins)")
        ->each([&options](const std::string& readers) {
            options.readers = chooseCount(readers, "readers");
        })
        ->type_name("N")
        ->take_last();
    auto* noProgress = app.add_flag("--no-progress", "show no progress line on a terminal");
    auto* ignoreMissing = app.add_flag("--ignore-missing", options.ignoreMissing,
                                       "don't fail or report status for missing files");
    auto* quiet = app.add_flag("--quiet", "don't print OK for each successfully verified file");
    auto* status = app.add_flag("--status", "don't output anything, status code shows success");
    auto* strict = app.add_flag("--strict", options.strict,
                                "exit non-zero for improperly formatted checksum lines");
    auto* warn = app.add_flag("-w,--warn", "warn about improperly formatted checksum lines");
    auto* unlisted = app.add_option("--unlisted", options.unlisted,
                                    "report DIR's files that no line lists as NEW")
                         ->type_name("DIR")
                         ->take_last();
    for (CLI::Option* checkOnly : {ignoreMissing, quiet, status, strict, warn, unlisted})
        checkOnly->needs(check)->group(CheckGroup);

    string->excludes(directory)->excludes(check)->excludes(recursive);
    recursive->excludes(check);
    directory->excludes(check)->excludes(sfv);
    tag->excludes(check)->excludes(sfv);
    compare->excludes(check);
    sfv->excludes(check);
    uppercase->excludes(check);
    noProgress->each([&options](const std::string&) { options.progress = false; });
    app.callback([&app, &options, string, directory, compare, binary, text, tag, quiet, status,
                  warn, unlisted] {
        options.stringGiven = string->count() > 0;
        options.directoryGiven = directory->count() > 0;
        options.compareGiven = compare->count() > 0;
        options.unlistedGiven = unlisted->count() > 0;
        options.listing = options.recursive && !options.directoryGiven;
        if (options.listing && options.files.empty())
            throw UsageError("missing operand: --recursive lists DIR and FILE operands");
        if ((options.stringGiven || options.directoryGiven) && !options.files.empty())
            throw UsageError("extra operand " + inQuotes(options.files.front()));
        const CLI::Option* mode = lastGiven(app, {binary, text});
        if (options.check && mode)
            throw UsageError(
                "the --binary and --text options are meaningless when verifying checksums");
        if (mode == text && tag->count() > 0 && lastGiven(app, {tag, text}) == text)
            throw UsageError("--tag does not support --text mode");
        options.binary = mode == binary;
        const CLI::Option* verbosity = lastGiven(app, {quiet, status, warn});
        options.quiet = verbosity == quiet;
        options.status = verbosity == status;
        options.warn = verbosity == warn;
    });
}

// A second --compare check that needs the algorithms: one digest only.
void checkCompare(const Options& options) {
    const std::size_t inputs = options.stringGiven || options.directoryGiven
                                   ? 1
                                   : std::max<std::size_t>(1, options.files.size());
    if (options.compareGiven && (inputs != 1 || options.algorithms.size() > 1 || options.listing))
        throw UsageError("--compare needs one input and one algorithm");
}

} // namespace

int parseOptions(const std::vector<std::string>& arguments, Options& options) {
    CLI::App app(Description, Program);
    app.formatter(std::make_shared<Formatter>());
    app.failure_message(usageFailure);
    app.footer(Footer);
    addOptions(app, options);
    std::ostringstream out;
    std::ostringstream err;
    try {
        const std::vector<std::string> read = GetoptReading(app, arguments).read();
        std::vector<const char*> argv;
        for (const std::string& argument : read)
            argv.push_back(argument.c_str());
        app.parse(static_cast<int>(argv.size()), argv.data());
        checkCompare(options);
    } catch (const CLI::ParseError& error) {
        const int code = app.exit(error, out, err);
        writeOutput(out.str());
        writeError(err.str());
        return code == 0 ? ExitOk : ExitTrouble;
    }
    return -1;
}

} // namespace kelvane::cli
