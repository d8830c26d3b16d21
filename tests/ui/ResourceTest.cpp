#include "resource.h"
#include "UiHelpers.h"
#include "WindowHandles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace kelvane {
namespace {

constexpr LANGID English = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
constexpr LANGID Italian = MAKELANGID(LANG_ITALIAN, SUBLANG_ITALIAN);
const LANGID languages[] = {English, Italian};

HINSTANCE module() {
    return GetModuleHandleA(nullptr);
}

// One control as a template holds it and as the dialog creates it. An icon
// control's text is the icon's resource ID written as "#102".
struct Control {
    int id;
    std::string className;
    std::string text;
    DWORD style;
    DWORD exStyle;
    RECT position; // x, y, width, height in dialog units
};

struct Dialog {
    std::string caption;
    DWORD style;
    SIZE size;
    int menu; // 0 for none
    std::vector<Control> controls;
};

std::string pick(LANGID language, const char* english, const char* italian) {
    return language == Italian ? italian : english;
}

RECT box(LONG x, LONG y, LONG width, LONG height) {
    return {x, y, width, height};
}

constexpr DWORD Child = WS_CHILD | WS_VISIBLE;
constexpr DWORD Label = Child | SS_LEFT | WS_GROUP;
constexpr DWORD PopupDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;

Dialog mainDialog(LANGID l) {
    const DWORD radio = Child | BS_AUTORADIOBUTTON;
    const DWORD defaultButton = Child | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_DISABLED;
    return {
        "!Tovarin Kelvane 2.1",
        PopupDialog | WS_VISIBLE | WS_MINIMIZEBOX,
        {271, 189},
        IDR_MAIN_MENU,
        {
            {1013, "Static", pick(l, "Hash of ...", "Hash di ..."), Label, 0, box(12, 30, 120, 9)},
            {1001, "Edit", "",
             Child | WS_BORDER | WS_TABSTOP | ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL,
             WS_EX_ACCEPTFILES, box(12, 41, 194, 13)},
            {1002, "Button", pick(l, "&Browse...", "Ce&rca..."), Child | BS_PUSHBUTTON | WS_TABSTOP,
             0, box(210, 40, 51, 15)},
            {1023, "Static", "Hash", Label, 0, box(12, 101, 40, 9)},
            {1007, "Edit", "", Child | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL, 0,
             box(12, 112, 250, 13)},
            {1003, "Button", pick(l, "&Calculate", "&Calcola"), defaultButton, 0,
             box(12, 59, 51, 15)},
            {-1, "Static", pick(l, "Compare with", "Confronta con"), Label, 0,
             box(12, 134, 62, 10)},
            {1005, "Edit", "", Child | WS_BORDER | WS_TABSTOP | ES_LOWERCASE | ES_AUTOHSCROLL, 0,
             box(12, 145, 250, 13)},
            {1006, "Button", pick(l, "Co&mpare", "Co&nfronta"), defaultButton, 0,
             box(11, 164, 51, 15)},
            {1018, "Button", pick(l, "String", "Stringa"), radio | WS_GROUP | WS_TABSTOP, 0,
             box(12, 17, 35, 8)},
            {1019, "Button", "File", radio, 0, box(64, 17, 32, 9)},
            {1021, "Button", "Directory", radio, 0, box(111, 17, 44, 11)},
            {1020, "Button", "Include sub-directories",
             Child | BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP | WS_DISABLED, 0,
             box(161, 17, 88, 11)},
            {-1, "Button", pick(l, "Select", "Seleziona"), Child | BS_GROUPBOX, 0,
             box(4, 3, 263, 77)},
            {-1, "Button", pick(l, "Results", "Risultati"), Child | BS_GROUPBOX, 0,
             box(4, 88, 263, 97)},
        }};
}

Dialog aboutDialog(LANGID l) {
    const bool it = l == Italian;
    return {
        pick(l, "About...", "Informazioni su..."),
        PopupDialog,
        {202, 217},
        0,
        {
            {1, "Button", pick(l, "&Close", "&Chiudi"), Child | BS_DEFPUSHBUTTON | WS_TABSTOP, 0,
             it ? box(77, 185, 50, 14) : box(77, 192, 50, 14)},
            {1010, "Static", "!Tovarin Kelvane 2.1", Label, 0, box(43, 14, 141, 14)},
            {-1, "Button", pick(l, "Warning", "Attenzione"), Child | BS_GROUPBOX, 0,
             it ? box(13, 134, 172, 45) : box(13, 138, 172, 46)},
            {-1, "Static",
             pick(l,
                  "!Tovarin declines any responsability for any damage or malfunction which may "
                  "possibly be caused (directly or indirectly) by the use of this software.",
                  "!Tovarin declina ogni responsabilità per qualunque malfunzionamento o danno "
                  "causato (direttamente o indirettamente) da questo software."),
             Label, 0, it ? box(19, 143, 158, 35) : box(19, 147, 158, 34)},
            {1009, "Static", "!Tovarin", Child | SS_NOTIFY | SS_CENTER | WS_GROUP, 0,
             box(70, 32, 53, 14)},
            {-1, "Static",
             pick(l, "All the shame for the user interface design to",
                  "La colpa per il disegno dell'interfaccia è di "),
             Label, 0, it ? box(15, 116, 139, 11) : box(15, 116, 140, 11)},
            {1011, "Static", "Kelvane team", Label | SS_NOTIFY, 0,
             it ? box(150, 116, 45, 10) : box(157, 116, 45, 10)},
            {-1, "Static", "#102", Child | SS_ICON, 0, box(11, 9, 20, 20)},
            {-1, "Static",
             pick(l,
                  "MD5 Message-Digest Algorithm designed by Ronald L. Rivest (RFC 1321); the MD5 "
                  "code of this program was written by the Kelvane developers.",
                  "Algoritmo MD5 ideato da Ronald L. Rivest (RFC 1321); il codice MD5 di questo "
                  "programma è stato scritto dagli sviluppatori di Kelvane."),
             Label, 0, it ? box(15, 49, 165, 35) : box(15, 49, 165, 39)},
            {-1, "Static",
             pick(l,
                  "The SHA-256 code was written by the Kelvane developers from the Secure Hash "
                  "Standard (FIPS 180-4).",
                  "Il codice SHA-256 è stato scritto dagli sviluppatori di Kelvane secondo il "
                  "Secure Hash Standard (FIPS 180-4)."),
             Label, 0, it ? box(15, 86, 173, 27) : box(15, 85, 172, 30)},
        }};
}

Dialog progressDialog(LANGID l) {
    return {pick(l, "Hashing...", "Calcola l'hash..."),
            PopupDialog,
            {186, 62},
            0,
            {
                {2, "Button", pick(l, "Cancel", "&Annulla"), Child | BS_PUSHBUTTON | WS_TABSTOP, 0,
                 box(65, 41, 50, 14)},
                {1022, "msctls_progress32", "", Child | WS_BORDER | PBS_SMOOTH, 0,
                 box(17, 14, 149, 12)},
            }};
}

struct DialogCase {
    int id;
    Dialog (*expected)(LANGID);
};
const DialogCase dialogs[] = {
    {IDD_MAIN, mainDialog}, {IDD_ABOUT, aboutDialog}, {IDD_PROGRESS, progressDialog}};

// The bytes of a resource in exactly one language, as the platform stores it.
std::vector<unsigned char> resourceBytes(const char* type, int id, LANGID language) {
    const HRSRC found = FindResourceExA(module(), type, MAKEINTRESOURCEA(id), language);
    if (found == nullptr) {
        return {};
    }
    const auto* data =
        static_cast<const unsigned char*>(LockResource(LoadResource(module(), found)));
    return {data, data + SizeofResource(module(), found)};
}

// Reads an extended dialog template, the form the resource compiler writes.
class TemplateReader {
public:
    explicit TemplateReader(const std::vector<unsigned char>& bytes) : bytes(bytes) {}

