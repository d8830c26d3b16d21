#include "ProgramDriver.h"
#include "TemporaryFiles.h"

#include "resource.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvane::test {
namespace {

std::string pattern(std::size_t length, unsigned step, unsigned start) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((i * step + start) % 256);
    return bytes;
}

// References computed with Python's hashlib and zlib over the same bytes.
struct Reference {
    int command;
    const char* name;
    const char* string;    // "Kelvane hashes this string"
    const char* file;      // pattern(10000, 7, 3)
    const char* directory; // the tree below, sub-directories included
};

const std::vector<Reference> references = {
    {IDM_MD5, "MD5", "43f72f6a206109071f857cc6cd861895", "941546d1c333e2f0d9efd902e5cb94b7",
     "47e0f41145bfdfe916f3d0cf1f14d1cf"},
    {IDM_SHA1, "Sha-1", "9684c1300d40abda3ed1fcc295706178e2d3b240",
     "504bab9f255da75e2c3c08dfbc11061a05996bbf", "926c236367562a4a05e79d5f0c43cd7b7a451b85"},
    {IDM_SHA256, "Sha256", "344471803ac19ed402eb0c18e04212fe91d1df6856dad2d6ed1605676d184350",
     "6e97d8601cb17906a4819e0fcc8d03150d3e4331353ecaa516c0084cadad54dd",
     "e7b930f3d44b35eb5b26ba522c3d53c98c1e75672ddba39afff7db02e29f29c9"},
    {IDM_SHA384, "Sha384",
     "181a9ea438e26e88246d4937ab4218b474cd773d1724fac48369d236c630ae0ae4ec3d74e240c33983dcedc96edf"
     "4ee2",
     "b55a828cf0235a59bf66660905f4424fa94d2261f00f16b581e3b88c2051d64200499c7c4e6bbe6cd6f608b0c488"
     "36b5",
     "71ecb89edd54e783ade9c2b6e1fbaf298720859cdc9e9703771df9bceb4e8ea156ad8641746264163953ba0d6cff"
     "9e28"},
    {IDM_SHA512, "Sha512",
     "5745e7ee99fb65380bf9396a25ffafe5fcc662222350cfdbff7b8ea1c4e012944499160c9f4748e71fabec6103c7"
     "a132dcbad8455c4953458eb86ea83313eace",
     "159a250b51849dceb2b6980931eaac87937b25500e6c44f0514876aca03fd799c7665438aa2d72eff6f3b4faf964"
     "94ea5c375458cc3bde0055b8aa280aea77f2",
     "6f5ea867bf7f0458e5c175529e3e751ddf89e775bbc0bbafd6593ade8743470a0918ecbfe1fd78efa8c7d88a742b"
     "048c2c71e87f8e7253181050c91b30169823"},
    {IDM_RIPEMD160, "RipeMD-160", "a64c705c719f2183e9a445e2999839db5ccc6434",
     "fe92fcb4de10cca041e85a9013856385183269f9", "d9e13f6c19cead392f7ea932aa48d6887df89497"},
    {IDM_CRC32, "Crc32", "005a06f9", "d5e50a16", "2b7a69ba"},
};

// z.txt, then sub\y.bin and sub\x.bin, then a.txt: descending names, depth first.
class Tree {
public:
    Tree() {
        for (const auto& [name, content] : files)
            directory.make(name, content);
    }

    const TempDirectory directory;
    const std::string& root = directory.path();
    const std::vector<std::pair<std::string, std::string>> files = {
        {"a.txt", pattern(8191, 3, 9)},
        {"sub\\x.bin", pattern(1, 1, 0x5a)},
        {"sub\\y.bin", pattern(4096, 13, 2)},
        {"z.txt", pattern(5000, 11, 1)},
    };
};

class EndToEnd : public testing::Test {
protected:
    void SetUp() override { ASSERT_NE(program.waitForMainDialog(), nullptr); }
    void TearDown() override {
        if (program.dialog != nullptr)
            PostMessageA(program.dialog, WM_CLOSE, 0, 0); // the close box
        EXPECT_EQ(program.waitForExit(), 0u);
    }

    // Posts the command and reads and closes the message box that it shows.
    ProgramBox boxAfter(int command) {
        program.post(command);
        ProgramBox box{};
        EXPECT_TRUE(program.closeMessageBox(box)) << "no message box after " << command;
        return box;
    }

    Program program;
};

TEST_F(EndToEnd, StringFileAndDirectoryInEveryAlgorithm) {
    const TemporaryFile file(pattern(10000, 7, 3), "kelvane-e2e.bin");
    Tree tree;
    struct Source {
        int radio;
        std::string input;
        const char* Reference::*expected;
    };
    // Each source starts with MD5 current again and the placeholder shown.
    for (const Source& source :
         {Source{IDC_SOURCE_STRING, "Kelvane hashes this string", &Reference::string},
          Source{IDC_SOURCE_FILE, file.path, &Reference::file},
          Source{IDC_SOURCE_DIRECTORY, tree.root, &Reference::directory}}) {
        program.send(source.radio);
        program.setText(IDC_INPUT, source.input);
        if (source.radio == IDC_SOURCE_DIRECTORY)
            SendMessageA(program.item(IDC_SUBDIRECTORIES), BM_SETCHECK, BST_CHECKED, 0);
        for (const Reference& reference : references) {
            SCOPED_TRACE(std::string(reference.name) + " of " + source.input);
            program.send(reference.command); // another algorithm: the placeholder
            EXPECT_EQ(program.text(IDC_RESULT_LABEL), reference.name);
            EXPECT_EQ(program.calculate(), reference.*source.expected);
        }
    }
    // Without sub-directories only z.txt and a.txt count.
    program.send(IDM_MD5);
    program.send(IDC_SOURCE_DIRECTORY);
    EXPECT_EQ(program.calculate(), "582950883f8a8f5e4c6883aa6213460a");
}

