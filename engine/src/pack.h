// Packing the bytes of a vector that are kept to the front, for the stages
// that move their output down inside the buffer they read.
#ifndef QUORVEL_ENGINE_PACK_H
#define QUORVEL_ENGINE_PACK_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "simd.h"

namespace quorvel::pack {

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
