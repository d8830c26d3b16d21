#include "ReadFile.h"

#include "FeedLimits.h"

namespace kelvane::feed {

walk::Outcome readFile(const std::string& path, const FileRule& rule, ReadTarget& target) {
    platform::SystemFile file;
    if (rule.dashIsStandardInput && path == "-")
        file.openStandardInput();
    else if (const int error = file.open(path, rule.opening))
        return {walk::Failure::CannotOpen, path, error};
    return readOpened(file, path, rule.reading, target);
}

namespace {

class BufferTarget : public ReadTarget {
public:
    BufferTarget(std::vector<char>& buffer, const DirectReader::Take& take)
        : buffer(buffer), take(take) {}

    void opened(std::uint64_t) override {}
    char* room(std::size_t& capacity) override {
        if (stopped)
            return nullptr;
        capacity = buffer.size();
        return buffer.data();
    }
    void filled(std::size_t length) override { stopped = !take(buffer.data(), length); }

private:
    std::vector<char>& buffer;
    const DirectReader::Take& take;
    bool stopped = false;
};

} // namespace

DirectReader::DirectReader() : buffer(BlockSize) {}

walk::Outcome DirectReader::read(const std::string& path, const FileRule& rule, const Take& take) {
    BufferTarget target(buffer, take);
    return readFile(path, rule, target);
}

walk::Outcome DirectReader::read(platform::SystemFile& file, const std::string& path,
                                 Reading reading, const Take& take) {
    BufferTarget target(buffer, take);
    return readOpened(file, path, reading, target);
}

} // namespace kelvane::feed
