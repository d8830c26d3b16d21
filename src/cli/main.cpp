#include "Console.h"
#include "Options.h"
#include "Sum.h"

#include <new>
#include <system_error>

int main(int argc, char** argv) {
    using namespace kelvane::cli;
    prepareStreams();
    Options options;
    int code = parseOptions(commandLine(argc, argv), options);
    if (code < 0) {
        kelvane::registerAlgorithms();
        try {
            code = run(options);
        } catch (const std::bad_alloc&) {
            complain("out of memory");
            code = ExitTrouble;
        } catch (const std::system_error& error) {
            // The only calls that throw it here start threads.
            complain("cannot start a thread: " + error.code().message());
            code = ExitTrouble;
        }
    }
    // Results that could not be written are a failure however the work went.
    if (!flushOutput())
        code = ExitTrouble;
    return code;
}
