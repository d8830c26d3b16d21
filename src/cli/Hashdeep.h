#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvane::cli {

struct SumsLine;

// hashdeep's files: "%%%% HASHDEEP-1.0", then "%%%% size,md5,sha256,filename"
// naming the columns of the lines that follow (any choice and order, the
// name last: it is the rest of the line and may hold commas), and "##"
// comments.
class Hashdeep {
public:
    // Whether the line is one of hashdeep's headers ("%%%% "); parsed tells
    // what it reads as.
    bool readHeader(std::string_view line, SumsLine& parsed);
    // Whether the lines that follow are hashdeep's.
    bool active() const { return !columns.empty(); }
    // A line of the columns: false when it does not fit them or holds no
    // digest of an algorithm that we offer.
    bool parse(std::string_view line, SumsLine& parsed) const;

private:
    bool started = false;
    // Before the name: "size", our tag, or empty for an algorithm not offered.
    std::vector<std::string> columns;
};

} // namespace kelvane::cli