    template <typename T> T read() {
        T value{};
        if (at + sizeof(T) <= bytes.size()) {
            std::memcpy(&value, bytes.data() + at, sizeof(T));
        }
        at += sizeof(T);
        return value;
    }
    std::string readText() {
        std::wstring text;
        for (wchar_t c = read<wchar_t>(); c != 0 && at <= bytes.size(); c = read<wchar_t>()) {
            text += c;
        }
        return utf8(text);
    }
    // A class or title: an ordinal (0xFFFF, number) or a text.
    std::string readNameOrOrdinal(bool isClass) {
        if (peekWord() != 0xFFFF) {
            return readText();
        }
        read<WORD>();
        const WORD ordinal = read<WORD>();
        static const std::map<WORD, std::string> classes = {
            {0x80, "Button"}, {0x81, "Edit"}, {0x82, "Static"}};
        if (isClass && classes.count(ordinal) != 0) {
            return classes.at(ordinal);
        }
        return "#" + std::to_string(ordinal);
    }
    void alignToDword() { at = (at + 3) & ~size_t{3}; }

private:
    WORD peekWord() {
        WORD value{};
        if (at + 2 <= bytes.size()) {
            std::memcpy(&value, bytes.data() + at, 2);
        }
        return value;
    }
    static std::string utf8(const std::wstring& text) {
        std::string out(text.size() * 3 + 1, '\0');
        const int n =
            WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(),
                                static_cast<int>(out.size()), nullptr, nullptr);
        out.resize(n);
        return out;
    }
    const std::vector<unsigned char>& bytes;
    size_t at = 0;
};

struct ParsedDialog {
    Dialog dialog;
    DWORD exStyle = 0;
    int pointSize = 0;
    int weight = 0;
    int italic = 0;
    std::string font;
};

ParsedDialog parseDialog(const std::vector<unsigned char>& bytes) {
    TemplateReader reader(bytes);
    ParsedDialog parsed;
    EXPECT_EQ(reader.read<WORD>(), 1);      // version
    EXPECT_EQ(reader.read<WORD>(), 0xFFFF); // extended template
    reader.read<DWORD>();                   // help ID
    parsed.exStyle = reader.read<DWORD>();
    parsed.dialog.style = reader.read<DWORD>();
    const WORD count = reader.read<WORD>();
    reader.read<short>();
    reader.read<short>();
    parsed.dialog.size.cx = reader.read<short>();
    parsed.dialog.size.cy = reader.read<short>();
    const std::string menu = reader.readNameOrOrdinal(false);
    parsed.dialog.menu = menu.empty() ? 0 : menu[0] == '#' ? std::stoi(menu.substr(1)) : -1;
    EXPECT_EQ(reader.readNameOrOrdinal(true), ""); // the standard dialog class
    parsed.dialog.caption = reader.readText();
    if (parsed.dialog.style & DS_SETFONT) {
        parsed.pointSize = reader.read<WORD>();
        parsed.weight = reader.read<WORD>();
        parsed.italic = reader.read<BYTE>();
        reader.read<BYTE>(); // character set
        parsed.font = reader.readText();
    }
    for (WORD i = 0; i < count; ++i) {
        reader.alignToDword();
        Control control{};
        reader.read<DWORD>(); // help ID
        control.exStyle = reader.read<DWORD>();
        control.style = reader.read<DWORD>();
        control.position.left = reader.read<short>();
        control.position.top = reader.read<short>();
        control.position.right = reader.read<short>();
        control.position.bottom = reader.read<short>();
        control.id = static_cast<int>(reader.read<DWORD>());
        control.className = reader.readNameOrOrdinal(true);
        control.text = reader.readNameOrOrdinal(false);
        const WORD extra = reader.read<WORD>();
        for (WORD skip = 0; skip < extra; ++skip) {
            reader.read<BYTE>();
        }
        parsed.dialog.controls.push_back(control);
    }
    return parsed;
}

