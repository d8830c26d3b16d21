#include "Console.h"
#include "Options.h"
#include "Sum.h"
#include "Texts.h"

#include <new>

int main(int argc, char** argv) {
    using namespace kelvane::cli;
    useLanguage(prepareLanguage());
    prepareStreams();
    Options options;
    int code = parseOptions(commandLine(argc, argv), options);
    if (code < 0) {
        kelvane::registerAlgorithms();
        try {
            code = run(options);
        } catch (const std::bad_alloc&) {
            complain(say(Text::OutOfMemory));
            code = ExitTrouble;
        }
    }
    // Results that could not be written are a failure however the work went.
    if (!flushOutput())
        code = ExitTrouble;
    return code;
}
