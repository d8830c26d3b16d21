#pragma once

#include <cstddef>

// The limits of reading files into a digest, for both programs and their tests.
namespace kelvane::feed {

// Files are read into blocks of this size, small ones packed together, a
// large one spread over as many as it takes: large enough that a read costs
// little next to its digest, small enough to stay in the second-level cache.
constexpr std::size_t BlockSize = 256 * 1024;
// All bytes between the reads and the digest, small files' included: the
// memory that reading ahead costs, whatever the files.
constexpr std::size_t BytesInFlight = 2 * 1024 * 1024;
constexpr std::size_t BlocksInFlight = BytesInFlight / BlockSize;
// The file being fed may be read this far ahead of the digest, whatever
// the files after it hold; those share the rest.
constexpr std::size_t HeadBytesAhead = BytesInFlight / 2;
// The digest, once it has taken all there was, waits until this much more
// of the file being fed is read (or the batch ends): woken once per half
// megabyte rather than once per block, when digesting is faster than reading.
constexpr std::size_t BytesPerWake = HeadBytesAhead / 2;
// Files that travel together from the walk to a reader: each lock taken,
// each thread woken, serves many small files instead of one.
constexpr std::size_t BatchSize = 16;
// How many batches the walk runs ahead of the digest.
constexpr std::size_t BatchWindow = 32;
// The dialog's job feeds its digest in chunks of this size, all but the last
// of a string or a file, and the benchmarks measure the digests so.
constexpr std::size_t ChunkSize = 4096;

// Files that each get their own digests travel from the walk (or the
// operands, or a sums file) to the threads that hash them in batches of at
// most this many files, or this many bytes as far as the listing tells
// their sizes: many small files cost one hand-over, large ones spread over
// the threads. A batch goes as soon as there is room for it, so that files
// whose sizes the listing does not give still spread while threads wait.
constexpr std::size_t FilesPerBatch = 64;
constexpr std::size_t ListedBytesPerBatch = 512 * 1024;
// Batches that wait for a hashing thread, per thread: enough that a slow
// file holds no thread idle, few enough that memory stays flat.
constexpr std::size_t BatchesPerThread = 4;
// Batches hashed or being hashed ahead of the one that the writer waits for,
// per hashing thread. The writer shares the processors with the hashing
// threads: were they to wait for it each time it is not running, they would
// lose most of what they gain.
constexpr std::size_t BatchesAheadPerThread = 4 * BatchesPerThread;

static_assert(BlocksInFlight >= 4, "the file being fed and the ones after it need room");

} // namespace kelvane::feed