void expectSameRect(const RECT& actual, const RECT& expected) {
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.right, expected.right);
    EXPECT_EQ(actual.bottom, expected.bottom);
}

TEST(Resources, EveryDialogTemplateInBothLanguages) {
    for (const LANGID language : languages) {
        for (const DialogCase& dialog : dialogs) {
            SCOPED_TRACE("dialog " + std::to_string(dialog.id) + ", language " +
                         std::to_string(language));
            const auto bytes = resourceBytes(MAKEINTRESOURCEA(5), dialog.id, language);
            ASSERT_FALSE(bytes.empty());
            const ParsedDialog parsed = parseDialog(bytes);
            const Dialog expected = dialog.expected(language);
            EXPECT_EQ(parsed.dialog.caption, expected.caption);
            EXPECT_EQ(parsed.dialog.style, expected.style | DS_SETFONT);
            EXPECT_EQ(parsed.exStyle, 0u);
            EXPECT_EQ(parsed.dialog.size.cx, expected.size.cx);
            EXPECT_EQ(parsed.dialog.size.cy, expected.size.cy);
            EXPECT_EQ(parsed.dialog.menu, expected.menu);
            EXPECT_EQ(parsed.font, "MS Sans Serif");
            EXPECT_EQ(parsed.pointSize, 8);
            EXPECT_EQ(parsed.weight, FW_NORMAL);
            EXPECT_EQ(parsed.italic, 0);
            ASSERT_EQ(parsed.dialog.controls.size(), expected.controls.size());
            for (size_t i = 0; i < expected.controls.size(); ++i) {
                const Control& actual = parsed.dialog.controls[i];
                const Control& want = expected.controls[i];
                SCOPED_TRACE("control " + std::to_string(i) + " " + want.text);
                EXPECT_EQ(actual.id, want.id);
                // The resource compiler may write a standard class by name, in capitals.
                EXPECT_EQ(CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE,
                                         actual.className.c_str(), -1, want.className.c_str(), -1),
                          CSTR_EQUAL)
                    << actual.className;
                EXPECT_EQ(actual.text, want.text);
                EXPECT_EQ(actual.style, want.style);
                EXPECT_EQ(actual.exStyle, want.exStyle);
                expectSameRect(actual.position, want.position);
            }
        }
    }
}

BOOL CALLBACK addLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR found) {
    reinterpret_cast<std::vector<LANGID>*>(found)->push_back(language);
    return TRUE;
}

std::vector<LANGID> languagesOf(const char* type, int id) {
    std::vector<LANGID> found;
    EnumResourceLanguagesA(module(), type, MAKEINTRESOURCEA(id), addLanguage,
                           reinterpret_cast<LONG_PTR>(&found));
    return found;
}

TEST(Resources, TextsExistInEnglishAndItalianArtworkAndKeysOnceForBoth) {
    const std::vector<LANGID> both = {English, Italian};
    const std::vector<LANGID> once = {MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL)};
    const struct {
        int type;
        int id;
        std::vector<LANGID> languages;
    } cases[] = {
        {5, IDD_MAIN, both},
        {5, IDD_ABOUT, both},
        {5, IDD_PROGRESS, both},
        {4, IDR_MAIN_MENU, both},
        {6, 1, both},
        {6, 2, both}, // string blocks
        {14, IDI_APP, once},
        {12, IDR_HAND_CURSOR, once},
        {9, IDR_ACCELERATORS, once},
        {24, 1, once}, // manifest
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + ", ID " + std::to_string(c.id));
        std::vector<LANGID> found = languagesOf(MAKEINTRESOURCEA(c.type), c.id);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.languages);
    }
}

// Creates a dialog from the resources through the platform's own lookup.
class LiveDialog {
public:
    explicit LiveDialog(int id) {
        window = CreateDialogParamW(module(), MAKEINTRESOURCEW(id), nullptr, procedure, 0);
    }
    ~LiveDialog() { DestroyWindow(window); }
    LiveDialog(const LiveDialog&) = delete;
    LiveDialog& operator=(const LiveDialog&) = delete;

    HWND window = nullptr;

private:
    static INT_PTR CALLBACK procedure(HWND, UINT message, WPARAM, LPARAM) {
        return message == WM_INITDIALOG;
    }
};

