#include "ClearSigned.h"

namespace kelvane::cli {

namespace {

constexpr std::string_view MessageStart = "-----BEGIN PGP SIGNED MESSAGE-----";
constexpr std::string_view SignatureStart = "-----BEGIN PGP SIGNATURE-----";
constexpr std::string_view SignatureEnd = "-----END PGP SIGNATURE-----";

// What a line of the armour may carry besides: a UTF-8 byte-order mark on the
// first line, a CR at its end.
constexpr std::size_t Around = 4;

bool isArmourLine(std::string_view line, bool first) {
    if (first && line.substr(0, 3) == "\xef\xbb\xbf")
        line.remove_prefix(3);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line == MessageStart;
}

} // namespace

void ArmourSearch::feed(std::string_view text) {
    while (!seen && !text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view part = text.substr(0, end);
        longer = longer || line.size() + part.size() > MessageStart.size() + Around;
        if (!longer)
            line.append(part);
        if (end == std::string_view::npos)
            return;
        seen = !longer && isArmourLine(line, first);
        text.remove_prefix(end + 1);
        line.clear();
        longer = false;
        first = false;
    }
}

ClearSigned::Part ClearSigned::read(std::string_view line, std::string_view& text) {
    text = line;
    switch (state) {
    case State::Before:
        if (line == MessageStart) {
            state = State::Headers;
            return Part::Armour;
        }
        return armourExpected ? Part::Uncovered : Part::Text;
    case State::Headers:
        // The headers end with a blank line.
        if (line.empty())
            state = State::Text;
        return Part::Armour;
    case State::Text:
        if (line == SignatureStart) {
            state = State::Signature;
            return Part::Armour;
        }
        if (line.substr(0, 2) == "- ")
            text.remove_prefix(2);
        return Part::Text;
    case State::Signature:
        if (line == SignatureEnd)
            state = State::After;
        return Part::Armour;
    case State::After: return Part::Uncovered;
    }
    return Part::Text;
}

} // namespace kelvane::cli
