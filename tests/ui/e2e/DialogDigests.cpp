// The Directory source's digests as the running program shows them, for
// comparison with other programs:
//   kelvane_dialog_digests ALGORITHM[,ALGORITHM...] FOLDER...
// starts the program of KELVANE_PROGRAM once and calculates each folder with
// Include sub-directories off and on, in each algorithm (md5, sha1, sha256,
// sha384, sha512, rmd160, crc32). One line per calculation, tab-separated:
//   FOLDER  flat|recursive  ALGORITHM  HEX
// or, where the program shows a message box instead of a digest,
//   FOLDER  flat|recursive  ALGORITHM  box CAPTION: TEXT
// Exits with 1 when the program cannot be worked (no dialog, a job that never
// ends, an unknown algorithm), else with 0.
#include "ProgramDriver.h"

#include "resource.h"

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace kelvane::test;

namespace {

constexpr DWORD Watchdog = 120000;

struct Algorithm {
    const char* name;
    int command;
};

const Algorithm algorithms[] = {
    {"md5", IDM_MD5},       {"sha1", IDM_SHA1},     {"sha256", IDM_SHA256},
    {"sha384", IDM_SHA384}, {"sha512", IDM_SHA512}, {"rmd160", IDM_RIPEMD160},
    {"crc32", IDM_CRC32},
};

std::optional<Algorithm> algorithmNamed(const std::string& name) {
    for (const Algorithm& algorithm : algorithms) {
        if (name == algorithm.name)
            return algorithm;
    }
    return std::nullopt;
}

bool fail(const std::string& why) {
    std::fprintf(stderr, "kelvane_dialog_digests: %s\n", why.c_str());
    return false;
}

// Calculates the current input and writes its line; false when the program
// could not be worked.
bool report(Program& program, const std::string& placeholder, const std::string& what) {
    if (program.text(IDC_RESULT) != placeholder)
        return fail(what + ": a result shown before Calculate");
    program.post(IDC_CALCULATE);
    if (!program.waitForJobEnd(placeholder, Watchdog))
        return fail(what + ": the job did not end");
    std::string result;
    if (program.window(isMessageBox) != nullptr) {
        ProgramBox box;
        if (!program.closeMessageBox(box, Watchdog))
            return fail(what + ": the message box did not close");
        result = "box " + box.caption + ": " + box.text;
    } else {
        result = program.text(IDC_RESULT);
    }
    std::printf("%s\t%s\n", what.c_str(), result.c_str());
    std::fflush(stdout);
    return true;
}

bool calculateFolder(Program& program, const std::string& placeholder, const std::string& folder,
                     const std::vector<Algorithm>& chosen) {
    for (bool recursive : {false, true}) {
        program.send(IDC_SOURCE_DIRECTORY); // the placeholder, sub-directories off
        program.setText(IDC_INPUT, folder, Watchdog);
        if (program.text(IDC_INPUT) != folder)
            return fail(folder + ": the input field did not take it");
        SendMessageA(program.item(IDC_SUBDIRECTORIES), BM_SETCHECK,
                     recursive ? BST_CHECKED : BST_UNCHECKED, 0);
        for (const Algorithm& algorithm : chosen) {
            program.send(algorithm.command);
            const std::string what =
                folder + (recursive ? "\trecursive\t" : "\tflat\t") + algorithm.name;
            if (!report(program, placeholder, what))
                return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fail("usage: kelvane_dialog_digests ALGORITHM[,ALGORITHM...] FOLDER...");
        return 1;
    }
    std::vector<Algorithm> chosen;
    std::istringstream names(argv[1]);
    for (std::string name; std::getline(names, name, ',');) {
        const std::optional<Algorithm> algorithm = algorithmNamed(name);
        if (!algorithm) {
            fail("unknown algorithm " + name);
            return 1;
        }
        chosen.push_back(*algorithm);
    }
    Program program;
    if (program.waitForMainDialog() == nullptr) {
        fail("the main dialog did not show");
        return 1;
    }
    const std::string placeholder = program.text(IDC_RESULT);
    for (int i = 2; i < argc; ++i) {
        if (!calculateFolder(program, placeholder, argv[i], chosen))
            return 1;
    }
    PostMessageA(program.dialog, WM_CLOSE, 0, 0);
    return program.waitForExit() == 0 ? 0 : 1;
}
