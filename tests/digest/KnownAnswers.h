#pragma once

// The known-answer files of MD5, RIPEMD-160 and CRC-32 in the vectors folder.
#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

namespace kelvane::testing {

struct KnownAnswer {
    int line;
    std::string message;
    std::string expected; // lowercase hex
};

// One vector per line: hex digest, TAB, then "chars" or N*"chars".
inline std::vector<KnownAnswer> readKnownAnswers(const std::string& file) {
    std::ifstream in(std::string(KELVANE_VECTORS_DIR) + "/" + file, std::ios::binary);
    std::vector<KnownAnswer> answers;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t tab = line.find('\t');
        const std::size_t open = line.find('"');
        const std::size_t close = line.rfind('"');
        if (tab == std::string::npos || open == std::string::npos || close <= open)
            continue;
        const std::string chars = line.substr(open + 1, close - open - 1);
        const std::size_t star = line.find('*', tab);
        const std::size_t repeat =
            star != std::string::npos && star < open ? std::stoul(line.substr(tab + 1)) : 1;
        std::string message;
        message.reserve(chars.size() * repeat);
        for (std::size_t i = 0; i < repeat; ++i)
            message += chars;
        answers.push_back({number, message, line.substr(0, tab)});
    }
    return answers;
}

} // namespace kelvane::testing