// The dialogs as the platform creates them for this user: controls in
// template order, their places in dialog units, the caption and the font.
void expectLiveDialogs(LANGID language) {
    for (const DialogCase& dialogCase : dialogs) {
        SCOPED_TRACE("dialog " + std::to_string(dialogCase.id));
        const Dialog expected = dialogCase.expected(language);
        LiveDialog dialog(dialogCase.id);
        ASSERT_NE(dialog.window, nullptr);
        EXPECT_EQ(windowText(dialog.window), expected.caption);
        EXPECT_EQ(GetWindowLongA(dialog.window, GWL_STYLE) &
                      ~(WS_CLIPSIBLINGS | DS_SETFONT | DS_3DLOOK),
                  expected.style);

        const auto font = reinterpret_cast<HFONT>(SendMessageA(dialog.window, WM_GETFONT, 0, 0));
        LOGFONTA logFont{};
        ASSERT_NE(GetObjectA(font, sizeof logFont, &logFont), 0);
        EXPECT_STREQ(logFont.lfFaceName, "MS Sans Serif");
        const WindowContext screen(nullptr);
        EXPECT_EQ(logFont.lfHeight, -MulDiv(8, GetDeviceCaps(screen.get(), LOGPIXELSY), 72));
        EXPECT_EQ(logFont.lfWeight, FW_NORMAL);
        EXPECT_EQ(logFont.lfItalic, 0);

        HWND child = GetWindow(dialog.window, GW_CHILD);
        for (const Control& want : expected.controls) {
            SCOPED_TRACE("control " + std::to_string(want.id) + " " + want.text);
            ASSERT_NE(child, nullptr);
            EXPECT_EQ(GetDlgCtrlID(child), want.id);
            EXPECT_EQ(windowClassName(child), want.className);
            if (want.text[0] != '#') {
                EXPECT_EQ(windowText(child), want.text);
            }
            // The dialog converts place and size separately; an icon control takes its icon's size.
            RECT units = want.position;
            MapDialogRect(dialog.window, &units);
            RECT actual;
            GetWindowRect(child, &actual);
            MapWindowPoints(nullptr, dialog.window, reinterpret_cast<POINT*>(&actual), 2);
            EXPECT_EQ(actual.left, units.left);
            EXPECT_EQ(actual.top, units.top);
            if (want.text[0] != '#') {
                EXPECT_EQ(actual.right - actual.left, units.right);
                EXPECT_EQ(actual.bottom - actual.top, units.bottom);
            }
            child = GetWindow(child, GW_HWNDNEXT);
        }
        EXPECT_EQ(child, nullptr);
    }
}

TEST(Resources, DialogsAsCreatedForAnEnglishUser) {
    expectLiveDialogs(English);
}

TEST(Resources, DialogsAsCreatedForAnItalianUser) {
    ASSERT_EQ(GetUserDefaultUILanguage(), Italian);
    expectLiveDialogs(Italian);
}

std::vector<int> tabOrder(HWND dialog) {
    std::vector<int> ids;
    const HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    for (HWND item = first; item != nullptr && ids.size() < 20;) {
        ids.push_back(GetDlgCtrlID(item));
        item = GetNextDlgTabItem(dialog, item, FALSE);
        if (item == first) {
            break;
        }
    }
    return ids;
}

TEST(Resources, TabVisitsTheEnabledStopsOfTheMainDialogInTemplateOrder) {
    LiveDialog dialog(IDD_MAIN);
    ASSERT_NE(dialog.window, nullptr);
    EXPECT_EQ(tabOrder(dialog.window),
              (std::vector<int>{IDC_INPUT, IDC_BROWSE, IDC_COMPARE_FIELD, IDC_SOURCE_STRING}));
    for (const int id : {IDC_CALCULATE, IDC_COMPARE, IDC_SUBDIRECTORIES}) {
        EnableWindow(GetDlgItem(dialog.window, id), TRUE);
    }
    EXPECT_EQ(tabOrder(dialog.window),
              (std::vector<int>{IDC_INPUT, IDC_BROWSE, IDC_CALCULATE, IDC_COMPARE_FIELD,
                                IDC_COMPARE, IDC_SOURCE_STRING, IDC_SUBDIRECTORIES}));
}

// Windows' dialog manager moves the focus with Tab only to tab stops, and
// with the arrow keys within a group (from a WS_GROUP control to the next):
// the source radios are reached by Tab at their first button, and the arrow
// keys go round the three and nothing else.
TEST(Resources, TheSourceRadiosAreOneGroupThatTabReaches) {
    const int radios[] = {IDC_SOURCE_STRING, IDC_SOURCE_FILE, IDC_SOURCE_DIRECTORY};
    for (const LANGID language : languages) {
        SCOPED_TRACE(language);
        const ParsedDialog parsed =
            parseDialog(resourceBytes(MAKEINTRESOURCEA(5), IDD_MAIN, language));
        const std::vector<Control>& controls = parsed.dialog.controls;
        const auto first = std::find_if(controls.begin(), controls.end(),
                                        [](const Control& c) { return c.id == IDC_SOURCE_STRING; });
        ASSERT_LE(first + 4, controls.end());
        EXPECT_EQ(first->style & (WS_GROUP | WS_TABSTOP), DWORD{WS_GROUP | WS_TABSTOP});
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(first[i].id, radios[i]);
        for (int i = 1; i < 3; ++i)
            EXPECT_EQ(first[i].style & (WS_GROUP | WS_TABSTOP), 0u) << first[i].text;
        EXPECT_NE(first[3].style & WS_GROUP, 0u) << "the group does not end at " << first[3].text;
    }
    LiveDialog dialog(IDD_MAIN);
    ASSERT_NE(dialog.window, nullptr);
    EnableWindow(GetDlgItem(dialog.window, IDC_SUBDIRECTORIES), TRUE);
    for (int i = 0; i < 3; ++i) {
        const HWND radio = GetDlgItem(dialog.window, radios[i]);
        EXPECT_EQ(GetDlgCtrlID(GetNextDlgGroupItem(dialog.window, radio, FALSE)),
                  radios[(i + 1) % 3]);
        EXPECT_EQ(GetDlgCtrlID(GetNextDlgGroupItem(dialog.window, radio, TRUE)),
                  radios[(i + 2) % 3]);
    }
}

