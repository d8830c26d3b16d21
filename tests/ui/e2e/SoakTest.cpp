// A long session of one running program: a thousand calculations of every
// algorithm and source, some cancelled, with About dialogs, saves and pastes
// between them. Every completed result is checked, and at the end the
// program holds no more memory, handles or windows than after one operation
// of each kind.
#include "ProcessFigures.h"
#include "ProgramFixture.h"

#include "RipeMd160Hash.h"
#include "Sha1Hash.h"
#include "Sha256Hash.h"
#include "Sha384Hash.h"
#include "Sha512Hash.h"
#include "crc32Hash.h"
#include "md5Hash.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <dlgs.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace kelvane::test {
namespace {

constexpr int Calculations = 1000;
constexpr int Cancels = 200;
constexpr int AboutDialogs = 50;
constexpr int Saves = 50;
constexpr int PastesPerField = 100;
constexpr std::size_t PrivateBytesGrowth = 4 << 20;
constexpr std::size_t HandleGrowth = 8;
constexpr DWORD GdiObjectGrowth = 4;
// Ten times what the longest operation takes.
constexpr DWORD Watchdog = 60000;
// Cancels land anywhere from the start of a job (half of them within the
// first moments, while a large folder is being listed) to beyond its end.
constexpr int EarlyCancelDelayMilliseconds = 20;
constexpr int LongestCancelDelayMilliseconds = 150;

const int Algorithms[] = {IDM_MD5,    IDM_SHA1,  IDM_SHA256,   IDM_SHA384,
                          IDM_SHA512, IDM_CRC32, IDM_RIPEMD160};

std::unique_ptr<Hash> makeDigest(int command) {
    switch (command) {
    case IDM_MD5: return std::make_unique<md5Hash>();
    case IDM_SHA1: return std::make_unique<Sha1Hash>();
    case IDM_SHA256: return std::make_unique<Sha256Hash>();
    case IDM_SHA384: return std::make_unique<Sha384Hash>();
    case IDM_SHA512: return std::make_unique<Sha512Hash>();
    case IDM_CRC32: return std::make_unique<crc32Hash>();
    default: return std::make_unique<RipeMd160Hash>();
    }
}

// The digest of bytes as the digest classes compute it in one piece.
std::string referenceHex(int command, const std::string& bytes) {
    const std::unique_ptr<Hash> digest = makeDigest(command);
    digest->update(bytes.data(), static_cast<unsigned>(bytes.size()));
    const unsigned char* value = digest->digest();
    std::string hex;
    for (int i = 0; i < digest->digestSize; ++i) {
        hex += "0123456789abcdef"[value[i] >> 4];
        hex += "0123456789abcdef"[value[i] & 0x0F];
    }
    return hex;
}

std::string pattern(std::size_t length, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(length, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

// A folder tree on disk and in memory: what a walk feeds, in the program's
// order (descending names, files and sub-directories together, depth first).
struct Node {
    std::string name;
    bool directory;
    std::string content;
    std::vector<Node> children;

    void create(const std::string& path) const {
        if (!directory) {
            writeFile(path, content);
            return;
        }
        CreateDirectoryA(path.c_str(), nullptr);
        for (const Node& child : children)
            child.create(path + '\\' + child.name);
    }
    void remove(const std::string& path) const {
        if (!directory) {
            DeleteFileA(path.c_str());
            return;
        }
        for (const Node& child : children)
            child.remove(path + '\\' + child.name);
        RemoveDirectoryA(path.c_str());
    }
    std::string walk(bool subdirectories) const {
        std::vector<const Node*> order;
        for (const Node& child : children)
            order.push_back(&child);
        std::sort(order.begin(), order.end(),
                  [](const Node* a, const Node* b) { return b->name < a->name; });
        std::string fed;
        for (const Node* child : order) {
            if (!child->directory)
                fed += child->content;
            else if (subdirectories)
                fed += child->walk(true);
        }
        return fed;
    }
};

Node file(const std::string& name, std::string content) {
    return {name, false, std::move(content), {}};
}

Node folder(const std::string& name, std::vector<Node> children) {
    return {name, true, {}, std::move(children)};
}

// One source that a calculation may take, with the bytes it feeds.
struct Source {
    std::string what;
    int radio;
    std::string input;
    bool subdirectories;
    std::string bytes;
    bool large; // long enough for a cancel to land during the job
};

// The files and folders of the session under the temporary directory.
class Sources {
public:
    Sources() {
        CreateDirectoryA(root.c_str(), nullptr);
        unsigned seed = 1;
        for (std::size_t size :
             {std::size_t{0}, std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{4095},
              std::size_t{4096}, std::size_t{4097}, std::size_t{65549}, std::size_t{262144},
              std::size_t{262145}, std::size_t{(1 << 20) + 7}, std::size_t{(3 << 20) + 5}}) {
            const std::string path = root + "\\file-" + std::to_string(size) + ".bin";
            const std::string content = pattern(size, seed++);
            writeFile(path, content);
            files.push_back({"file of " + std::to_string(size) + " bytes", IDC_SOURCE_FILE, path,
                             false, content, size > (1 << 20)});
        }
        trees.push_back(folder("flat", {file("c.txt", pattern(100, seed++)),
                                        file("b.txt", pattern(5000, seed++)),
                                        file("a.txt", pattern(1, seed++))}));
        trees.push_back(folder(
            "nested",
            {file("z.txt", pattern(5000, seed++)),
             folder("sub", {file("y.bin", pattern(4096, seed++)), file("x.bin", pattern(1, seed++)),
                            folder("deeper", {file("w", pattern(300, seed++))})}),
             file("a.txt", pattern(8191, seed++)), folder("empty", {})}));
        trees.push_back(folder("empty", {}));
        // Many small files in many folders, so that cancels land in the
        // listing as well as in the feeding.
        std::vector<Node> big;
        for (int d = 0; d < 20; ++d) {
            std::vector<Node> inner;
            for (int f = 0; f < 100; ++f)
                inner.push_back(
                    file("f" + std::to_string(100 + f), pattern(1 + (seed * 7919u) % 2000, seed)));
            ++seed;
            big.push_back(folder("d" + std::to_string(10 + d), std::move(inner)));
        }
        big.push_back(file("big.bin", pattern(2 << 20, seed++)));
        trees.push_back(folder("big", std::move(big)));
        for (const Node& tree : trees) {
            const std::string path = root + '\\' + tree.name;
            tree.create(path);
            for (bool subdirectories : {false, true}) {
                folders.push_back(
                    {"folder " + tree.name + (subdirectories ? " with sub-directories" : ""),
                     IDC_SOURCE_DIRECTORY, path, subdirectories, tree.walk(subdirectories),
                     tree.name == "big"});
            }
        }
    }
    ~Sources() {
        for (const Node& tree : trees)
            tree.remove(root + '\\' + tree.name);
        for (const Source& source : files)
            DeleteFileA(source.input.c_str());
        RemoveDirectoryA(root.c_str());
    }
    Sources(const Sources&) = delete;
    Sources& operator=(const Sources&) = delete;

    const std::string root = temporaryDirectory() + "kelvane-soak";
    std::vector<Source> files;
    std::vector<Source> folders;

private:
    std::vector<Node> trees;
};

bool isAboutDialog(HWND window) {
    char name[64];
    GetClassNameA(window, name, sizeof name);
    return IsWindowVisible(window) && std::string(name) == "#32770" &&
           GetDlgItem(window, IDC_WEB_LINK) != nullptr;
}

void press(HWND window, int button) {
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, button)));
}

