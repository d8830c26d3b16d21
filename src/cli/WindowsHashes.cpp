#include "WindowsHashes.h"

#include "SumsFormat.h"

#include <cctype>
#include <vector>

namespace kelvane::cli {

namespace {

constexpr std::string_view CertutilDone = "CertUtil: -hashfile command completed successfully.";
constexpr std::string_view HashOf = " hash of ";
// Older Windows wrote "SHA256 hash of file NAME:".
constexpr std::string_view OlderFile = "file ";

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isWord(std::string_view text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (const char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

// The text split at its runs of blanks, at most count parts: the last part
// keeps the rest, its trailing blanks left out.
std::vector<std::string_view> fields(std::string_view text, std::size_t count) {
    std::vector<std::string_view> parts;
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    while (!text.empty()) {
        std::size_t end = 0;
        while (parts.size() + 1 < count && end < text.size() && !isBlank(text[end]))
            ++end;
        if (parts.size() + 1 == count)
            end = text.size();
        parts.push_back(text.substr(0, end));
        text.remove_prefix(end);
        while (!text.empty() && isBlank(text.front()))
            text.remove_prefix(1);
    }
    return parts;
}

// certutil's algorithms: MD2 and MD4 too, which are not offered.
bool isCertutilTag(std::string_view tag) {
    for (const char* known : {"MD2", "MD4", "MD5", "SHA1", "SHA256", "SHA384", "SHA512"}) {
        if (tag == known)
            return true;
    }
    return false;
}

WindowsHashes::Read summed(std::string_view tag, std::string_view hex, std::string_view name,
                           SumsLine& parsed) {
    if (!isDigest(hex) || name.empty())
        return WindowsHashes::Read::Malformed;
    parsed.tags = {ourTag(tag)};
    parsed.digests = {lowered(hex)};
    parsed.name = std::string(name);
    return WindowsHashes::Read::Sum;
}

} // namespace

WindowsHashes::Read WindowsHashes::parse(std::string_view line, SumsLine& parsed) {
    if (!certutilTag.empty())
        return certutilDigest(line, parsed);
    // Most lines are of other forms: each test below starts with what is cheap.
    const std::size_t of = line.back() == ':' ? line.find(HashOf) : std::string_view::npos;
    if (of != std::string_view::npos && isCertutilTag(line.substr(0, of))) {
        certutilTag = std::string(line.substr(0, of));
        certutilName = std::string(line.substr(of + HashOf.size()));
        certutilName.pop_back();
        return certutilName.empty() ? Read::Malformed : Read::Frame;
    }
    if (line == CertutilDone)
        return Read::Frame;
    if (line.substr(0, 9) == "Algorithm" || line.substr(0, 9) == "---------") {
        const std::vector<std::string_view> words = fields(line, 4);
        if (words.size() == 3 && words[0] == "Algorithm" && words[1] == "Hash" &&
            words[2] == "Path") {
            table = true;
            return Read::Frame;
        }
        if (table && words.size() == 3 && words[0] == "---------" && words[1] == "----" &&
            words[2] == "----")
            return Read::Frame;
    }
    const std::size_t colon = line.find(" : ");
    if (colon != std::string_view::npos) {
        std::string_view key = line.substr(0, colon);
        while (!key.empty() && isBlank(key.back()))
            key.remove_suffix(1);
        if (key == "Algorithm" || key == "Hash" || key == "Path")
            return listField(key, line.substr(colon + 3), parsed);
    }
    // Format-List wraps a hash longer than the console's width (SHA-512's)
    // onto the lines that follow.
    if (!listHash.empty() && line.find_first_not_of("0123456789abcdefABCDEF") == line.npos) {
        listHash += line;
        return Read::Frame;
    }
    return table ? tableRow(line, parsed) : Read::NotOurs;
}

WindowsHashes::Read WindowsHashes::certutilDigest(std::string_view line, SumsLine& parsed) {
    const std::string tag = std::move(certutilTag);
    certutilTag.clear();
    std::string hex;
    bool spaced = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Older Windows: hex pairs with one blank between them.
        if (line[i] == ' ' && i % 3 == 2) {
            spaced = true;
            continue;
        }
        hex += line[i];
    }
    if (spaced && line.size() % 3 != 2)
        return Read::Malformed;
    std::string_view name = certutilName;
    if (spaced && name.substr(0, OlderFile.size()) == OlderFile)
        name.remove_prefix(OlderFile.size());
    return summed(tag, hex, name, parsed);
}

WindowsHashes::Read WindowsHashes::listField(std::string_view key, std::string_view value,
                                             SumsLine& parsed) {
    if (key == "Algorithm") {
        listTag = std::string(value);
        listHash.clear();
        return isWord(value) ? Read::Frame : Read::Malformed;
    }
    if (key == "Hash") {
        listHash = std::string(value);
        return listTag.empty() ? Read::Malformed : Read::Frame;
    }
    const std::string tag = std::move(listTag);
    const std::string hex = std::move(listHash);
    listTag.clear();
    listHash.clear();
    return tag.empty() ? Read::Malformed : summed(tag, hex, value, parsed);
}

WindowsHashes::Read WindowsHashes::tableRow(std::string_view line, SumsLine& parsed) const {
    const std::vector<std::string_view> row = fields(line, 3);
    if (row.size() < 2 || !isWord(row[0]))
        return Read::NotOurs;
    const std::string_view hex = row[1];
    // A hash that the console's width cut short ends in "..." (or "…").
    const bool cut = hex.size() > 3 && (hex.substr(hex.size() - 3) == "..." ||
                                        hex.substr(hex.size() - 3) == "\xe2\x80\xa6");
    if (cut)
        return Read::Malformed;
    if (row.size() < 3 || !isDigest(hex))
        return Read::NotOurs;
    return summed(row[0], hex, row[2], parsed);
}

} // namespace kelvane::cli
