#include "TreeListing.h"

#include "DigestSet.h"
#include "SystemFile.h"
#include "SystemListing.h"

#include <algorithm>
#include <cstdint>

namespace kelvane::cli {

namespace {

// A batch is sent once it holds this many files or this many listed bytes,
// so that small files travel together and large ones spread over the threads.
constexpr std::size_t BatchFiles = 64;
constexpr std::uint64_t BatchBytes = 512 * 1024;
// Batches sent but not yet written, per hashing thread: enough that a slow
// file holds no thread idle, few enough that memory stays flat.
constexpr std::uint64_t WindowPerThread = 4;

} // namespace

std::string writtenName(const std::string& typed, char separator) {
    std::string name = typed;
    std::replace(name.begin(), name.end(), separator, '/');
    return name;
}

std::string listedName(const std::string& start, const std::string& walkedPath, char separator) {
    const std::size_t below = walk::joinPath(start, "", separator).size();
    std::string name = writtenName(start, separator);
    if (walkedPath.size() <= below)
        return name;
    if (name.empty() || name.back() != '/')
        name += '/';
    for (std::size_t i = below; i < walkedPath.size(); ++i)
        name += walkedPath[i] == separator ? '/' : walkedPath[i];
    return name;
}

std::string comparableName(const std::string& name, char separator) {
    std::string compared = !name.empty() && (name[0] == '/' || name[0] == separator) ? "/" : "";
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of(std::string{'/', separator}, start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (!part.empty() && part != ".")
            compared += (compared.empty() || compared == "/" ? "" : "/") + part;
        start = end + 1;
    }
    return compared.empty() ? "." : compared;
}

TreeListing::TreeListing(const std::vector<const Algorithm*>& chosen, unsigned threads,
                         feed::ThreadBudget& budget, Counters& counters)
    : chosen(chosen), threadCount(threads < 1 ? 1 : threads), budget(budget), counters(counters) {}

TreeListing::~TreeListing() {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    batchSent.notify_all();
    batchWritten.notify_all();
    for (std::thread& thread : threads)
        thread.join();
}

// Hands the batch to the hashing threads once the window has room; false
// when the listing is stopping.
bool TreeListing::send(std::unique_ptr<Batch>& batch) {
    {
        std::unique_lock<std::mutex> lock(mutex);
        batchWritten.wait(
            lock, [&] { return stopping || sent - written < WindowPerThread * threadCount; });
        if (stopping)
            return false;
        batch->sequence = sent++;
        unhashed.push_back(std::move(batch));
    }
    batchSent.notify_one();
    batch = std::make_unique<Batch>();
    return true;
}

bool TreeListing::add(std::unique_ptr<Batch>& batch, Item item, std::uint64_t size) {
    batch->items.push_back(std::move(item));
    batch->listedBytes += size;
    if (batch->items.size() < BatchFiles && batch->listedBytes < BatchBytes)
        return true;
    return send(batch);
}

void TreeListing::walkOperands(const std::vector<std::string>& operands) {
    platform::SystemListing listing;
    const char separator = listing.separator();
    auto batch = std::make_unique<Batch>();
    bool inputRead = false;
    for (const std::string& operand : operands) {
        if (operand == "-" || !listing.isDirectory(operand)) {
            // Standard input is read once, by the first "-".
            const bool again = operand == "-" && inputRead;
            inputRead = inputRead || operand == "-";
            const std::string name = writtenName(operand, separator);
            if (!add(batch,
                     {operand, again ? Reading::AlreadyRead : Reading::Named, {name, {}, {}}},
                     platform::regularFileSize(operand)))
                return;
            continue;
        }
        const walk::Outcome outcome = walk::walkDirectory(
            listing, operand, true,
            [&](const std::string& path, std::uint64_t size) {
                const std::string name = listedName(operand, path, separator);
                if (add(batch, {path, Reading::Walked, {name, {}, {}}}, size))
                    return walk::Outcome{};
                return walk::Outcome{walk::Failure::Stopped, path, 0};
            },
            [&](const walk::Outcome& failure) {
                walk::Outcome shown = failure;
                shown.path = listedName(operand, failure.path, separator);
                return add(batch, {failure.path, Reading::Failed, {shown.path, shown, {}}}, 0);
            });
        if (outcome.failure == walk::Failure::Stopped)
            return;
    }
    if (!batch->items.empty() && !send(batch))
        return;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        walkDone = true;
    }
    batchSent.notify_all();
    batchHashed.notify_all();
}

void TreeListing::hashBatch(Batch& batch, Reader& reader) {
    for (Item& item : batch.items) {
        if (item.reading == Reading::Failed)
            continue;
        DigestSet digests(chosen, budget);
        ListedFile& file = item.file;
        if (item.reading == Reading::Named)
            file.outcome = reader.hashNamedFile(item.path, digests, &counters);
        else if (item.reading == Reading::Walked)
            file.outcome = reader.hashWalkedFile(item.path, digests, &counters);
        if (file.outcome.ok())
            file.hex = digests.finish();
        file.outcome.path = file.name;
        ++counters.files;
    }
}

void TreeListing::hash() {
    Reader reader;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        batchSent.wait(lock, [&] { return stopping || walkDone || !unhashed.empty(); });
        if (stopping || unhashed.empty())
            return;
        std::unique_ptr<Batch> batch = std::move(unhashed.front());
        unhashed.pop_front();
        lock.unlock();
        hashBatch(*batch, reader);
        lock.lock();
        const std::uint64_t sequence = batch->sequence;
        hashed.emplace(sequence, std::move(batch));
        if (sequence == written)
            batchHashed.notify_one();
    }
}

void TreeListing::run(const std::vector<std::string>& operands, const Writer& write) {
    threads.emplace_back([this, &operands] { walkOperands(operands); });
    for (unsigned i = 0; i < threadCount; ++i)
        threads.emplace_back([this] { hash(); });
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        batchHashed.wait(lock, [&] {
            return (!hashed.empty() && hashed.begin()->first == written) ||
                   (walkDone && written == sent);
        });
        if (hashed.empty() || hashed.begin()->first != written)
            return;
        std::unique_ptr<Batch> batch = std::move(hashed.begin()->second);
        hashed.erase(hashed.begin());
        lock.unlock();
        for (const Item& item : batch->items)
            write(item.file);
        batch.reset();
        lock.lock();
        ++written;
        batchWritten.notify_one();
    }
}

} // namespace kelvane::cli
