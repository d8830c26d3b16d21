// The compare field under random input: typed characters, pastes and drops
// of whatever a user or another program might send it. Each run draws a new
// seed; KELVANE_SEED repeats a run.
#include "MainDialogFixture.h"

#include "Calculation.h"
#include "DragData.h"
#include "MainDialog.h"
#include "MessageBoxCatcher.h"
#include "resource.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

namespace kelvane::test {
namespace {

constexpr int Inputs = 10000;
// Now and then a calculation or Delete all, so that the enabling rule meets
// a shown result as well as the placeholder.
constexpr int InputsBetweenCommands = 400;

unsigned runSeed() {
    if (const char* given = std::getenv("KELVANE_SEED"))
        return static_cast<unsigned>(std::strtoul(given, nullptr, 10));
    return std::random_device{}();
}

class RandomInput {
public:
    explicit RandomInput(unsigned seed) : random(seed) {}

    int below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); }
    bool chance(int percent) { return below(100) < percent; }

    // One UTF-16 unit of a kind that a keyboard, an input method or a broken
    // sender may produce.
    wchar_t unit() {
        static const wchar_t Hex[] = L"0123456789abcdef";
        static const wchar_t UpperHex[] = L"ABCDEF";
        switch (below(10)) {
        case 0:
        case 1:
        case 2: return Hex[below(16)];
        case 3: return UpperHex[below(6)];
        case 4: return static_cast<wchar_t>(0xD800 + below(0x800)); // unpaired surrogate
        case 5:
            return static_cast<wchar_t>(below(2) ? below(0x20)
                                                 : 0x7F + below(0x21)); // NUL, control
        case 6: return static_cast<wchar_t>(0xFF01 + below(0x5E));      // fullwidth forms
        case 7: return static_cast<wchar_t>(0xC0 + below(0xC0));        // accented letters
        case 8: return static_cast<wchar_t>(L'g' + below(20));          // letters past f
        default: return static_cast<wchar_t>(0x20 + below(0x5F));       // printable ASCII
        }
    }

    // Mostly hex digits, so that pastes and drops are often accepted; now
    // and then longer than any limit, a foreign unit or an embedded NUL.
    // Mostly short, too: a paste that is too long costs a message box.
    std::wstring text(std::size_t limit) {
        const std::size_t length = static_cast<std::size_t>(
            below(5) ? below(static_cast<int>(limit) / 2 + 2) : below(300));
        std::wstring result;
        const bool pure = chance(60);
        for (std::size_t i = 0; i < length; ++i)
            result.push_back(pure ? L"0123456789abcdef"[below(16)] : unit());
        if (chance(10) && !result.empty())
            result[static_cast<std::size_t>(below(static_cast<int>(result.size())))] = L'\0';
        return result;
    }

    // Bytes as an ANSI text or a file holds them: the units' low bytes.
    static std::string bytes(const std::wstring& text) {
        std::string result;
        for (wchar_t c : text)
            result.push_back(static_cast<char>(c & 0xFF));
        return result;
    }

private:
    std::mt19937 random;
};

// Puts ANSI text on the clipboard, whole, an embedded NUL included.
void setClipboardAnsi(const std::string& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
    GlobalUnlock(memory);
    SetClipboardData(CF_TEXT, memory); // the clipboard's now
    CloseClipboard();
}

class CompareFieldRandomInput : public MainDialogFixture {
protected:
    HWND field() const { return item(IDC_COMPARE_FIELD); }
    std::wstring fieldText() const { return unicodeText(IDC_COMPARE_FIELD); }
    std::size_t limit() const {
        return static_cast<std::size_t>(SendMessageW(field(), EM_GETLIMITTEXT, 0, 0));
    }

