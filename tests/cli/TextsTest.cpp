#include "Texts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kelvane::cli {
namespace {

std::set<char> placeholders(const std::string& text) {
    std::set<char> found;
    for (std::size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
        if (at + 1 < text.size() && text[at + 1] >= '1' && text[at + 1] <= '9')
            found.insert(text[at + 1]);
    }
    return found;
}

// Words that Italian takes as English writes them, as coreutils does.
bool sameInBoth(Text id) {
    return id == Text::ValueDirectory || id == Text::ValueHex || id == Text::ValueNumber ||
           id == Text::VerdictOk || id == Text::StandardInput || id == Text::ProgressFile;
}

TEST(Texts, EveryTextInBothLanguagesWithTheSameValues) {
    for (int i = 0; i < static_cast<int>(Text::Count); ++i) {
        const Text id = static_cast<Text>(i);
        const std::string english = textIn(Language::English, id);
        const std::string italian = textIn(Language::Italian, id);
        EXPECT_FALSE(english.empty()) << i;
        EXPECT_EQ(english == italian, sameInBoth(id)) << english;
        EXPECT_EQ(placeholders(english), placeholders(italian)) << english;
    }
}

TEST(Texts, ValuesTakeTheirPlacesInTheLanguageInUse) {
    const struct {
        Language language;
        Text id;
        std::initializer_list<std::string_view> values;
        std::string said;
    } cases[] = {
        {Language::English,
         Text::MutuallyExclusive,
         {"-a", "-b"},
         "options -a and -b are mutually exclusive"},
        {Language::Italian,
         Text::MutuallyExclusive,
         {"-a", "-b"},
         "le opzioni -a e -b si escludono a vicenda"},
        // A value is never read for placeholders of its own.
        {Language::English, Text::ExtraOperand, {"%2"}, "extra operand '%2'"},
        {Language::Italian, Text::Quoted, {"%1"}, "\"%1\""},
        {Language::English, Text::Warning, {}, "WARNING: %1"},
    };
    for (const auto& row : cases) {
        useLanguage(row.language);
        EXPECT_EQ(say(row.id, row.values), row.said);
    }
    useLanguage(Language::Italian);
    EXPECT_EQ(sayCount(1, Text::FileNotListed, Text::FilesNotListed), "1 file non è elencato");
    EXPECT_EQ(sayCount(0, Text::FileNotListed, Text::FilesNotListed), "0 file non sono elencati");
    // Texts that hold a literal % keep it.
    EXPECT_NE(say(Text::Footer).find("%%%% HASHDEEP-1.0"), std::string::npos);
    useLanguage(Language::English);
}

} // namespace
} // namespace kelvane::cli
