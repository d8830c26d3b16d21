#pragma once

#include <string>

namespace kelvane::test {

// The user's temporary folder, with its final backslash.
std::string temporaryDirectory();

// Writes exactly these bytes, replacing what was there.
void writeFile(const std::string& path, const std::string& content);

// A file of these bytes in the temporary folder, removed again with the object.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& content, const std::string& name = "kelvane-test");
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::string path;
};

// A fresh folder in the temporary folder, removed with its contents at the
// end. What it makes may lie deeper than MAX_PATH.
class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();

    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& path() const { return root; }
    // root\relative, made by nothing yet.
    std::string file(const std::string& relative) const { return root + "\\" + relative; }
    // root\relative, with any missing directories on the way made.
    std::string make(const std::string& relative, const std::string& content) const;
    std::string makeDirectory(const std::string& relative) const;

private:
    std::string root;
};

// The \\?\ form of a full path in the ANSI code page, which the wide
// functions take beyond MAX_PATH.
std::wstring longPath(const std::string& path);

// Removes a directory and all that is in it; given in the \\?\ form, also
// trees deeper than MAX_PATH.
void removeTree(const std::wstring& directory);

} // namespace kelvane::test
