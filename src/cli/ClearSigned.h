#pragma once

#include <string>
#include <string_view>

namespace kelvane::cli {

// The frame of a clearsigned message as gpg --clearsign writes it: the
// armour, its "Hash:" headers, the signed text with its lines that start
// with a dash escaped as "- ", then the signature.
class ClearSigned {
public:
    enum class Part {
        Text,      // a line of the signed text, or of a text that is not signed
        Armour,    // the armour, a header or the signature
        Uncovered, // outside the signed text of a signed message
    };

    // What the line (its line end taken off) is; text is the line unescaped.
    Part read(std::string_view line, std::string_view& text);
    // The text holds the armour further on: the lines before it are uncovered.
    void expectArmour() { armourExpected = true; }

private:
    enum class State { Before, Headers, Text, Signature, After };

    State state = State::Before;
    bool armourExpected = false;
};

// Looks through a text, as it arrives, for the armour that starts a
// clearsigned message on a line of its own.
class ArmourSearch {
public:
    void feed(std::string_view text);
    bool found() const { return seen; }

private:
    std::string line;    // the start of the current line, no longer than the armour's
    bool longer = false; // the current line is longer than that
    bool first = true;
    bool seen = false;
};

} // namespace kelvane::cli
