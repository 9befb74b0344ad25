// Decoding a page's bytes to UTF-8.
#ifndef QUORVEL_INPUT_DECODE_H
#define QUORVEL_INPUT_DECODE_H

#include <cstddef>
#include <string>

#include "encoding.h"

namespace quorvel::input {

// Decoding goes through a buffer of this many UTF-16 units at a time.
inline constexpr std::size_t kDecodeBufferUnits = std::size_t{1} << 16;

// The result of decoding: the UTF-8 text, or where and why it failed.
struct Decoded {
    bool ok = false;
    std::string text;
    std::size_t error_offset = 0;  // byte offset in the input of the first bad byte
    std::string error;             // what went wrong
};

// Decodes bytes in `encoding` to UTF-8. Consumes `bytes` so that a large
// input is not held twice when it is already UTF-8. Bytes that do not decode
// are an error, not replaced. `buffer_units` (at least 2) is the size of the
// buffer decoding goes through; only tests change it, to cross its
// boundaries with small inputs.
Decoded decode(std::string bytes, const Encoding& encoding, std::size_t buffer_units = kDecodeBufferUnits);

}  // namespace quorvel::input

#endif