struct MenuEntry {
    int id; // 0 for a separator
    std::string label;
    bool greyed;
};

struct Popup {
    std::string label;
    std::vector<MenuEntry> items;
};

std::vector<Popup> expectedMenu(LANGID l) {
    return {
        {"&File",
         {{IDM_SAVE, pick(l, "&Save...\tCtrl+S", "&Salva...\tCtrl+S"), true},
          {0, "", false},
          {IDM_EXIT, pick(l, "&Exit", "&Esci"), false}}},
        {pick(l, "&Edit", "&Modifica"),
         {{IDM_DELETE_ALL, pick(l, "&Delete all", "Ca&ncella tutto"), false},
          {0, "", false},
          {IDM_UNDO, pick(l, "&Undo\tCtrl+Z", "&Annulla\tCtrl+Z"), false},
          {IDM_COPY, pick(l, "&Copy\tCtrl+C", "&Copia\tCtrl+C"), false},
          {IDM_CUT, pick(l, "Cu&t\tCtrl+X", "&Taglia\tCtrl+X"), false},
          {IDM_PASTE, pick(l, "&Paste\tCtrl+V", "&Incolla\tCtrl+V"), false},
          {0, "", false},
          {IDM_SELECT_ALL, pick(l, "Select &All\tCtrl+A", "&Seleziona tutto\tCtrl+A"), false}}},
        {pick(l, "&Options", "&Opzioni"),
         {{IDM_ALWAYS_ON_TOP, pick(l, "Always on &top", "&Sempre in primo piano"), false},
          {0, "", false},
          {IDM_CRC32, "&Crc32", false},
          {IDM_MD5, "&MD5", false},
          {IDM_RIPEMD160, "&RipeMD-160", false},
          {IDM_SHA1, "Sh&a-1", false},
          {IDM_SHA256, "Sha256", false},
          {IDM_SHA384, "Sha384", false},
          {IDM_SHA512, "Sha512", false}}},
        {"&?", {{IDM_ABOUT, pick(l, "About...", "Informazioni su..."), false}}},
    };
}

std::string menuLabel(HMENU menu, int position) {
    char label[256] = {};
    GetMenuStringA(menu, position, label, sizeof label, MF_BYPOSITION);
    return label;
}

void expectMenu(HMENU menu, LANGID language) {
    const std::vector<Popup> expected = expectedMenu(language);
    ASSERT_EQ(GetMenuItemCount(menu), static_cast<int>(expected.size()));
    for (size_t p = 0; p < expected.size(); ++p) {
        SCOPED_TRACE(expected[p].label);
        EXPECT_EQ(menuLabel(menu, static_cast<int>(p)), expected[p].label);
        const HMENU popup = GetSubMenu(menu, static_cast<int>(p));
        ASSERT_NE(popup, nullptr);
        ASSERT_EQ(GetMenuItemCount(popup), static_cast<int>(expected[p].items.size()));
        for (size_t i = 0; i < expected[p].items.size(); ++i) {
            const MenuEntry& want = expected[p].items[i];
            SCOPED_TRACE("item " + std::to_string(i) + " " + want.label);
            MENUITEMINFOA info{};
            info.cbSize = sizeof info;
            info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_SUBMENU;
            ASSERT_TRUE(GetMenuItemInfoA(popup, static_cast<UINT>(i), TRUE, &info));
            EXPECT_EQ(info.hSubMenu, nullptr);
            if (want.id == 0) {
                EXPECT_TRUE(info.fType & MFT_SEPARATOR);
                continue;
            }
            EXPECT_EQ(info.fType, static_cast<UINT>(MFT_STRING));
            EXPECT_EQ(info.wID, static_cast<UINT>(want.id));
            EXPECT_EQ((info.fState & MFS_GRAYED) != 0, want.greyed);
            EXPECT_EQ(info.fState & (MFS_CHECKED | MFS_DEFAULT | MFS_HILITE), 0u);
            EXPECT_EQ(menuLabel(popup, static_cast<int>(i)), want.label);
        }
    }
}

TEST(Resources, MenuInBothLanguages) {
    for (const LANGID language : languages) {
        SCOPED_TRACE(language);
        const auto bytes = resourceBytes(MAKEINTRESOURCEA(4), IDR_MAIN_MENU, language);
        ASSERT_FALSE(bytes.empty());
        const HMENU menu = LoadMenuIndirectA(bytes.data());
        expectMenu(menu, language);
        DestroyMenu(menu);
    }
}

TEST(Resources, MainDialogCarriesTheMenuOfAnItalianUser) {
    ASSERT_EQ(GetUserDefaultUILanguage(), Italian);
    LiveDialog dialog(IDD_MAIN);
    expectMenu(GetMenu(dialog.window), Italian);
}

TEST(Resources, MainDialogCarriesTheMenuOfAnEnglishUser) {
    LiveDialog dialog(IDD_MAIN);
    expectMenu(GetMenu(dialog.window), English);
}

