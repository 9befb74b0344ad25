// UTF-8 helpers shared by the engine's stages.
#ifndef QUORVEL_ENGINE_UTF8_H
#define QUORVEL_ENGINE_UTF8_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kernels.h"
#include "simd.h"

namespace quorvel::utf8 {

inline bool is_tail(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the well-formed sequence starting at p[0], of which `left` bytes
// (at least one) may be read, or 0 when p[0] does not start one.
inline std::size_t sequence_length(const char* p, std::size_t left) {
    const auto b0 = static_cast<unsigned char>(p[0]);
    if (b0 < 0x80) return 1;
    if (b0 < 0xC2) return 0;
    const auto b1 = static_cast<unsigned char>(left >= 2 ? p[1] : 0);
    if (b0 < 0xE0) return is_tail(b1) ? 2 : 0;
    if (left < 3) return 0;
    if (b0 < 0xF0) {
        const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;  // no overlongs
        const unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;  // no surrogates
        return b1 >= lo && b1 <= hi && is_tail(static_cast<unsigned char>(p[2])) ? 3 : 0;
    }
    if (b0 > 0xF4 || left < 4) return 0;
    const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;  // no overlongs
    const unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
    return b1 >= lo && b1 <= hi && is_tail(static_cast<unsigned char>(p[2])) &&
                   is_tail(static_cast<unsigned char>(p[3]))
               ? 4
               : 0;
}

// Length of the well-formed sequence starting at s[i], or 0 when the byte at
// s[i] does not start one. Never reads past s.size().
inline std::size_t sequence_length(std::string_view s, std::size_t i) {
    return sequence_length(s.data() + i, s.size() - i);
}

// Decodes the well-formed sequence of length `len` at p.
inline char32_t decode(const char* p, std::size_t len) {
    const auto b = [p](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(p[k])); };
    switch (len) {
        case 1: return b(0);
        case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
        case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    }
}

// Length of the sequence whose lead byte is b0, for valid UTF-8.
inline std::size_t lead_length(unsigned char b0) { return b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4; }

// Appends the UTF-8 encoding of code point c.
void append(std::string& out, char32_t c);

// The input with every byte that is not part of a well-formed sequence
// replaced by U+FFFD (EF BF BD); valid input comes back unchanged.
std::string to_valid(const Kernels& kernels, std::string_view bytes);

// The kernels behind Kernels::first_invalid_utf8, the offset of the first
// byte that is not part of a well-formed sequence (npos when all of them
// are), and Kernels::utf16_length, the UTF-16 length of valid UTF-8: one unit
// per sequence, two for four-byte ones.
namespace portable {
std::size_t first_invalid(std::string_view bytes);
std::uint64_t utf16_length(std::string_view valid);
}  // namespace portable
namespace avx2 {
std::size_t first_invalid(std::string_view bytes);
std::uint64_t utf16_length(std::string_view valid);
}  // namespace avx2

#if QUORVEL_HAVE_AVX2
// The UTF-16 units that the 32 bytes of v start: one for each byte that is
// not a continuation byte, and one more for each lead of a four-byte
// sequence (a surrogate pair in UTF-16).
QUORVEL_AVX2_INLINE unsigned utf16_units(__m256i v) {
    // Bytes above 0xBF or below 0x80 (as signed bytes: above -65) start a
    // character; bytes from 0xF0 start a surrogate pair.
    const __m256i not_tail_above = _mm256_set1_epi8(-65);
    const __m256i four_lead = _mm256_set1_epi8(static_cast<char>(0xF0));
    const auto starts = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(v, not_tail_above)));
    const auto fours = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(v, four_lead), v)));
    return static_cast<unsigned>(__builtin_popcount(starts) + __builtin_popcount(fours));
}
#endif

}  // namespace quorvel::utf8

#endif
