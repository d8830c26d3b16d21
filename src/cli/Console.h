#pragma once

#include <string>
#include <vector>

namespace kelvane::cli {

// The process's arguments in UTF-8, the program's name first.
std::vector<std::string> commandLine(int argc, char** argv);

// Standard output and error take UTF-8 bytes as they are: no line-end
// translation, and on a Windows console the text as the console shows it.
void prepareStreams();
void writeOutput(const std::string& text);
void writeError(const std::string& text);
void flushOutput();
bool errorIsTerminal();

} // namespace kelvane::cli
