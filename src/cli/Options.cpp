#include "Options.h"

#include "Console.h"

#include <CLI/CLI.hpp>

namespace kelvane::cli {

namespace {

const char* const Footer = R"(With no FILE, or when FILE is -, standard input is read.

Algorithms: MD5, SHA-1, SHA-256 (the default), SHA-384, SHA-512, RIPEMD-160
(also RMD160) and CRC-32, in any letter case, with or without the hyphen.
Several at once (-a md5,sha256) are computed in one read, one line each.

A folder digest is the digest of its files' bytes, one after another, in
descending byte order of their names within each folder, sub-folders walked
in their place; names do not enter it (see docs/folder-digest.md).

--check reads the lines of coreutils' sha*sum and md5sum (with or without
--tag, text or binary), rhash (default and --bsd) and kelvane-sum. The
algorithm comes from the tag, from -a, or from the digest's length: 40 digits
are accepted as SHA-1 or RIPEMD-160, 128 are read as SHA-512 (a BLAKE2 sum
then fails).

Exit status: 0 all well; 1 a digest did not match, or nothing was verified;
2 a usage error, an input that could not be read or output that could not be
written (2 when both happen). Unlike coreutils, which gives 1 for both.)";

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
               " [-a ALGORITHM] --string TEXT\n"
               "       " +
               name + " --check [OPTION]... [SUMSFILE]...\n\n";
    }
    // The value's name only: which options go together is said in the text.
    std::string make_option_opts(const CLI::Option* option) const override {
        return option->get_type_size() == 0 ? "" : " " + option->get_type_name();
    }
};

void addOptions(CLI::App& app, Options& options, std::string& algorithmList) {
    app.add_option("FILE", options.files, "Files to hash, or sums files with --check")
        ->type_name("");
    app.add_option("-a,--algorithm", algorithmList, "Algorithm, or several separated by commas")
        ->type_name("ALGORITHM");
    auto* tag = app.add_flag("--tag", options.tag, "Write the BSD form: SHA256 (NAME) = HEX");
    auto* text =
        app.add_option("--string", options.text, "Hash TEXT's UTF-8 bytes")->type_name("TEXT");
    auto* directory = app.add_option("--directory", options.directory, "One digest of DIR's files")
                          ->type_name("DIR");
    app.add_flag("-r,--recursive", options.recursive, "With --directory: sub-folders too")
        ->needs(directory);
    auto* check = app.add_flag("-c,--check", options.check, "Verify the sums in the FILEs");
    app.add_flag("--quiet", options.quiet, "With --check: no line for a file that is OK")
        ->needs(check);
    app.add_flag("--status", options.status, "With --check: nothing written, the exit code tells")
        ->needs(check);
    app.add_flag("--strict", options.strict, "With --check: a malformed line is an error")
        ->needs(check);
    app.add_flag("--ignore-missing", options.ignoreMissing,
                 "With --check: skip files that are not there")
        ->needs(check);
    auto* compare = app.add_option("--compare", options.compare,
                                   "Compare the one digest with HEX: OK or FAILED")
                        ->type_name("HEX");
    app.add_option("-j,--jobs", options.jobs, "Files hashed at once (default: processors)")
        ->check(CLI::Range(1u, 256u).description(""))
        ->type_name("N");
    auto* noProgress = app.add_flag("--no-progress", "No progress line on a terminal");
    app.set_version_flag("--version", "kelvane-sum 2.1.0");

    text->excludes(directory)->excludes(check);
    directory->excludes(check);
    tag->excludes(check);
    compare->excludes(check);
    noProgress->each([&options](const std::string&) { options.progress = false; });
    app.callback([&options, text, directory, compare] {
        options.stringGiven = text->count() > 0;
        options.directoryGiven = directory->count() > 0;
        options.compareGiven = compare->count() > 0;
        if ((options.stringGiven || options.directoryGiven) && !options.files.empty())
            throw CLI::ValidationError("FILE", "not with --string or --directory");
    });
}

// A second --compare check that needs the algorithms: one digest only.
void checkCompare(const Options& options) {
    const std::size_t inputs = options.stringGiven || options.directoryGiven
                                   ? 1
                                   : std::max<std::size_t>(1, options.files.size());
    if (options.compareGiven && (inputs != 1 || options.algorithms.size() > 1))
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
