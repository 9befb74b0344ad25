// The sizes the engine reads a text in. The stages take them from here, and
// so do the tests that put inputs across their edges, so that a change of
// size moves those edges too.
#ifndef QUORVEL_ENGINE_SIZES_H
#define QUORVEL_ENGINE_SIZES_H

#include <cstddef>

namespace quorvel::sizes {

// The first pass checks the source for UTF-8 a segment at a time, just
// before it reads the segment: the first has kFirstSegment bytes, each
// next one twice as many as the one before, up to kLastSegment (a segment
// may run a few bytes longer, to end between two characters).
constexpr std::size_t kFirstSegment = 64;
constexpr std::size_t kLastSegment = std::size_t{1} << 16;

// The vector check of UTF-8 goes through the bytes in chunks that grow in
// the same way, from kFirstChunk to kLastChunk bytes.
constexpr std::size_t kFirstChunk = 64;
constexpr std::size_t kLastChunk = 4096;

// The counter reads the cleaned text in windows of about this many bytes
// (more for a keyword longer than a quarter of it).
constexpr std::size_t kWindow = std::size_t{1} << 16;

}  // namespace quorvel::sizes

#endif
