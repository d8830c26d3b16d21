#include "ReadFile.h"

#include "FeedLimits.h"

namespace kelvane::feed {

walk::Outcome readFile(const std::string& path, const FileRule& rule, ReadTarget& target,
                       ReadingTurns::Turn* turn) {
    platform::SystemFile file;
    if (rule.dashIsStandardInput && path == "-")
        file.openStandardInput();
    else if (const int error = file.open(path, rule.opening))
        return {walk::Failure::CannotOpen, path, error};
    if (turn && !turn->wait(file))
        return {walk::Failure::Stopped, path, 0};
    return readOpened(file, path, rule.reading, target);
}

namespace {

class PoolTarget : public ReadTarget {
public:
    PoolTarget(BlockPool& pool, const DirectReader::Take& take) : pool(pool), take(take) {}

    Flow opened(std::uint64_t) override { return Flow::Go; }
    Flow room(char*& into, std::size_t& capacity) override {
        block = pool.take();
        into = block->data();
        capacity = BlockSize;
        return Flow::Go;
    }
    Flow filled(std::size_t length) override {
        block->length = length;
        const Flow flow = take({block->data(), length, block});
        block = {};
        return flow;
    }

private:
    BlockPool& pool;
    const DirectReader::Take& take;
    BlockRef block;
};

} // namespace

// As many blocks as the lanes may hold while the next is read.
DirectReader::DirectReader() : pool(BlocksInFlight) {}

walk::Outcome DirectReader::read(const std::string& path, const FileRule& rule, const Take& take,
                                 ReadingTurns::Turn* turn) {
    PoolTarget target(pool, take);
    return readFile(path, rule, target, turn);
}

walk::Outcome DirectReader::read(platform::SystemFile& file, const std::string& path,
                                 Reading reading, const Take& take) {
    PoolTarget target(pool, take);
    return readOpened(file, path, reading, target);
}

} // namespace kelvane::feed
