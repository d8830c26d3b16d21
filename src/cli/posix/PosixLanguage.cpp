#include "Texts.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <string>

namespace kelvane::cli {

namespace {

// The language part of a locale name or of an entry of LANGUAGE: it of
// it_IT.UTF-8@euro.
std::string languagePart(const std::string& name) {
    return name.substr(0, name.find_first_of("_.@"));
}

// The first of LANGUAGE's entries that names a language of the texts;
// English when none does, as gettext falls back on its untranslated texts.
Language firstListed(const std::string& list) {
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        const std::string language = languagePart(list.substr(start, end - start));
        if (language == "it")
            return Language::Italian;
        if (language == "en")
            return Language::English;
        start = end + 1;
    }
    return Language::English;
}

// As gettext chooses: LANGUAGE's list unless the messages' locale is C or
// POSIX, else that locale, which setlocale took from LC_ALL, LC_MESSAGES or
// LANG (and left at C when the one named is not installed).
Language chosenLanguage(const std::string& messagesLocale, const char* list) {
    if (messagesLocale == "C" || messagesLocale == "POSIX")
        return Language::English;
    if (list && *list)
        return firstListed(list);
    return languagePart(messagesLocale) == "it" ? Language::Italian : Language::English;
}

} // namespace

Language prepareLanguage() {
    std::setlocale(LC_ALL, "");
    // The program reads and writes UTF-8 whatever the locale's code set: its
    // parsing takes ASCII's classes of characters, and the system's error
    // texts come in UTF-8 too.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    return chosenLanguage(messages ? messages : "C", std::getenv("LANGUAGE"));
}

} // namespace kelvane::cli
