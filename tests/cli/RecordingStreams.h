#pragma once

#include "Console.h"

#include <string>
#include <vector>

namespace kelvane::cli {

// What a terminal shows of the text written to it: a carriage return goes
// back to the start of the line, a line feed to the next line (as a
// terminal's output translation does), other bytes replace the one under the
// cursor.
class Screen {
public:
    void show(const std::string& text) {
        for (const char c : text) {
            if (c == '\r') {
                column = 0;
            } else if (c == '\n') {
                column = 0;
                lines.emplace_back();
            } else {
                std::string& line = lines.back();
                if (line.size() <= column)
                    line.resize(column + 1, ' ');
                line[column++] = c;
            }
        }
    }
    // Each line without the blanks at its end.
    std::vector<std::string> text() const {
        std::vector<std::string> trimmed;
        for (std::string line : lines) {
            line.erase(line.find_last_not_of(' ') + 1);
            trimmed.push_back(line);
        }
        return trimmed;
    }

private:
    std::vector<std::string> lines{1};
    std::size_t column = 0;
};

// Standard streams that record what reaches them, both on one screen where
// they are terminals; output fails from the failAt-th write on, as on a disk
// that has filled up.
class RecordingStreams : public StreamPort {
public:
    RecordingStreams(bool outputTerminal, bool errorTerminal, int failAt, int failure)
        : terminal{outputTerminal, errorTerminal}, failAt(failAt), failure(failure) {}

    bool isTerminal(Stream stream) override { return terminal[stream == Stream::Error]; }
    int write(Stream stream, const std::string& text) override {
        if (stream == Stream::Output && ++outputWrites == failAt)
            failed = true;
        if (stream == Stream::Output && failed)
            return failure;
        (stream == Stream::Output ? output : error) += text;
        if (terminal[stream == Stream::Error])
            screen.show(text);
        return 0;
    }

    std::string output;
    std::string error;
    Screen screen;
    int outputWrites = 0;

private:
    const bool terminal[2];
    const int failAt;
    const int failure;
    bool failed = false;
};

} // namespace kelvane::cli
