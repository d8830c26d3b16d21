#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kelvane::cli {

enum class Language { English, Italian };

// Every text that kelvane-sum shows a person, each in English and Italian in
// Texts.cpp. Sums lines, tags and algorithm names are never among them.
enum class Text {
    // Options: usage errors.
    TryHelp,
    Quoted,
    UnrecognizedOption,
    AmbiguousOption,
    NoArgumentAllowed,
    ArgumentRequired,
    LetterArgumentRequired,
    InvalidOption,
    MeaningfulOnlyInCheck,
    MeaninglessInCheck,
    MutuallyExclusive,
    InvalidAlgorithm,
    InvalidJobs,
    InvalidReaders,
    MissingOperand,
    ExtraOperand,
    ModesInCheck,
    TagWithText,
    CompareNeedsOne,
    // Options: --help.
    Usage,
    UsageOr,
    UsageFiles,
    UsageDirectory,
    UsageListing,
    UsageString,
    UsageCheck,
    Description,
    Footer,
    CheckGroup,
    ValueAlgorithm,
    ValueText,
    ValueDirectory,
    ValueHex,
    ValueNumber,
    HelpHelp,
    HelpVersion,
    HelpAlgorithm,
    HelpTag,
    HelpBinary,
    HelpText,
    HelpZero,
    HelpSfv,
    HelpUppercase,
    HelpString,
    HelpDirectory,
    HelpRecursive,
    HelpCheck,
    HelpCompare,
    HelpJobs,
    HelpReaders,
    HelpNoProgress,
    HelpIgnoreMissing,
    HelpQuiet,
    HelpStatus,
    HelpStrict,
    HelpWarn,
    HelpUnlisted,
    // The console and the whole program.
    WriteError,
    OutOfMemory,
    ThreadNotStarted,
    // --check: verdicts, warnings and notes on a sums file.
    VerdictOk,
    VerdictFailed,
    VerdictUnread,
    StandardInput,
    Utf16Refused,
    RecordsEndWithNul,
    NoProperLines,
    NothingVerified,
    ImproperLine,
    LineImproper,
    LinesImproper,
    FileUnread,
    FilesUnread,
    ChecksumMismatch,
    ChecksumsMismatch,
    SignatureNotVerified,
    ColumnsNotChecked,
    // Why a file or folder failed.
    NotADirectory,
    CannotList,
    DanglingLink,
    NotAFile,
    IsADirectory,
    EndedEarly,
    Stopped,
    // The progress line.
    ProgressFile,
    ProgressFiles,
    ProgressLeft,
    // --unlisted.
    VerdictNew,
    Warning,
    FileNotListed,
    FilesNotListed,
    Count
};

// The language of every text from here on: English until it is set, which
// main does before any other thread starts.
void useLanguage(Language language);

// The user's language, as the platform chooses it: on POSIX as gettext does
// (LANGUAGE, then the locale of LC_ALL, LC_MESSAGES or LANG), the process's
// locale set from the environment so that the system's own error texts come
// in it too; on Windows as the resource loader chooses the dialog's texts.
Language prepareLanguage();

// The text in the language in use, each %1 to %9 replaced by the value of
// that place.
std::string say(Text id, std::initializer_list<std::string_view> values = {});

// "N things" by the one text or the other: both languages take the one for 1
// and the other for every other count.
std::string sayCount(std::size_t count, Text one, Text many);

// The text of id in language, its placeholders left in place.
const char* textIn(Language language, Text id);

} // namespace kelvane::cli