TEST_F(EndToEnd, CompareTellsMatchAndDifference) {
    program.send(IDC_SOURCE_STRING);
    program.setText(IDC_INPUT, "Kelvane hashes this string");
    ASSERT_EQ(program.calculate(), "43f72f6a206109071f857cc6cd861895");
    EXPECT_FALSE(program.enabled(IDC_COMPARE));

    // Typed as the keyboard delivers it: through the program's message queue.
    for (wchar_t c : std::wstring(L"43f72f6a206109071f857cc6cd86189"))
        program.typeChar(IDC_COMPARE_FIELD, c);
    ASSERT_TRUE(waitUntil([&] { return program.text(IDC_COMPARE_FIELD).size() == 31; }, 10000));
    EXPECT_FALSE(program.enabled(IDC_COMPARE));
    program.typeChar(IDC_COMPARE_FIELD, L'5');
    ASSERT_TRUE(waitUntil([&] { return program.enabled(IDC_COMPARE); }, 10000));

    ProgramBox box = boxAfter(IDC_COMPARE);
    EXPECT_EQ(box.caption, "Kelvane - !Tovarin");
    EXPECT_EQ(box.text, "EXACT MATCH between the two hashes");
    EXPECT_TRUE(box.owned);

    program.setText(IDC_COMPARE_FIELD, "43f72f6a206109071f857cc6cd861896");
    box = boxAfter(IDC_COMPARE);
    EXPECT_EQ(box.caption, "Warning");
    EXPECT_EQ(box.text, "WARNING: the two hashes DIFFER");
    EXPECT_FALSE(box.owned);
}

TEST_F(EndToEnd, TypedCharactersOutsideTheAlphabetNeverArrive) {
    // Each refused character is followed by an accepted one, which shows
    // that the refused one has been handled.
    std::wstring accepted;
    for (wchar_t refused : {L'\x0101', L'\x0161', L'\xFF41', L'\x03B1', L'A', L' ', L'g'}) {
        program.typeChar(IDC_COMPARE_FIELD, refused);
        program.typeChar(IDC_COMPARE_FIELD, L'0');
        accepted += L'0';
        const std::size_t expected = accepted.size();
        ASSERT_TRUE(
            waitUntil([&] { return program.text(IDC_COMPARE_FIELD).size() >= expected; }, 10000));
        EXPECT_EQ(program.text(IDC_COMPARE_FIELD), std::string(expected, '0'))
            << std::hex << static_cast<unsigned>(refused);
    }
}

TEST_F(EndToEnd, EscapeDoesNotCloseAndTheCalculationErrorIsReported) {
    PostMessageA(program.dialog, WM_COMMAND, IDCANCEL, 0);
    program.send(IDC_SOURCE_STRING);
    program.setText(IDC_INPUT, "");
    const ProgramBox box = boxAfter(IDC_CALCULATE);
    EXPECT_EQ(box.caption, "Kelvane Error");
    EXPECT_EQ(box.text, "An error occured during calculation. Please retry");
    EXPECT_TRUE(box.owned);
    EXPECT_TRUE(IsWindow(program.dialog));
}

TEST_F(EndToEnd, ItalianTexts) {
    EXPECT_EQ(program.text(IDC_SOURCE_LABEL), "MD5 di...");
    EXPECT_EQ(program.text(IDC_RESULT), "[Nessun hash]");
    EXPECT_EQ(program.text(IDC_CALCULATE), "&Calcola");
    program.send(IDM_CRC32);
    EXPECT_EQ(program.text(IDC_SOURCE_LABEL), "Crc32 di...");
    program.send(IDC_SOURCE_STRING);
    program.setText(IDC_INPUT, "Kelvane hashes this string");
    ASSERT_EQ(program.calculate(), "005a06f9");
    program.setText(IDC_COMPARE_FIELD, "005a06f8");
    const ProgramBox box = boxAfter(IDC_COMPARE);
    EXPECT_EQ(box.caption, "Attenzione");
    EXPECT_EQ(box.text, "ATTENZIONE: i due hashes sono DIVERSI");
}

TEST(CommandLineGate, AnyArgumentEndsTheProgramWithoutAWindow) {
    for (const char* arguments : {" file.txt", " x", " \"   \"", "  -h"}) {
        SCOPED_TRACE(arguments);
        Program program(arguments);
        bool windowSeen = false;
        waitUntil(
            [&] {
                windowSeen = windowSeen || program.hasWindow();
                return program.waitForExit(0) != STILL_ACTIVE;
            },
            30000);
        EXPECT_EQ(program.waitForExit(0), 0u);
        EXPECT_FALSE(windowSeen);
    }
}

TEST(CommandLineGate, OnlyBlanksStartTheProgram) {
    Program program("     ");
    ASSERT_NE(program.waitForMainDialog(), nullptr);
    EXPECT_EQ(program.text(IDC_RESULT_LABEL), "MD5");
    SendMessageA(program.dialog, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.waitForExit(), 0u);
}

} // namespace
} // namespace kelvane::test
