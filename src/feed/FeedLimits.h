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

static_assert(BlocksInFlight >= 4, "the file being fed and the ones after it need room");

} // namespace kelvane::feed