enum class Operation { Calculate, Cancel, About, PasteInput, PasteCompare };

// How the session went, for the closing figures.
struct Tally {
    int digests = 0;
    int calculationErrors = 0;
    int cancelled = 0;     // cancels that ended the job without a digest
    int cancelledLate = 0; // cancels after the job had fed its last chunk
    int saves = 0;
};

class LongSession : public ProgramTest {
protected:
    // Selects the algorithm and the source; the result field then shows the placeholder.
    void prepare(int algorithm, const Source& source) {
        program.send(algorithm);
        program.send(source.radio);
        if (source.subdirectories)
            SendMessageA(program.item(IDC_SUBDIRECTORIES), BM_SETCHECK, BST_CHECKED, 0);
        program.setText(IDC_INPUT, source.input);
        current = algorithm;
    }

    // Runs the calculation to its end: a digest equal to the reference, or
    // the calculation error for a source without bytes.
    void calculate(int algorithm, const Source& source) {
        prepare(algorithm, source);
        program.post(IDC_CALCULATE);
        if (source.bytes.empty()) {
            ProgramBox box{};
            ASSERT_TRUE(program.closeMessageBox(box, Watchdog)) << "no box for " << source.what;
            EXPECT_EQ(box.caption, "Kelvane Error") << source.what;
            ++tally.calculationErrors;
            return;
        }
        ASSERT_TRUE(program.waitForJobEnd(placeholder, Watchdog))
            << "no end of the job for " << source.what;
        ASSERT_EQ(program.window(isMessageBox), nullptr) << "a message box for " << source.what;
        ASSERT_EQ(program.text(IDC_RESULT), reference(algorithm, source)) << source.what;
        ++tally.digests;
    }

