// UTF-8 helpers shared by the engine's stages.
#ifndef QUORVEL_ENGINE_UTF8_H
#define QUORVEL_ENGINE_UTF8_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel::utf8 {

// Length of the well-formed sequence starting at s[i], or 0 when the byte at
// s[i] does not start one. Never reads past s.size().
std::size_t sequence_length(std::string_view s, std::size_t i);

// Decodes the well-formed sequence of length `len` at p.
char32_t decode(const char* p, std::size_t len);

// Appends the UTF-8 encoding of code point c.
void append(std::string& out, char32_t c);

// UTF-16 length of valid UTF-8: one unit per sequence, two for four-byte ones.
std::uint64_t utf16_length(std::string_view valid);

}  // namespace quorvel::utf8

#endif
