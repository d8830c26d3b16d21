#include "Options.h"

#include "Console.h"
#include "Texts.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <initializer_list>

namespace kelvane::cli {

namespace {

const std::string Program = "kelvane-sum";

// A usage error as the words that follow the program's name, whole: CLI11
// would put an option's name before the message of its validator.
class UsageError : public CLI::ParseError {
public:
    explicit UsageError(const std::string& message)
        : CLI::ParseError("UsageError", message, ExitTrouble) {}
};

std::string inQuotes(const std::string& text) {
    return say(Text::Quoted, {text});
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
                throw UsageError(say(Text::NoArgumentAllowed, {name}));
        } else if (equals != std::string::npos) {
            read_.push_back(argument.substr(equals + 1));
        } else {
            takeNextArgument(say(Text::ArgumentRequired, {name}));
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
                    takeNextArgument(say(Text::LetterArgumentRequired, {letter}));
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
            throw UsageError(say(Text::UnrecognizedOption, {argument}));
        std::string possibilities;
        for (const CLI::Option* option : begun)
            possibilities += " " + inQuotes("--" + option->get_lnames().front());
        throw UsageError(say(Text::AmbiguousOption, {argument, possibilities}));
    }

    const CLI::Option& shortOption(const std::string& letter) const {
        for (const CLI::Option* option : options_) {
            const std::vector<std::string>& names = option->get_snames();
            if (std::find(names.begin(), names.end(), letter) != names.end())
                return *option;
        }
        throw UsageError(say(Text::InvalidOption, {letter}));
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
        return say(Text::MeaningfulOnlyInCheck, {needing.first->get_name()});
    }
    if (dynamic_cast<const CLI::ExcludesError*>(&error)) {
        const auto both =
            firstPair(app, &CLI::Option::get_excludes,
                      [](const CLI::Option& excluded) { return excluded.count() > 0; });
        const CLI::Option* check = app.get_option("--check");
        if (both.first == check || both.second == check) {
            const CLI::Option* other = both.first == check ? both.second : both.first;
            return say(Text::MeaninglessInCheck, {other->get_name()});
        }
        return say(Text::MutuallyExclusive, {both.first->get_name(), both.second->get_name()});
    }
    return error.what();
}

// Every usage error as coreutils' programs report theirs.
std::string usageFailure(const CLI::App* app, const CLI::Error& error) {
    return Program + ": " + usageText(*app, error) + "\n" + say(Text::TryHelp, {Program}) + "\n";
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
    throw UsageError(say(Text::InvalidAlgorithm, {list, valid}));
}

// -j N, --readers N: 1 to 256 in decimal digits, as getopt's programs read
// numbers (CLI11's conversion would read a leading 0 as octal); refusal names
// the count.
unsigned chooseCount(const std::string& text, Text refusal) {
    const bool digits =
        !text.empty() && text.size() <= 9 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const unsigned count = digits ? static_cast<unsigned>(std::stoul(text)) : 0;
    if (count < 1 || count > 256)
        throw UsageError(say(refusal, {text}));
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
        std::string usage = say(Text::Usage) + name + " " + say(Text::UsageFiles) + "\n";
        for (const Text form :
             {Text::UsageDirectory, Text::UsageListing, Text::UsageString, Text::UsageCheck})
            usage += say(Text::UsageOr) + name + " " + say(form) + "\n";
        return usage;
    }
    std::string make_group(std::string group, bool,
                           std::vector<const CLI::Option*> options) const override {
        std::string text = group == say(Text::CheckGroup) ? "\n" + group + "\n" : "";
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
    app.set_help_flag("-h,--help", say(Text::HelpHelp));
    app.set_version_flag("--version", Program + " 2.1.0", say(Text::HelpVersion));
    app.add_option("FILE", options.files);
    app.add_option("-a,--algorithm")
        ->description(say(Text::HelpAlgorithm))
        ->each([&options](const std::string& list) { chooseAlgorithms(list, options); })
        ->type_name(say(Text::ValueAlgorithm))
        ->take_last();
    auto* tag = app.add_flag("--tag", options.tag, say(Text::HelpTag));
    auto* binary = app.add_flag("-b,--binary")->description(say(Text::HelpBinary));
    auto* text = app.add_flag("-t,--text")->description(say(Text::HelpText));
    app.add_flag("-z,--zero", options.zero, say(Text::HelpZero));
    auto* sfv = app.add_flag("--sfv", options.sfv, say(Text::HelpSfv));
    auto* uppercase = app.add_flag("--uppercase", options.uppercase, say(Text::HelpUppercase));
    auto* string = app.add_option("--string", options.text, say(Text::HelpString))
                       ->type_name(say(Text::ValueText))
                       ->take_last();
    auto* directory = app.add_option("--directory", options.directory, say(Text::HelpDirectory))
                          ->type_name(say(Text::ValueDirectory))
                          ->take_last();
    auto* recursive = app.add_flag("-r,--recursive", options.recursive, say(Text::HelpRecursive));
    auto* check = app.add_flag("-c,--check", options.check, say(Text::HelpCheck));
    auto* compare = app.add_option("--compare", options.compare, say(Text::HelpCompare))
                        ->type_name(say(Text::ValueHex))
                        ->take_last();
    app.add_option("-j,--jobs")
        ->description(say(Text::HelpJobs))
        ->each([&options](const std::string& jobs) {
            options.jobs = chooseCount(jobs, Text::InvalidJobs);
        })
        ->type_name(say(Text::ValueNumber))
        ->take_last();
    app.add_option("--readers")
        ->description(say(Text::HelpReaders))
        ->each([&options](const std::string& readers) {
            options.readers = chooseCount(readers, Text::InvalidReaders);
        })
        ->type_name(say(Text::ValueNumber))
        ->take_last();
    auto* noProgress = app.add_flag("--no-progress")->description(say(Text::HelpNoProgress));
    auto* ignoreMissing =
        app.add_flag("--ignore-missing", options.ignoreMissing, say(Text::HelpIgnoreMissing));
    auto* quiet = app.add_flag("--quiet")->description(say(Text::HelpQuiet));
    auto* status = app.add_flag("--status")->description(say(Text::HelpStatus));
    auto* strict = app.add_flag("--strict", options.strict, say(Text::HelpStrict));
    auto* warn = app.add_flag("-w,--warn")->description(say(Text::HelpWarn));
    auto* unlisted = app.add_option("--unlisted", options.unlisted, say(Text::HelpUnlisted))
                         ->type_name(say(Text::ValueDirectory))
                         ->take_last();
    for (CLI::Option* checkOnly : {ignoreMissing, quiet, status, strict, warn, unlisted})
        checkOnly->needs(check)->group(say(Text::CheckGroup));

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
            throw UsageError(say(Text::MissingOperand));
        if ((options.stringGiven || options.directoryGiven) && !options.files.empty())
            throw UsageError(say(Text::ExtraOperand, {options.files.front()}));
        const CLI::Option* mode = lastGiven(app, {binary, text});
        if (options.check && mode)
            throw UsageError(say(Text::ModesInCheck));
        if (mode == text && tag->count() > 0 && lastGiven(app, {tag, text}) == text)
            throw UsageError(say(Text::TagWithText));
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
        throw UsageError(say(Text::CompareNeedsOne));
}

} // namespace

int parseOptions(const std::vector<std::string>& arguments, Options& options) {
    CLI::App app(say(Text::Description), Program);
    // Options begin with '-' on every system: on Windows /NAME is a path from
    // the root of the drive, which CLI11 would take for an option there.
    app.allow_windows_style_options(false);
    app.formatter(std::make_shared<Formatter>());
    app.failure_message(usageFailure);
    app.footer(say(Text::Footer));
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