    // Cancels the job after a delay: it ends with the placeholder, or with
    // the right digest when the cancel came after its last chunk.
    void cancel(int algorithm, const Source& source, int delay) {
        prepare(algorithm, source);
        program.post(IDC_CALCULATE);
        HWND progress = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                progress = program.progressDialog();
                return progress != nullptr || program.text(IDC_RESULT) != placeholder;
            },
            Watchdog))
            << "no job for " << source.what;
        if (progress != nullptr) {
            Sleep(static_cast<DWORD>(delay));
            press(progress, IDCANCEL);
            ASSERT_TRUE(waitUntil([&] { return !IsWindow(progress); }, Watchdog))
                << "the cancelled job did not end: " << source.what;
        }
        // Answered once the program is back in its own message loop, so
        // after Calculate has shown what the job returned.
        ASSERT_TRUE(program.answers(Watchdog));
        ASSERT_EQ(program.window(isMessageBox), nullptr) << "a message box for " << source.what;
        const std::string shown = program.text(IDC_RESULT);
        if (shown == placeholder) {
            ++tally.cancelled;
        } else {
            ASSERT_EQ(shown, reference(algorithm, source)) << "cancelled " << source.what;
            ++tally.cancelledLate;
        }
    }

    void about() {
        program.post(IDM_ABOUT);
        HWND dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (dialog = program.window(isAboutDialog)) != nullptr; },
                              Watchdog))
            << "no About dialog";
        press(dialog, IDOK);
        ASSERT_TRUE(waitUntil([&] { return !IsWindow(dialog); }, Watchdog))
            << "the About dialog stayed";
    }

    // Saves the shown result under a new name and checks the file.
    void save(const std::string& name) {
        const std::string path = sources.root + "\\saved-" + name + ".txt";
        const std::string expected = program.text(IDC_RESULT);
        program.post(IDM_SAVE);
        HWND chooser = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (chooser = program.window(isSaveDialog)) != nullptr; },
                              Watchdog))
            << "no save dialog";
        DWORD_PTR reply = 0;
        SendMessageTimeoutA(GetDlgItem(chooser, cmb13), WM_SETTEXT, 0,
                            reinterpret_cast<LPARAM>(path.c_str()), SMTO_NORMAL, Watchdog, &reply);
        press(chooser, IDOK);
        ASSERT_TRUE(waitUntil([&] { return !IsWindow(chooser); }, Watchdog))
            << "the save dialog refused " << path;
        // The file opens once the program has moved it into place and let go of it.
        std::string content;
        ASSERT_TRUE(waitUntil(
            [&] {
                std::ifstream saved(path, std::ios::binary);
                content.assign(std::istreambuf_iterator<char>(saved),
                               std::istreambuf_iterator<char>());
                return saved.is_open();
            },
            Watchdog))
            << path << " was not saved";
        EXPECT_EQ(content, expected) << path;
        DeleteFileA(path.c_str());
        ++tally.saves;
    }

    void pasteIntoInput(const std::string& text) {
        setClipboardText(text);
        ASSERT_TRUE(waitForClipboard());
        DWORD_PTR reply = 0;
        SendMessageTimeoutA(program.item(IDC_INPUT), EM_SETSEL, 0, -1, SMTO_NORMAL, Watchdog,
                            &reply);
        SendMessageTimeoutA(program.item(IDC_INPUT), WM_PASTE, 0, 0, SMTO_NORMAL, Watchdog, &reply);
        ASSERT_EQ(program.text(IDC_INPUT), text) << "pasted into the input field";
    }

    // Pastes into the emptied compare field; hex digits beyond the limit show the box first.
    void pasteIntoCompare(const std::string& text) {
        setClipboardText(text);
        ASSERT_TRUE(waitForClipboard());
        program.setText(IDC_COMPARE_FIELD, "");
        const std::size_t limit = 2 * static_cast<std::size_t>(makeDigest(current)->digestSize);
        const bool hex = text.find_first_not_of("0123456789abcdef") == std::string::npos;
        const std::string expected = hex ? text.substr(0, limit) : "";
        if (hex && text.size() > limit) {
            // Posted: the paste waits in its message box, then goes on.
            PostMessageA(program.item(IDC_COMPARE_FIELD), WM_PASTE, 0, 0);
            ProgramBox box{};
            ASSERT_TRUE(program.closeMessageBox(box, Watchdog)) << "no box for a long paste";
            EXPECT_EQ(box.caption, "Warning");
            ASSERT_TRUE(
                waitUntil([&] { return program.text(IDC_COMPARE_FIELD) == expected; }, Watchdog))
                << "pasted " << text << ", the field shows " << program.text(IDC_COMPARE_FIELD);
        } else {
            DWORD_PTR reply = 0;
            SendMessageTimeoutA(program.item(IDC_COMPARE_FIELD), WM_PASTE, 0, 0, SMTO_NORMAL,
                                Watchdog, &reply);
            ASSERT_EQ(program.text(IDC_COMPARE_FIELD), expected) << "pasted " << text;
        }
        EXPECT_EQ(program.enabled(IDC_COMPARE),
                  expected.size() == limit && program.text(IDC_RESULT) != placeholder);
    }

    // Runs each kind of operation once, so that what the platform loads and
    // caches on first use (the save dialog's libraries above all) is in place
    // before the baseline: each algorithm, each source, a source without
    // bytes, a cancel, About, a save, and a paste into each field, one of them
    // long enough for its warning.
    void warmUp() {
        const auto isEmpty = [](const Source& source) { return source.bytes.empty(); };
        const auto isLarge = [](const Source& source) { return source.large; };
        const Source* kinds[] = {&typed, &sources.files[1], &sources.folders[2],
                                 &sources.folders[3]};
        std::vector<std::function<void()>> steps;
        for (std::size_t i = 0; i < std::size(Algorithms); ++i)
            steps.push_back([&, i] { calculate(Algorithms[i], *kinds[i % std::size(kinds)]); });
        for (const std::vector<Source>* kind : {&sources.files, &sources.folders})
            steps.push_back([&, kind] {
                calculate(IDM_MD5, *std::find_if(kind->begin(), kind->end(), isEmpty));
            });
        steps.push_back([&] {
            cancel(IDM_SHA256, *std::find_if(sources.files.begin(), sources.files.end(), isLarge),
                   EarlyCancelDelayMilliseconds);
        });
        steps.push_back([&] { about(); });
        steps.push_back([&] { calculate(IDM_MD5, typed); });
        steps.push_back([&] { save("warm-up"); });
        steps.push_back([&] { pasteIntoInput("warm"); });
        steps.push_back([&] { pasteIntoCompare(std::string(40, 'a')); });
        steps.push_back([&] { pasteIntoCompare("abc"); });
        for (const std::function<void()>& step : steps) {
            step();
            if (HasFatalFailure())
                return;
        }
    }

    std::string reference(int algorithm, const Source& source) {
        const auto key = std::make_pair(algorithm, &source);
        auto found = references.find(key);
        if (found == references.end())
            found = references.emplace(key, referenceHex(algorithm, source.bytes)).first;
        return found->second;
    }

    ProcessFigures figures() const { return measureProcess(program.handle(), program.id()); }

    Sources sources;
    const Source typed{"a string", IDC_SOURCE_STRING, "abc", false, "abc", false};
    int current = IDM_MD5;
    Tally tally;
    std::map<std::pair<int, const Source*>, std::string> references;
};

