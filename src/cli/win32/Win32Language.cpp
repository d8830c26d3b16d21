#include "LanguageResource.h"
#include "Texts.h"

#include <string_view>
#include <windows.h>

namespace kelvane::cli {

// The resource loader chooses the block of the user's interface language, as
// it does for the dialog's texts, and the block's string names it. A program
// without the string (a test) speaks English.
Language prepareLanguage() {
    const wchar_t* text = nullptr;
    const int length = LoadStringW(GetModuleHandleW(nullptr), IDS_TEXT_LANGUAGE,
                                   reinterpret_cast<wchar_t*>(&text), 0);
    return length > 0 && std::wstring_view(text, static_cast<std::size_t>(length)) == L"it"
               ? Language::Italian
               : Language::English;
}

} // namespace kelvane::cli
