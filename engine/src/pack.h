// Moving kept bytes down inside the buffer they are read from, for the
// stages that write their output behind the point they read: copying runs,
// and packing the kept bytes of a vector to the front.
#ifndef QUORVEL_ENGINE_PACK_H
#define QUORVEL_ENGINE_PACK_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "simd.h"

namespace quorvel::pack {

// Copies N bytes, all read before any is written.
template <std::size_t N>
inline void copy_fixed(char* dst, const char* src) {
    char t[N];
    std::memcpy(t, src, N);
    std::memcpy(dst, t, N);
}

// Copies len bytes (at most 32) from src to dst in two moves that overlap
// each other where len is not a power of two. The ranges may overlap only
// with dst at least sixteen bytes below src.
inline void copy_short(char* dst, const char* src, std::size_t len) {
    if (len >= 16) {
        copy_fixed<16>(dst, src);
        copy_fixed<16>(dst + len - 16, src + len - 16);
    } else if (len >= 8) {
        copy_fixed<8>(dst, src);
        copy_fixed<8>(dst + len - 8, src + len - 8);
    } else {
        for (std::size_t i = 0; i < len; ++i) dst[i] = src[i];
    }
}

// Copies len bytes down from src to dst (dst < src) inside one buffer. When
// they are at least sixteen bytes apart, in sixteen-byte moves that never
// read a byte already overwritten (nor past the source) and never write
// past the destination.
inline void copy_down(char* dst, const char* src, std::size_t len) {
    if (len == 0 || dst == src) return;
    if (static_cast<std::size_t>(src - dst) < 16) {
        std::memmove(dst, src, len);
        return;
    }
    if (len < 16) {
        copy_short(dst, src, len);
        return;
    }
    const char* const end = src + len;
    char* const out_end = dst + len;
    for (; end - src >= 16; src += 16, dst += 16) copy_fixed<16>(dst, src);
    if (src != end) copy_fixed<16>(out_end - 16, end - 16);
}

#if QUORVEL_HAVE_AVX2

// For each pattern of eight bits, the byte shuffle that packs the bytes whose
// bit is set to the front (the other places read as zero).
constexpr std::array<std::uint64_t, 256> make_shuffles() {
    std::array<std::uint64_t, 256> shuffles{};
    for (unsigned m = 0; m < 256; ++m) {
        std::uint64_t shuffle = 0;
        unsigned out = 0;
        for (unsigned i = 0; i < 8; ++i) {
            if (m & (1u << i)) shuffle |= static_cast<std::uint64_t>(i) << (8 * out++);
        }
        for (; out < 8; ++out) shuffle |= std::uint64_t{0x80} << (8 * out);
        shuffles[m] = shuffle;
    }
    return shuffles;
}
inline constexpr std::array<std::uint64_t, 256> kShuffles = make_shuffles();

// Writes the bytes of v whose bit in `keep` is set to dst, in order, and
// returns how many there are. Writes up to eight bytes past them, so the
// bytes up to dst + 32 must be free to overwrite.
QUORVEL_AVX2_INLINE std::size_t store_kept(__m256i v, std::uint32_t keep, char* dst) {
    const __m128i halves[2] = {_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)};
    const __m128i eight = _mm_set1_epi8(8);
    std::size_t w = 0;
    for (int h = 0; h < 2; ++h) {
        const unsigned k0 = keep & 0xFF;
        const unsigned k1 = (keep >> 8) & 0xFF;
        keep >>= 16;
        const __m128i shuffle =
            _mm_unpacklo_epi64(_mm_cvtsi64_si128(static_cast<long long>(kShuffles[k0])),
                               _mm_add_epi8(_mm_cvtsi64_si128(static_cast<long long>(kShuffles[k1])), eight));
        const __m128i packed = _mm_shuffle_epi8(halves[h], shuffle);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + w), packed);
        w += static_cast<std::size_t>(__builtin_popcount(k0));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + w), _mm_unpackhi_epi64(packed, packed));
        w += static_cast<std::size_t>(__builtin_popcount(k1));
    }
    return w;
}

#endif

}  // namespace quorvel::pack

#endif
