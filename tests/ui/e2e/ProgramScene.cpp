// Shows the running program for a screenshot:
//   kelvane_scene <start|result> <ready file> <done file>
// starts the program of KELVANE_PROGRAM, brings it into the scene (as started,
// or with a typed string, its hash and the hash typed for comparison), writes
// "x y width height" of its main dialog into the ready file, and closes the
// program once the done file appears.
#include "ProgramDriver.h"

#include "resource.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace kelvane::test;

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    Program program;
    if (program.waitForMainDialog() == nullptr)
        return 1;
    if (std::strcmp(argv[1], "result") == 0) {
        // Typed, as a user does, so that the buttons follow.
        program.send(IDC_SOURCE_STRING);
        for (char c : std::string("Kelvane"))
            program.typeChar(IDC_INPUT, static_cast<wchar_t>(c));
        waitUntil([&] { return program.enabled(IDC_CALCULATE); }, 10000);
        const std::string hash = program.calculate();
        for (char c : hash)
            program.typeChar(IDC_COMPARE_FIELD, static_cast<wchar_t>(c));
        waitUntil([&] { return program.enabled(IDC_COMPARE); }, 10000);
    }
    RECT area;
    GetWindowRect(program.dialog, &area);
    if (FILE* out = std::fopen(argv[2], "w")) {
        std::fprintf(out, "%ld %ld %ld %ld\n", area.left, area.top, area.right - area.left,
                     area.bottom - area.top);
        std::fclose(out);
    }
    waitUntil([&] { return GetFileAttributesA(argv[3]) != INVALID_FILE_ATTRIBUTES; }, 60000);
    PostMessageA(program.dialog, WM_CLOSE, 0, 0);
    return program.waitForExit() == 0 ? 0 : 1;
}
