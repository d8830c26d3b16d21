#include "SumsSource.h"

#include "ClearSigned.h"
#include "ReadFile.h"
#include "TextEncoding.h"

#include <cctype>
#include <vector>

namespace kelvane::cli {

namespace {

bool isDriveLetter(const std::string& name) {
    return name.size() >= 3 && std::isalpha(static_cast<unsigned char>(name[0])) &&
           name[1] == ':' && (name[2] == '\\' || name[2] == '/');
}

// C:\..., \\server\share\... and \... as Windows writes them.
bool isWindowsAbsolute(const std::string& name) {
    return isDriveLetter(name) || (!name.empty() && name[0] == '\\');
}

// The folders and the file of an absolute path, its drive left out.
std::vector<std::string> partsOf(const std::string& path, const char* separators) {
    std::vector<std::string> parts;
    std::size_t start = isDriveLetter(path) ? 2 : 0;
    while (start < path.size()) {
        std::size_t end = path.find_first_of(separators, start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// A word as a shell reads it back: quoted when it holds anything but
// letters, digits and a few marks. Windows' shells take it in double quotes,
// which no Windows name holds; a POSIX shell in single quotes.
std::string shellWord(const std::string& word, bool windows) {
    if (!word.empty() &&
        word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                               "0123456789-_./+,:@%=") == std::string::npos)
        return word;
    if (windows)
        return '"' + word + '"';
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

SumsSource::SumsSource(const std::string& sumsName) : name(sumsName) {
    const char* separators = listing.separator() == '\\' ? "/\\" : "/";
    const std::size_t end = name == "-" ? std::string::npos : name.find_last_of(separators);
    if (end != std::string::npos)
        folder = name.substr(0, end + 1);
}

bool SumsSource::exists(const std::string& path) {
    walk::DirectoryId id;
    return listing.identify(path, id);
}

SumsLine SumsSource::located(SumsLine line) {
    const bool windowsPath = isWindowsAbsolute(line.name);
    if ((!windowsPath && line.name.substr(0, 1) != "/") || exists(line.name))
        return line;
    // A path of this system splits at its own separators; one of Windows at both.
    const char* separators = windowsPath || listing.separator() == '\\' ? "/\\" : "/";
    const std::vector<std::string> parts = partsOf(line.name, separators);
    for (std::size_t from = 0; from < parts.size(); ++from) {
        std::string tail = folder;
        for (std::size_t i = from; i < parts.size(); ++i)
            tail =
                i == from ? tail + parts[i] : walk::joinPath(tail, parts[i], listing.separator());
        if (exists(tail)) {
            line.name = std::move(tail);
            break;
        }
    }
    return line;
}

bool SumsSource::sidecarLine(bool algorithmsChosen, SumsLine& line) const {
    std::size_t suffix = 0;
    const std::string tag = name == "-" ? "" : sidecarTag(name.substr(folder.size()), suffix);
    if (tag.empty())
        return false;
    line.kind = LineKind::Sum;
    line.name = name.substr(0, name.size() - suffix);
    line.tags.clear();
    if (!algorithmsChosen)
        line.tags.push_back(tag);
    return true;
}

std::string SumsSource::verifyCommand() const {
    return "gpg --verify " + shellWord(name, listing.separator() == '\\');
}

bool SumsSource::holdsSignedMessage() const {
    if (name == "-")
        return false;
    feed::DirectReader reader;
    TextDecoder decoder;
    ArmourSearch search;
    const feed::FileRule rule{platform::Opening::Walked, feed::Reading::ToEnd, false};
    reader.read(name, rule, [&](const feed::Piece& piece) {
        search.feed(decoder.feed({piece.data, piece.length}));
        return search.found() ? feed::Flow::Stop : feed::Flow::Go;
    });
    return search.found();
}

} // namespace kelvane::cli