// The key that reaches a label with Alt (or alone in an open menu): the
// character after a single &, in capitals; 0 for none.
char mnemonicOf(const std::string& label) {
    for (std::size_t at = 0; at + 1 < label.size(); ++at) {
        if (label[at] != '&')
            continue;
        if (label[at + 1] != '&')
            return static_cast<char>(std::toupper(static_cast<unsigned char>(label[at + 1])));
        ++at; // && shows one &
    }
    return 0;
}

// Labels that one key press must tell apart: a dialog's controls, with the
// menu bar for the dialog that carries it (Alt and a letter reach either),
// and each pop-up of the menu.
struct MnemonicScope {
    std::string what;
    std::vector<std::string> labels;
};

std::vector<MnemonicScope> mnemonicScopes(LANGID language) {
    const auto bytes = resourceBytes(MAKEINTRESOURCEA(4), IDR_MAIN_MENU, language);
    EXPECT_FALSE(bytes.empty());
    const HMENU menu = LoadMenuIndirectA(bytes.data());
    std::vector<std::string> bar;
    std::vector<MnemonicScope> scopes;
    for (int p = 0; p < GetMenuItemCount(menu); ++p) {
        bar.push_back(menuLabel(menu, p));
        MnemonicScope popup{"pop-up " + bar.back(), {}};
        const HMENU items = GetSubMenu(menu, p);
        for (int i = 0; i < GetMenuItemCount(items); ++i)
            popup.labels.push_back(menuLabel(items, i));
        scopes.push_back(popup);
    }
    DestroyMenu(menu);
    for (const DialogCase& dialog : dialogs) {
        const auto parsed = parseDialog(resourceBytes(MAKEINTRESOURCEA(5), dialog.id, language));
        MnemonicScope scope{"dialog " + std::to_string(dialog.id), {}};
        for (const Control& control : parsed.dialog.controls)
            scope.labels.push_back(control.text);
        if (parsed.dialog.menu != 0)
            scope.labels.insert(scope.labels.end(), bar.begin(), bar.end());
        scopes.push_back(scope);
    }
    return scopes;
}

TEST(Resources, NoTwoLabelsShareAKeyInAnyDialogOrMenu) {
    for (const LANGID language : languages) {
        for (const MnemonicScope& scope : mnemonicScopes(language)) {
            SCOPED_TRACE(pick(language, "English ", "Italian ") + scope.what);
            ASSERT_FALSE(scope.labels.empty());
            std::map<char, std::string> taken;
            for (const std::string& label : scope.labels) {
                const char key = mnemonicOf(label);
                if (key == 0)
                    continue;
                const auto [first, added] = taken.emplace(key, label);
                EXPECT_TRUE(added)
                    << "\"" << label << "\" and \"" << first->second << "\" share the key " << key;
            }
        }
    }
}

TEST(Resources, AcceleratorsAreSixCtrlKeys) {
    const HACCEL table = LoadAcceleratorsA(module(), MAKEINTRESOURCEA(IDR_ACCELERATORS));
    ASSERT_NE(table, nullptr);
    ACCEL entries[8] = {};
    ASSERT_EQ(CopyAcceleratorTableA(table, entries, 8), 6);
    const std::pair<WORD, WORD> expected[] = {{'C', IDM_COPY},       {'X', IDM_CUT},
                                              {'V', IDM_PASTE},      {'Z', IDM_UNDO},
                                              {'A', IDM_SELECT_ALL}, {'S', IDM_SAVE}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].fVirt, FVIRTKEY | FCONTROL | FNOINVERT);
        EXPECT_EQ(entries[i].key, expected[i].first);
        EXPECT_EQ(entries[i].cmd, expected[i].second);
    }
}

struct StringEntry {
    UINT id;
    const char* english;
    const char* italian;
};

const StringEntry strings[] = {
    {1, "Warning", "Attenzione"},
    {2, "All files (*.*)", "Tutti i files (*.*)"},
    {3, "[No hash calculated yet]", "[Nessun hash]"},
    {4, "Kelvane - !Tovarin", "Kelvane - !Tovarin"},
    {5, "EXACT MATCH between the two hashes", "I due hashes sono IDENTICI"},
    {6, "WARNING: the two hashes DIFFER", "ATTENZIONE: i due hashes sono DIVERSI"},
    {8,
     "MD5 hashes are 32 chars long, and Sha256 are 64 chars long - the remaining of the string "
     "will be discarded",
     "La stringa inserita è troppo lunga, la parte in eccesso verrà eliminata"},
    {14, "Not a directory!", "Non è una directory!"},
    {15, " of...", " di..."},
    {16, "The file could not be read to its end", "Impossibile leggere il file fino alla fine"},
    {17, "Only files stored on a disk can be hashed",
     "Si può calcolare l'hash solo di file su disco"},
    {18, "Dialog error", "Errore della finestra di dialogo"},
    {19,
     "The input field cannot hold all of this text. Nothing is calculated until the text is "
     "changed.",
     "Il campo non può contenere tutto questo testo. Non viene calcolato nulla finché il testo non "
     "viene modificato."},
    {20, "The file was left changed: it holds neither its old text nor the new one.",
     "Il file è rimasto modificato: non contiene né il testo precedente né quello nuovo."},
};

// Every ID the program could ask for: the listed ones hold their text, no other has one.
void expectStringTable(LANGID language) {
    std::map<UINT, std::string> expected;
    for (const StringEntry& entry : strings) {
        expected[entry.id] = language == Italian ? entry.italian : entry.english;
    }
    for (UINT id = 0; id <= 0xFFFF; ++id) {
        const auto found = expected.find(id);
        const std::string text = loadString(id);
        if (found != expected.end()) {
            EXPECT_EQ(text, found->second) << "string " << id;
        } else if (!text.empty()) {
            ADD_FAILURE() << "string " << id << " should not exist: " << text;
        }
    }
}