// The session's baseline and final figures, for the GDI check beside it.
std::vector<ProcessFigures> sessionFigures;

unsigned sessionSeed() {
    if (const char* given = std::getenv("KELVANE_SEED"))
        return static_cast<unsigned>(std::strtoul(given, nullptr, 10));
    return std::random_device{}();
}

TEST_F(LongSession, AThousandCalculationsLeakNothing) {
    const unsigned seed = sessionSeed();
    // Printed first, so that a session that hangs or crashes can be repeated too.
    std::cout << "KELVANE_SEED=" << seed << std::endl;
    SCOPED_TRACE("seed " + std::to_string(seed) + " (KELVANE_SEED=" + std::to_string(seed) +
                 " repeats this session)");
    std::mt19937 random(seed);
    const auto below = [&random](std::size_t bound) {
        return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
    };

    std::vector<Operation> operations;
    operations.insert(operations.end(), Calculations - Cancels, Operation::Calculate);
    operations.insert(operations.end(), Cancels, Operation::Cancel);
    operations.insert(operations.end(), AboutDialogs, Operation::About);
    operations.insert(operations.end(), PastesPerField, Operation::PasteInput);
    operations.insert(operations.end(), PastesPerField, Operation::PasteCompare);
    std::shuffle(operations.begin(), operations.end(), random);
    // Saves follow calculations that end with a digest.
    std::vector<bool> saveAfter(operations.size(), false);
    for (int placed = 0; placed < Saves;) {
        const std::size_t at = below(operations.size());
        if (operations[at] == Operation::Calculate && !saveAfter[at]) {
            saveAfter[at] = true;
            ++placed;
        }
    }

    std::vector<const Source*> large;
    std::vector<const Source*> any;
    for (const std::vector<Source>* kind : {&sources.files, &sources.folders}) {
        for (const Source& source : *kind) {
            any.push_back(&source);
            if (source.large)
                large.push_back(&source);
        }
    }
    std::vector<Source> strings; // made as they are used, kept for their references
    strings.reserve(operations.size());

    warmUp();
    if (HasFatalFailure())
        return;
    const ProcessFigures baseline = figures();
    const ULONGLONG start = GetTickCount64();
    for (std::size_t n = 0; n < operations.size(); ++n) {
        SCOPED_TRACE("operation " + std::to_string(n));
        const int algorithm = Algorithms[below(std::size(Algorithms))];
        switch (operations[n]) {
        case Operation::Calculate: {
            const Source* source = nullptr;
            if (below(3) == 0 || saveAfter[n]) {
                std::string text;
                const std::size_t length = below(20) == 0 ? below(10000) : 1 + below(200);
                for (std::size_t i = 0; i < length; ++i)
                    text += static_cast<char>(' ' + below(95));
                strings.push_back({"string of " + std::to_string(length), IDC_SOURCE_STRING, text,
                                   false, text, false});
                source = &strings.back();
            } else {
                source = any[below(any.size())];
            }
            // A save needs a result: the empty sources give none.
            if (saveAfter[n] && source->bytes.empty())
                source = &sources.files.back();
            calculate(algorithm, *source);
            if (saveAfter[n] && !HasFatalFailure())
                save(std::to_string(n));
            break;
        }
        case Operation::Cancel:
            cancel(algorithm, *large[below(large.size())],
                   static_cast<int>(below(2) ? below(EarlyCancelDelayMilliseconds + 1)
                                             : below(LongestCancelDelayMilliseconds + 1)));
            break;
        case Operation::About: about(); break;
        case Operation::PasteInput: {
            std::string text;
            for (std::size_t i = 0, length = 1 + below(100); i < length; ++i)
                text += static_cast<char>('!' + below(94));
            pasteIntoInput(text);
            break;
        }
        case Operation::PasteCompare: {
            const std::size_t limit = 2 * static_cast<std::size_t>(makeDigest(current)->digestSize);
            std::string text;
            const std::size_t length = 1 + below(limit + 40);
            for (std::size_t i = 0; i < length; ++i)
                text += "0123456789abcdef"[below(16)];
            if (below(5) == 0)
                text += below(2) ? "\r\n" : "G";
            pasteIntoCompare(text);
            break;
        }
        }
        if (HasFatalFailure())
            return;
    }
    const ULONGLONG elapsed = GetTickCount64() - start;

    // Still answering, and the figures against the baseline.
    ASSERT_TRUE(program.answers(Watchdog)) << "the program no longer answers";
    calculate(IDM_MD5, {"abc", IDC_SOURCE_STRING, "abc", false, "abc", false});
    const ProcessFigures after = figures();
    std::cout << "session of " << operations.size() + Saves << " operations in " << elapsed
              << " ms: " << tally.digests << " digests, " << tally.calculationErrors
              << " calculation errors, " << tally.cancelled << " jobs cancelled, "
              << tally.cancelledLate << " cancels after the last chunk, " << tally.saves
              << " saves\n"
              << describeFigures(baseline, after) << '\n';
    EXPECT_LE(after.privateBytes, baseline.privateBytes + PrivateBytesGrowth)
        << describeFigures(baseline, after);
    EXPECT_LE(ownHandles(after), ownHandles(baseline) + HandleGrowth)
        << describeFigures(baseline, after);
    EXPECT_LE(after.windows, baseline.windows) << describeFigures(baseline, after);
    sessionFigures = {baseline, after};
}

TEST(LongSessionGdi, ObjectsDoNotGrow) {
    if (underWine())
        GTEST_SKIP() << "GetGuiResources answers 0 under Wine";
    if (sessionFigures.empty())
        GTEST_SKIP() << "the session did not run";
    const ProcessFigures& baseline = sessionFigures[0];
    const ProcessFigures& after = sessionFigures[1];
    EXPECT_LE(after.gdiObjects, baseline.gdiObjects + GdiObjectGrowth)
        << describeFigures(baseline, after);
}

} // namespace
} // namespace kelvane::test