    // One random input; returns what it was, for a failure's message.
    std::string applyInput(RandomInput& input) {
        switch (input.below(4)) {
        case 0:
        case 1: {
            const wchar_t unit = input.unit();
            SendMessageW(field(), WM_CHAR, unit, 1);
            return "typed U+" + hex(unit);
        }
        case 2: return paste(input);
        default: return drop(input);
        }
    }

    std::string paste(RandomInput& input) {
        const std::wstring text = input.text(limit());
        const bool ansi = input.chance(50);
        if (ansi)
            setClipboardAnsi(RandomInput::bytes(text));
        else
            setClipboardText(text);
        // Wherever the caret or the selection stands.
        const int length = static_cast<int>(fieldText().size());
        const int start = input.below(length + 1);
        SendMessageW(field(), EM_SETSEL, static_cast<WPARAM>(start),
                     static_cast<LPARAM>(start + input.below(length - start + 1)));
        SendMessageW(field(), WM_PASTE, 0, 0);
        return std::string("pasted ") + (ansi ? "ANSI " : "Unicode ") + describe(text);
    }

    std::string drop(RandomInput& input) {
        const std::wstring text = input.text(limit());
        HashDragDrop& target = *mainDialogState().dragDrop;
        switch (input.below(3)) {
        case 0: {
            TestData data(std::nullopt, RandomInput::bytes(text));
            dragOnto(target, field(), data);
            return "dropped ANSI " + describe(text);
        }
        case 1: {
            TestData data(std::nullopt, RandomInput::bytes(text), text);
            dragOnto(target, field(), data);
            return "dropped Unicode " + describe(text);
        }
        default: {
            std::ofstream(droppedFile.path, std::ios::binary | std::ios::trunc)
                << RandomInput::bytes(text);
            TestData data(std::vector<std::string>{droppedFile.path}, std::nullopt);
            dragOnto(target, field(), data);
            return "dropped a file of " + describe(text);
        }
        }
    }

    static std::string hex(wchar_t unit) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(unit));
        return buffer;
    }
    static std::string describe(const std::wstring& text) {
        std::string units;
        for (wchar_t c : text.substr(0, 40))
            units += ' ' + hex(c);
        return std::to_string(text.size()) + " units:" + units + (text.size() > 40 ? " ..." : "");
    }

    TemporaryFile droppedFile{"", "kelvane-random-drop"};
};

TEST_F(CompareFieldRandomInput, HoldsOnlyLowercaseHexUpToItsLimitAndComparesOnlyWhenFull) {
    const unsigned seed = runSeed();
    // Printed first, so that a run that hangs or crashes can be repeated too.
    std::cout << "KELVANE_SEED=" << seed << std::endl;
    SCOPED_TRACE("seed " + std::to_string(seed) + " (KELVANE_SEED=" + std::to_string(seed) +
                 " repeats this run)");
    RandomInput input(seed);
    static const int Algorithms[] = {IDM_MD5,    IDM_SHA1,  IDM_SHA256,   IDM_SHA384,
                                     IDM_SHA512, IDM_CRC32, IDM_RIPEMD160};
    command(Algorithms[input.below(7)]);
    const std::size_t fieldLimit = limit();
    MessageBoxCatcher boxes; // the box of a paste that is too long
    for (int n = 0; n < Inputs; ++n) {
        if (n % InputsBetweenCommands == 0) {
            if (input.chance(50))
                calculateString("random input " + std::to_string(n));
            else
                command(IDM_DELETE_ALL);
        }
        const std::string what = applyInput(input);
        pump();
        const std::wstring text = fieldText();
        ASSERT_EQ(text.find_first_not_of(L"0123456789abcdef"), std::wstring::npos)
            << "input " << n << ", " << what;
        ASSERT_LE(text.size(), fieldLimit) << "input " << n << ", " << what;
        ASSERT_EQ(enabled(IDC_COMPARE), text.size() == fieldLimit && showsResult(dialog))
            << "input " << n << ", " << what << ", " << text.size() << " digits";
    }
}

} // namespace
} // namespace kelvane::test