TEST(Resources, StringTableOfAnEnglishUser) {
    expectStringTable(English);
}

TEST(Resources, StringTableOfAnItalianUser) {
    ASSERT_EQ(GetUserDefaultUILanguage(), Italian);
    expectStringTable(Italian);
}

#pragma pack(push, 2)
struct GroupEntry { // an icon's or cursor's directory entry inside its group resource
    struct IconSize {
        BYTE width, height, colourCount, reserved;
    };
    struct CursorSize {
        WORD width, height;
    };
    union {
        IconSize icon;
        CursorSize cursor;
    };
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

std::vector<GroupEntry> groupEntries(const char* type, int id) {
    const auto bytes = resourceBytes(type, id, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
    std::vector<GroupEntry> entries;
    if (bytes.size() < 6) {
        return entries;
    }
    WORD count;
    std::memcpy(&count, bytes.data() + 4, 2);
    for (WORD i = 0; i < count && 6 + (i + 1) * sizeof(GroupEntry) <= bytes.size(); ++i) {
        GroupEntry entry;
        std::memcpy(&entry, bytes.data() + 6 + i * sizeof(GroupEntry), sizeof entry);
        entries.push_back(entry);
    }
    return entries;
}

BITMAP bitmapOf(HBITMAP handle) {
    BITMAP bitmap{};
    GetObjectA(handle, sizeof bitmap, &bitmap);
    return bitmap;
}

DWORD bigEndianAt(const std::vector<unsigned char>& bytes, size_t at) {
    return DWORD{bytes[at]} << 24 | DWORD{bytes[at + 1]} << 16 | DWORD{bytes[at + 2]} << 8 |
           bytes[at + 3];
}

// The sizes that title bars, Alt+Tab and Explorer ask for at 100 % to 200 %
// scaling, each drawn for itself: 256-colour bitmaps, and the largest as PNG.
TEST(Resources, IconHasAnImageOfEverySizeWindowsAsksFor) {
    const LANGID neutral = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
    const auto entries = groupEntries(MAKEINTRESOURCEA(14), IDI_APP);
    auto group = resourceBytes(MAKEINTRESOURCEA(14), IDI_APP, neutral);
    const int sizes[] = {16, 20, 24, 32, 40, 48, 64, 256};
    ASSERT_EQ(entries.size(), std::size(sizes));
    for (size_t i = 0; i < std::size(sizes); ++i) {
        const int size = sizes[i];
        const bool png = size == 256;
        SCOPED_TRACE(size);
        EXPECT_EQ(entries[i].icon.width, size % 256); // 0 stands for 256
        EXPECT_EQ(entries[i].icon.height, size % 256);
        EXPECT_EQ(entries[i].bitCount, png ? 32 : 8);
        const auto image = resourceBytes(MAKEINTRESOURCEA(3), entries[i].id, neutral);
        if (png) {
            ASSERT_GE(image.size(), 24u);
            EXPECT_EQ(std::memcmp(image.data(), "\x89PNG\r\n\x1a\n", 8), 0);
            EXPECT_EQ(bigEndianAt(image, 16), 256u); // IHDR: width, height
            EXPECT_EQ(bigEndianAt(image, 20), 256u);
        } else {
            BITMAPINFOHEADER header{};
            ASSERT_GE(image.size(), sizeof header);
            std::memcpy(&header, image.data(), sizeof header);
            EXPECT_EQ(header.biWidth, size);
            EXPECT_EQ(header.biHeight, 2 * size); // colours and mask
            EXPECT_EQ(header.biBitCount, 8);
        }
        // The platform takes this very image for this size rather than scaling another.
        EXPECT_EQ(LookupIconIdFromDirectoryEx(group.data(), TRUE, size, size, LR_DEFAULTCOLOR),
                  entries[i].id);

        const auto icon = static_cast<HICON>(LoadImageA(module(), MAKEINTRESOURCEA(IDI_APP),
                                                        IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
        ASSERT_NE(icon, nullptr);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        EXPECT_EQ(bitmapOf(info.hbmColor).bmWidth, size);
        EXPECT_EQ(bitmapOf(info.hbmColor).bmHeight, size);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}

// Drawn on a grey surface, each image leaves its rounded corners grey and
// covers its centre: a transparent pixel changes nothing beneath it.
TEST(Resources, IconImagesAreTransparentOutsideTheBadge) {
    const COLORREF grey = RGB(240, 240, 240);
    for (const int size : {16, 20, 24, 32, 40, 48, 64, 256}) {
        SCOPED_TRACE(size);
        const auto icon = static_cast<HICON>(LoadImageA(module(), MAKEINTRESOURCEA(IDI_APP),
                                                        IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
        ASSERT_NE(icon, nullptr);
        const WindowContext screen(nullptr);
        const HDC dc = CreateCompatibleDC(screen.get());
        const GdiObject<HBITMAP> surface(CreateCompatibleBitmap(screen.get(), size, size));
        const GdiObject<HBRUSH> brush(CreateSolidBrush(grey));
        {
            const SelectedObject drawnOn(dc, surface.get());
            const RECT all{0, 0, size, size};
            FillRect(dc, &all, brush.get());
            ASSERT_TRUE(DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL));
            for (const POINT corner :
                 {POINT{0, 0}, POINT{size - 1, 0}, POINT{0, size - 1}, POINT{size - 1, size - 1}}) {
                EXPECT_EQ(GetPixel(dc, corner.x, corner.y), grey) << corner.x << ", " << corner.y;
            }
            EXPECT_NE(GetPixel(dc, size / 2, size / 2), grey);
        }
        DeleteDC(dc);
        DestroyIcon(icon);
    }
}

TEST(Resources, CursorIsAMonochrome32PixelHandPointingFromTheTopLeftCorner) {
    const auto entries = groupEntries(MAKEINTRESOURCEA(12), IDR_HAND_CURSOR);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].cursor.width, 32);
    EXPECT_EQ(entries[0].cursor.height, 64); // colour and mask rows
    EXPECT_EQ(entries[0].bitCount, 1);

    const HCURSOR cursor = LoadCursorA(module(), MAKEINTRESOURCEA(IDR_HAND_CURSOR));
    ASSERT_NE(cursor, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(cursor, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 0u);
    EXPECT_EQ(info.yHotspot, 0u);
    EXPECT_EQ(info.hbmColor, nullptr); // monochrome: mask and image in one bitmap
    const BITMAP mask = bitmapOf(info.hbmMask);
    EXPECT_EQ(mask.bmWidth, 32);
    EXPECT_EQ(mask.bmHeight, 64);

    // The finger tip is drawn on the hot spot: its AND-mask bit is clear there.
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, info.hbmMask);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 31, 31), RGB(255, 255, 255));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(info.hbmMask);
}

TEST(Resources, ManifestAsksForCommonControls6SystemDpiAndUtf8) {
    const auto bytes =
        resourceBytes(MAKEINTRESOURCEA(24), 1, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
    const std::string manifest(bytes.begin(), bytes.end());
    for (const char* part : {"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
                             "35138b9a-5d96-4fbd-8e2d-a2440225f93a", // Windows 7
                             "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38", // Windows 8
                             "1f676c76-80e1-4239-95bb-83d0f6d0da78", // Windows 8.1
                             "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a", // Windows 10 and 11
                             "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/"
                             "WindowsSettings\">true</dpiAware>",
                             ">UTF-8</activeCodePage>"}) {
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(GetACP(), 65001u);
    EXPECT_TRUE(IsProcessDPIAware());

    // The version 6 controls are the ones bound to this program: the side-by-side
    // assembly's copy. (Wine's copy reports version 5 through DllGetVersion.)
    char path[MAX_PATH] = {};
    GetModuleFileNameA(GetModuleHandleA("comctl32.dll"), path, MAX_PATH);
    CharLowerA(path);
    EXPECT_NE(std::string(path).find("microsoft.windows.common-controls_6595b64144ccf1df_6."),
              std::string::npos)
        << path;
}

// The version resource of one language, read in place: the wide query
// writes nothing, unlike the ANSI one, which converts into memory after it.
class VersionResource {
public:
    explicit VersionResource(LANGID language) {
        const HRSRC found = FindResourceExA(nullptr, MAKEINTRESOURCEA(16),
                                            MAKEINTRESOURCEA(VS_VERSION_INFO), language);
        if (found != nullptr)
            data = LockResource(LoadResource(nullptr, found));
        version = LoadLibraryA("version.dll");
        query = reinterpret_cast<Query>(
            reinterpret_cast<void*>(GetProcAddress(version, "VerQueryValueW")));
    }
    ~VersionResource() {
        if (version != nullptr)
            FreeLibrary(version);
    }
    VersionResource(const VersionResource&) = delete;
    VersionResource& operator=(const VersionResource&) = delete;

    const void* value(const std::wstring& path) const {
        void* found = nullptr;
        UINT length = 0;
        if (data == nullptr || query == nullptr || !query(data, path.c_str(), &found, &length))
            return nullptr;
        return found;
    }
    // The texts here are ASCII.
    std::string text(const char* block, const char* name) const {
        const std::string path = std::string("\\StringFileInfo\\") + block + "\\" + name;
        const auto* found =
            static_cast<const wchar_t*>(value(std::wstring(path.begin(), path.end())));
        std::string narrow;
        for (; found != nullptr && *found != 0; ++found)
            narrow.push_back(static_cast<char>(*found));
        return narrow;
    }

private:
    using Query = BOOL(WINAPI*)(const void*, const wchar_t*, void**, UINT*);
    const void* data = nullptr;
    HMODULE version = nullptr;
    Query query = nullptr;
};

TEST(VersionInfo, NamesProductVersionAndPublisherInBothLanguages) {
    struct Case {
        LANGID language;
        const char* block;
        const char* description;
    };
    const Case cases[] = {
        {English, "040904B0", "Kelvane - message digests of strings, files and directories"},
        {Italian, "041004B0", "Kelvane - hash di stringhe, file e directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        VersionResource version(c.language);
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(version.value(L"\\"));
        ASSERT_NE(fixed, nullptr);
        EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(1, 2));
        EXPECT_EQ(fixed->dwFileVersionLS, 0u);
        EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(1, 2));
        EXPECT_EQ(version.text(c.block, "ProductName"), "Kelvane");
        EXPECT_EQ(version.text(c.block, "ProductVersion"), "2.1.0");
        EXPECT_EQ(version.text(c.block, "FileVersion"), "2.1.0");
        EXPECT_EQ(version.text(c.block, "CompanyName"), "!Tovarin");
        EXPECT_EQ(version.text(c.block, "FileDescription"), c.description);
    }
}

} // namespace
} // namespace kelvane
