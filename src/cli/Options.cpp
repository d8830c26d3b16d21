#include "Options.h"

#include "Console.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <initializer_list>

namespace kelvane::cli {

namespace {

const char* const Footer = R"(With no FILE, or when FILE is -, standard input is read.

Algorithms: MD5, SHA-1, SHA-256 (the default), SHA-384, SHA-512, RIPEMD-160
(also RMD160) and CRC-32, in any letter case, with or without the hyphen.
Several at once (-a md5,sha256) are computed in one read, one line each,
each on a thread of its own from 1 MiB of a file on.
Not offered: BLAKE2, SHA-3, SM3, SHA-224, --length, --base64, ed2k and
magnet links.

A folder digest is the digest of its files' bytes, one after another, in
descending byte order of their names within each folder, sub-folders walked
in their place; names do not enter it (see docs/folder-digest.md).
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
Digests in either letter case. Untagged, the algorithm comes from -a or from
the digest's length (40 digits: SHA-1 or RIPEMD-160; 128: SHA-512); several
digests on a line stand in rhash's order (CRC-32, MD5, SHA-1, RIPEMD-160,
SHA-256, SHA-384, SHA-512), each checked. A UTF-8 byte-order mark is
skipped; a UTF-16 file is refused. A name - is standard input, except in a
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

class Formatter : public CLI::Formatter {
public:
    std::string make_usage(const CLI::App*, std::string name) const override {
        return "Usage: " + name +
               " [OPTION]... [FILE]...\n"
               "       " +
               name +
               " [-a ALGORITHM] --directory DIR [--recursive]\n"
               "       " +
               name +
               " [OPTION]... -r DIR|FILE...\n"
               "       " +
               name +
               " [-a ALGORITHM] --string TEXT\n"
               "       " +
               name + " --check [OPTION]... [--unlisted DIR] [SUMSFILE]...\n\n";
    }
    // The value's name only: which options go together is said in the text.
    std::string make_option_opts(const CLI::Option* option) const override {
        return option->get_type_size() == 0 ? "" : " " + option->get_type_name();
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

void addOptions(CLI::App& app, Options& options, std::string& algorithmList) {
    app.add_option("FILE", options.files, "Files to hash, or sums files with --check")
        ->type_name("");
    app.add_option("-a,--algorithm", algorithmList, "Algorithm, or several separated by commas")
        ->type_name("ALGORITHM");
    auto* tag = app.add_flag("--tag", options.tag, "Write the BSD form: SHA256 (NAME) = HEX");
    auto* binary = app.add_flag("-b,--binary", "Mark lines as binary: HEX *NAME");
    auto* text = app.add_flag("-t,--text", "Mark lines as text: HEX  NAME (the default)");
    app.add_flag("-z,--zero", options.zero,
                 "End each output line with NUL, names not escaped; with --check, read such lines");
    auto* sfv = app.add_flag("--sfv", options.sfv, "Write NAME HEX lines, as rhash --sfv (CRC-32)");
    auto* uppercase = app.add_flag("--uppercase", options.uppercase, "Write hex in upper case");
    auto* string =
        app.add_option("--string", options.text, "Hash TEXT's UTF-8 bytes")->type_name("TEXT");
    auto* directory = app.add_option("--directory", options.directory, "One digest of DIR's files")
                          ->type_name("DIR");
    auto* recursive = app.add_flag("-r,--recursive", options.recursive,
                                   "With --directory: sub-folders too; else list DIR's files");
    auto* check = app.add_flag("-c,--check", options.check, "Verify the sums in the FILEs");
    auto* quiet =
        app.add_flag("--quiet", "With --check: no line for a file that is OK")->needs(check);
    auto* status =
        app.add_flag("--status", "With --check: no verdicts, the exit code tells")->needs(check);
    auto* warn = app.add_flag("-w,--warn", "With --check: name each improperly formatted line")
                     ->needs(check);
    app.add_flag("--strict", options.strict, "With --check: a malformed line fails the check")
        ->needs(check);
    app.add_flag("--ignore-missing", options.ignoreMissing,
                 "With --check: skip files that are not there")
        ->needs(check);
    auto* unlisted = app.add_option("--unlisted", options.unlisted,
                                    "With --check: report DIR's files not listed as NEW")
                         ->type_name("DIR")
                         ->needs(check);
    auto* compare = app.add_option("--compare", options.compare,
                                   "Compare the one digest with HEX: OK or FAILED")
                        ->type_name("HEX");
    app.add_option("-j,--jobs", options.jobs, "Files hashed at once (default: processors)")
        ->check(CLI::Range(1u, 256u).description(""))
        ->type_name("N");
    app.add_option("--readers", options.readers,
                   "Readers of one disk at once, every disk (default: 1 where it spins)")
        ->check(CLI::Range(1u, 256u).description(""))
        ->type_name("N");
    auto* noProgress = app.add_flag("--no-progress", "No progress line on a terminal");
    app.set_version_flag("--version", "kelvane-sum 2.1.0");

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
            throw CLI::ValidationError("--recursive", "needs a DIR or FILE, or --directory");
        if ((options.stringGiven || options.directoryGiven) && !options.files.empty())
            throw CLI::ValidationError("FILE", "not with --string or --directory");
        const CLI::Option* mode = lastGiven(app, {binary, text});
        if (options.check && mode)
            throw CLI::ValidationError(
                "the --binary and --text options are meaningless when verifying checksums");
        if (mode == text && tag->count() > 0 && lastGiven(app, {tag, text}) == text)
            throw CLI::ValidationError("--tag does not support --text mode");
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
        throw CLI::ValidationError("--compare", "needs one input and one algorithm");
}

} // namespace

int parseOptions(const std::vector<std::string>& arguments, Options& options) {
    CLI::App app("Computes and checks MD5, SHA-1, SHA-2, RIPEMD-160 and CRC-32 digests of "
                 "files, folders and strings.",
                 "kelvane-sum");
    app.formatter(std::make_shared<Formatter>());
    app.footer(Footer);
    std::string algorithmList;
    addOptions(app, options, algorithmList);
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    std::ostringstream out;
    std::ostringstream err;
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
        std::string unknown;
        if (!algorithmList.empty() &&
            !parseAlgorithmList(algorithmList, options.algorithms, unknown))
            throw CLI::ValidationError("--algorithm", "unknown algorithm '" + unknown + "'");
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
